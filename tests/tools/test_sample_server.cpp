// The sample server: what a check finds on it, what a repair leaves, the directory
// and Wine-prefix rules, and the program that builds it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "engine/vouch_type_catalogue.h"
#include "platform/registry/registry.h"
#include "platform/text/utf8_path.h"
#include "tests/support/fixture_server.h"
#include "tests/support/process.h"
#include "tests/support/recording_hooks.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_server/sample_server.h"

namespace fs = std::filesystem;
using namespace quillan;
using quillan::testsupport::TempDir;
using quillan::text::JoinPath;

namespace {

const std::string kPassword = "Sample-Test#7";

std::string ReadText(const std::string& file) {
    std::ifstream in(text::PathFromUtf8(file), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the report text expected for one mismatch: the stored counters first, then the ids found
// in the tables. For Key1 these are (40,120) and (45,120). The key has to be in the catalogue,
// because the entry found for it is used directly.
std::string Paragraph(const sample::ExpectedMismatch& m) {
    const VouchTypeInfo* entry = FindVouchType(m.key);
    return entry->checkCaption + "\r\n" + "    ZA_Identity表中对应的最大号为：(" + std::to_string(m.identFather) + "," +
           std::to_string(m.identChild) + ")；\r\n" + "    分别不等于对应表中的相应值：(" +
           std::to_string(m.realFather) + "," + std::to_string(m.realChild) + ")\r\n" + ReportSeparator + "\r\n";
}

// What a check of account 001 in 2024 must find on the sample, written out here rather than
// taken from the sample's own list: counters below and above the largest ids, a missing row,
// counters over empty tables, long ids and XJ numbers.
const std::vector<sample::ExpectedMismatch> kPlanted = {
    {"Key1", "RD", 40, 120, 45, 120},  {"Key2", "BILLVOUCH", 0, 0, 6, 14}, {"Key4", "POMain", 10, 30, 12, 30},
    {"Key5", "SOMain", 15, 25, 8, 20}, {"Key10", "CH", 3, 5, 0, 0},        {"Key18", "XJ", 30, 0, 35, 0},
};

// Text form makes two lists comparable and a failed comparison readable, as in "Key4/POMain
// (10,30) vs (12,30)".
std::string Describe(const sample::ExpectedMismatch& m) {
    return std::string(m.key) + "/" + m.vouchType + " (" + std::to_string(m.identFather) + "," +
           std::to_string(m.identChild) + ") vs (" + std::to_string(m.realFather) + "," + std::to_string(m.realChild) +
           ")";
}

// The checks write into the run's shared ResultText, so it is emptied first and the result covers
// this pass alone. Paragraphs follow catalogue order, and an empty string means that no check
// reported anything.
std::string CheckAll() {
    quillan::Run().ResultText.clear();
    for (const auto& entry : VouchTypeCatalogue()) CheckVouchType(entry.key);
    return quillan::Run().ResultText;
}

class SampleServerTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the run is reset while its server directory still
    // exists.
    void TearDown() override { testsupport::ResetRun(); }
    TempDir temp_{"quillan-sample"};
    // Must stay below temp_, which has to be constructed first. The path is only a name at this
    // point; nothing has created the directory yet.
    std::string dir_ = temp_.file("server");
};

TEST_F(SampleServerTest, CheckFindsEveryPlantedMismatchAndRepairClearsThem) {
    sample::BuildSampleServer(dir_, kPassword, db::local::HashStrength::Fast);
    testsupport::OpenRunOn(dir_, kPassword, sample::kDemoAccount,
                           erp::DataDatabaseName(sample::kDemoAccount, sample::kDemoYear));
    testsupport::RecordingHooks hooks;

    // The list the program and the end-to-end test report from is the one planted.
    std::vector<std::string> declared, planted;
    for (const auto& m : sample::DemoMismatches()) declared.push_back(Describe(m));
    for (const auto& m : kPlanted) planted.push_back(Describe(m));
    EXPECT_EQ(declared, planted);

    // The whole report is compared, so an extra mismatch or a changed order fails just as a
    // missing one does.
    std::string expected;
    for (const auto& m : kPlanted) expected += Paragraph(m);
    EXPECT_EQ(CheckAll(), expected);
    // The streamed text is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages.front().text;

    // CheckAll left its report here; without clearing, the failure search below would also read
    // the old text.
    quillan::Run().ResultText.clear();
    for (const auto& entry : VouchTypeCatalogue()) RepairVouchType(entry.key);
    EXPECT_EQ(quillan::Run().ResultText.find("修复失败"), std::string::npos) << quillan::Run().ResultText;
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages.front().text;

    // A second check over the same run must now be silent, which shows that the repairs reached
    // the stored counters.
    EXPECT_EQ(CheckAll(), "");
    // The missing row was inserted with the largest ids.
    const auto rows = erp::ReadIdentityRows(dir_, std::string("001"), std::string("BILLVOUCH"));
    // Stops the test here on a wrong count, since the next lines index the first row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fatherId, 6);
    EXPECT_EQ(rows[0].childId, 14);
    // The other account was left alone.
    const auto other = erp::ReadIdentityRows(dir_, std::string("002"), std::string("POMain"));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].fatherId, 100);
}

