#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/text/utf8_path.h"

namespace quillan::testsupport {
namespace fs = std::filesystem;

namespace {

// Twelve hexadecimal digits that differ between processes and between calls.
std::string UniqueSuffix() {
    static std::atomic<std::uint64_t> calls{0};
    std::random_device device;
    std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    value ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    value ^= ++calls * 0x9E3779B97F4A7C15ull;
    static const char* hex = "0123456789abcdef";
    std::string suffix;
    for (int i = 0; i < 12; ++i, value >>= 4) suffix += hex[value & 15];
    return suffix;
}

// Forward slashes on every platform (Windows takes them too), so that a
// folder's path reads as a local server's name there as well.
std::string Generic(const fs::path& path) {
    const std::u8string units = path.generic_u8string();
    return std::string(units.begin(), units.end());
}

}  // namespace

// Made by create_directory, which fails on a name that exists, so no two
// directories are ever shared; mkdtemp is not there on every platform.
TempDir::TempDir(const std::string& prefix) {
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / text::PathFromUtf8(prefix + "-" + UniqueSuffix());
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
            path_ = Generic(candidate);
            return;
        }
        if (ec && ec != std::errc::file_exists)
            throw std::runtime_error("cannot create a directory in " + text::PathToUtf8(base) + ": " + ec.message());
    }
    throw std::runtime_error("cannot find a free directory name in " + text::PathToUtf8(base));
}

TempDir::~TempDir() {
    // On Windows a file still open keeps its folder; a program that has just
    // ended may hold its files for a moment longer, so try a few times.
    std::error_code ec;
    for (int attempt = 0; attempt < 20; ++attempt) {
        fs::remove_all(text::PathFromUtf8(path_), ec);
        if (!ec) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::cerr << "cannot remove " << path_ << " (error " << ec.value() << "): " << ec.message() << "\n";
}

std::string TempDir::file(const std::string& name) const {
    return Generic(text::PathFromUtf8(path_) / text::PathFromUtf8(name));
}

}  // namespace quillan::testsupport
