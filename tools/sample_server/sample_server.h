#pragma once

// A sample ERP server for trying the tool: a local server directory with the
// login SA, ZXSYSTEM with two accounts and their years, and data databases
// whose rows make a check find mismatches in both directions. Optionally the
// served edition is registered in a Wine prefix. Header-only so that the
// program and the tests share it. Every failure throws std::runtime_error.

#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/mod_version_codes.h"
#include "platform/db/local/local_server.h"
#include "platform/db/value.h"
#include "platform/text/utf8_path.h"
#include "tools/erp_schema/erp_schema.h"

namespace quillan::sample {

// Marks a directory as made by this program, so that it may be rebuilt.
inline constexpr const char* kMarkerFile = ".quillan-sample-server";

// The account and year the sample is meant to be checked with.
inline constexpr const char* kDemoAccount = "001";
inline constexpr int kDemoYear = 2024;

// What a check of the demo account and year reports: identity counters and largest ids.
struct ExpectedMismatch {
    const char* key;
    const char* vouchType;
    std::int64_t identFather, identChild, realFather, realChild;
};

inline const std::vector<ExpectedMismatch>& DemoMismatches() {
    static const std::vector<ExpectedMismatch> list = {
        {"Key1", "RD", 40, 120, 45, 120},    // long ids: only their last seven digits count
        {"Key2", "BILLVOUCH", 0, 0, 6, 14},  // no identity row at all
        {"Key4", "POMain", 10, 30, 12, 30},  // header counter below the largest id
        {"Key5", "SOMain", 15, 25, 8, 20},   // both counters above
        {"Key10", "CH", 3, 5, 0, 0},         // counters over empty tables
        {"Key18", "XJ", 30, 0, 35, 0},       // XJ numbers: prefix dropped, header only
    };
    return list;
}

// Catalogue keys whose rows agree in the demo account and year.
inline const std::vector<const char*>& DemoConsistentKeys() {
    static const std::vector<const char*> keys = {"Key3", "Key24", "Key17"};
    return keys;
}

namespace detail {

inline std::vector<db::Value> Ids(std::int64_t from, std::int64_t to, std::int64_t base = 0) {
    std::vector<db::Value> ids;
    for (std::int64_t i = from; i <= to; ++i) ids.push_back(db::Value::Integer(base + i));
    return ids;
}

inline bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

inline std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace detail

// Makes `dir` ready for a new sample: creates it when missing, accepts an empty
// directory or one this program marked (whose database files it removes), and
// refuses anything else, so that no one's files are overwritten.
inline void PrepareServerDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    if (dir.empty()) throw std::runtime_error("no server directory given");
    const fs::path path = text::PathFromUtf8(dir);
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status))
            throw std::runtime_error("'" + dir + "' exists and is not a directory; it was left untouched.");
        const bool ours = fs::is_regular_file(path / kMarkerFile, ec);
        if (!ours && !fs::is_empty(path, ec))
            throw std::runtime_error("'" + dir + "' is not empty and was not made by this program (it holds no " +
                                     kMarkerFile + "); it was left untouched. Name a new or an empty directory.");
        if (ours) {
            for (const auto& entry : fs::directory_iterator(path)) {
                const std::string name = detail::Lower(text::PathToUtf8(entry.path().filename()));
                if (entry.is_regular_file() &&
                    (detail::EndsWith(name, ".db") || detail::EndsWith(name, ".db-journal") ||
                     detail::EndsWith(name, ".db-wal") || detail::EndsWith(name, ".db-shm")))
                    fs::remove(entry.path());
            }
        }
    } else {
        fs::create_directories(path);
    }
    std::ofstream marker(path / kMarkerFile, std::ios::trunc);
    marker << "Sample ERP server made by quillan-sample-server; it may be rebuilt in place.\n";
    if (!marker) throw std::runtime_error("cannot write " + text::PathToUtf8(path / kMarkerFile));
}

