// The registry calls on Windows, under Wine: values written with Wine's own
// `reg add` into the prefix the tests run in, read back through the system's
// ANSI API in the code page 936.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/registry_cases.h"
#include "tests/support/process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

namespace rc = quillan::regcases;
using namespace std::string_literals;

TEST(RegistryWin32, ValuesWrittenByRegAddReadBackInTheirViews) {
    // The ANSI forms deliver Chinese text only in a Chinese code page.
    ASSERT_EQ(GetACP(), 936u) << "run under a zh_CN locale (scripts/test-windows.sh does)";
    for (const auto& w : rc::WrittenValues()) {
        const auto added = quillan::testsupport::RunProcess("reg.exe", rc::RegAddArguments(w));
        ASSERT_EQ(added.exitCode, 0) << w.key << "\\" << w.name << ": " << added.output;
    }
    rc::ExpectEveryCase();
}

// What the system hands over is in the code page; the layer's UTF-8 is not.
TEST(RegistryWin32, TheSystemItselfGivesTheCodePage) {
    ASSERT_EQ(GetACP(), 936u) << "run under a zh_CN locale (scripts/test-windows.sh does)";
    const auto added = quillan::testsupport::RunProcess(
        "reg.exe", {"add", "HKLM\\" + rc::kRoot + "\\Raw", "/v", "Name", "/d", "中文", "/f", "/reg:32"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, (rc::kRoot + "\\Raw").c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key),
        ERROR_SUCCESS);
    char buffer[16] = {};
    DWORD size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::string(buffer, size), "\xD6\xD0\xCE\xC4"s + '\0');  // 中文 in GBK
    EXPECT_EQ(rc::ReadBack({"", "Raw", "Name", 0, {}}), rc::Found("中文\0"s));
}

}  // namespace

#endif
