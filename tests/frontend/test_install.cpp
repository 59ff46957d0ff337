// `cmake --install` of the build tree into temporary prefixes: exactly the program, the
// sample-server program, the desktop entry and the icon, where a desktop looks for them,
// the icon drawn as the windows draw it and the entry naming the installed program.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "frontend/artwork.h"

namespace {

const QList<int> kIconSizes = {16, 24, 32, 48, 64, 128, 256};

struct Ran {
    int exitCode = -1;
    QString output;
};

Ran run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Ran ran;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ran.output = QStringLiteral("(did not finish) ") + p.errorString();
        return ran;
    }
    ran.output = QString::fromUtf8(p.readAll());
    ran.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return ran;
}

// The values of the [Desktop Entry] group, as written.
QMap<QString, QString> readEntry(const QString& file) {
    QMap<QString, QString> values;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return values;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The install step rewrites the build tree's install_manifest.txt; a real install's
// list (what an uninstall removes) is put back afterwards.
class ManifestKeeper {
public:
    explicit ManifestKeeper(const QString& file) : file_(file) {
        QFile f(file_);
        if (f.open(QIODevice::ReadOnly)) saved_ = f.readAll();
    }
    ~ManifestKeeper() {
        if (!saved_) {
            QFile::remove(file_);
            return;
        }
        QFile f(file_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(*saved_);
    }
    ManifestKeeper(const ManifestKeeper&) = delete;
    ManifestKeeper& operator=(const ManifestKeeper&) = delete;

private:
    QString file_;
    std::optional<QByteArray> saved_;
};

}  // namespace

class TestInstall : public QObject {
    Q_OBJECT

private:
    QString binaryDir_;
    QString cmake_;
    QString validator_;
    QTemporaryDir temp_;

private Q_SLOTS:
    void initTestCase() {
        binaryDir_ = qEnvironmentVariable("QUILLAN_BINARY_DIR");
        QVERIFY2(!binaryDir_.isEmpty(), "QUILLAN_BINARY_DIR names the build tree");
        QVERIFY(QFileInfo::exists(binaryDir_ + QStringLiteral("/cmake_install.cmake")));
        cmake_ = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY2(!cmake_.isEmpty(), "cmake is not on PATH");
        validator_ = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator_.isEmpty(),
                 "desktop-file-validate (Debian package desktop-file-utils) is missing; "
                 "scripts/install-deps.sh installs it");
        QVERIFY(temp_.isValid());
    }

    void install_data() {
        QTest::addColumn<QString>("prefix");    // under the temporary directory unless absolute
        QTest::addColumn<QString>("destDir");   // under the temporary directory; empty: none
        QTest::addColumn<QString>("execTail");  // the Exec value after the escaped temporary directory

        QTest::newRow("prefix") << QStringLiteral("usr") << QString() << QStringLiteral("/usr/bin/quillan\"");
        // A blank needs the quotes; $ and ` take a backslash (written twice in the file), % is doubled.
        QTest::newRow("prefix with blank, $, ` and %")
            << QStringLiteral("my apps/$HOME`x`%1") << QString()
            << QStringLiteral("/my apps/\\\\$HOME\\\\`x\\\\`%%1/bin/quillan\"");
        // Staged for a package: the files land under DESTDIR, the entry names the final path.
        QTest::newRow("DESTDIR") << QStringLiteral("/opt/quillan") << QStringLiteral("stage")
                                 << QStringLiteral("/opt/quillan/bin/quillan\"");
    }

    void install() {
        QFETCH(QString, prefix);
        QFETCH(QString, destDir);
        QFETCH(QString, execTail);
        QTemporaryDir where(temp_.filePath(QStringLiteral("case-XXXXXX")));
        QVERIFY(where.isValid());
        const bool staged = !destDir.isEmpty();
        const QString fullPrefix = QDir::isAbsolutePath(prefix) ? prefix : where.filePath(prefix);
        const QString root = staged ? where.filePath(destDir) + fullPrefix : fullPrefix;

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DESTDIR"));
        if (staged) env.insert(QStringLiteral("DESTDIR"), where.filePath(destDir));
        {
            const ManifestKeeper keep(binaryDir_ + QStringLiteral("/install_manifest.txt"));
            const Ran installed =
                run(cmake_, {QStringLiteral("--install"), binaryDir_, QStringLiteral("--prefix"), fullPrefix}, env);
            QVERIFY2(installed.exitCode == 0, qPrintable(installed.output));
        }

        // Exactly these files, nothing of the build's libraries, tests or helpers.
        QStringList expected = {QStringLiteral("bin/quillan"), QStringLiteral("bin/quillan-sample-server"),
                                QStringLiteral("share/applications/quillan.desktop")};
        for (int size : kIconSizes) expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/quillan.png").arg(size);
        expected.sort();
        QCOMPARE(filesUnder(root), expected);

        for (const QString& program : {QStringLiteral("bin/quillan"), QStringLiteral("bin/quillan-sample-server")})
            QVERIFY2(QFileInfo(root + QLatin1Char('/') + program).isExecutable(), qPrintable(program));
        const Ran help = run(root + QStringLiteral("/bin/quillan-sample-server"), {QStringLiteral("--help")}, env);
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.output.contains(QStringLiteral("usage: quillan-sample-server")), qPrintable(help.output));

        // The icon theme's pictures are the windows' icon, size by size.
        for (int size : kIconSizes) {
            const QString file = root + QStringLiteral("/share/icons/hicolor/%1x%1/apps/quillan.png").arg(size);
            const QImage written(file);
            QVERIFY2(!written.isNull(), qPrintable(file));
            QCOMPARE(written.size(), QSize(size, size));
            const QImage drawn = quillan::artwork::ProgramIconPicture(size).toImage();
            QVERIFY2(written.convertToFormat(QImage::Format_ARGB32) == drawn.convertToFormat(QImage::Format_ARGB32),
                     qPrintable(QStringLiteral("%1 differs from the window icon's drawing").arg(file)));
        }

        const QString entryFile = root + QStringLiteral("/share/applications/quillan.desktop");
        const Ran validated = run(validator_, {entryFile}, env);
        QVERIFY2(validated.exitCode == 0 && validated.output.isEmpty(), qPrintable(validated.output));
        const QMap<QString, QString> entry = readEntry(entryFile);
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("quillan"));
        const QString base = QDir::isAbsolutePath(prefix) ? QString() : where.path();
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("\"") + base + execTail);
        // TryExec holds the plain path (only \ written twice): the program as installed.
        QString tryExec = entry.value(QStringLiteral("TryExec"));
        tryExec.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        QCOMPARE(tryExec, fullPrefix + QStringLiteral("/bin/quillan"));
        QVERIFY(QFileInfo(root + QStringLiteral("/bin/quillan")).isExecutable());
    }
};

QTEST_MAIN(TestInstall)
#include "test_install.moc"
