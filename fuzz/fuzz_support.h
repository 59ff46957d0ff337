#pragma once

// Small helpers shared by the fuzz targets: a scratch directory that lives as
// long as the process, and whole-file reads and writes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace quillan::fuzzing {

// Prints what broke and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void Finding(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// A fresh directory under $TMPDIR, removed when the process ends normally.
class ScratchDir {
public:
    explicit ScratchDir(const char* prefix) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data())) Finding("cannot create a scratch directory");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Finding("cannot write " + file);
}

inline std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Finding("cannot read " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

}  // namespace quillan::fuzzing
