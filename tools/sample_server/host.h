#pragma once

#include <string>
#include <vector>

// What the program needs of its terminal, one file per platform.
namespace quillan::sample {

// The program's arguments as UTF-8 (Windows hands argv over in the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char* argv[]);

// Makes the terminal show the program's UTF-8 output.
void PrepareConsoleOutput();

// Whether standard input is a terminal (on Windows a console) that a person types at.
bool InputIsTerminal();

// One line read from standard input with echo turned off while it is typed,
// without its line end. False at the end of the input.
bool ReadHiddenLine(std::string& line);

#ifdef _WIN32
// Registers the served edition as installed in this machine's registry, in
// the 32-bit view where the ERP's 32-bit installer puts it. Throws
// std::runtime_error when the registry refuses (writing needs an administrator).
void RegisterServedEditionInRegistry();
#endif

}  // namespace quillan::sample
