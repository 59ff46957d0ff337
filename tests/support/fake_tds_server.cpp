#ifndef _WIN32
#include "tests/support/fake_tds_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/db/odbc/wide_string.h"

namespace quillan::testsupport {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum PacketType : std::uint8_t {
    kBatch = 0x01,
    kReply = 0x04,
    kAttention = 0x06,
    kLogin7 = 0x10,
    kPreLogin = 0x12,
};

enum Token : std::uint8_t {
    kColMetadata = 0x81,
    kError = 0xAA,
    kInfo = 0xAB,
    kLoginAck = 0xAD,
    kRow = 0xD1,
    kEnvChange = 0xE3,
    kDone = 0xFD,
};

constexpr std::uint16_t kDoneError = 0x0002;
constexpr std::uint16_t kDoneCount = 0x0010;
constexpr std::uint16_t kDoneAttention = 0x0020;
constexpr std::size_t kPacketSize = 4096;

// Builds a token stream in the forms of one protocol version.
class Writer {
public:
    explicit Writer(std::uint32_t version) : tds72_(version >= kTds72) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void u32be(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) u8(static_cast<std::uint8_t>(v >> shift));
    }
    void ucs2(const std::u16string& s) {
        for (char16_t c : s) u16(static_cast<std::uint16_t>(c));
    }
    // Text with a one-byte (B_VARCHAR) or two-byte (US_VARCHAR) length in characters.
    void bVarchar(const std::string& utf8) {
        const auto s = db::odbc::Utf8ToUtf16(utf8);
        u8(static_cast<std::uint8_t>(s.size()));
        ucs2(s);
    }
    void usVarchar(const std::string& utf8) {
        const auto s = db::odbc::Utf8ToUtf16(utf8);
        u16(static_cast<std::uint16_t>(s.size()));
        ucs2(s);
    }
    void bytes(const std::string& raw) { out_.insert(out_.end(), raw.begin(), raw.end()); }

    // A token whose body carries a two-byte length: the body is written by `body`.
    template <class F>
    void lengthPrefixed(std::uint8_t token, F body) {
        u8(token);
        const std::size_t at = out_.size();
        u16(0);
        body();
        const std::size_t length = out_.size() - at - 2;
        out_[at] = static_cast<std::uint8_t>(length);
        out_[at + 1] = static_cast<std::uint8_t>(length >> 8);
    }

    void done(std::uint16_t status, std::uint16_t command, std::uint64_t rows) {
        u8(kDone);
        u16(status);
        u16(command);
        // The row count grew from four to eight bytes with TDS 7.2.
        if (tds72_)
            u64(rows);
        else
            u32(static_cast<std::uint32_t>(rows));
    }

    void message(std::uint8_t token, std::uint32_t number, std::uint8_t severity, const std::string& text) {
        lengthPrefixed(token, [&] {
            u32(number);
            u8(1);  // state
            u8(severity);
            usVarchar(text);
            bVarchar("FAKESRV");
            bVarchar("");
            // The line number grew from two to four bytes with TDS 7.2.
            if (tds72_)
                u32(1);
            else
                u16(1);
        });
    }

    void userType() {
        if (tds72_)
            u32(0);
        else
            u16(0);
    }

    bool tds72() const { return tds72_; }
    const Bytes& data() const { return out_; }

private:
    bool tds72_;
    Bytes out_;
};

class Connection {
public:
    Connection(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}

    // One whole message (all packets up to end-of-message): its type and body.
    bool read(std::uint8_t& type, Bytes& body) {
        body.clear();
        for (;;) {
            Bytes header, part;
            if (!readExact(header, 8)) return false;
            type = header[0];
            const std::size_t length = (static_cast<std::size_t>(header[2]) << 8) | header[3];
            if (length < 8 || !readExact(part, length - 8)) return false;
            body.insert(body.end(), part.begin(), part.end());
            if (header[1] & 0x01) return true;
        }
    }

    void send(const Bytes& payload) {
        std::size_t at = 0;
        std::uint8_t id = 1;
        do {
            const std::size_t n = std::min(payload.size() - at, kPacketSize - 8);
            const bool last = at + n == payload.size();
            Bytes packet = {kReply,
                            static_cast<std::uint8_t>(last ? 1 : 0),
                            static_cast<std::uint8_t>((n + 8) >> 8),
                            static_cast<std::uint8_t>(n + 8),
                            0,
                            0x33,
                            id++,
                            0};
            packet.insert(packet.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                          payload.begin() + static_cast<std::ptrdiff_t>(at + n));
            ::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL);
            at += n;
        } while (at < payload.size());
    }

    // Reads and drops whatever comes until the client closes or the server stops.
    void drain() {
        char sink[512];
        while (waitReadable() && ::recv(fd_, sink, sizeof sink, 0) > 0) {
        }
    }