TEST_F(SampleServerTest, SecondAccountDiffersInItsOwnYear) {
    sample::BuildSampleServer(dir_, kPassword, db::local::HashStrength::Fast);
    testsupport::OpenRunOn(dir_, kPassword, "002", erp::DataDatabaseName("002", 2024));
    testsupport::RecordingHooks hooks;
    // One counter is too high (100 against 90) and the other too low (200 against 210), yet both
    // belong to a single paragraph. Nothing else may be reported for this account.
    EXPECT_EQ(CheckAll(), Paragraph({"Key4", "POMain", 100, 200, 90, 210}));
}

TEST_F(SampleServerTest, DirectoryRules) {
    // A foreign, non-empty directory is refused and keeps its files.
    fs::create_directories(text::PathFromUtf8(dir_));
    std::ofstream(text::PathFromUtf8(JoinPath(dir_, "notes.txt"))) << "mine";
    EXPECT_THROW(sample::BuildSampleServer(dir_, kPassword, db::local::HashStrength::Fast), std::runtime_error);
    EXPECT_EQ(ReadText(JoinPath(dir_, "notes.txt")), "mine");
    EXPECT_FALSE(fs::exists(text::PathFromUtf8(JoinPath(dir_, "master.db"))));

    // A plain file in the way is refused too.
    const std::string file = temp_.file("plain");
    std::ofstream(text::PathFromUtf8(file)) << "x";
    EXPECT_THROW(sample::BuildSampleServer(file, kPassword, db::local::HashStrength::Fast), std::runtime_error);
    EXPECT_EQ(ReadText(file), "x");

    EXPECT_THROW(sample::BuildSampleServer(temp_.file("nopass"), "", db::local::HashStrength::Fast),
                 std::runtime_error);

    // An empty directory is taken; a rebuild in place starts afresh.
    const std::string empty = temp_.file("empty");
    fs::create_directories(text::PathFromUtf8(empty));
    sample::BuildSampleServer(empty, kPassword, db::local::HashStrength::Fast);
    EXPECT_TRUE(fs::exists(text::PathFromUtf8(JoinPath(empty, sample::kMarkerFile))));
    erp::SetIdentity(empty, "001", "TR", 99, 99);
    sample::BuildSampleServer(empty, "Other-Pass#2", db::local::HashStrength::Fast);
    EXPECT_TRUE(erp::ReadIdentityRows(empty, std::string("001"), std::string("TR")).empty());
    EXPECT_EQ(erp::ReadIdentityRows(empty, std::string("001"), std::string("POMain")).size(), 1u);
    EXPECT_THROW(testsupport::OpenRunOn(empty, kPassword, "001", "ZXDATA_001_2024"), std::runtime_error);
}

// Reads DisplayName of the served edition through the registry calls, as the
// tool does (`view` 0), or in one view only (KEY_WOW64_32KEY or KEY_WOW64_64KEY).
std::string RegisteredName(registry::REGSAM view = 0) {
    const std::string key = std::string(edition::kUninstallKey) + edition::kServedProductCode;
    registry::HKEY opened = nullptr;
    if (registry::RegOpenKeyExA(registry::HKEY_LOCAL_MACHINE, key.c_str(), 0, registry::KEY_QUERY_VALUE | view,
                                &opened) != registry::ERROR_SUCCESS)
        return "(no key)";
    std::array<registry::BYTE, 128> buffer{};
    registry::DWORD size = buffer.size();
    const auto rc = registry::RegQueryValueExA(opened, "DisplayName", nullptr, nullptr, buffer.data(), &size);
    registry::RegCloseKey(opened);
    if (rc != registry::ERROR_SUCCESS || size == 0) return "(no value)";
    return std::string(reinterpret_cast<char*>(buffer.data()), size - 1);
}

#ifndef _WIN32
std::string RegisteredNameIn(const std::string& prefix, registry::REGSAM view = 0) {
    const testsupport::ScopedEnv scope("WINEPREFIX", prefix);
    return RegisteredName(view);
}

