// Any bytes as system.reg of a Wine prefix: every key and value the text seems
// to name is opened and read through the registry calls with no buffer, a
// buffer of the exact size, one byte too small, a small and a large one. The
// calls must agree with each other, write no byte past the size given, leave
// the buffer alone when they fail, give valid UTF-8 for text, and every key
// opened must close again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"

namespace {

namespace fz = quillan::fuzzing;
namespace reg = quillan::registry;

constexpr std::size_t kMaxKeys = 8;
constexpr std::size_t kMaxValues = 8;
constexpr reg::BYTE kFill = 0xA5;

bool ValidUtf8(const reg::BYTE* p, std::size_t n) {
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        char32_t cp = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool IsText(reg::DWORD type) { return type == reg::REG_SZ || type == reg::REG_EXPAND_SZ || type == reg::REG_MULTI_SZ; }

// What the text seems to name: the inside of [..] headers and of "..." before
// '=', with doubled backslashes undone. Crude on purpose; the reader decides.
std::vector<std::string> Between(std::string_view text, char open, char close, std::size_t limit) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (out.size() < limit && (pos = text.find(open, pos)) != std::string_view::npos) {
        const std::size_t end = text.find(close, pos + 1);
        if (end == std::string_view::npos) break;
        std::string name;
        for (std::size_t i = pos + 1; i < end; ++i) {
            if (text[i] == '\\' && i + 1 < end && text[i + 1] == '\\') ++i;
            name += text[i];
        }
        // The calls take C strings: a name ends at its first NUL.
        out.push_back(name.substr(0, name.find('\0')));
        pos = end + 1;
    }
    return out;
}

void QueryEveryWay(reg::HKEY key, const std::string& name) {
    reg::DWORD type = 0xFFFFFFFF, size = 0;
    const reg::LONG rc = reg::RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (rc == reg::ERROR_FILE_NOT_FOUND) {
        std::vector<reg::BYTE> buffer(16, kFill);
        reg::DWORD bsize = 16;
        if (reg::RegQueryValueExA(key, name.c_str(), nullptr, nullptr, buffer.data(), &bsize) !=
            reg::ERROR_FILE_NOT_FOUND)
            fz::Finding("a value missing without a buffer is there with one");
        for (reg::BYTE b : buffer)
            if (b != kFill) fz::Finding("a missing value wrote into the buffer");
        return;
    }
    if (rc != reg::ERROR_SUCCESS) fz::Finding("size query failed with " + std::to_string(rc));

    // Exact size, on the heap without slack so that ASan sees any byte written beyond it.
    {
        auto* exact = static_cast<reg::BYTE*>(std::malloc(size ? size : 1));
        reg::DWORD esize = size, etype = 0;
        const reg::LONG erc = reg::RegQueryValueExA(key, name.c_str(), nullptr, &etype, exact, &esize);
        const bool ok = erc == reg::ERROR_SUCCESS && esize == size && etype == type;
        if (ok && IsText(type) && !ValidUtf8(exact, esize)) {
            std::free(exact);
            fz::Finding("text data are no valid UTF-8");
        }
        std::free(exact);
        if (!ok) fz::Finding("the size reported does not read the value");
    }
    if (size > 0) {
        std::vector<reg::BYTE> small(size - 1 + 8, kFill);
        reg::DWORD ssize = size - 1;
        if (reg::RegQueryValueExA(key, name.c_str(), nullptr, nullptr, small.data(), &ssize) != reg::ERROR_MORE_DATA ||
            ssize != size)
            fz::Finding("a buffer one byte short is not refused with the size needed");
        for (std::size_t i = size - 1; i < small.size(); ++i)
            if (small[i] != kFill) fz::Finding("a refused read wrote past the buffer's size");
    }
    for (const reg::DWORD capacity : {reg::DWORD{4}, reg::DWORD{128}, size + 64}) {
        std::vector<reg::BYTE> buffer(capacity + 8, kFill);
        reg::DWORD bsize = capacity;
        const reg::LONG brc = reg::RegQueryValueExA(key, name.c_str(), nullptr, nullptr, buffer.data(), &bsize);
        if (bsize != size || brc != (capacity >= size ? reg::ERROR_SUCCESS : reg::ERROR_MORE_DATA))
            fz::Finding("a buffer of " + std::to_string(capacity) + " bytes reads inconsistently");
        for (std::size_t i = std::min<std::size_t>(capacity, size); i < buffer.size(); ++i)
            if (buffer[i] != kFill) fz::Finding("a read wrote past the data or the buffer");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fz::ScratchDir prefix("quillan-fuzz-wine");
    static const bool once = [] { return setenv("WINEPREFIX", prefix.path().c_str(), 1) == 0; }();
    if (!once) fz::Finding("cannot set WINEPREFIX");

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fz::WriteFile(prefix.file("system.reg"), text);
    const int openBefore = reg::OpenKeyCount();

    std::vector<std::string> keys = Between(text, '[', ']', kMaxKeys);
    keys.push_back("Software");
    std::vector<std::string> values = Between(text, '"', '"', kMaxValues);
    values.push_back("");
    values.push_back("DisplayName");

    for (const std::string& keyName : keys) {
        reg::HKEY key = nullptr;
        if (reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, keyName.c_str(), 0, reg::KEY_QUERY_VALUE, &key) !=
            reg::ERROR_SUCCESS)
            continue;
        for (const std::string& value : values) QueryEveryWay(key, value);

        // The same key reached in two steps: its first component, then the rest.
        const std::size_t cut = keyName.find('\\');
        reg::HKEY parent = nullptr;
        if (cut != std::string::npos && reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, keyName.substr(0, cut).c_str(), 0,
                                                           reg::KEY_READ, &parent) == reg::ERROR_SUCCESS) {
            reg::HKEY child = nullptr;
            if (reg::RegOpenKeyExA(parent, keyName.c_str() + cut + 1, 0, reg::KEY_READ, &child) != reg::ERROR_SUCCESS)
                fz::Finding("a key opened whole does not open below its first component");
            for (const std::string& value : values) QueryEveryWay(child, value);
            if (reg::RegCloseKey(child) != reg::ERROR_SUCCESS) fz::Finding("closing a sub-key failed");
            if (reg::RegCloseKey(parent) != reg::ERROR_SUCCESS) fz::Finding("closing a parent key failed");
        }
        if (reg::RegCloseKey(key) != reg::ERROR_SUCCESS) fz::Finding("closing a key failed");
    }
    if (reg::OpenKeyCount() != openBefore) fz::Finding("a key was left open");
    return 0;
}
