/*
 * Maps database names to files in the server's directory. DatabaseFilePath first rejects unusable
 * names, then asks FindDatabaseFile for an existing match and otherwise builds a new path without
 * creating the file.
 */
#include <filesystem>
#include <system_error>

#include "platform/db/db_error.h"
#include "platform/db/local/catalog.h"
#include "platform/db/local/local_server.h"

namespace quillan::db::local {
namespace fs = std::filesystem;

std::optional<std::string> FindDatabaseFile(const std::string& directory, const std::string& name) {
    const std::string wanted = LowerAscii(name) + ".db";
    std::error_code ec;
    std::optional<std::string> found;
    // A missing or unreadable directory ends the loop through ec instead of throwing, and so gives
    // no match.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (LowerAscii(file) != wanted) continue;
        if (!it->is_regular_file(ec)) continue;
        // Two files differing only in case: the exact spelling wins, else the first by name.
        if (file == name + ".db") return it->path().string();
        // For "Sales" with SALES.db and sales.db present, neither is exact and SALES.db wins,
        // whatever order the directory is read in.
        if (!found || it->path().string() < *found) found = it->path().string();
    }
    return found;
}

std::string DatabaseFilePath(const std::string& directory, const std::string& name) {
    // Separators, a colon or a NUL could make the path point elsewhere or end early, so the name
    // must be one plain file name part.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw DbError("'" + name + "' cannot be the name of a database on the local server.");
    if (auto existing = FindDatabaseFile(directory, name)) return *existing;
    return (fs::path(directory) / (name + ".db")).string();
}

}  // namespace quillan::db::local
