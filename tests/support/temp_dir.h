#pragma once

#include <string>

namespace quillan::testsupport {

// A fresh directory under the system's temporary directory, removed with all it
// holds. Paths are UTF-8, with forward slashes also on Windows.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "quillan-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // A path inside the directory (not created).
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace quillan::testsupport
