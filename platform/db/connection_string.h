#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillan::db {

// Keyword-value pairs of an OLE DB connection string. Keywords compare
// case-insensitively; a later repetition of a keyword replaces the earlier value.
class ConnectionProperties {
public:
    void set(const std::string& key, const std::string& value);
    std::optional<std::string> get(const std::string& key) const;
    std::string valueOr(const std::string& key, const std::string& fallback) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// Parses by the OLE DB rules: pairs separated by ';', blanks around keys and
// values ignored, a value in double or single quotes may hold ';' and quotes
// (the enclosing quote doubled inside), "==" in a keyword stands for '='.
// Throws DbError on a malformed string.
ConnectionProperties ParseConnectionString(const std::string& text);

// Writes one value so that the parser gives it back unchanged: as it stands
// unless it holds ';', a quote, or a blank at its start or end; otherwise in
// double quotes with inner double quotes doubled.
std::string QuoteConnectionValue(const std::string& value);

}  // namespace quillan::db