TEST_F(SampleServerTest, WinePrefixRegistration) {
    // A new prefix is a 64-bit one; the entry goes where a 32-bit installer's goes.
    const std::string fresh = temp_.file("wine");
    sample::RegisterServedEdition(fresh);
    EXPECT_EQ(RegisteredNameIn(fresh), sample::kEditionDisplayName);
    EXPECT_EQ(RegisteredNameIn(fresh, registry::KEY_WOW64_32KEY), sample::kEditionDisplayName);
    EXPECT_EQ(RegisteredNameIn(fresh, registry::KEY_WOW64_64KEY), "(no key)");
    EXPECT_NE(ReadText(JoinPath(fresh, "system.reg"))
                  .find("[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" +
                        std::string(edition::kServedProductCode) + "]"),
              std::string::npos);

    // An existing registry keeps its other keys and gets the edition once, in
    // the 32-bit view, whichever view held it before.
    const std::string existing = temp_.file("wine2");
    fs::create_directories(text::PathFromUtf8(existing));
    const std::string other = "[Software\\\\Other] 1\n\"Keep\"=\"me\"\n";
    std::ofstream(text::PathFromUtf8(JoinPath(existing, "system.reg")))
        << "WINE REGISTRY Version 2\n\n#arch=win64\n\n"
        << other << "\n[" << sample::EditionSectionPath(true) << "] 1\n\"DisplayName\"=\"old native\"\n"
        << "\n[" << sample::EditionSectionPath() << "] 1\n\"DisplayName\"=\"old\"\n";
    sample::RegisterServedEdition(existing);
    sample::RegisterServedEdition(existing);
    const std::string text = ReadText(JoinPath(existing, "system.reg"));
    EXPECT_NE(text.find(other), std::string::npos);
    EXPECT_EQ(text.find("\"old"), std::string::npos);
    EXPECT_EQ(text.find(sample::EditionSectionPath(true)), std::string::npos);
    EXPECT_EQ(text.find(sample::EditionSectionPath()), text.rfind(sample::EditionSectionPath()));
    EXPECT_EQ(RegisteredNameIn(existing), sample::kEditionDisplayName);
    EXPECT_EQ(RegisteredNameIn(existing, registry::KEY_WOW64_64KEY), "(no key)");

    // A 32-bit prefix has one view only: the entry stands under Software itself.
    const std::string narrow = temp_.file("wine32");
    fs::create_directories(text::PathFromUtf8(narrow));
    std::ofstream(text::PathFromUtf8(JoinPath(narrow, "system.reg")))
        << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
        << other;
    sample::RegisterServedEdition(narrow);
    EXPECT_NE(ReadText(JoinPath(narrow, "system.reg")).find("[" + sample::EditionSectionPath(true) + "]"),
              std::string::npos);
    for (registry::REGSAM view : {registry::REGSAM{0}, registry::KEY_WOW64_32KEY, registry::KEY_WOW64_64KEY})
        EXPECT_EQ(RegisteredNameIn(narrow, view), sample::kEditionDisplayName) << view;

    // Anything else is not touched.
    const std::string foreign = temp_.file("wine3");
    fs::create_directories(text::PathFromUtf8(foreign));
    std::ofstream(text::PathFromUtf8(JoinPath(foreign, "system.reg"))) << "not a registry";
    EXPECT_THROW(sample::RegisterServedEdition(foreign), std::runtime_error);
    EXPECT_EQ(ReadText(JoinPath(foreign, "system.reg")), "not a registry");
}
#endif

// The program in the build tree: beside tests/ in the binary directory.
std::string ProgramPath() {
#ifdef _WIN32
    const char* name = "quillan-sample-server.exe";
#else
    const char* name = "quillan-sample-server";
#endif
    if (const char* bin = std::getenv("QUILLAN_BINARY_DIR")) return JoinPath(JoinPath(bin, "tools"), name);
    return JoinPath(JoinPath(text::PathToUtf8(fs::current_path().parent_path()), "tools"), name);
}

// The output with its line ends as "\n" (a Windows console program writes CR LF).
testsupport::ProcessResult RunProgram(const std::vector<std::string>& args, const std::string& input) {
    testsupport::ProcessResult result = testsupport::RunProcess(ProgramPath(), args, input);
    std::erase(result.output, '\r');
    return result;
}

