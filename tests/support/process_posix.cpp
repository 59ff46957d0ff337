#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace quillan::testsupport {

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    TempDir io("quillan-process");
    const std::string in = io.file("in"), out = io.file("out");
    std::ofstream(in, std::ios::binary) << input;

    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ProcessResult result;
    if (rc != 0) {
        result.output = "cannot start " + program;
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // With SIGCHLD ignored by whoever started the test the child is gone unwaited.
        if (errno != EINTR) {
            result.output = "cannot wait for " + program + ": " + std::strerror(errno);
            return result;
        }
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    std::ifstream text(out, std::ios::binary);
    std::ostringstream collected;
    collected << text.rdbuf();
    result.output = collected.str();
    return result;
}

}  // namespace quillan::testsupport
