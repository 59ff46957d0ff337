// The Linux registry reader on a prefix that Wine itself wrote: the values of
// the shared table put there with Wine's `reg add`, read back from system.reg.
// With QUILLAN_REG_CASES_PREFIX it reads a prefix already written (the one in
// which the Windows build's tests wrote the same table), so that both readers
// are held to one table on one prefix.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/platform/registry_cases.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace rc = quillan::regcases;
using quillan::testsupport::RunProcess;
using quillan::testsupport::ScopedEnv;

std::optional<std::string> FindWineProgram(const char* name) {
    for (const std::string dir : {"/usr/lib/wine", "/usr/lib64/wine", "/usr/bin"}) {
        const std::string path = dir + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

void ExpectTheTable(const std::string& prefix) {
    const ScopedEnv scope("WINEPREFIX", prefix);
    rc::ExpectEveryCase();
}

TEST(RegistryWinePrefix, ValuesWrittenByRegAddReadBackInTheirViews) {
    if (const char* written = std::getenv("QUILLAN_REG_CASES_PREFIX"); written && *written) {
        ASSERT_TRUE(std::filesystem::exists(std::string(written) + "/system.reg")) << written;
        ExpectTheTable(written);
        return;
    }
    const auto wine = FindWineProgram("wine64");
    const auto wineserver = FindWineProgram("wineserver");
    if (!wine || !wineserver) GTEST_SKIP() << "Wine is not installed (scripts/test-windows.sh installs it)";

    quillan::testsupport::TempDir prefix("quillan-wine-cases");
    {
        const ScopedEnv where("WINEPREFIX", prefix.path());
        const ScopedEnv arch("WINEARCH", "win64");
        const ScopedEnv quiet("WINEDEBUG", "-all");
        const ScopedEnv noAddOns("WINEDLLOVERRIDES", "mscoree,mshtml=");
        const ScopedEnv noDisplay("DISPLAY", std::nullopt);
        // Wine reads the command line in the locale's character set.
        const ScopedEnv utf8("LC_ALL", "C.UTF-8");
        for (const auto& w : rc::WrittenValues()) {
            const auto added = RunProcess(*wine, [&] {
                auto args = rc::RegAddArguments(w);
                args.insert(args.begin(), "reg");
                return args;
            }());
            ASSERT_EQ(added.exitCode, 0) << w.key << "\\" << w.name << ": " << added.output;
        }
        // Wine writes system.reg when its server ends.
        ASSERT_EQ(RunProcess(*wineserver, {"-w"}).exitCode, 0);
    }
    ExpectTheTable(prefix.path());
}

}  // namespace

#endif
