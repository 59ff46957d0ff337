#include "platform/text/utf8_path.h"

namespace quillan::text {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    const std::u8string_view units(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
    return std::filesystem::path(units);
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string units = path.u8string();
    return std::string(units.begin(), units.end());
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    return PathToUtf8(PathFromUtf8(directory) / PathFromUtf8(name));
}

}  // namespace quillan::text