private:
    bool waitReadable() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }

    bool readExact(Bytes& out, std::size_t n) {
        out.resize(n);
        std::size_t got = 0;
        while (got < n) {
            if (!waitReadable()) return false;
            const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }

    int fd_;
    const std::atomic<bool>& stop_;
};

std::uint16_t Le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(Le16(b, at)) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

std::string Ucs2At(const Bytes& b, std::size_t offset, std::size_t chars, bool password = false) {
    std::u16string text;
    for (std::size_t i = 0; i < chars && offset + 2 * i + 1 < b.size(); ++i) {
        std::uint8_t lo = b[offset + 2 * i], hi = b[offset + 2 * i + 1];
        if (password) {  // the login record swaps the nibbles of each byte and XORs it with 0xA5
            lo = static_cast<std::uint8_t>((((lo ^ 0xA5) << 4) & 0xF0) | (((lo ^ 0xA5) >> 4) & 0x0F));
            hi = static_cast<std::uint8_t>((((hi ^ 0xA5) << 4) & 0xF0) | (((hi ^ 0xA5) >> 4) & 0x0F));
        }
        text += static_cast<char16_t>(lo | (hi << 8));
    }
    return db::odbc::Utf16ToUtf8(text);
}

// The variable part of a login record: (offset, length) pairs from byte 36 on.
std::string LoginField(const Bytes& body, std::size_t at, bool password = false) {
    return Ucs2At(body, Le16(body, at), Le16(body, at + 2), password);
}

Bytes PreLoginReply() {
    // VERSION (6 bytes at 11) and ENCRYPTION (1 byte at 17): "not supported".
    return {0x00, 0, 11, 0, 6, 0x01, 0, 17, 0, 1, 0xFF, 14, 0, 0, 0, 0, 0, 2};
}

void Collation(Writer& w, std::uint32_t lcid) {
    // LCID in the low 20 bits; case-, kana- and width-insensitive; sort id 0 (a Windows collation).
    w.u32((lcid & 0xFFFFF) | 0x00D00000);
    w.u8(0);
}

// What a server says when the current database changes.
void DatabaseChanged(Writer& w, const std::string& to, const std::string& from) {
    w.lengthPrefixed(kEnvChange, [&] {
        w.u8(1);  // database
        w.bVarchar(to);
        w.bVarchar(from);
    });
    w.message(kInfo, 5701, 0, "Changed database context to '" + to + "'.");
}

Bytes LoginAccepted(std::uint32_t version, const FakeTdsLogin& login, std::uint32_t lcid) {
    Writer w(version);
    DatabaseChanged(w, login.database.empty() ? "master" : login.database, "master");
    w.lengthPrefixed(kEnvChange, [&] {
        w.u8(7);  // the server's collation
        w.u8(5);
        Collation(w, lcid);
        w.u8(0);
    });
    w.lengthPrefixed(kLoginAck, [&] {
        w.u8(1);  // T-SQL
        w.u32be(version);
        w.bVarchar("Fake TDS server");
        w.u32be(version >= kTds74 ? 0x0B000BB8u : 0x080007F7u);
    });
    w.lengthPrefixed(kEnvChange, [&] {
        w.u8(4);  // packet size
        w.bVarchar(std::to_string(kPacketSize));
        w.bVarchar(std::to_string(kPacketSize));
    });
    w.done(0, 0, 0);
    return w.data();
}

Bytes LoginRefused(std::uint32_t version, const FakeTdsLogin& login) {
    Writer w(version);
    w.message(kError, 18456, 14, "Login failed for user '" + login.user + "'.");
    w.done(kDoneError, 0, 0);
    return w.data();
}

