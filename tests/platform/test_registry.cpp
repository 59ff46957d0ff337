// The registry calls against Wine registry files written by the tests.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/temp_dir.h"

namespace reg = quillan::registry;
using quillan::testsupport::TempDir;

namespace {

// The doubled backslashes are C++ escapes, so the file itself holds two before "Machine".
const std::string kHeader = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
// Four backslashes here become two in the file, where the format escapes each one again, so the
// key is Software\Quillan\Test. Lines appended after this section are values of that key.
const std::string kSection = "[Software\\\\Quillan\\\\Test] 1700000000\n#time=1da2b3c4d5e6f70\n";

// Points WINEPREFIX at a fresh directory for the life of the fixture.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. The
        // optional stays empty when the variable was unset, so TearDown can tell that from an
        // empty string.
        if (const char* old = std::getenv("WINEPREFIX")) oldPrefix_ = old;
        setenv("WINEPREFIX", prefix_.path().c_str(), 1);
        // The count is kept as a baseline, since it covers more than this fixture's own keys.
        openAtStart_ = reg::OpenKeyCount();
    }
    void TearDown() override {
        // Each test has to close the keys it opened, or it fails here even when its own checks
        // passed.
        EXPECT_EQ(reg::OpenKeyCount(), openAtStart_) << "a key was left open";
        if (oldPrefix_)
            setenv("WINEPREFIX", oldPrefix_->c_str(), 1);
        else
            unsetenv("WINEPREFIX");
    }

    void writeSystemReg(const std::string& text) {
        // Truncation replaces the whole file, so a second call in one test leaves nothing of the
        // first. The stream closes on return, which flushes the text before the next open reads
        // it.
        std::ofstream out(prefix_.file("system.reg"), std::ios::binary | std::ios::trunc);
        out << text;
    }

    // A wrong result code is recorded without stopping the test, so the caller may get a null key
    // and has to check it before relying on it. A key that was opened belongs to the caller, who
    // closes it.
    reg::HKEY open(const char* path, reg::LONG expected = reg::ERROR_SUCCESS) {
        reg::HKEY key = nullptr;
        EXPECT_EQ(reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, path, 0, reg::KEY_QUERY_VALUE, &key), expected) << path;
        return key;
    }

    struct Read {
        // The starting values differ from the codes and types the tests expect, so a read that
        // never reached the query cannot pass for a good one.
        reg::LONG rc = -1;
        reg::DWORD type = 0xFFFF;
        std::string data;
    };
    // Reads a value of the test key with a large buffer.
    Read read(const char* name) {
        Read r;
        // The upper-case path differs from the spelling in kSection on purpose or not, but it
        // works only because key names compare without case.
        reg::HKEY key = open("SOFTWARE\\QUILLAN\\TEST");
        if (!key) return r;
        std::vector<reg::BYTE> buffer(4096);
        reg::DWORD size = static_cast<reg::DWORD>(buffer.size());
        r.rc = reg::RegQueryValueExA(key, name, nullptr, &r.type, buffer.data(), &size);
        // The size is used instead of a terminator, so embedded and trailing NULs stay in the
        // result. It is trusted on success only: after ERROR_MORE_DATA it holds the size needed,
        // which can exceed the buffer.
        if (r.rc == reg::ERROR_SUCCESS) r.data.assign(reinterpret_cast<char*>(buffer.data()), size);
        EXPECT_EQ(reg::RegCloseKey(key), reg::ERROR_SUCCESS);
        return r;
    }

    TempDir prefix_{"quillan-wine"};
    std::optional<std::string> oldPrefix_;
    int openAtStart_ = 0;
};

using namespace std::string_literals;

// `line` is the text as it stands in the file, and `data` the exact bytes the query must return,
// terminator included where there is one.
struct ValueCase {
    const char* what;
    std::string line;
    const char* name;
    reg::DWORD type;
    std::string data;
};

