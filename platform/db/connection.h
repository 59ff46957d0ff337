#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/provider.h"
#include "platform/db/value.h"

namespace quillan::db {

// ADO's constant values, so that code reads as it would against ADO.
enum CursorLocationEnum { adUseServer = 2, adUseClient = 3 };
enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1 };
enum CursorTypeEnum { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3 };
constexpr int adCmdUnspecified = -1;

// One connection to a database server.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int CursorLocation = adUseServer;
    int CommandTimeout = 30;     // seconds; 0 waits without limit
    int ConnectionTimeout = 15;  // seconds for the login

    ObjectStateEnum State() const;
    void Open(const std::string& connectionString);
    void Close();
    // Runs a statement; whatever it returns is released at once.
    void Execute(const std::string& sql, int options = adCmdUnspecified);
    void SetDefaultDatabase(const std::string& name);
    std::string DefaultDatabase() const;

    // Runs a statement and returns all its rows (used by Recordset).
    ResultTable Query(const std::string& sql);

    // Sees the text of every statement before it is sent (tests, tracing).
    using StatementObserver = std::function<void(std::string_view sql)>;
    void SetStatementObserver(StatementObserver observer) { observer_ = std::move(observer); }

private:
    Session& openSession();

    std::unique_ptr<Session> session_;
    StatementObserver observer_;
};

// A static, client-side result set: every row is fetched when it opens.
class Recordset {
public:
    void Open(const std::string& source, Connection& activeConnection, int cursorType = adOpenStatic,
              int lockType = adLockOptimistic, int options = adCmdUnspecified);
    void Close();
    ObjectStateEnum State() const { return open_ ? adStateOpen : adStateClosed; }

    long RecordCount() const;
    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveNext();
    int FieldCount() const;
    const Value& Field(int position) const;
    bool IsNull(int position) const { return Field(position).isNull(); }

private:
    void requireOpen() const;
    void requireCurrentRow() const;

    bool open_ = false;
    ResultTable table_;
    long position_ = 0;
};

}  // namespace quillan::db
