/*
 * Turns a field value into display text according to its kind.
 */
#include "platform/db/value.h"

#include <cstdio>

namespace quillan::db {

std::string Value::toText() const {
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return std::to_string(asInteger());
    case Kind::Real: {
        char buf[64];
        // Fifteen digits keep 0.1 as "0.1"; seventeen would print 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.15g", asReal());
        return buf;
    }
    case Kind::Text:
        return asText();
    }
    return {};
}

}  // namespace quillan::db
