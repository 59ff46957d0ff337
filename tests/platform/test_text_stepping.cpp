// Stepping through UTF-8 text by characters, as RIGHT and the account-id cut count them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/text/unicode.h"

namespace {

using quillan::text::StepUtf8;

struct StepCase {
    const char* name;
    std::string text;
    std::size_t from;
    std::int64_t count;
    std::size_t expected;
};

TEST(StepUtf8, CountsCharactersNotBytes) {
    const std::string cjk = "账套一";  // three bytes a character
    const std::string mixed =
        "a\xC3\xA9"
        "b\xF0\x9F\x98\x80";  // 1, 2, 1 and 4 bytes
    const StepCase cases[] = {
        {"forward over ASCII", "abcdef", 0, 3, 3},
        {"backward over ASCII", "abcdef", 6, -2, 4},
        {"forward over CJK", cjk, 0, 2, 6},
        {"backward over CJK", cjk, 9, -1, 6},
        {"forward from a later start", cjk, 3, 1, 6},
        {"forward over mixed widths", mixed, 0, 3, 4},
        {"a four-byte character is one", mixed, 4, 1, 8},
        {"backward over mixed widths", mixed, 8, -2, 3},
        {"zero steps stay", cjk, 3, 0, 3},
        {"forward stops at the end", cjk, 0, 10, 9},
        {"backward stops at the start", cjk, 9, -10, 0},
        {"the largest counts stop at the ends", cjk, 3, std::numeric_limits<std::int64_t>::max(), 9},
        {"the smallest counts stop at the start", cjk, 6, -std::numeric_limits<std::int64_t>::max(), 0},
        {"a start past the end counts from the end", "abc", 10, -1, 2},
        {"empty text", "", 0, 5, 0},
        // A stray byte is one character; no step lands inside a sequence.
        {"stray continuation byte forward",
         "\x80"
         "a",
         0, 1, 1},
        {"lead byte cut short forward",
         "\xE8"
         "ab",
         0, 1, 1},
        {"lead byte cut short backward", "a\xE8\xB4", 3, -1, 1},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StepUtf8(c.text, c.from, c.count), c.expected);
    }
}

}  // namespace