TEST_F(RegistryTest, ValueFormsReadAsWindowsReturnsThem) {
    // The s suffix keeps the NULs in the expected bytes, which a plain literal would lose. Quoted
    // text gains a terminating NUL, so the multi-string ends in two, while typed hex is converted
    // from UTF-16LE as it stands: 41,00,42,00 gives "AB" with none added. The dword 0000002a comes
    // back little-endian, as 2a 00 00 00.
    const std::vector<ValueCase> cases = {
        {"plain text with its NUL", R"("DisplayName"="Korvel X9.90")", "DisplayName", reg::REG_SZ, "Korvel X9.90\0"s},
        {"empty text", R"("Empty"="")", "Empty", reg::REG_SZ, "\0"s},
        {"blanks kept", R"("Blanks"="   ")", "Blanks", reg::REG_SZ, "   \0"s},
        {"escapes", R"("Esc"="a\\b \"q\" \n\r\t end")", "Esc", reg::REG_SZ, "a\\b \"q\" \n\r\t end\0"s},
        {"embedded NUL", R"("Nul"="ab\0cd")", "Nul", reg::REG_SZ, "ab\0cd\0"s},
        {"\\x escapes become UTF-8", R"("Cn"="\x4e2d\x6587\x7248")", "Cn", reg::REG_SZ, "中文版\0"s},
        {"raw UTF-8 in the file", "\"Raw\"=\"通用版\"", "Raw", reg::REG_SZ, "通用版\0"s},
        {"octal escape", R"("Oct"="\101\102")", "Oct", reg::REG_SZ, "AB\0"s},
        {"default value", R"(@="the default")", "", reg::REG_SZ, "the default\0"s},
        {"expandable text", R"("Path"=str(2):"%SystemRoot%\\x")", "Path", reg::REG_EXPAND_SZ, "%SystemRoot%\\x\0"s},
        {"multi-string", R"("Multi"=str(7):"one\0two\0")", "Multi", reg::REG_MULTI_SZ, "one\0two\0\0"s},
        {"dword", "\"Count\"=dword:0000002a", "Count", reg::REG_DWORD, "\x2a\0\0\0"s},
        {"binary over continued lines", "\"Bin\"=hex:01,02,\\\n  03,ff", "Bin", reg::REG_BINARY, "\x01\x02\x03\xff"s},
        {"typed hex text without NUL", "\"HexSz\"=hex(1):41,00,42,00", "HexSz", reg::REG_SZ, "AB"s},
        {"typed hex text with NUL", "\"HexSz0\"=hex(2):41,00,00,00", "HexSz0", reg::REG_EXPAND_SZ, "A\0"s},
        {"lone surrogate", R"("Bad"="\xd800!")", "Bad", reg::REG_SZ, "\xEF\xBF\xBD!\0"s},
        {"empty binary", "\"None\"=hex:", "None", reg::REG_BINARY, ""},
    };
    // All the values share one file, so a form that upset the parser would also spoil the cases
    // after it.
    std::string file = kHeader + kSection;
    for (const auto& c : cases) file += c.line + "\n";
    writeSystemReg(file);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read(c.name);
        EXPECT_EQ(r.rc, reg::ERROR_SUCCESS);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.data, c.data);
    }
}

