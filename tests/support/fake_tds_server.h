#pragma once
// A SQL Server stand-in on loopback that speaks just enough TDS 7.x for a real
// client driver to log in, run a batch and read a result set. It answers in
// the protocol version that a server of a given age would use, so that what
// the driver makes of an older server's answers can be tested without one.
#ifndef _WIN32

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace quillan::testsupport {

// TDS versions as a LOGINACK carries them.
enum TdsVersion : std::uint32_t {
    kTds71Rev0 = 0x07010000,  // SQL Server 2000 before its first service pack
    kTds71 = 0x71000001,      // SQL Server 2000 SP1 and later
    kTds72 = 0x72090002,      // 2005
    kTds73 = 0x730B0003,      // 2008, 2008 R2
    kTds74 = 0x74000004,      // 2012 to 2022
};

// What the fake does with the connection it takes.
enum class TdsBehaviour {
    Accept,         // acknowledges any login and answers batches
    RefuseLogin,    // answers the login with error 18456 and DONE, and leaves the connection open
    SilentAtOnce,   // takes the connection and never sends a byte
    SilentAtLogin,  // answers the pre-login, then never answers the login
};

struct FakeTdsColumn {
    enum class Type { Int, BigInt, Varchar };
    std::string name;
    Type type = Type::Int;
};

// A cell: NULL, a number, or the bytes of a varchar as the server stores them.
using FakeTdsCell = std::variant<std::monostate, std::int64_t, std::string>;

struct FakeTdsResult {
    std::vector<FakeTdsColumn> columns;
    std::vector<std::vector<FakeTdsCell>> rows;
};

struct FakeTdsLogin {
    std::uint32_t clientVersion = 0;  // as the login record asks for it
    std::string user, password, server, database;
};

// A loopback port held bound but never listened on, so that a connection to
// it is refused and no other program (or parallel test) can take it meanwhile.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort();
    ~ClosedLoopbackPort();
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;
    int port() const { return port_; }

private:
    int port_ = 0;
    int fd_ = -1;
};

class FakeTdsServer {
public:
    struct Options {
        TdsBehaviour behaviour = TdsBehaviour::Accept;
        // The newest version the server speaks: it acknowledges the older of
        // this and the client's, and answers in that version's token forms.
        std::uint32_t newestVersion = kTds74;
        // Windows collation of the server's text (LCID 0x0804, Chinese_PRC_CI_AS: code page 936).
        std::uint32_t collationLcid = 0x0804;
        // Answers to batches by their exact text; "USE [db]" changes the
        // current database; any other batch gets an empty DONE.
        std::map<std::string, FakeTdsResult> results;
    };

    explicit FakeTdsServer(Options options);
    ~FakeTdsServer();
    FakeTdsServer(const FakeTdsServer&) = delete;
    FakeTdsServer& operator=(const FakeTdsServer&) = delete;

    int port() const { return port_; }
    std::string dataSource() const { return "127.0.0.1," + std::to_string(port_); }

    // What the clients sent, so far.
    int connections() const;
    std::vector<FakeTdsLogin> logins() const;
    std::vector<std::string> batches() const;

private:
    void serve();
    void session(int client);

    Options options_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    int connections_ = 0;
    std::vector<FakeTdsLogin> logins_;
    std::vector<std::string> batches_;
    std::thread thread_;
};

}  // namespace quillan::testsupport

#endif  // loopback sockets of POSIX
