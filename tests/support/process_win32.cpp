#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fstream>
#include <sstream>

#include "platform/text/utf8_path.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace quillan::testsupport {
namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE OpenInherited(const std::string& file, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(text::PathFromUtf8(file).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    TempDir io("quillan-process");
    const std::string in = io.file("in"), out = io.file("out");
    std::ofstream(text::PathFromUtf8(in), std::ios::binary) << input;

    std::wstring command = Quoted(Wide(program));
    for (const auto& arg : args) command += L" " + Quoted(Wide(arg));

    ProcessResult result;
    const HANDLE stdinFile = OpenInherited(in, false);
    const HANDLE stdoutFile = OpenInherited(out, true);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdinFile;
    startup.hStdOutput = stdoutFile;
    startup.hStdError = stdoutFile;
    PROCESS_INFORMATION process{};
    const BOOL started = stdinFile != INVALID_HANDLE_VALUE && stdoutFile != INVALID_HANDLE_VALUE &&
                         CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    const DWORD startError = started ? 0 : GetLastError();
    if (stdinFile != INVALID_HANDLE_VALUE) CloseHandle(stdinFile);
    if (stdoutFile != INVALID_HANDLE_VALUE) CloseHandle(stdoutFile);
    if (!started) {
        result.output = "cannot start " + program + " (error " + std::to_string(startError) + ")";
        return result;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    std::ifstream text(text::PathFromUtf8(out), std::ios::binary);
    std::ostringstream collected;
    collected << text.rdbuf();
    result.output = collected.str();
    return result;
}

}  // namespace quillan::testsupport
