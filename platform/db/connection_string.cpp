/*
 * Splits a connection string into keyword-value pairs and quotes single values for use in one. The
 * parser moves one index through the text, reading a keyword, then a plain or quoted value, and
 * hands each pair to ConnectionProperties::set, which settles repeated keywords. Lookups go
 * through the same case-insensitive comparison.
 */
#include "platform/db/connection_string.h"

#include <algorithm>
#include <cctype>

#include "platform/db/db_error.h"

namespace quillan::db {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for a negative char, which bytes above 127
               // can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

// A repeated keyword keeps its first spelling and place and takes the new value: "uid=a;UID=b"
// leaves one entry, uid with b.
void ConnectionProperties::set(const std::string& key, const std::string& value) {
    for (auto& [k, v] : entries_) {
        if (equalsIgnoreCase(k, key)) {
            v = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

std::optional<std::string> ConnectionProperties::get(const std::string& key) const {
    for (const auto& [k, v] : entries_)
        if (equalsIgnoreCase(k, key)) return v;
    return std::nullopt;
}

// The fallback stands in only for an absent keyword; one that is present with an empty value gives
// the empty string.
std::string ConnectionProperties::valueOr(const std::string& key, const std::string& fallback) const {
    auto v = get(key);
    return v ? *v : fallback;
}

ConnectionProperties ParseConnectionString(const std::string& text) {
    ConnectionProperties props;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // keyword, up to a single '='; "==" is a literal '='
        std::string key;
        while (i < n) {
            char c = text[i];
            if (c == '=') {
                // For example, "a==b=c" gives the keyword "a=b" and the value "c".
                if (i + 1 < n && text[i + 1] == '=') {
                    key += '=';
                    i += 2;
                    continue;
                }
                break;
            }
            if (c == ';') break;
            key += c;
            ++i;
        }
        key = trimBlanks(key);
        // No '=' was found before ';' or the end. Blank pieces, as in ";;" or after a last ';',
        // are skipped; a keyword on its own is an error.
        if (i >= n || text[i] == ';') {
            if (!key.empty())
                throw DbError("Invalid connection string: keyword '" + key + "' has no value.");
            ++i;  // empty pair
            continue;
        }
        ++i;  // '='
        if (key.empty()) throw DbError("Invalid connection string: a value has no keyword.");

        while (i < n && isBlank(text[i])) ++i;
        std::string value;
        // A quote counts only as the first character of the value; further in, as in a"b, it is
        // ordinary text.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled enclosing quote stands for one, so 'it''s' gives it's. The other
                    // kind of quote needs no doubling.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed) throw DbError("Invalid connection string: the value of '" + key + "' has no closing quote.");
            while (i < n && isBlank(text[i])) ++i;
            if (i < n && text[i] != ';')
                throw DbError("Invalid connection string: unexpected text after the quoted value of '" + key + "'.");
        } else {
            while (i < n && text[i] != ';') value += text[i++];
            // Leading blanks were skipped above, so this removes the trailing ones. Quoted values
            // do not come here and keep their blanks.
            value = trimBlanks(value);
        }
        if (i < n) ++i;  // ';'
        props.set(key, value);
    }
    return props;
}

std::string QuoteConnectionValue(const std::string& value) {
    // "key=" already parses to an empty value. Returning here also keeps front() and back() below
    // from being called on an empty string.
    if (value.empty()) return value;
    // A leading '=' would join the keyword's own '=' into "==", a literal '=' of the keyword.
    const bool needs = value.find_first_of(";'\"") != std::string::npos || isBlank(value.front()) ||
                       isBlank(value.back()) || value.front() == '=';
    if (!needs) return value;
    std::string out = "\"";
    for (char c : value) {
        // For example, a"b becomes "a""b", which the parser reads back as a"b.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace quillan::db
