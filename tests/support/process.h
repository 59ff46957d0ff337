#pragma once

#include <string>
#include <vector>

namespace quillan::testsupport {

struct ProcessResult {
    int exitCode = -1;   // -1 when the program could not start or did not end normally
    std::string output;  // standard output and standard error together
};

// Runs `program` (a path, or a name looked up in PATH) with `args`, passed as
// they are with no shell in between, with `input` on its standard input.
// Waits for it to end. Texts are UTF-8.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "");

}  // namespace quillan::testsupport
