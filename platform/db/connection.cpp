/*
 * Connection treats the presence of its Session pointer as the open state, and every statement
 * goes through Query, which checks that state, tells the observer and runs the text with the
 * current CommandTimeout. Recordset::Open takes the table Query returns and keeps it, so moving
 * through rows and reading fields needs no connection. A Recordset must be open before it is read
 * or moved, and closed before it is opened again.
 */
#include "platform/db/connection.h"

#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"

namespace quillan::db {

Connection::Connection() = default;
Connection::~Connection() = default;

ObjectStateEnum Connection::State() const { return session_ ? adStateOpen : adStateClosed; }

void Connection::Open(const std::string& connectionString) {
    if (session_) throw DbError("Operation is not allowed when the object is open.");
    const ConnectionProperties props = ParseConnectionString(connectionString);
    // If parsing or the login throws, session_ is still empty and the connection stays closed, so
    // Open may be tried again.
    session_ = OpenSession(props, ConnectionTimeout);
}

void Connection::Close() {
    if (!session_) throw DbError("Operation is not allowed when the object is closed.");
    session_.reset();
}

Session& Connection::openSession() {
    if (!session_) throw DbError("Operation is not allowed when the object is closed.");
    return *session_;
}

ResultTable Connection::Query(const std::string& sql) {
    Session& s = openSession();
    // Called after the open check and before the run: the observer sees statements that later
    // fail, but none refused because the connection is closed.
    if (observer_) observer_(sql);
    return s.execute(sql, CommandTimeout);
}

void Connection::Execute(const std::string& sql, int /*options*/) { (void)Query(sql); }

void Connection::SetDefaultDatabase(const std::string& name) { openSession().setDefaultDatabase(name); }

std::string Connection::DefaultDatabase() const { return session_ ? session_->defaultDatabase() : std::string(); }

void Recordset::Open(const std::string& source, Connection& activeConnection, int /*cursorType*/, int /*lockType*/,
                     int /*options*/) {
    if (open_) throw DbError("Operation is not allowed when the object is open.");
    // Fetched into a local first, so a failing statement leaves the set closed and its members
    // untouched.
    ResultTable table = activeConnection.Query(source);
    // As with ADO, a statement that returns no rows at all leaves the set closed.
    table_ = std::move(table);
    position_ = 0;
    open_ = table_.hasResultSet;
}

void Recordset::Close() {
    requireOpen();
    open_ = false;
    table_ = ResultTable{};
    position_ = 0;
}

void Recordset::requireOpen() const {
    if (!open_) throw DbError("Operation is not allowed when the object is closed.");
}

void Recordset::requireCurrentRow() const {
    requireOpen();
    // With three rows, positions 0 to 2 are rows and 3 is the end.
    if (position_ < 0 || position_ >= static_cast<long>(table_.rows.size()))
        throw DbError("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
}

long Recordset::RecordCount() const {
    requireOpen();
    return static_cast<long>(table_.rows.size());
}

bool Recordset::Eof() const {
    requireOpen();
    return position_ >= static_cast<long>(table_.rows.size());
}

bool Recordset::Bof() const {
    requireOpen();
    // Moves never take position_ below 0, so in practice this is true just for an empty set, where
    // Eof is true as well.
    return table_.rows.empty() || position_ < 0;
}

void Recordset::MoveFirst() {
    requireOpen();
    // On an empty set this does not throw; position 0 is then already the end.
    position_ = 0;
}

void Recordset::MoveNext() {
    requireOpen();
    // Stepping off the last row is allowed: with three rows, 2 becomes 3 and Eof turns true. Only
    // a further call throws.
    if (Eof()) throw DbError("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
    ++position_;
}

int Recordset::FieldCount() const {
    requireOpen();
    return static_cast<int>(table_.columns.size());
}

// Positions count from 0. The reference points into table_, so it must not be used after Close.
const Value& Recordset::Field(int position) const {
    requireCurrentRow();
    const auto& row = table_.rows[static_cast<size_t>(position_)];
    if (position < 0 || position >= static_cast<int>(row.size()))
        throw DbError("Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return row[static_cast<size_t>(position)];
}

}  // namespace quillan::db
