// The installed-edition check against Wine registry files written by the test.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <string>
#include <vector>

#include "engine/run_context.h"
#include "frontend/mod_version.h"
#include "platform/registry/registry.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"

using namespace quillan;
using quillan::test::ModalScript;

namespace {

// The last test in the table check ties this code to the sixteenth row, so the tests that register
// it reach the entry looked up for "X9.90".
const QString kX990Code = QStringLiteral("{5246A014-70A3-4E67-8D57-237B5B7EB8EB}");

// The escaped source text leaves doubled backslashes in the file, since Wine writes a key path
// with each backslash escaped. The path names no hive, because the file header says that keys are
// relative to the machine root.
QString UninstallSection(const QString& code) {
    return QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\%1] 1700000000\n")
        .arg(code);
}

QString HexBytes(const QByteArray& bytes) {
    QStringList items;
    // Without the cast a byte such as 0xE4 would widen to a negative number on platforms where
    // char is signed. The zero fill keeps two digits per byte: 'B' gives 42 and NUL gives 00.
    for (char c : bytes) items << QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
    return items.join(QLatin1Char(','));
}

// UTF-16LE of `text`, without a terminating NUL.
QByteArray Utf16(const QString& text) {
    // The low byte goes first, so "T" (U+0054) becomes 54,00 once HexBytes prints it, and a text
    // of 128 such characters takes 256 bytes.
    QByteArray out;
    for (QChar c : text) {
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

}  // namespace

// Tests put entries into system.reg in a private Wine prefix, call the edition check, and compare
// its answer and the keys it opened with what the entries demand. An observer on the registry
// layer collects those keys in opened_, which a test clears just before the call it measures.
// init() and cleanup() run around each test function and each data row, so no row sees the entries
// of another.
class TestModVersion : public QObject {
    Q_OBJECT

private:
    QTemporaryDir prefix_;
    // Subkey paths in the order they were opened, attempts on missing keys included.
    QStringList opened_;
    // Open keys counted before the test; cleanup() expects the same number again, so a key left
    // open fails the test that leaked it.
    int openAtStart_ = 0;

    void writeSystemReg(const QString& body) {
        QFile file(prefix_.filePath(QStringLiteral("system.reg")));
        // A failing QVERIFY leaves only this helper; the calling test is marked as failed but runs
        // on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n" + body).toUtf8());
    }
    // An uninstall entry for each code, with a DisplayName line (or none when empty).
    void registerCodes(const QStringList& codes, const QString& valueLine = QStringLiteral("\"DisplayName\"=\"X9\"")) {
        QString body;
        // The same value line goes under each code. With the default line an entry has a non-empty
        // DisplayName, which is what makes it count as installed.
        for (const QString& code : codes) body += UninstallSection(code) + valueLine + QLatin1Char('\n');
        writeSystemReg(body);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(prefix_.isValid());
        // Points the registry code at the temporary prefix, so a real Wine installation of the
        // user neither influences the result nor gets written to.
        qputenv("WINEPREFIX", prefix_.path().toLocal8Bit());
        // Serves as the title of message boxes; dataWithoutNulInTheBuffer compares it.
        Run().AppTitle = "Quillan";
        registry::SetOpenKeyObserver([this](registry::HKEY root, std::string_view sub) {
            // On another root the comparison fails and returns from the lambda, so that key is not
            // recorded either.
            QCOMPARE(root, registry::HKEY_LOCAL_MACHINE);
            opened_ << QString::fromUtf8(sub.data(), static_cast<qsizetype>(sub.size()));
        });
    }
    // The observer captures this, so it has to go before the test object does.
    void cleanupTestCase() { registry::SetOpenKeyObserver({}); }
    void init() {
        opened_.clear();
        openAtStart_ = registry::OpenKeyCount();
        // A test starts with no registry file at all; one that needs entries writes them itself.
        QFile::remove(prefix_.filePath(QStringLiteral("system.reg")));
    }
    void cleanup() {
        QCOMPARE(registry::OpenKeyCount(), openAtStart_);
        const QStringList left = test::takeLeftoverWindows();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    void initEditionSetsTheServedLabel() {
        // Cleared first, so that a label set earlier cannot pass for the work of InitEdition().
        Run().EditionLabel.clear();
        InitEdition();
        QCOMPARE(QString::fromStdString(Run().EditionLabel), QStringLiteral("X9.90"));
    }

    void tableHasSixteenRowsAndTwelveCodes() {
        const auto& table = EditionTable();
        QCOMPARE(int(table.size()), 16);
        // The set counts shared codes once. Row 2 repeats row 1, rows 8 and 9 repeat row 7, and
        // row 3 borrows from rows 4 and 5: 16 rows less these 4 leave 12 that can bring a code of
        // their own.
        QSet<QString> codes;
        // Anchored and upper case only, so a code with small letters, without braces or with a
        // stray blank fails.
        const QRegularExpression guid(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        for (const auto& row : table)
            for (const QString& code : row.productCodes) {
                QVERIFY2(guid.match(code).hasMatch(), qPrintable(code));
                codes.insert(code);
            }
        QCOMPARE(codes.size(), 12);
        QCOMPARE(table[15].label, QStringLiteral("X9.90"));
        QCOMPARE(table[15].productCodes, std::vector<QString>{kX990Code});
        // Row 3 reads the code of row 5 first, then that of row 4.
        QCOMPARE(table[2].productCodes, (std::vector<QString>{table[4].productCodes[0], table[3].productCodes[0]}));
        QCOMPARE(table[0].productCodes, table[1].productCodes);
        QCOMPARE(table[6].productCodes, table[7].productCodes);
        QCOMPARE(table[6].productCodes, table[8].productCodes);
    }

    // Every row: installed exactly when its entries are there, reading the keys of its codes in order.
    void everyRowReadsItsCodes() {
        for (const auto& row : EditionTable()) {
            QStringList expectedKeys;
            QStringList codes;
            for (const QString& code : row.productCodes) {
                expectedKeys << QString::fromLatin1(kUninstallKey) + code;
                codes << code;
            }
            registerCodes(codes);
            // Registering may not count towards the keys read, so the list is emptied right before
            // the call.
            opened_.clear();
            QVERIFY2(IsEditionInstalled(row.label), qPrintable(row.label));
            QCOMPARE(opened_, expectedKeys);

            // The file now has a header and no entries. The same keys must still be tried in the
            // same order, which shows that a missing first entry does not end the search.
            writeSystemReg(QString());
            opened_.clear();
            QVERIFY2(!IsEditionInstalled(row.label), qPrintable(row.label));
            QCOMPARE(opened_, expectedKeys);
        }
    }

    void twoCodeRowNeedsOnlyOneEntryButReadsBoth() {
        const EditionRow& row = EditionTable()[2];
        // The first pass registers only the first code, the second pass only the second. Both keys
        // are opened either way: a hit on the first does not save the second read.
        for (const QString& present : row.productCodes) {
            registerCodes({present});
            opened_.clear();
            QVERIFY(IsEditionInstalled(row.label));
            // Checked before the indexing below, since a failure here leaves the test.
            QCOMPARE(opened_.size(), 2);
            QCOMPARE(opened_[0], QString::fromLatin1(kUninstallKey) + row.productCodes[0]);
            QCOMPARE(opened_[1], QString::fromLatin1(kUninstallKey) + row.productCodes[1]);
        }
    }

    void universalNeedsNoRead() {
        // init() has removed the registry file, so the yes can come from the label alone.
        QVERIFY(IsEditionInstalled(QStringLiteral("通用")));
        QVERIFY(opened_.isEmpty());
    }

    // Labels are matched exactly: case and surrounding blanks count, for the universal label as
    // well.
    void unknownLabelsAreNotInstalled_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("other case") << QStringLiteral("x9.90");
        QTest::newRow("trailing blank") << QStringLiteral("X9.90 ");
        QTest::newRow("leading blank") << QStringLiteral(" X9.90");
        QTest::newRow("empty") << QString();
        QTest::newRow("universal with blank") << QStringLiteral("通用 ");
    }
    void unknownLabelsAreNotInstalled() {
        QFETCH(QString, label);
        // Every product's entry there, so that the uninstall key itself exists too.
        QStringList all;
        // Codes shared by several rows are added once per row, so their sections appear repeatedly
        // in the file.
        for (const auto& row : EditionTable())
            for (const QString& code : row.productCodes) all << code;
        registerCodes(all);
        QVERIFY(!IsEditionInstalled(label));
        // One open, of the uninstall key with no code appended. That key carries no DisplayName
        // here, hence the answer no.
        QCOMPARE(opened_, QStringList{QString::fromLatin1(kUninstallKey)});
    }

    // DisplayName of the X9.90 entry as the value line gives it.
    void displayNames_data() {
        QTest::addColumn<QString>("valueLine");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("installed");
        // One byte per character plus the NUL gives 127 + 1 = 128, the exact size of the buffer.
        const QString a127(127, QLatin1Char('A'));
        // This character takes three bytes in UTF-8, so 60 of them make 180 bytes, more than the
        // 128 of the buffer.
        const QString zh60(60, QChar(0x7248));
        QTest::newRow("present") << QStringLiteral("\"DisplayName\"=\"Korvel X9.90 \\x4f01\\x4e1a\\x7248\"")
                                 << QStringLiteral("Korvel X9.90 企业版") << true;
        QTest::newRow("no DisplayName") << QStringLiteral("\"Publisher\"=\"x\"") << QString() << false;
        // An empty name reads the same as a missing one and counts as not installed, whereas
        // blanks alone are a name, as the next row shows.
        QTest::newRow("empty") << QStringLiteral("\"DisplayName\"=\"\"") << QString() << false;
        QTest::newRow("blanks only") << QStringLiteral("\"DisplayName\"=\"   \"") << QStringLiteral("   ") << true;
        QTest::newRow("leading and trailing blanks kept")
            << QStringLiteral("\"DisplayName\"=\" X9 \"") << QStringLiteral(" X9 ") << true;
        QTest::newRow("text ends at the first NUL")
            << QStringLiteral("\"DisplayName\"=\"ab\\0cd\"") << QStringLiteral("ab") << true;
        QTest::newRow("127 characters and NUL fill the buffer")
            << QStringLiteral("\"DisplayName\"=\"%1\"").arg(a127) << a127 << true;
        QTest::newRow("longer than the buffer")
            << QStringLiteral("\"DisplayName\"=\"%1\"").arg(QString(300, QLatin1Char('L')))
            << QString(300, QLatin1Char('L')) << true;
        QTest::newRow("Chinese longer than the buffer")
            << QStringLiteral("\"DisplayName\"=\"%1\"").arg(zh60) << zh60 << true;
        // 200 bytes exceed the buffer, yet the text ends at its first byte, so the result is
        // empty.
        QTest::newRow("long value starting with NUL")
            << QStringLiteral("\"DisplayName\"=hex:%1").arg(HexBytes(QByteArray(200, '\0'))) << QString() << false;
        QTest::newRow("value name without case")
            << QStringLiteral("\"DISPLAYNAME\"=\"X\"") << QStringLiteral("X") << true;
    }
    void displayNames() {
        QFETCH(QString, valueLine);
        QFETCH(QString, expected);
        QFETCH(bool, installed);
        registerCodes({kX990Code}, valueLine);
        QCOMPARE(ReadRegString(QString::fromLatin1(kUninstallKey) + kX990Code, QStringLiteral("DisplayName")),
                 expected);
        // The outcome follows from the text just read: installed is false in exactly the rows
        // whose expected text is empty.
        QCOMPARE(IsEditionInstalled(QStringLiteral("X9.90")), installed);
    }

    void missingEntryReadsEmptyWithoutMessage() {
        // Another product is registered, so the uninstall branch exists and only the wanted entry
        // is missing.
        writeSystemReg(UninstallSection(QStringLiteral("{00000000-0000-0000-0000-000000000000}")) +
                       "\"DisplayName\"=\"other\"\n");
        ModalScript script;  // any box would be recorded as a problem
        QCOMPARE(ReadRegString(QString::fromLatin1(kUninstallKey) + kX990Code, QStringLiteral("DisplayName")),
                 QString());
        QVERIFY(!IsEditionInstalled(QStringLiteral("X9.90")));
        // Lets the event loop run, so that a box opened with a delay would still be noticed.
        QTest::qWait(30);
        QVERIFY2(script.done(), qPrintable(script.problems()));
    }

    // Data that fill the 128-byte buffer without a NUL: the "6:" message, then nothing, key closed.
    void dataWithoutNulInTheBuffer_data() {
        QTest::addColumn<QString>("valueLine");
        // Exactly 128 bytes, none of them NUL: the buffer is full and nothing ends the text. The
        // 127-character row of displayNames is the neighbouring case that still works.
        QTest::newRow("128 bytes of binary")
            << QStringLiteral("\"DisplayName\"=hex:%1").arg(HexBytes(QByteArray(128, 'B')));
        // hex(1) stores a string value as raw bytes, so no terminator is added as it is for quoted
        // text. The 128 letters fill the buffer completely.
        QTest::newRow("text stored without its NUL")
            << QStringLiteral("\"DisplayName\"=hex(1):%1").arg(HexBytes(Utf16(QString(128, QLatin1Char('T')))));
    }
    void dataWithoutNulInTheBuffer() {
        QFETCH(QString, valueLine);
        registerCodes({kX990Code}, valueLine);
        ModalScript script;
        // The answer has to be scripted before the call, because the box is modal and holds up
        // IsEditionInstalled() until it is closed.
        auto box = script.messageBox(QMessageBox::Ok);
        QVERIFY(!IsEditionInstalled(QStringLiteral("X9.90")));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        // The size check demands some message text after the "6:" prefix.
        QVERIFY2(box->text.startsWith(QStringLiteral("6:")) && box->text.size() > 2, qPrintable(box->describe()));
        QCOMPARE(box->title, QStringLiteral("Quillan"));
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(registry::OpenKeyCount(), openAtStart_);
    }

    void pad3_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("4") << 4 << QStringLiteral("004");
        QTest::newRow("0") << 0 << QStringLiteral("000");
        QTest::newRow("999") << 999 << QStringLiteral("999");
        QTest::newRow("1234") << 1234 << QStringLiteral("234");
        // The sign counts as a character: the result is the last three characters of the
        // zero-filled text, so "00-5" gives "0-5" and -123 loses its sign.
        QTest::newRow("-5") << -5 << QStringLiteral("0-5");
        QTest::newRow("-123") << -123 << QStringLiteral("123");
        // -2147483648 has no positive int counterpart, so negating it first would overflow; its
        // last three digits are expected.
        QTest::newRow("INT_MIN") << INT_MIN << QStringLiteral("648");
    }
    void pad3() {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(Pad3(n), text);
    }
};

// The class is declared in a source file, so its moc output has to be included below, after the
// class.
QTEST_MAIN(TestModVersion)
#include "test_mod_version.moc"
