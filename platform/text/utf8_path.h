#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File names inside the program are UTF-8. std::filesystem::path reads and
// writes a narrow std::string in the C runtime's code page on Windows (MinGW's
// libstdc++ does), which mangles any name outside that page; these go through
// the library's UTF-8 forms instead, and are plain copies on Linux.
namespace quillan::text {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// `directory` joined with `name` by the platform's separator, as UTF-8.
std::string JoinPath(std::string_view directory, std::string_view name);

}  // namespace quillan::text
