// Any DisplayName data of the served edition's uninstall entry, through the
// Wine registry file into ReadRegString's 128-byte buffer. The first input
// byte picks how the rest becomes the value ('0', '1', '2' in the seeds, any byte modulo 3):
//   0: the text after "DisplayName"= as written in the file (any syntax),
//   1: the stored bytes of a REG_SZ as they are (UTF-16LE, any length, any NULs),
//   2: UTF-8 text stored as a REG_SZ with its terminating NUL, as installers write it.
// The result must follow the buffer rules, checked against the value read
// directly: the text before the first NUL; the "6:" box, then "", when a value
// that fits the buffer holds no NUL and not only blanks; nothing for a missing
// value. Keys must all be closed, and a box must never block: a timer answers it.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/run_context.h"
#include "frontend/mod_version.h"
#include "frontend/mod_version_codes.h"
#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"

namespace {

namespace fz = quillan::fuzzing;
namespace reg = quillan::registry;

constexpr std::size_t kBuffer = 128;

// Presses OK on every message box as soon as its event loop runs.
class BoxAnswerer {
public:
    BoxAnswerer() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                ++shown;
                lastText = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    int shown = 0;
    QString lastText;

private:
    QTimer timer_;
};

struct Environment {
    fz::ScratchDir prefix{"quillan-fuzz-regstr"};
    int argc = 1;
    char name[16] = "fuzz_reg_string";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<BoxAnswerer> answerer;

    Environment() {
        setenv("WINEPREFIX", prefix.path().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QApplication>(argc, argv);
        answerer = std::make_unique<BoxAnswerer>();
        quillan::Run().AppTitle = "Quillan";
    }
};

std::string HexList(const std::string& bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ',';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string Utf16Le(const QString& text) {
    std::string out;
    for (QChar c : text) {
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

// The value's data as the registry layer gives them, or nothing when it has none.
std::optional<std::string> ReadDirectly(const std::string& subKey) {
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, subKey.c_str(), 0, reg::KEY_QUERY_VALUE, &key) !=
        reg::ERROR_SUCCESS)
        return std::nullopt;
    reg::DWORD size = 0;
    std::optional<std::string> data;
    if (reg::RegQueryValueExA(key, "DisplayName", nullptr, nullptr, nullptr, &size) == reg::ERROR_SUCCESS) {
        std::string bytes(size, '\0');
        if (reg::RegQueryValueExA(key, "DisplayName", nullptr, nullptr, reinterpret_cast<reg::BYTE*>(bytes.data()),
                                  &size) != reg::ERROR_SUCCESS)
            fz::Finding("a value read with its reported size failed");
        bytes.resize(size);
        data = std::move(bytes);
    }
    reg::RegCloseKey(key);
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Environment env;
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string valueLine = "\"DisplayName\"=";
    switch (data[0] % 3) {
        case 0:
            valueLine += rest;
            break;
        case 1:
            valueLine += "hex(1):" + HexList(rest);
            break;
        default:
            valueLine += "hex(1):" + HexList(Utf16Le(QString::fromUtf8(rest.data(), qsizetype(rest.size()))) +
                                             std::string(2, '\0'));
    }
    const std::string subKey = std::string(quillan::edition::kUninstallKey) + quillan::edition::kServedProductCode;
    fz::WriteFile(env.prefix.file("system.reg"),
                  "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                  "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" +
                      std::string(quillan::edition::kServedProductCode) + "] 1700000000\n" + valueLine + "\n");

    // What the rules give for the data as stored.
    const std::optional<std::string> stored = ReadDirectly(subKey);
    QString expected;
    bool expectBox = false;
    if (stored) {
        const std::size_t nul = stored->find('\0');
        const std::string beforeNul = stored->substr(0, nul);
        if (stored->size() > kBuffer || nul != std::string::npos) {
            expected = QString::fromUtf8(beforeNul.data(), qsizetype(beforeNul.size()));
        } else {
            expectBox = stored->find_first_not_of(' ') != std::string::npos;
        }
    }

    const int openBefore = reg::OpenKeyCount();
    const int boxesBefore = env.answerer->shown;
    const QString got = quillan::ReadRegString(QString::fromStdString(subKey), QStringLiteral("DisplayName"));
    const int boxes = env.answerer->shown - boxesBefore;
    if (got != expected)
        fz::Finding("ReadRegString gave \"" + got.toStdString() + "\", expected \"" + expected.toStdString() + "\"");
    if (boxes != (expectBox ? 1 : 0)) fz::Finding(std::to_string(boxes) + " message boxes");
    if (expectBox && !env.answerer->lastText.startsWith(QStringLiteral("6:"))) fz::Finding("a box other than 6:");
    if (reg::OpenKeyCount() != openBefore) fz::Finding("ReadRegString left a key open");

    // The edition check reads the same value and agrees with it.
    const bool installed = quillan::IsEditionInstalled(QStringLiteral("X9.90"));
    if (installed != !expected.isEmpty()) fz::Finding("IsEditionInstalled disagrees with ReadRegString");
    if (reg::OpenKeyCount() != openBefore) fz::Finding("IsEditionInstalled left a key open");
    return 0;
}