Bytes ResultSet(std::uint32_t version, const FakeTdsResult& r, std::uint32_t lcid) {
    using Type = FakeTdsColumn::Type;
    Writer w(version);
    w.u8(kColMetadata);
    w.u16(static_cast<std::uint16_t>(r.columns.size()));
    for (const auto& c : r.columns) {
        w.userType();
        w.u16(0x0001);  // nullable
        if (c.type == Type::Varchar) {
            w.u8(0xA7);  // BIGVARCHR
            w.u16(200);
            Collation(w, lcid);
        } else {
            w.u8(0x26);  // INTN
            w.u8(c.type == Type::Int ? 4 : 8);
        }
        w.bVarchar(c.name);
    }
    for (const auto& row : r.rows) {
        w.u8(kRow);
        for (std::size_t i = 0; i < r.columns.size(); ++i) {
            const FakeTdsCell& cell = row.at(i);
            if (r.columns[i].type == Type::Varchar) {
                if (const auto* text = std::get_if<std::string>(&cell)) {
                    w.u16(static_cast<std::uint16_t>(text->size()));
                    w.bytes(*text);
                } else {
                    w.u16(0xFFFF);
                }
            } else if (const auto* n = std::get_if<std::int64_t>(&cell)) {
                if (r.columns[i].type == Type::Int) {
                    w.u8(4);
                    w.u32(static_cast<std::uint32_t>(*n));
                } else {
                    w.u8(8);
                    w.u64(static_cast<std::uint64_t>(*n));
                }
            } else {
                w.u8(0);
            }
        }
    }
    w.done(kDoneCount, 0xC1, r.rows.size());
    return w.data();
}

// A TCP socket bound to a free port of 127.0.0.1, listening or not; its port goes to `port`.
int BindLoopback(bool listening, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (listening && ::listen(fd, 8) != 0) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot bind a loopback port");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

ClosedLoopbackPort::ClosedLoopbackPort() : fd_(BindLoopback(false, port_)) {}
ClosedLoopbackPort::~ClosedLoopbackPort() { ::close(fd_); }

FakeTdsServer::FakeTdsServer(Options options) : options_(std::move(options)) {
    listener_ = BindLoopback(true, port_);
    thread_ = std::thread([this] { serve(); });
}

FakeTdsServer::~FakeTdsServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

int FakeTdsServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

std::vector<FakeTdsLogin> FakeTdsServer::logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

std::vector<std::string> FakeTdsServer::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

void FakeTdsServer::serve() {
    // Every connection gets its own thread, so that one left open does not
    // hide a second attempt.
    std::vector<std::thread> sessions;
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        sessions.emplace_back([this, client] {
            session(client);
            ::close(client);
        });
    }
    for (auto& s : sessions) s.join();
}

void FakeTdsServer::session(int client) {
    Connection c(client, stop_);
    if (options_.behaviour == TdsBehaviour::SilentAtOnce) return c.drain();

    std::uint8_t type = 0;
    Bytes body;
    if (!c.read(type, body)) return;
    if (type == kPreLogin) {
        c.send(PreLoginReply());
        if (!c.read(type, body)) return;
    }
    if (type != kLogin7 || body.size() < 72) return c.drain();

    FakeTdsLogin login;
    login.clientVersion = Le32(body, 4);
    login.user = LoginField(body, 40);
    login.password = LoginField(body, 44, true);
    login.server = LoginField(body, 52);
    login.database = LoginField(body, 68);
    {
        std::lock_guard lock(mutex_);
        logins_.push_back(login);
    }
    const std::uint32_t version = std::min(login.clientVersion, options_.newestVersion);
    if (options_.behaviour == TdsBehaviour::SilentAtLogin) return c.drain();
    if (options_.behaviour == TdsBehaviour::RefuseLogin) {
        c.send(LoginRefused(version, login));
        return c.drain();
    }
    c.send(LoginAccepted(version, login, options_.collationLcid));
    std::string database = login.database.empty() ? "master" : login.database;

    while (c.read(type, body)) {
        if (type == kAttention) {
            Writer w(version);
            w.done(kDoneAttention, 0, 0);
            c.send(w.data());
            continue;
        }
        std::string sql;
        if (type == kBatch) {
            // From TDS 7.2 on a batch begins with its ALL_HEADERS block.
            const std::size_t skip = version >= kTds72 && body.size() >= 4 ? Le32(body, 0) : 0;
            if (skip <= body.size()) sql = Ucs2At(body, skip, (body.size() - skip) / 2);
            std::lock_guard lock(mutex_);
            batches_.push_back(sql);
        }
        if (auto it = options_.results.find(sql); it != options_.results.end()) {
            c.send(ResultSet(version, it->second, options_.collationLcid));
        } else if (sql.rfind("USE [", 0) == 0 && sql.back() == ']') {
            Writer w(version);
            const std::string to = sql.substr(5, sql.size() - 6);
            DatabaseChanged(w, to, database);
            database = to;
            w.done(0, 0, 0);
            c.send(w.data());
        } else {
            Writer w(version);
            w.done(0, 0, 0);
            c.send(w.data());
        }
    }
}

}  // namespace quillan::testsupport
#endif  // loopback sockets of POSIX
