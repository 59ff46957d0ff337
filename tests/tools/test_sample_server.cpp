// The sample server: what a check finds on it, what a repair leaves, the directory
// and Wine-prefix rules, and the program that builds it.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
#include "tests/support/fixture_server.h"
#include "tests/support/recording_hooks.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_server/sample_server.h"

namespace fs = std::filesystem;
using namespace quillan;
using quillan::testsupport::TempDir;

namespace {

const std::string kPassword = "Sample-Test#7";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

std::string Describe(const sample::ExpectedMismatch& m) {
    return std::string(m.key) + "/" + m.vouchType + " (" + std::to_string(m.identFather) + "," +
           std::to_string(m.identChild) + ") vs (" + std::to_string(m.realFather) + "," + std::to_string(m.realChild) +
           ")";
}

// Points WINEPREFIX at a directory while it lives, then puts back what was there.
class WinePrefixScope {
public:
    explicit WinePrefixScope(const std::string& prefix) {
        if (const char* old = std::getenv("WINEPREFIX")) old_ = old;
        setenv("WINEPREFIX", prefix.c_str(), 1);
    }
    ~WinePrefixScope() {
        if (old_)
            setenv("WINEPREFIX", old_->c_str(), 1);
        else
            unsetenv("WINEPREFIX");
    }
    WinePrefixScope(const WinePrefixScope&) = delete;
    WinePrefixScope& operator=(const WinePrefixScope&) = delete;

private:
    std::optional<std::string> old_;
};

std::string CheckAll() {
    quillan::Run().ResultText.clear();
    for (const auto& entry : VouchTypeCatalogue()) CheckVouchType(entry.key);
    return quillan::Run().ResultText;
}

class SampleServerTest : public ::testing::Test {
protected:
    void TearDown() override { testsupport::ResetRun(); }
    TempDir temp_{"quillan-sample"};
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

    std::string expected;
    for (const auto& m : kPlanted) expected += Paragraph(m);
    EXPECT_EQ(CheckAll(), expected);
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages.front().text;

    quillan::Run().ResultText.clear();
    for (const auto& entry : VouchTypeCatalogue()) RepairVouchType(entry.key);
    EXPECT_EQ(quillan::Run().ResultText.find("修复失败"), std::string::npos) << quillan::Run().ResultText;
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages.front().text;

