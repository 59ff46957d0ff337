// quillan-sample-server: builds a sample ERP server directory for trying the tool.
//
//   quillan-sample-server [--password-stdin | --password PW | --generate-password] [--wine-prefix DIR] SERVER_DIR
//   quillan-sample-server.exe [--password-stdin | --password PW | --generate-password] [--register] SERVER_DIR
//                                                                                        (Windows)
//
// Without a password option it asks for one (twice, without echo) on a
// terminal, or reads the first line of standard input. A generated password
// is printed, since nobody else knows it.

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tools/sample_server/host.h"
#include "tools/sample_server/sample_server.h"

namespace {

#ifdef _WIN32
// The registration option differs by platform; Usage splices these texts in, and the parser in
// main must accept the same option.
constexpr const char* kRegisterUsage = "[--register]";
constexpr const char* kRegisterHelp =
    "  --register         also register edition X9.90 as installed in this machine's registry\n"
    "                     (in its 32-bit view, as the ERP's installer does; needs an administrator)\n";
#else
constexpr const char* kRegisterUsage = "[--wine-prefix DIR]";
constexpr const char* kRegisterHelp =
    "  --wine-prefix DIR  also register edition X9.90 as installed in DIR/system.reg\n"
    "                     (in its 32-bit view, as the ERP's installer does)\n";
#endif

// Returns the exit code 2 so that main can end with "return Usage(...)". A null reason prints the
// help alone, and --help then replaces the code by 0.
int Usage(const char* why) {
    if (why) std::cerr << "quillan-sample-server: " << why << "\n";
    std::cerr << "usage: quillan-sample-server [--password-stdin | --password PW | --generate-password]\n"
                 "                             "
              << kRegisterUsage << " SERVER_DIR\n"
              << "  SERVER_DIR         new or empty directory, or one this program made before\n"
                 "  --password-stdin   read the SA password from the first line of standard input\n"
                 "  --password PW      the SA password (other users may see it in the process list)\n"
                 "  --generate-password\n"
                 "                     make up a random SA password and print it\n"
              << kRegisterHelp;
    return 2;
}

// Removes the CR that text with Windows line ends leaves behind: "abc\r\n" gives "abc". An empty
// line counts as read; main rejects it later.
bool ReadLine(std::string& line) {
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// A line typed on the terminal without echo.
bool ReadHidden(const char* prompt, std::string& line) {
    // Prompts go to standard error, which keeps standard output for the result.
    std::cerr << prompt << std::flush;
    const bool ok = quillan::sample::ReadHiddenLine(line);
    // The Enter key was not echoed either, so the line is ended here.
    std::cerr << "\n";
    return ok;
}

// Only a terminal without --password-stdin is asked twice; piped input supplies a single line.
// False means there is no usable password.
bool AskPassword(bool fromStdin, std::string& password) {
    if (fromStdin || !quillan::sample::InputIsTerminal()) return ReadLine(password);
    std::string again;
    if (!ReadHidden("SA password for the sample server: ", password)) return false;
    if (!ReadHidden("the same password again: ", again)) return false;
    // Hidden typing cannot be checked by eye, so a slip shows only in this comparison.
    if (again != password) {
        std::cerr << "quillan-sample-server: the two passwords differ\n";
        password.clear();
        return false;
    }
    return true;
}

// Letters and digits that cannot be taken for one another when read off a screen.
std::string GeneratePassword() {
    // Leaves out I, O, l, o, 0 and 1.
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    std::random_device source;
    // Both bounds are inclusive. The array holds 56 characters and a terminating zero, so sizeof
    // is 57 and the last usable index is 55.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string password;
    // Each character is drawn from std::random_device directly, not from a generator expanded from
    // one seed.
    for (int i = 0; i < 16; ++i) password += kAlphabet[pick(source)];
    return password;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Comes before any output, because the closing report contains Chinese account names.
    quillan::sample::PrepareConsoleOutput();
    const std::vector<std::string> args = quillan::sample::Utf8Arguments(argc, argv);
    std::string serverDir;
    std::string winePrefix;
    bool registerEdition = false;
    std::string password;
    bool havePassword = false;
    bool passwordStdin = false;
    bool generate = false;

    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--password-stdin") {
            passwordStdin = true;
        } else if (arg == "--password") {
            // Takes the next argument whatever it looks like, so a password may begin with a dash.
            if (++i >= args.size()) return Usage("--password needs a value");
            password = args[i];
            // Recorded apart from the text, so that an empty value given with --password reaches
            // the "must not be empty" message instead of a prompt.
            havePassword = true;
        } else if (arg == "--generate-password") {
            generate = true;
#ifdef _WIN32
        } else if (arg == "--register") {
            registerEdition = true;
#else
        } else if (arg == "--wine-prefix") {
            if (++i >= args.size()) return Usage("--wine-prefix needs a directory");
            winePrefix = args[i];
            registerEdition = true;
#endif
        } else if (arg == "-h" || arg == "--help") {
            Usage(nullptr);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" ends here too; it does not stand for standard input.
            return Usage(("unknown option " + arg).c_str());
        } else if (serverDir.empty()) {
            serverDir = arg;
        } else {
            return Usage("more than one server directory given");
        }
    }
    if (serverDir.empty()) return Usage("no server directory given");
    // Must run before --generate-password sets havePassword below, or that option alone would
    // count as two ways.
    if (int(havePassword) + int(passwordStdin) + int(generate) > 1) return Usage("give the password one way only");
    if (generate) {
        password = GeneratePassword();
        havePassword = true;
    }

    if (!havePassword && !AskPassword(passwordStdin, password)) {
        std::cerr << "quillan-sample-server: no password read\n";
        return 1;
    }
    // Covers a password from any source, before the server directory is touched.
    if (password.empty()) {
        std::cerr << "quillan-sample-server: the SA password must not be empty\n";
        return 1;
    }

    try {
        // The build comes first, so a refused directory registers nothing. If registration fails
        // instead, the finished sample stays on disk and the exit code is still 1.
        quillan::sample::BuildSampleServer(serverDir, password);
#ifdef _WIN32
        if (registerEdition) quillan::sample::RegisterServedEditionInRegistry();
#else
        if (registerEdition) quillan::sample::RegisterServedEdition(winePrefix);
#endif
    } catch (const std::exception& e) {
        std::cerr << "quillan-sample-server: " << e.what() << "\n";
        return 1;
    }

    // Only a generated password is shown. DemoMismatches has six entries, so the report announces
    // 6 document types.
    std::cout << "sample server: " << serverDir << "\n"
              << (generate ? "login: SA, password: " + password + " (generated)\n"
                           : std::string("login: SA, with the password you gave\n"))
              << "accounts: [001]演示商贸公司 (2022-2024), [002]演示制造公司 (2023-2024)\n"
              << "check account 001, year 2024: it reports " << quillan::sample::DemoMismatches().size()
              << " document types with mismatched counters\n";
#ifdef _WIN32
    if (registerEdition) std::cout << "edition X9.90 registered in this machine's registry\n";
#else
    if (registerEdition)
        std::cout << "edition X9.90 registered in " << winePrefix
                  << "/system.reg (start the tool with WINEPREFIX=" << winePrefix << ")\n";
#endif
    return 0;
}
