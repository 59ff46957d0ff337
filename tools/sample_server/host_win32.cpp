// Before <windows.h>, whose macros would clash with names in these headers.
#include "tools/sample_server/sample_server.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after <windows.h>, which it needs
#include <shellapi.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "frontend/mod_version_codes.h"
#include "platform/text/unicode.h"
#include "tools/sample_server/host.h"

namespace quillan::sample {
namespace {

// wchar_t has 16 bits on Windows, so the same memory can be viewed as char16_t.
std::string FromWide(std::wstring_view text) {
    return text::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring ToWide(std::string_view utf8) {
    // MultiByteToWideChar treats a zero length as an error, so empty text is answered here.
    // Otherwise the first call measures and the second converts.
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

void SetText(HKEY key, const wchar_t* name, const char* utf8) {
    const std::wstring value = ToWide(utf8);
    // REG_SZ data is sized in bytes and includes the terminating zero: "9.90" takes (4 + 1) * 2 =
    // 10 bytes.
    const LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the edition's entry (error " + std::to_string(rc) + ")");
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char* argv[]) {
    int count = 0;
    // Splits the UTF-16 command line anew, as argv may have lost characters in the ANSI code page;
    // argv is only the fallback. The result is one block, released with a single LocalFree.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(FromWide(wide[i]));
    LocalFree(wide);
    return args;
}

// The console's code page is the user's for the rest of the session: put back as it was at exit.
static UINT g_consoleCodePage = 0;

void PrepareConsoleOutput() {
    // Kept in a global because std::atexit takes a plain function, so the lambda cannot capture
    // it.
    g_consoleCodePage = GetConsoleOutputCP();
    if (g_consoleCodePage == 0 || g_consoleCodePage == CP_UTF8) return;  // no console, or already UTF-8
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit([] { SetConsoleOutputCP(g_consoleCodePage); });
}

bool InputIsTerminal() {
    DWORD mode = 0;
    // GetConsoleMode fails for a pipe or a file, which is what tells them from a console.
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// The console's own line editing, with echo off; read as UTF-16 so that any
// character typed arrives whole.
bool ReadHiddenLine(std::string& line) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD old = 0;
    // Redirected input has no echo to turn off and is read as bytes through std::cin.
    if (!GetConsoleMode(input, &old)) {
        if (!std::getline(std::cin, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    // Line input makes ReadConsoleW wait for Enter; processed input leaves Backspace and Ctrl+C to
    // the console.
    SetConsoleMode(input, (old & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    std::wstring typed;
    bool ok = true;
    // A long line arrives in pieces: 300 characters plus CR LF come as 256 and then 46.
    for (;;) {
        wchar_t chunk[256];
        DWORD got = 0;
        if (!ReadConsoleW(input, chunk, 256, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) {  // end of input
            ok = !typed.empty();
            break;
        }
        typed.append(chunk, got);
        if (typed.find(L'\n') != std::wstring::npos) break;
    }
    // Every way out of the loop passes here, so echo returns after a failed read as well.
    SetConsoleMode(input, old);
    const std::size_t end = typed.find_first_of(L"\r\n");
    if (end != std::wstring::npos) typed.erase(end);
    line = FromWide(typed);
    return ok;
}

void RegisterServedEditionInRegistry() {
    const std::wstring path = ToWide(std::string(edition::kUninstallKey) + edition::kServedProductCode);
    HKEY key = nullptr;
    // An existing key is opened rather than refused, so registering again overwrites the values.
    // KEY_WOW64_32KEY selects the 32-bit view whatever the program's own bitness.
    const LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the edition's entry in the registry (error " + std::to_string(rc) +
                                 (rc == ERROR_ACCESS_DENIED ? ": run the program as an administrator)" : ")"));
    // The key is a bare handle, so it has to be closed by hand before the exception travels on.
    try {
        SetText(key, L"DisplayName", kEditionDisplayName);
        SetText(key, L"DisplayVersion", kEditionDisplayVersion);
    } catch (...) {
        RegCloseKey(key);
        throw;
    }
    RegCloseKey(key);
}

}  // namespace quillan::sample