TEST_F(RegistryTest, KeyAndValueNamesCompareWithoutCase) {
    writeSystemReg(kHeader + "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\{AB-cd}] 1\n" +
                   "\"DisplayName\"=\"X\"\n");
    // The second path ends in a backslash, which is ignored. The third names a key with no section
    // of its own in the file: it exists because a deeper key does.
    for (const char* path :
         {"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\{ab-CD}",
          "software\\microsoft\\windows\\currentversion\\uninstall\\{AB-CD}\\", "Software\\Microsoft"}) {
        SCOPED_TRACE(path);
        reg::HKEY key = open(path);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(reg::RegCloseKey(key), reg::ERROR_SUCCESS);
    }
    reg::HKEY key = open("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\{AB-CD}");
    std::array<reg::BYTE, 8> buffer{};
    reg::DWORD size = buffer.size();
    EXPECT_EQ(reg::RegQueryValueExA(key, "displayname", nullptr, nullptr, buffer.data(), &size), reg::ERROR_SUCCESS);
    // "X" and its NUL make two bytes.
    EXPECT_EQ(size, 2u);
    reg::RegCloseKey(key);
    // A key that only shares the beginning of its name is another key.
    open("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\{AB-C", reg::ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SmallBufferAndMissingValueFollowWin32) {
    // 200 characters and the NUL make 201 bytes, more than the 128 of the buffer below.
    writeSystemReg(kHeader + kSection + "\"Long\"=\"" + std::string(200, 'x') + "\"\n");
    reg::HKEY key = open("Software\\Quillan\\Test");
    ASSERT_NE(key, nullptr);

    std::array<reg::BYTE, 128> buffer;
    buffer.fill(' ');
    reg::DWORD size = buffer.size();
    reg::DWORD type = 0;
    // The failing call still reports the type and the full size, so a caller can allocate 201
    // bytes and ask again.
    EXPECT_EQ(reg::RegQueryValueExA(key, "Long", nullptr, &type, buffer.data(), &size), reg::ERROR_MORE_DATA);
    EXPECT_EQ(size, 201u);
    EXPECT_EQ(type, reg::REG_SZ);

    // Size only.
    size = 0;
    // With a null buffer the incoming size does not matter: the answer is success, not
    // ERROR_MORE_DATA.
    EXPECT_EQ(reg::RegQueryValueExA(key, "Long", nullptr, nullptr, nullptr, &size), reg::ERROR_SUCCESS);
    EXPECT_EQ(size, 201u);

    // A missing value leaves the buffer as it was.
    buffer.fill(' ');
    size = buffer.size();
    EXPECT_EQ(reg::RegQueryValueExA(key, "DisplayName", nullptr, &type, buffer.data(), &size),
              reg::ERROR_FILE_NOT_FOUND);
    for (reg::BYTE b : buffer) ASSERT_EQ(b, ' ');

    reg::DWORD reserved = 0;
    // The reserved pointer itself must be null; pointing it at a zero is refused too.
    EXPECT_EQ(reg::RegQueryValueExA(key, "Long", &reserved, nullptr, nullptr, &size), reg::ERROR_INVALID_PARAMETER);
    // A buffer without a size is refused, as its bounds would be unknown.
    EXPECT_EQ(reg::RegQueryValueExA(key, "Long", nullptr, nullptr, buffer.data(), nullptr),
              reg::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg::RegCloseKey(key), reg::ERROR_SUCCESS);
}

TEST_F(RegistryTest, MissingPrefixKeyOrFileIsAnEmptyRegistry) {
    // No system.reg at all.
    open("Software\\Quillan\\Test", reg::ERROR_FILE_NOT_FOUND);
    // A directory where the file should be cannot be read either.
    std::filesystem::create_directory(prefix_.file("system.reg"));
    open("Software\\Quillan\\Test", reg::ERROR_FILE_NOT_FOUND);
    // The directory has to go first, or writeSystemReg could not create a file of that name.
    std::filesystem::remove(prefix_.file("system.reg"));

    writeSystemReg(kHeader + kSection);
    open("Software\\Quillan\\Other", reg::ERROR_FILE_NOT_FOUND);
    // The key exists without values.
    EXPECT_EQ(read("DisplayName").rc, reg::ERROR_FILE_NOT_FOUND);
}

// Opens the test key on a thread of its own; a reader stuck on a FIFO is let
// go (a writer that opens and closes ends its read) and counted as a failure.
reg::LONG OpenWithinBound(const std::string& fifoToRelease) {
    auto opening = std::async(std::launch::async, [] {
        reg::HKEY key = nullptr;
        const reg::LONG rc =
            reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, "Software\\Quillan\\Test", 0, reg::KEY_QUERY_VALUE, &key);
        if (rc == reg::ERROR_SUCCESS) reg::RegCloseKey(key);
        return rc;
    });
    // Not a speed test: a blocked read never ends by itself.
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the registry read waits on " << fifoToRelease;
        ::close(::open(fifoToRelease.c_str(), O_WRONLY | O_NONBLOCK));
    }
    return opening.get();
}

