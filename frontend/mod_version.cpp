#include "frontend/mod_version.h"

#include <array>

#include "engine/run_context.h"
#include "frontend/mod_version_codes.h"
#include "frontend/qt_hooks.h"
#include "platform/registry/registry.h"

namespace quillan {

namespace {

namespace reg = quillan::registry;

constexpr int kBufferSize = 128;

// EditionTable copies these strings on its first call and keeps them, so that call must not come
// from another file's static initialisation, where they may still be empty.
const QString kCode1 = QString::fromLatin1(edition::kCode1);
const QString kCode2 = QString::fromLatin1(edition::kCode2);
const QString kCode3 = QString::fromLatin1(edition::kCode3);
const QString kCode4 = QString::fromLatin1(edition::kCode4);
const QString kCode5 = QString::fromLatin1(edition::kCode5);
const QString kCode6 = QString::fromLatin1(edition::kCode6);
const QString kCode7 = QString::fromLatin1(edition::kCode7);
const QString kCode8 = QString::fromLatin1(edition::kCode8);
const QString kCode9 = QString::fromLatin1(edition::kCode9);
const QString kCode10 = QString::fromLatin1(edition::kCode10);
const QString kCode11 = QString::fromLatin1(edition::kCode11);
const QString kCode12 = QString::fromLatin1(edition::kCode12);

void ShowReadFailure(const QString& description) {
    ShowMessageBox(QStringLiteral("6:") + description, MsgButtons::Ok, MsgIcon::None);
}

// Closes an opened key on every way out of the read.
class OpenedKey {
public:
    explicit OpenedKey(reg::HKEY key) : key_(key) {}
    ~OpenedKey() { reg::RegCloseKey(key_); }
    // A copy would close the same handle a second time.
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    reg::HKEY get() const { return key_; }

private:
    reg::HKEY key_;
};

// A value too long for the fixed buffer: read it whole so that a long name counts
// by what it holds rather than by what an overflowing buffer happened to keep.
QString ReadWholeValue(reg::HKEY key, const QByteArray& name, reg::DWORD size) {
    // The size comes from the call that failed with ERROR_MORE_DATA, which leaves the needed byte
    // count there. The second query updates it to the bytes delivered. Unlike the short path, data
    // without a NUL are accepted whole and no box appears.
    QByteArray data(static_cast<qsizetype>(size), '\0');
    reg::DWORD type = 0;
    if (reg::RegQueryValueExA(key, name.constData(), nullptr, &type, reinterpret_cast<reg::BYTE*>(data.data()),
                              &size) != reg::ERROR_SUCCESS)
        return {};
    const QString text = QString::fromUtf8(data.constData(), static_cast<qsizetype>(size));
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

bool HasDisplayName(const QString& productCode) {
    return !ReadRegString(QString::fromLatin1(kUninstallKey) + productCode, QStringLiteral("DisplayName")).isEmpty();
}

}  // namespace

const std::vector<EditionRow>& EditionTable() {
    static const std::vector<EditionRow> table = {
        {QStringLiteral("X9.10"), {kCode1}},         {QStringLiteral("X9.10A"), {kCode1}},
        {QStringLiteral("X9.5X"), {kCode3, kCode2}}, {QStringLiteral("X9.50"), {kCode2}},
        {QStringLiteral("X9.51"), {kCode3}},         {QStringLiteral("X9.52"), {kCode4}},
        {QStringLiteral("X9.61"), {kCode5}},         {QStringLiteral("X9.61版"), {kCode5}},
        {QStringLiteral("X961"), {kCode5}},          {QStringLiteral("X9.70"), {kCode6}},
        {QStringLiteral("X9.71"), {kCode7}},         {QStringLiteral("X9.72"), {kCode8}},
        {QStringLiteral("X9.80"), {kCode9}},         {QStringLiteral("X9.81"), {kCode10}},
        {QStringLiteral("X9.82"), {kCode11}},        {QStringLiteral("X9.90"), {kCode12}},
    };
    return table;
}

void InitEdition() { Run().EditionLabel = edition::kServedEdition; }

bool IsEditionInstalled(const QString& edition) {
    if (edition == QStringLiteral("通用")) return true;

    // A label of no row has one empty product code.
    std::vector<QString> codes = {QString()};
    for (const auto& row : EditionTable()) {
        if (row.label == edition) {
            codes = row.productCodes;
            break;
        }
    }
    // Every code of the row is read, also when an earlier one already answered.
    bool installed = false;
    // For "X9.5X" this reads kCode3 and then kCode2, and either one makes the result true. The
    // label must match a row exactly, including case.
    for (const auto& code : codes) {
        if (HasDisplayName(code)) installed = true;
    }
    return installed;
}

QString ReadRegString(const QString& subKey, const QString& valueName) {
    QString result;
    reg::HKEY opened = nullptr;
    const QByteArray keyName = subKey.toUtf8();
    if (reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, keyName.constData(), 0, reg::KEY_QUERY_VALUE, &opened) != 0)
        return result;
    OpenedKey key(opened);

    std::array<char, kBufferSize> buffer;
    // The blanks mark an untouched buffer: a failed query other than ERROR_MORE_DATA has no check
    // of its own and is recognised below by finding nothing but blanks.
    buffer.fill(' ');
    reg::DWORD size = kBufferSize;
    reg::DWORD type = 0;
    const QByteArray name = valueName.toUtf8();
    const reg::LONG rc = reg::RegQueryValueExA(key.get(), name.constData(), nullptr, &type,
                                               reinterpret_cast<reg::BYTE*>(buffer.data()), &size);
    if (rc == reg::ERROR_MORE_DATA) return ReadWholeValue(key.get(), name, size);

    // The whole buffer is decoded, not just the bytes delivered. "版" with its NUL takes 4 bytes
    // and leaves 124 blanks, which decode to 126 characters, so 2 blanks are added to reach 128.
    QString text = QString::fromUtf8(buffer.data(), kBufferSize);
    if (text.size() < kBufferSize) text += QString(kBufferSize - text.size(), QLatin1Char(' '));

    bool onlyBlanks = true;
    for (QChar c : text) {
        if (c != QLatin1Char(' ')) {
            onlyBlanks = false;
            break;
        }
    }
    if (onlyBlanks) return result;

    const qsizetype nul = text.indexOf(QChar(u'\0'));
    // An empty string stored with its NUL does not count as blank and gets here with nul 0, so it
    // returns "" without a box. Text that fills all 128 bytes without a NUL ends in the box.
    if (nul < 0) {
        ShowReadFailure(
            QStringLiteral("注册表值“%1”的数据在 %2 字节的缓冲区内没有结束符。").arg(valueName).arg(kBufferSize));
        return QString();
    }
    result = text.left(nul);
    return result;
}

// 7 gives "007", 1234 loses its leading digit and gives "234", and -5 gives "0-5".
QString Pad3(std::int32_t n) { return (QStringLiteral("000") + QString::number(n)).right(3); }

}  // namespace quillan