// Builds the sample in `dir` (see PrepareServerDirectory for what it accepts).
inline void BuildSampleServer(const std::string& dir, const std::string& saPassword,
                              db::local::HashStrength strength = db::local::HashStrength::Interactive) {
    using db::Value;
    using detail::Ids;
    if (saPassword.empty()) throw std::runtime_error("the SA password must not be empty");
    PrepareServerDirectory(dir);

    erp::CreateServer(dir, saPassword, strength);
    erp::CreateSystemDatabase(dir);
    erp::AddAccount(dir, "001", "演示商贸公司");
    erp::AddAccount(dir, "002", "演示制造公司");
    for (int year : {2022, 2023, 2024})
        for (int period = 1; period <= 12; ++period) erp::AddPeriod(dir, "001", year, period);
    for (int year : {2023, 2024})
        for (int period = 1; period <= 12; ++period) erp::AddPeriod(dir, "002", year, period);

    // Account 001, the year to check.
    const std::string db = erp::CreateDataDatabase(dir, "001", 2024);
    erp::InsertIds(dir, db, "RDRECORD", "ID", Ids(41, 45, 1000000000));
    erp::InsertIds(dir, db, "RDRECORD", "ID", {Value::Integer(2000000003)});  // larger, yet 3 by its last digits
    erp::InsertIds(dir, db, "RDRECORDS", "AUTOID", Ids(101, 120, 1000000000));
    erp::SetIdentity(dir, "001", "RD", 40, 120);

    erp::InsertIds(dir, db, "SaleBillVouch", "SBVID", Ids(1, 6));
    erp::InsertIds(dir, db, "SaleBillVouchs", "AUTOID", Ids(1, 14));

    erp::InsertIds(dir, db, "PO_Pomain", "POID", Ids(1, 12));
    erp::InsertIds(dir, db, "PO_Podetails", "ID", Ids(1, 30));
    erp::SetIdentity(dir, "001", "POMain", 10, 30);

    erp::InsertIds(dir, db, "SO_SOMain", "ID", Ids(1, 8));
    erp::InsertIds(dir, db, "SO_SODetails", "isosid", Ids(1, 20));
    erp::SetIdentity(dir, "001", "SOMain", 15, 25);

    erp::SetIdentity(dir, "001", "CH", 3, 5);

    erp::InsertIds(dir, db, "DispatchList", "DLID", Ids(1, 4));
    erp::InsertIds(dir, db, "DispatchListS", "IDLSID", Ids(1, 7));
    erp::SetIdentity(dir, "001", "DISPATCH", 4, 7);

    // One table holds both the settlement numbers (XJ) and the receipts (SK).
    erp::InsertRows(dir, db, "Ap_CloseBill", {"iID", "cCancelNo"},
                    {{Value::Integer(1), Value::Text("XJ0000029")},
                     {Value::Integer(2), Value::Text("XJ0000035")},
                     {Value::Integer(3), Value::Text("XJ0000031")},
                     {Value::Integer(4), Value::Text("XJ0000033")},
                     {Value::Integer(5), Value::Text("XJ0000030")}});
    erp::InsertIds(dir, db, "Ap_CloseBills", "ID", Ids(1, 9));
    erp::SetIdentity(dir, "001", "XJ", 30, 0);
    erp::SetIdentity(dir, "001", "SK", 5, 9);

    // Account 001, earlier years.
    for (int year : {2022, 2023}) {
        const std::string older = erp::CreateDataDatabase(dir, "001", year);
        erp::InsertIds(dir, older, "PO_Pomain", "POID", Ids(1, year - 2018));
        erp::InsertIds(dir, older, "PO_Podetails", "ID", Ids(1, 2 * (year - 2018)));
    }

    // Account 002.
    for (int year : {2023, 2024}) {
        const std::string other = erp::CreateDataDatabase(dir, "002", year);
        erp::InsertIds(dir, other, "PO_Pomain", "POID", Ids(1, year == 2024 ? 90 : 40));
        erp::InsertIds(dir, other, "PO_Podetails", "ID", Ids(1, year == 2024 ? 210 : 100));
    }
    erp::SetIdentity(dir, "002", "POMain", 100, 200);
}

// What the served edition's uninstall entry holds.
inline constexpr const char* kEditionDisplayName = "KorvelERP X9.90";
inline constexpr const char* kEditionDisplayVersion = "9.90";

// The uninstall key of the served edition as Wine writes it in system.reg,
// where the ERP's 32-bit installer leaves it: in a 64-bit prefix below
// Wow6432Node (the 32-bit view), in a 32-bit prefix in the only view there is.
inline std::string EditionSectionPath(bool win32Prefix = false) {
    return std::string(win32Prefix ? "Software\\\\" : "Software\\\\Wow6432Node\\\\") +
           "Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + edition::kServedProductCode;
}

// Registers the served edition as installed in the Wine prefix `prefixDir`:
// creates system.reg (of a 64-bit prefix) when there is none, or replaces the
// edition's sections in an existing one, in either view, and keeps everything
// else. A file that is not a Wine registry is refused.
inline void RegisterServedEdition(const std::string& prefixDir) {
    namespace fs = std::filesystem;
    if (prefixDir.empty()) throw std::runtime_error("no Wine prefix given");
    fs::create_directories(text::PathFromUtf8(prefixDir));
    const fs::path file = text::PathFromUtf8(prefixDir) / "system.reg";
    const std::string shown = text::PathToUtf8(file);
    const std::string header = "WINE REGISTRY Version 2";

    std::string kept;
    bool win32Prefix = false;
    if (fs::exists(file)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) throw std::runtime_error("cannot read " + shown);
        const std::string old = text.str();
        if (old.compare(0, header.size(), header) != 0)
            throw std::runtime_error(shown + " is not a Wine registry file; it was left untouched.");
        win32Prefix = old.find("\n#arch=win32") != std::string::npos;
        // Every line but those of an earlier section of the edition.
        const std::string wanted[] = {"[" + detail::Lower(EditionSectionPath(false)) + "]",
                                      "[" + detail::Lower(EditionSectionPath(true)) + "]"};
        std::istringstream lines(old);
        std::string line;
        bool skipping = false;
        while (std::getline(lines, line)) {
            if (!line.empty() && line[0] == '[') {
                const std::string lower = detail::Lower(line);
                skipping = lower.rfind(wanted[0], 0) == 0 || lower.rfind(wanted[1], 0) == 0;
            }
            if (!skipping) kept += line + "\n";
        }
    } else {
        kept = header + "\n;; All keys relative to \\\\Machine\n\n#arch=win64\n";
    }
    if (!kept.empty() && kept.back() != '\n') kept += "\n";
    kept += "\n[" + EditionSectionPath(win32Prefix) + "] " +
            std::to_string(static_cast<long long>(std::time(nullptr))) + "\n";
    kept += std::string("\"DisplayName\"=\"") + kEditionDisplayName + "\"\n";
    kept += std::string("\"DisplayVersion\"=\"") + kEditionDisplayVersion + "\"\n";

    const fs::path temp = fs::path(file).concat(".quillan-new");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << kept;
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + text::PathToUtf8(temp));
    }
    fs::rename(temp, file);
}

}  // namespace quillan::sample
