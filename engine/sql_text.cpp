/*
 * Prepares values for use inside SQL text: a'b becomes a''b in a literal, and the database name
 * a]b becomes [a]]b].
 */
#include "engine/sql_text.h"

namespace quillan {

std::string SqlLiteralText(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out;
}

std::string SqlDatabaseName(const std::string& name) {
    // An empty name is not plain either, so it comes back as [].
    bool plain = !name.empty();
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) plain = false;
    }
    if (plain) return name;
    std::string out = "[";
    for (char c : name) {
        if (c == ']') out += ']';
        out += c;
    }
    return out + "]";
}

}  // namespace quillan