    EXPECT_EQ(CheckAll(), "");
    // The missing row was inserted with the largest ids.
    const auto rows = erp::ReadIdentityRows(dir_, std::string("001"), std::string("BILLVOUCH"));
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
    EXPECT_EQ(CheckAll(), Paragraph({"Key4", "POMain", 100, 200, 90, 210}));
}

TEST_F(SampleServerTest, DirectoryRules) {
    // A foreign, non-empty directory is refused and keeps its files.
    fs::create_directories(dir_);
    std::ofstream(dir_ + "/notes.txt") << "mine";
    EXPECT_THROW(sample::BuildSampleServer(dir_, kPassword, db::local::HashStrength::Fast), std::runtime_error);
    EXPECT_EQ(ReadText(dir_ + "/notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir_ + "/master.db"));

    // A plain file in the way is refused too.
    const std::string file = temp_.file("plain");
    std::ofstream(file) << "x";
    EXPECT_THROW(sample::BuildSampleServer(file, kPassword, db::local::HashStrength::Fast), std::runtime_error);
    EXPECT_EQ(ReadText(file), "x");

    EXPECT_THROW(sample::BuildSampleServer(temp_.file("nopass"), "", db::local::HashStrength::Fast),
                 std::runtime_error);

    // An empty directory is taken; a rebuild in place starts afresh.
    const std::string empty = temp_.file("empty");
    fs::create_directories(empty);
    sample::BuildSampleServer(empty, kPassword, db::local::HashStrength::Fast);
    EXPECT_TRUE(fs::exists(fs::path(empty) / sample::kMarkerFile));
    erp::SetIdentity(empty, "001", "TR", 99, 99);
    sample::BuildSampleServer(empty, "Other-Pass#2", db::local::HashStrength::Fast);
    EXPECT_TRUE(erp::ReadIdentityRows(empty, std::string("001"), std::string("TR")).empty());
    EXPECT_EQ(erp::ReadIdentityRows(empty, std::string("001"), std::string("POMain")).size(), 1u);
    EXPECT_THROW(testsupport::OpenRunOn(empty, kPassword, "001", "ZXDATA_001_2024"), std::runtime_error);
}

// Reads DisplayName of the served edition through the registry calls, as the tool does.
std::string RegisteredName(const std::string& prefix) {
    const WinePrefixScope scope(prefix);
    const std::string key = std::string(edition::kUninstallKey) + edition::kServedProductCode;
    registry::HKEY opened = nullptr;
    if (registry::RegOpenKeyExA(registry::HKEY_LOCAL_MACHINE, key.c_str(), 0, registry::KEY_QUERY_VALUE, &opened) !=
        registry::ERROR_SUCCESS)
        return "(no key)";
    std::array<registry::BYTE, 128> buffer{};
    registry::DWORD size = buffer.size();
    const auto rc = registry::RegQueryValueExA(opened, "DisplayName", nullptr, nullptr, buffer.data(), &size);
    registry::RegCloseKey(opened);
    if (rc != registry::ERROR_SUCCESS || size == 0) return "(no value)";
    return std::string(reinterpret_cast<char*>(buffer.data()), size - 1);
}

TEST_F(SampleServerTest, WinePrefixRegistration) {
    const std::string fresh = temp_.file("wine");
    sample::RegisterServedEdition(fresh);
    EXPECT_EQ(RegisteredName(fresh), "KorvelERP X9.90");

    // An existing registry keeps its other keys and gets the edition once.
    const std::string existing = temp_.file("wine2");
    fs::create_directories(existing);
    const std::string other = "[Software\\\\Other] 1\n\"Keep\"=\"me\"\n";
    std::ofstream(existing + "/system.reg")
        << "WINE REGISTRY Version 2\n\n"
        << other << "\n[" << sample::EditionSectionPath() << "] 1\n\"DisplayName\"=\"old\"\n";
    sample::RegisterServedEdition(existing);
    sample::RegisterServedEdition(existing);
    const std::string text = ReadText(existing + "/system.reg");
    EXPECT_NE(text.find(other), std::string::npos);
    EXPECT_EQ(text.find("\"old\""), std::string::npos);
    EXPECT_EQ(text.find(sample::EditionSectionPath()), text.rfind(sample::EditionSectionPath()));
    EXPECT_EQ(RegisteredName(existing), "KorvelERP X9.90");

    // Anything else is not touched.
    const std::string foreign = temp_.file("wine3");
    fs::create_directories(foreign);
    std::ofstream(foreign + "/system.reg") << "not a registry";
    EXPECT_THROW(sample::RegisterServedEdition(foreign), std::runtime_error);
    EXPECT_EQ(ReadText(foreign + "/system.reg"), "not a registry");
}

// The program itself, fed on standard input.
struct Outcome {
    int exitCode = -1;
    std::string output;
};

// The program in the build tree: beside tests/ in the binary directory.
std::string ProgramPath() {
    if (const char* bin = std::getenv("QUILLAN_BINARY_DIR")) return std::string(bin) + "/tools/quillan-sample-server";
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "quillan-sample-server")
        .string();
}

Outcome RunProgram(const std::string& args, const std::string& input) {
    const std::string program = ProgramPath();
    TempDir io("quillan-sample-io");
    std::ofstream(io.file("in")) << input;
    const std::string command =
        "'" + program + "' " + args + " < '" + io.file("in") + "' > '" + io.file("out") + "' 2>&1";
    Outcome outcome;
    const int status = std::system(command.c_str());
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.output = ReadText(io.file("out"));
    return outcome;
}

TEST_F(SampleServerTest, ProgramTakesThePasswordFromStandardInput) {
    ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath() << " is not built";
    const std::string prefix = temp_.file("prefix");
    Outcome made = RunProgram("--password-stdin --wine-prefix '" + prefix + "' '" + dir_ + "'", kPassword + "\n");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_EQ(made.output.find(kPassword), std::string::npos) << "the password was echoed";
    testsupport::OpenRunOn(dir_, kPassword, "001", "ZXDATA_001_2024");
    EXPECT_EQ(RegisteredName(prefix), "KorvelERP X9.90");

    Outcome empty = RunProgram("--password-stdin '" + temp_.file("e") + "'", "\n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.output.find("must not be empty"), std::string::npos) << empty.output;
    EXPECT_FALSE(fs::exists(temp_.file("e")));

    fs::create_directories(temp_.file("foreign"));
    std::ofstream(temp_.file("foreign") + "/data") << "x";
    Outcome refused = RunProgram("--password-stdin '" + temp_.file("foreign") + "'", kPassword + "\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("left untouched"), std::string::npos) << refused.output;

    EXPECT_EQ(RunProgram("", "").exitCode, 2);
    EXPECT_EQ(RunProgram("--bogus x", "").exitCode, 2);
}

TEST_F(SampleServerTest, ProgramPrintsTheGeneratedPasswordItWasMadeWith) {
    ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath() << " is not built";
    const std::string lead = "login: SA, password: ";
    const std::string tail = " (generated)\n";
    std::vector<std::string> passwords;
    for (const std::string& dir : {dir_, temp_.file("second")}) {
        const Outcome made = RunProgram("--generate-password '" + dir + "'", "");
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

    const Outcome given = RunProgram("--password-stdin '" + temp_.file("given") + "'", kPassword + "\n");
    EXPECT_NE(given.output.find("login: SA, with the password you gave\n"), std::string::npos) << given.output;

    for (const std::string& twice :
         {std::string("--generate-password --password-stdin"), std::string("--password pw --generate-password")}) {
        const Outcome refused = RunProgram(twice + " '" + temp_.file("twice") + "'", kPassword + "\n");
        EXPECT_EQ(refused.exitCode, 2) << twice;
        EXPECT_NE(refused.output.find("give the password one way only"), std::string::npos) << refused.output;
        EXPECT_FALSE(fs::exists(temp_.file("twice"))) << twice;
    }
}

}  // namespace