TEST_F(SampleServerTest, ProgramTakesThePasswordFromStandardInput) {
    ASSERT_TRUE(fs::exists(text::PathFromUtf8(ProgramPath()))) << ProgramPath() << " is not built";
#ifdef _WIN32
    // Into this machine's registry, in the 32-bit view; taken out again at the end.
    const std::vector<std::string> registration = {"--register"};
    struct Unregister {
        ~Unregister() {
            testsupport::RunProcess(
                "reg.exe", {"delete", std::string("HKLM\\") + edition::kUninstallKey + edition::kServedProductCode,
                            "/f", "/reg:32"});
        }
    } unregister;
#else
    const std::string prefix = temp_.file("prefix");
    const std::vector<std::string> registration = {"--wine-prefix", prefix};
#endif
    std::vector<std::string> args = {"--password-stdin"};
    args.insert(args.end(), registration.begin(), registration.end());
    args.push_back(dir_);
    const auto made = RunProgram(args, kPassword + "\n");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_EQ(made.output.find(kPassword), std::string::npos) << "the password was echoed";
    testsupport::OpenRunOn(dir_, kPassword, "001", "ZXDATA_001_2024");
#ifdef _WIN32
    EXPECT_EQ(RegisteredName(), sample::kEditionDisplayName);
    EXPECT_EQ(RegisteredName(registry::KEY_WOW64_32KEY), sample::kEditionDisplayName);
    EXPECT_EQ(RegisteredName(registry::KEY_WOW64_64KEY), "(no key)");
#else
    EXPECT_EQ(RegisteredNameIn(prefix), sample::kEditionDisplayName);
    EXPECT_EQ(RegisteredNameIn(prefix, registry::KEY_WOW64_64KEY), "(no key)");
#endif

    const auto empty = RunProgram({"--password-stdin", temp_.file("e")}, "\n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.output.find("must not be empty"), std::string::npos) << empty.output;
    EXPECT_FALSE(fs::exists(text::PathFromUtf8(temp_.file("e"))));

    fs::create_directories(text::PathFromUtf8(temp_.file("foreign")));
    std::ofstream(text::PathFromUtf8(JoinPath(temp_.file("foreign"), "data"))) << "x";
    const auto refused = RunProgram({"--password-stdin", temp_.file("foreign")}, kPassword + "\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("left untouched"), std::string::npos) << refused.output;

    EXPECT_EQ(RunProgram({}, "").exitCode, 2);
    EXPECT_EQ(RunProgram({"--bogus", "x"}, "").exitCode, 2);
}

// A server folder whose name is not ASCII is made with that name, and found again.
TEST_F(SampleServerTest, ProgramTakesAFolderNamedInChinese) {
    const std::string dir = temp_.file("srv-测试");
    const auto made = RunProgram({"--password-stdin", dir}, kPassword + "\n");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(text::PathFromUtf8(temp_.path())))
        names.push_back(text::PathToUtf8(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"srv-测试"});
    testsupport::OpenRunOn(dir, kPassword, "001", "ZXDATA_001_2024");
    testsupport::RecordingHooks hooks;
    std::string expected;
    for (const auto& m : kPlanted) expected += Paragraph(m);
    EXPECT_EQ(CheckAll(), expected);
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages.front().text;
}

TEST_F(SampleServerTest, ProgramPrintsTheGeneratedPasswordItWasMadeWith) {
    ASSERT_TRUE(fs::exists(text::PathFromUtf8(ProgramPath()))) << ProgramPath() << " is not built";
    const std::string lead = "login: SA, password: ";
    const std::string tail = " (generated)\n";
    std::vector<std::string> passwords;
    for (const std::string& dir : {dir_, temp_.file("second")}) {
        const auto made = RunProgram({"--generate-password", dir}, "");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        EXPECT_EQ(made.output.find("the password you gave"), std::string::npos) << made.output;
        const size_t at = made.output.find(lead);
        ASSERT_NE(at, std::string::npos) << made.output;
        const size_t end = made.output.find(tail, at);
        ASSERT_NE(end, std::string::npos) << made.output;
        const std::string password = made.output.substr(at + lead.size(), end - at - lead.size());
        // Sixteen characters that cannot be mistaken for one another when typed off the screen.
        EXPECT_EQ(password.size(), 16u) << password;
        EXPECT_EQ(password.find_first_not_of("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789"),
                  std::string::npos)
            << password;
        // The printed password is the one the server takes.
        testsupport::OpenRunOn(dir, password, "001", "ZXDATA_001_2024");
        testsupport::ResetRun();
        passwords.push_back(password);
    }
    EXPECT_NE(passwords[0], passwords[1]);

    const auto given = RunProgram({"--password-stdin", temp_.file("given")}, kPassword + "\n");
    EXPECT_NE(given.output.find("login: SA, with the password you gave\n"), std::string::npos) << given.output;

    for (const std::vector<std::string>& twice :
         {std::vector<std::string>{"--generate-password", "--password-stdin"},
          std::vector<std::string>{"--password", "pw", "--generate-password"}}) {
        std::vector<std::string> args = twice;
        args.push_back(temp_.file("twice"));
        const auto refused = RunProgram(args, kPassword + "\n");
        EXPECT_EQ(refused.exitCode, 2) << twice.front();
        EXPECT_NE(refused.output.find("give the password one way only"), std::string::npos) << refused.output;
        EXPECT_FALSE(fs::exists(text::PathFromUtf8(temp_.file("twice")))) << twice.front();
    }
}

}  // namespace
