#pragma once

#include <optional>
#include <string>

namespace quillan::testsupport {

// Sets (or, with no value, removes) an environment variable while it lives,
// then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Sets or removes a variable of this process's environment.
void SetEnv(const std::string& name, const std::optional<std::string>& value);

}  // namespace quillan::testsupport