TEST_F(RegistryTest, FileThatIsNoRegularFileIsAnEmptyRegistryAtOnce) {
    // A FIFO would block the start-up for good; the same behind a link.
    const std::string fifo = prefix_.file("registry.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    for (const std::string& link : {std::string(), fifo}) {
        SCOPED_TRACE(link.empty() ? "FIFO" : "link to a FIFO");
        std::filesystem::remove(prefix_.file("system.reg"));
        if (link.empty())
            ASSERT_EQ(::mkfifo(prefix_.file("system.reg").c_str(), 0600), 0) << std::strerror(errno);
        else
            std::filesystem::create_symlink(link, prefix_.file("system.reg"));
        EXPECT_EQ(OpenWithinBound(prefix_.file("system.reg")), reg::ERROR_FILE_NOT_FOUND);
    }
    // A device reads without end; the first open refuses it.
    std::filesystem::remove(prefix_.file("system.reg"));
    std::filesystem::create_symlink("/dev/zero", prefix_.file("system.reg"));
    open("Software\\Quillan\\Test", reg::ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, FileLargerThanTheCapIsAnEmptyRegistry) {
    constexpr std::uintmax_t kCap = std::uintmax_t{64} << 20;
    // The key at the start, then zeros (a sparse file) up to the size given.
    for (const std::uintmax_t size : {kCap, kCap + 1}) {
        SCOPED_TRACE(size);
        writeSystemReg(kHeader + kSection + "\"DisplayName\"=\"x\"\n");
        std::filesystem::resize_file(prefix_.file("system.reg"), size);
        const reg::LONG expected = size <= kCap ? reg::ERROR_SUCCESS : reg::ERROR_FILE_NOT_FOUND;
        reg::HKEY key = open("Software\\Quillan\\Test", expected);
        if (key) {
            EXPECT_EQ(reg::RegCloseKey(key), reg::ERROR_SUCCESS);
        }
    }
}

TEST_F(RegistryTest, MalformedLinesAreSkipped) {
    // The first header lacks its closing bracket, so it opens no key. The bad values then sit
    // inside a good section, each spoiled in one way: BadDword, for example, has nine hex digits
    // where eight fit. Good, Bin and After follow to show that parsing recovers, also after a
    // continued line.
    writeSystemReg(kHeader + "[Software\\\\Quillan\\\\Broken\n\"InBroken\"=\"x\"\n" + kSection +
                   "\"Unterminated\"=\"abc\n"
                   "\"BadHex\"=hex:01,zz,03\n"
                   "\"BadDword\"=dword:123456789\n"
                   "\"NoEquals\" \"x\"\n"
                   "\"Trailing\"=\"x\" junk\n"
                   "\"UnknownKind\"=qword:1\n"
                   "\"BadType\"=hex(zz):00\n"
                   "garbage line without meaning\n"
                   "\"Good\"=\"still read\"\n"
                   "\"Bin\"=hex:0a,\\\n"
                   "  0b\n"
                   "\"After\"=dword:00000001\n");
    // A bad line yields no value at all, not a partial one: BadHex does not come back as the
    // single byte 01.
    for (const char* name : {"Unterminated", "BadHex", "BadDword", "NoEquals", "Trailing", "UnknownKind", "BadType"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(name).rc, reg::ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(read("Good").data, "still read\0"s);
    EXPECT_EQ(read("Bin").data, "\x0a\x0b"s);
    EXPECT_EQ(read("After").data, "\x01\0\0\0"s);
    open("Software\\Quillan\\Broken", reg::ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, BinaryGarbageFileGivesNothingAndNoCrash) {
    std::string junk;
    // 7919 is odd, so each run of 256 steps yields every byte value once, line feeds and NULs
    // included. The junk is the same in every run, which keeps a failure repeatable.
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) % 256);
    // The tail cuts each construct short: headers, names, a default value and typed data. It ends
    // in the middle of the header for the key opened below, without a line feed, so that key must
    // not be found.
    junk += "\n[\\\n\"\\\n@=\n\"A\"=str(\n\"B\"=hex(\n[Software\\\\Quillan\\\\Test\\";
    writeSystemReg(junk);
    open("Software\\Quillan\\Test", reg::ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, LaterDefinitionWinsAndEveryOpenReadsAnew) {
    // "V" and "v" are the same name, so the second line replaces the first.
    writeSystemReg(kHeader + kSection + "\"V\"=\"first\"\n\"v\"=\"second\"\n");
    EXPECT_EQ(read("V").data, "second\0"s);
    // read opens the key afresh, so this new content must show at once; contents cached between
    // opens would return "second".
    writeSystemReg(kHeader + kSection + "\"V\"=\"changed\"\n");
    EXPECT_EQ(read("V").data, "changed\0"s);
}

TEST_F(RegistryTest, HandlesAndRights) {
    writeSystemReg(kHeader + kSection + "\"V\"=\"x\"\n");
    reg::HKEY parent = open("Software\\Quillan");
    ASSERT_NE(parent, nullptr);
    reg::HKEY child = nullptr;
    // An open key can serve as the root, with the subkey name taken relative to it: "TEST" under
    // Software\Quillan.
    EXPECT_EQ(reg::RegOpenKeyExA(parent, "TEST", 0, reg::KEY_QUERY_VALUE, &child), reg::ERROR_SUCCESS);
    reg::DWORD size = 0;
    EXPECT_EQ(reg::RegQueryValueExA(child, "V", nullptr, nullptr, nullptr, &size), reg::ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(reg::OpenKeyCount(), openAtStart_ + 2);
    EXPECT_EQ(reg::RegCloseKey(child), reg::ERROR_SUCCESS);
    // Closing twice is an error and must not lower the count again, or the check in TearDown would
    // be off by one.
    EXPECT_EQ(reg::RegCloseKey(child), reg::ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg::RegQueryValueExA(child, "V", nullptr, nullptr, nullptr, &size), reg::ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg::RegCloseKey(parent), reg::ERROR_SUCCESS);

    reg::HKEY key = nullptr;
    // The key exists, so the refusal comes from the requested right and not from a failed lookup.
    EXPECT_EQ(reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, "Software\\Quillan\\Test", 0, reg::KEY_SET_VALUE, &key),
              reg::ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, "Software\\Quillan\\Test", 0, reg::KEY_QUERY_VALUE, nullptr),
              reg::ERROR_INVALID_PARAMETER);
    // The closed handle is refused as a root before the name matters. None of these failed opens
    // may count as an open key.
    EXPECT_EQ(reg::RegOpenKeyExA(child, "x", 0, reg::KEY_QUERY_VALUE, &key), reg::ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ObserverSeesEveryOpen) {
    std::vector<std::string> seen;
    // No system.reg exists in this test, so the observer is shown to run for failed opens too,
    // with the path as the caller wrote it. The view is copied into a string because it need not
    // outlive the call.
    reg::SetOpenKeyObserver([&](reg::HKEY root, std::string_view sub) {
        EXPECT_EQ(root, reg::HKEY_LOCAL_MACHINE);
        seen.emplace_back(sub);
    });
    open("A\\B", reg::ERROR_FILE_NOT_FOUND);
    open("C", reg::ERROR_FILE_NOT_FOUND);
    // The observer outlasts the call that set it and holds a reference to `seen`, so it must be
    // removed before the test returns. "D" proves that it is gone.
    reg::SetOpenKeyObserver({});
    open("D", reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(seen, (std::vector<std::string>{"A\\B", "C"}));
}

// HKEY_LOCAL_MACHINE\Software of a 64-bit prefix has a 32-bit view below
// Wow6432Node: read first unless a view is named; a 32-bit prefix has one view.
TEST_F(RegistryTest, ThirtyTwoBitViewFirstInA64BitPrefix) {
    const std::string keys =
        "[Software\\\\Wow6432Node\\\\Quillan\\\\Both] 1\n\"Where\"=\"32\"\n"
        "[Software\\\\Quillan\\\\Both] 1\n\"Where\"=\"64\"\n"
        "[Software\\\\Quillan\\\\Native] 1\n\"Where\"=\"64 only\"\n"
        "[Software\\\\Wow6432Node\\\\Quillan\\\\Wow] 1\n\"Where\"=\"32 only\"\n"
        "[System\\\\Quillan] 1\n\"Where\"=\"not redirected\"\n"
        "[Wow6432Node\\\\Quillan] 1\n\"Where\"=\"not Software\"\n";
    struct Case {
        const char* header;  // what the file says of the prefix
        const char* path;
        reg::REGSAM view;
        const char* expected;  // nullptr: no such key
    };
    const char* win64 = "WINE REGISTRY Version 2\n\n#arch=win64\n\n";
    const char* win32 = "WINE REGISTRY Version 2\n\n#arch=win32\n\n";
    const char* unsaid = "WINE REGISTRY Version 2\n\n";
    const Case cases[] = {
        {win64, "Software\\Quillan\\Both", 0, "32"},
        {win64, "SOFTWARE\\QUILLAN\\BOTH", 0, "32"},
        {win64, "Software\\Quillan\\Both", reg::KEY_WOW64_32KEY, "32"},
        {win64, "Software\\Quillan\\Both", reg::KEY_WOW64_64KEY, "64"},
        {win64, "Software\\Quillan\\Native", 0, "64 only"},
        {win64, "Software\\Quillan\\Native", reg::KEY_WOW64_32KEY, nullptr},
        {win64, "Software\\Quillan\\Native", reg::KEY_WOW64_64KEY, "64 only"},
        {win64, "Software\\Quillan\\Wow", 0, "32 only"},
        {win64, "Software\\Quillan\\Wow", reg::KEY_WOW64_64KEY, nullptr},
        {win64, "Software\\Wow6432Node\\Quillan\\Wow", reg::KEY_WOW64_64KEY, "32 only"},
        {win64, "Software\\Wow6432Node\\Quillan\\Wow", reg::KEY_WOW64_32KEY, "32 only"},
        {win64, "System\\Quillan", reg::KEY_WOW64_32KEY, "not redirected"},
        {win64, "Wow6432Node\\Quillan", 0, "not Software"},
        {unsaid, "Software\\Quillan\\Both", 0, "32"},
        {win32, "Software\\Quillan\\Both", 0, "64"},
        {win32, "Software\\Quillan\\Both", reg::KEY_WOW64_32KEY, "64"},
        {win32, "Software\\Quillan\\Wow", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header).substr(25) + c.path + " view " + std::to_string(c.view));
        writeSystemReg(c.header + keys);
        reg::HKEY key = nullptr;
        const reg::LONG rc =
            reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, c.path, 0, reg::KEY_QUERY_VALUE | c.view, &key);
        if (!c.expected) {
            EXPECT_EQ(rc, reg::ERROR_FILE_NOT_FOUND);
            continue;
        }
        ASSERT_EQ(rc, reg::ERROR_SUCCESS);
        std::array<reg::BYTE, 32> buffer{};
        reg::DWORD size = buffer.size();
        EXPECT_EQ(reg::RegQueryValueExA(key, "Where", nullptr, nullptr, buffer.data(), &size), reg::ERROR_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size), std::string(c.expected) + '\0');
        EXPECT_EQ(reg::RegCloseKey(key), reg::ERROR_SUCCESS);
    }
}

// A key opened in one view keeps its sub-keys in that view.
TEST_F(RegistryTest, SubKeysStayInTheViewOfTheirParent) {
    writeSystemReg(kHeader +
                   "[Software\\\\Wow6432Node\\\\Quillan\\\\Child] 1\n\"Where\"=\"32\"\n"
                   "[Software\\\\Quillan\\\\Child] 1\n\"Where\"=\"64\"\n"
                   "[Software\\\\Quillan\\\\Only64] 1\n");
    for (const auto& [view, expected] : {std::pair{reg::REGSAM{0}, "32"}, std::pair{reg::KEY_WOW64_64KEY, "64"}}) {
        reg::HKEY parent = nullptr;
        ASSERT_EQ(
            reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, "Software\\Quillan", 0, reg::KEY_QUERY_VALUE | view, &parent),
            reg::ERROR_SUCCESS);
        reg::HKEY child = nullptr;
        ASSERT_EQ(reg::RegOpenKeyExA(parent, "Child", 0, reg::KEY_QUERY_VALUE, &child), reg::ERROR_SUCCESS);
        std::array<reg::BYTE, 8> buffer{};
        reg::DWORD size = buffer.size();
        EXPECT_EQ(reg::RegQueryValueExA(child, "Where", nullptr, nullptr, buffer.data(), &size), reg::ERROR_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size), std::string(expected) + '\0') << view;
        reg::RegCloseKey(child);
        // Below a parent of the 32-bit view, a key only the native view has is not there.
        reg::HKEY other = nullptr;
        EXPECT_EQ(reg::RegOpenKeyExA(parent, "Only64", 0, reg::KEY_QUERY_VALUE, &other),
                  view == 0 ? reg::ERROR_FILE_NOT_FOUND : reg::ERROR_SUCCESS);
        if (other) reg::RegCloseKey(other);
        reg::RegCloseKey(parent);
    }
}

