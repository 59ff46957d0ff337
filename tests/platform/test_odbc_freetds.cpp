// The real FreeTDS driver on loopback: what a login carries to the server, and
// how a server that cannot be reached or never answers is reported.
#ifndef _WIN32
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/sql_server_props.h"
#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_session.h"
#include "platform/db/odbc/wide_string.h"

using quillan::db::ConnectionProperties;
using quillan::db::DbError;
using quillan::db::odbc::OpenSqlServerSession;

namespace {

// Drives the real driver against small loopback servers and checks what arrives or how the failure
// is reported. FakeTdsServer runs its side on its own thread, which takes one client and, in
// Capture mode, stores the decoded login. A test opens a session towards the server's port, waits
// for that call to fail, and then calls login(), which stops and joins the thread before reading
// the result. No session can succeed here, because no server completes a login, so each test
// expects a DbError.
struct CapturedLogin {
    std::string user, password, server, database;
};

// A listener on 127.0.0.1 that takes one connection. In Capture mode it plays
// a server just far enough to receive the login record (answering the
// pre-login with "no encryption") and decodes it; in Silent mode it never
// answers at all.
class FakeTdsServer {
public:
    enum class Mode { Capture, Silent };

    // Binding to port 0 lets the system pick a free port, so tests can run in parallel, and
    // getsockname then tells which one it was. The thread starts last because serve() uses the
    // listening socket. Connections made before it reaches accept wait in the listen backlog.
    explicit FakeTdsServer(Mode mode) : mode_(mode) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 4) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeTdsServer() {
        // The thread may be waiting for a client that never comes. It sees the flag after its
        // current poll, at most about 50 ms later, so the join does not hang.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    // The login record, once the client has sent one (call after the connect returned).
    std::optional<CapturedLogin> login() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        // Joining a thread object that is not joinable throws, so a thread that does nothing takes
        // the old one's place. The destructor, or a second call to login(), can then join as
        // usual.
        thread_ = std::thread([] {});
        return login_;
    }

private:
    bool waitReadable(int fd) {
        // The short poll interval exists so that stop_ is looked at regularly, since a blocking
        // wait could not be ended from the test's thread. A closed connection also counts as
        // readable, and the caller's recv then returns 0.
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }

    // TCP may deliver a packet in pieces, so this reads on until n bytes are there. False means
    // the peer closed, an error occurred or the server was stopped, and the buffer may then be
    // partly filled.
    bool readExact(int fd, std::vector<std::uint8_t>& out, size_t n) {
        out.resize(n);
        size_t got = 0;
        while (got < n) {
            if (!waitReadable(fd)) return false;
            const ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }

    // One TDS packet: type and body.
    bool readPacket(int fd, std::uint8_t& type, std::vector<std::uint8_t>& body) {
        std::vector<std::uint8_t> header;
        if (!readExact(fd, header, 8)) return false;
        type = header[0];
        // The length is big-endian and includes the 8 header bytes. Checking it against 8 first
        // keeps the subtraction from wrapping round to a huge size.
        const size_t length = (static_cast<size_t>(header[2]) << 8) | header[3];
        return length >= 8 && readExact(fd, body, length - 8);
    }

    // Reads the text that the four bytes at position at describe: a little-endian offset into the
    // body, then a length in UTF-16 units, not bytes. Offset 94 and length 3 mean bytes 94 to 99.
    // The loop also stops at the end of the body, so a wrong length gives a short text instead of
    // a read past the buffer. The caller must make sure that the four bytes themselves exist.
    static std::string field(const std::vector<std::uint8_t>& body, size_t at, bool password = false) {
        const size_t offset = body[at] | (body[at + 1] << 8);
        const size_t chars = body[at + 2] | (body[at + 3] << 8);
        std::u16string text;
        for (size_t i = 0; i < chars && offset + 2 * i + 1 < body.size(); ++i) {
            std::uint8_t lo = body[offset + 2 * i], hi = body[offset + 2 * i + 1];
            if (password) {  // the login record swaps the nibbles and XORs with 0xA5
                // The order matters: undo the XOR first, then swap. The letter a, 0x61, travels as
                // 0xB3; 0xB3 ^ 0xA5 is 0x16, and swapping its halves gives 0x61 again.
                lo = static_cast<std::uint8_t>((((lo ^ 0xA5) << 4) & 0xF0) | (((lo ^ 0xA5) >> 4) & 0x0F));
                hi = static_cast<std::uint8_t>((((hi ^ 0xA5) << 4) & 0xF0) | (((hi ^ 0xA5) >> 4) & 0x0F));
            }
            text += static_cast<char16_t>(lo | (hi << 8));
        }
        return quillan::db::odbc::Utf16ToUtf8(text);
    }

    void serve() {
        // If the test stops the server before a client arrives, no connection is accepted and
        // login_ stays empty.
        if (!waitReadable(listener_)) return;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        // Once the login has been read, the connection is closed without a reply, which is what
        // makes the client's open call fail.
        if (mode_ == Mode::Capture) capture(client);
        // Silent mode reads and discards what the client sends and keeps the connection open, so
        // the client has to give up by its own time-out.
        while (mode_ == Mode::Silent && waitReadable(client)) {
            char sink[512];
            if (::recv(client, sink, sizeof sink, 0) <= 0) break;
        }
        ::close(client);
    }

    void capture(int client) {
        std::uint8_t type = 0;
        std::vector<std::uint8_t> body;
        if (!readPacket(client, type, body)) return;
        if (type == 0x12) {  // pre-login: answer version and "encryption not supported"
            // The fourth byte is the whole packet's length, 8 of header and 18 of body, so it has
            // to change with the body. MSG_NOSIGNAL turns a client that has already gone into an
            // error return instead of a signal that would end the test program.
            const std::uint8_t reply[] = {0x04, 0x01, 0,  8 + 18, 0, 0,    1,  0, 0x00, 0, 11, 0, 6,
                                          0x01, 0,    17, 0,      1, 0xFF, 14, 0, 0,    0, 0,  0, 2};
            ::send(client, reply, sizeof reply, MSG_NOSIGNAL);
            // The next packet replaces type and body, so the check below works on the login
            // whether or not a pre-login came first.
            if (!readPacket(client, type, body)) return;
        }
        // The last descriptor read is at 68 and takes four bytes, so 72 is the least size at which
        // the calls to field stay inside the body.
        if (type != 0x10 || body.size() < 72) return;
        login_ = CapturedLogin{field(body, 40), field(body, 44, true), field(body, 52), field(body, 68)};
    }

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    // Set by the test's thread and read by the server's thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Written by the server's thread without a lock. It may be read only after that thread has
    // been joined, as login() does.
    std::optional<CapturedLogin> login_;
};


TEST(FreeTdsLogin, EveryValueReachesTheServerWhole) {
    struct Case {
        std::string user, password, database;
    };
    // The values cover both ways of writing a field: those with separators or blanks go in braces,
    // while "a}b" and "db}x" go bare. Comparing the decoded record shows what the driver really
    // understood, which a check of the connection string alone cannot.
    const Case cases[] = {
        {"SA", "", "master"},
        {"sa", "p;w=1;SERVER=evil", "master"},
        {"sa", "a}b", "master"},
        {"sa", " blanks at both ends ", "master"},
        {"o'brien", "it's \"quoted\"", "ZX库;x"},
        {"用户", "密码=1;", "ZXDATA_001_2024"},
        {"sa", "{open", "db}x"},
    };
    for (const auto& c : cases) {
        // A new server for each case, since one takes a single connection and keeps a single
        // login.
        FakeTdsServer server(FakeTdsServer::Mode::Capture);
        EXPECT_THROW(OpenSqlServerSession(
                         SqlServerProps("127.0.0.1," + std::to_string(server.port()), c.user, c.password, c.database), 10),
                     DbError);
        const auto login = server.login();
        ASSERT_TRUE(login.has_value()) << "no login record for password " << c.password;
        EXPECT_EQ(login->user, c.user);
        EXPECT_EQ(login->password, c.password);
        EXPECT_EQ(login->database, c.database);
        // The port was part of the data source, but the server name in the record must come
        // without it.
        EXPECT_EQ(login->server, "127.0.0.1");
    }
}

// The password holds both a closing brace and a semicolon, so neither form can carry it. The
// message must name the field, and the absent login record shows that nothing was sent as a
// shortened or altered password.
TEST(FreeTdsLogin, ValueThatCannotStayWholeIsRefusedBeforeConnecting) {
    FakeTdsServer server(FakeTdsServer::Mode::Capture);
    try {
        OpenSqlServerSession(SqlServerProps("127.0.0.1," + std::to_string(server.port()), "sa", "a};DumpFile=/tmp/x", "master"),
                             10);
        FAIL() << "connected";
    } catch (const DbError& e) {
        EXPECT_NE(e.description().find("password"), std::string::npos) << e.description();
    }
    EXPECT_FALSE(server.login().has_value());
}

// A loopback port held bound but never listened on, so that a connection to it is refused
// and no other program (or parallel test) can take it meanwhile.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The checks run in order and stop at the first failure, so getsockname is asked just for
        // a socket that was created and bound.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot bind a loopback port");
        port_ = ntohs(addr.sin_port);
    }
    ~ClosedLoopbackPort() { ::close(fd_); }
    // A copy would close the same descriptor a second time, and by then the number could belong to
    // another socket.
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Expects a message written for the user: not empty, mentioning the connection, and not starting
// with '[', as raw ODBC diagnostics do with their bracketed component names. The time allowed is
// the login time-out plus ten seconds, so a time-out of 2 must end within 12.
void expectClearFailure(const ConnectionProperties& p, int loginTimeout) {
    const auto start = std::chrono::steady_clock::now();
    try {
        OpenSqlServerSession(p, loginTimeout);
        ADD_FAILURE() << "connected";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.description().empty());
        EXPECT_NE(e.description().front(), '[') << e.description();
        EXPECT_NE(e.description().find("connect"), std::string::npos) << e.description();
    }
    // A sanity bound, not a speed test: the failure comes within the login time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(loginTimeout + 10));
}

// The system refuses this connection at once, so this covers the immediate failure, and the 15
// seconds are just an upper limit.
TEST(FreeTdsLogin, PortWhereNothingListensFailsClearly) {
    const ClosedLoopbackPort closed;
    expectClearFailure(SqlServerProps("127.0.0.1," + std::to_string(closed.port()), "sa", "pw", "master"), 15);
}

// The connection itself succeeds here and the wait for the first answer is what runs out, so this
// depends on the time-out covering the login exchange as well as the connect.
TEST(FreeTdsLogin, ServerThatNeverAnswersFailsWithinTheLoginTimeout) {
    FakeTdsServer server(FakeTdsServer::Mode::Silent);
    expectClearFailure(SqlServerProps("127.0.0.1," + std::to_string(server.port()), "sa", "pw", "master"), 2);
}

}  // namespace
#endif  // FreeTDS is the driver on Linux only
