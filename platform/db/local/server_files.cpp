/*
 * Maps a database name to its file in the server directory, ignoring ASCII case when it looks for
 * an existing one and building a new path when there is none.
 */
#include <filesystem>
#include <system_error>

#include "platform/db/db_error.h"
#include "platform/db/local/catalog.h"
#include "platform/db/local/local_server.h"
#include "platform/text/utf8_path.h"

namespace quillan::db::local {
namespace fs = std::filesystem;
using text::PathFromUtf8;
using text::PathToUtf8;

std::optional<std::string> FindDatabaseFile(const std::string& directory, const std::string& name) {
    const std::string wanted = LowerAscii(name) + ".db";
    std::error_code ec;
    std::optional<std::string> found;
    // The error code overloads make a missing or unreadable directory end the search without an
    // exception.
    for (fs::directory_iterator it(PathFromUtf8(directory), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = PathToUtf8(it->path().filename());
        if (LowerAscii(file) != wanted) continue;
        if (!it->is_regular_file(ec)) continue;
        // Two files differing only in case: the exact spelling wins, else the first by name.
        const std::string path = PathToUtf8(it->path());
        if (file == name + ".db") return path;
        if (!found || path < *found) found = path;
    }
    return found;
}

std::string DatabaseFilePath(const std::string& directory, const std::string& name) {
    // The name becomes a file name, so separators, a colon and dot names, which could lead out of
    // `directory`, are refused, as is a NUL, which would cut the path short.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw DbError("'" + name + "' cannot be the name of a database on the local server.");
    if (auto existing = FindDatabaseFile(directory, name)) return *existing;
    return text::JoinPath(directory, name + ".db");
}

}  // namespace quillan::db::local