// Without WINEPREFIX the reader takes ~/.wine, as Wine itself does; an empty
// WINEPREFIX counts as unset.
TEST_F(RegistryTest, WithoutPrefixTheHomeWineDirectoryIsRead) {
    TempDir home{"quillan-home"};
    std::filesystem::create_directories(home.file(".wine"));
    {
        // The inner block closes the stream, so the file is complete on disk before it is read.
        std::ofstream out(home.file(".wine/system.reg"), std::ios::binary);
        out << kHeader << kSection << "\"Where\"=\"home\"\n";
    }
    // The two files differ in this value, so the text that comes back tells which one was read.
    writeSystemReg(kHeader + kSection + "\"Where\"=\"prefix\"\n");
    // The fixture restores WINEPREFIX only, so HOME is saved here and put back at the end. Only
    // non-fatal checks may stand in between, as an early return would leave HOME changed.
    std::optional<std::string> oldHome;
    if (const char* h = std::getenv("HOME")) oldHome = h;
    setenv("HOME", home.path().c_str(), 1);

    // The null pointer stands for an unset variable, the empty string for one set to nothing.
    for (const char* prefix : {static_cast<const char*>(nullptr), ""}) {
        if (prefix)
            setenv("WINEPREFIX", prefix, 1);
        else
            unsetenv("WINEPREFIX");
        const Read r = read("Where");
        EXPECT_EQ(r.rc, reg::ERROR_SUCCESS);
        EXPECT_EQ(r.data, std::string("home\0", 5));
    }
    // With the prefix set again it takes precedence, although the home directory still has its
    // file.
    setenv("WINEPREFIX", prefix_.path().c_str(), 1);
    EXPECT_EQ(read("Where").data, std::string("prefix\0", 7));

    if (oldHome)
        setenv("HOME", oldHome->c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace

#endif
