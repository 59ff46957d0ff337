// Any text either parses or is refused with a DbError; a quoted value always
// comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)quillan::db::ParseConnectionString(text);
    } catch (const quillan::db::DbError&) {
    }
    if (text.find('\0') == std::string::npos) {
        const std::string conn = "User ID=" + quillan::db::QuoteConnectionValue(text) + ";Data Source=x";
        const auto props = quillan::db::ParseConnectionString(conn);
        // Values lose blanks only at their ends, which quoting protects.
        std::string expect = text;
        if (props.valueOr("User ID", "") != expect || props.valueOr("Data Source", "") != "x") std::abort();
    }
    return 0;
}
