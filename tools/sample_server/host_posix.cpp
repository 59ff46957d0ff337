/*
 * Answers the terminal questions of host.h on POSIX systems: arguments and output pass unchanged,
 * and a hidden line is read with the terminal's echo flag cleared.
 */
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "tools/sample_server/host.h"

namespace quillan::sample {

std::vector<std::string> Utf8Arguments(int argc, char* argv[]) { return std::vector<std::string>(argv, argv + argc); }

void PrepareConsoleOutput() {}

bool InputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool ReadHiddenLine(std::string& line) {
    termios old{};
    // Fails for a pipe or file, whose line is then read without touching terminal settings.
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    if (ok && !line.empty() && line.back() == '\r') line.pop_back();
    return ok;
}

}  // namespace quillan::sample
