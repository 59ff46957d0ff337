// The single-instance guard across processes. This test program also serves as
// the other instance: started with --instance it runs Main as the program does,
// answers a message box with OK, and reports on standard output what it showed.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "engine/run_context.h"
#include "frontend/frm_welcome.h"
#include "frontend/mod_main.h"
#include "frontend/program_end.h"
#include "frontend/window_registry.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"

using namespace quillan;
using quillan::test::ModalScript;

namespace {

void Report(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The other instance: the real Main and the real ending.
int RunInstance(int argc, char** argv) {
    QApplication app(argc, argv);
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        Report(QStringLiteral("BOX|%1|%2|%3").arg(box->windowTitle()).arg(int(box->icon())).arg(box->text()));
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    Main();
    if (SingleInstance<frmWelcome>::Existing()) Report(QStringLiteral("WELCOME"));
    return app.exec();
}

}  // namespace

class TestWelcomeGuard : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtime_;
    int ended_ = 0;

    // Starts another instance and waits for its first report line.
    bool startOther(QProcess& other, QString& firstLine) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::SeparateChannels);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--instance")});
        if (!other.waitForStarted(10000)) return false;
        QElapsedTimer clock;
        clock.start();
        while (!other.canReadLine() && other.state() == QProcess::Running && clock.elapsed() < 20000)
            other.waitForReadyRead(200);
        firstLine = QString::fromUtf8(other.readLine()).trimmed();
        return !firstLine.isEmpty();
    }
    void stop(QProcess& other) {
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(10000);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        SetProgramEndHandler([this] { ++ended_; });
        InstallQtChineseTranslation();
    }
    void cleanupTestCase() { SetProgramEndHandler({}); }
    void init() { ended_ = 0; }
    void cleanup() {
        delete SingleInstance<frmWelcome>::Existing();
        ReleaseInstanceGuard();
        const QStringList left = test::takeLeftoverWindows();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    void lockLivesInTheUsersRuntimeDirectory() {
        QCOMPARE(QFileInfo(InstanceLockPath()).absolutePath(), QFileInfo(runtime_.path()).absoluteFilePath());
    }

    // This process runs; a second one shows the message only, ends, and leaves the first alone.
    void secondInstanceShowsMessageAndEnds() {
        Main();
        QPointer<frmWelcome> first = SingleInstance<frmWelcome>::Existing();
        QVERIFY(first && first->isVisible());

        QProcess other;
        QString line;
        QVERIFY2(startOther(other, line), "the second instance reported nothing");
        QVERIFY(other.waitForFinished(20000));
        const QString rest = QString::fromUtf8(other.readAllStandardOutput());
        QCOMPARE(line, QStringLiteral("BOX|Quillan|%1|已经有一个实例正在执行！").arg(int(QMessageBox::Warning)));
        QVERIFY2(!rest.contains(QStringLiteral("WELCOME")), qPrintable(rest));
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QCOMPARE(other.exitCode(), 0);

        // The first instance goes on as before, and still holds the guard.
        QVERIFY(first && first->isVisible());
        QCOMPARE(ended_, 0);
        QVERIFY(QFileInfo::exists(InstanceLockPath()));
        QVERIFY(TakeInstanceGuard());
    }

    // Another process runs: this one refuses to start and ends after the message.
    void startBesideARunningInstanceIsRefused() {
        QProcess other;
        QString line;
        QVERIFY2(startOther(other, line), "the other instance reported nothing");
        QCOMPARE(line, QStringLiteral("WELCOME"));

        ModalScript script;
        auto box = script.messageBox(QMessageBox::Ok);
        Main();
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QString why;
        QVERIFY2(box->is(QStringLiteral("已经有一个实例正在执行！"), QStringLiteral("Quillan"), QMessageBox::Warning,
                         QMessageBox::Ok, &why),
                 qPrintable(why));
        QCOMPARE(box->buttonTexts, QStringList{QStringLiteral("确定")});
        QCOMPARE(ended_, 1);
        QVERIFY(!SingleInstance<frmWelcome>::Existing());
        QCOMPARE(other.state(), QProcess::Running);
        stop(other);
    }

    // A run that crashed left its lock behind: the next start is not kept out.
    void staleLockOfACrashedRunDoesNotLockOut() {
        QProcess other;
        QString line;
        QVERIFY2(startOther(other, line), "the other instance reported nothing");
        QCOMPARE(line, QStringLiteral("WELCOME"));
        stop(other);  // SIGKILL: no chance to remove the lock
        QVERIFY(QFileInfo::exists(InstanceLockPath()));

        ModalScript script;
        Main();
        QTest::qWait(50);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(ended_, 0);
        QVERIFY(SingleInstance<frmWelcome>::Existing());
    }

    // The guard is given back at the end, so the next start needs no stale-lock check.
    void releasedGuardRemovesTheLock() {
        QVERIFY(TakeInstanceGuard());
        QVERIFY(QFileInfo::exists(InstanceLockPath()));
        ReleaseInstanceGuard();
        QVERIFY(!QFileInfo::exists(InstanceLockPath()));
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--instance") == 0) return RunInstance(argc, argv);
    QApplication app(argc, argv);
    TestWelcomeGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_welcome_guard.moc"
