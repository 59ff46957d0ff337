#pragma once

#include <stdexcept>
#include <string>

namespace quillan::db {

// Every failure of the client layer: the description is what the user is shown.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& description, int nativeCode = 0)
        : std::runtime_error(description), nativeCode_(nativeCode) {}

    std::string description() const { return what(); }
    // The server's error number where it has one (208, 18456, ...), else 0.
    int nativeCode() const { return nativeCode_; }

private:
    int nativeCode_;
};

}  // namespace quillan::db
