// The whole tool as a user meets it, from Main, on the sample server and with the
// edition registered in a Wine prefix: welcome, login, a check that finds the
// sample's mismatches, a repair, a second check that finds none, and the exit.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "engine/hooks.h"
#include "engine/run_context.h"
#include "engine/vouch_type_catalogue.h"
#include "frontend/frm_login.h"
#include "frontend/frm_main.h"
#include "frontend/frm_welcome.h"
#include "frontend/mod_main.h"
#include "frontend/program_end.h"
#include "frontend/window_registry.h"
#include "tests/frontend/support/main_window_driver.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"
#include "tests/support/fixture_server.h"
#include "tools/sample_server/sample_server.h"

using namespace quillan;
using quillan::test::child;
using quillan::test::ModalScript;

namespace {

// Used twice: the sample server is built with it and the login step types it, so both sides stay
// in step.
const QString kPassword = QStringLiteral("E2e-Sample#5");
// Reports are compared as exact text, so the length of 59 matters as much as the character.
const QString kSeparator(59, QLatin1Char('-'));

// The short wait runs the event loop and also delivers deferred deletes, which the isNull() checks
// on closed windows need.
void settle() {
    test::flushEvents();
    QTest::qWait(20);
}

// QTest sends a key to the widget it is given, not to the one with focus, so the focus widget is
// looked up first and the window is the fallback. The key may destroy the window, so it is not
// touched afterwards.
void key(QWidget* window, Qt::Key k) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, k);
    settle();
}

// The report of a check of the sample's demo account and year, as the result window shows it,
// for the chosen keys in their order.
QString ExpectedFindings(const QStringList& chosen) {
    QString text = QStringLiteral("以下单据有错\n") + kSeparator + QLatin1Char('\n');
    // Blocks follow the order of the chosen keys, not that of the sample's list. With no match at
    // all the result is still the heading and one separator, so this does not describe a clean
    // check, which shows a different sentence.
    for (const QString& key : chosen) {
        const sample::ExpectedMismatch* found = nullptr;
        for (const auto& m : sample::DemoMismatches())
            if (key == QLatin1String(m.key)) found = &m;
        // A chosen type without a planted mismatch adds nothing to the report.
        if (!found) continue;
        const auto& m = *found;
        text += QString::fromStdString(FindVouchType(m.key)->checkCaption) + QLatin1Char('\n');
        // Each arg() fills the lowest marker left, so father 12 and child 30 give (12,30).
        text += QStringLiteral("    ZA_Identity表中对应的最大号为：(%1,%2)；\n").arg(m.identFather).arg(m.identChild);
        text += QStringLiteral("    分别不等于对应表中的相应值：(%1,%2)\n").arg(m.realFather).arg(m.realChild);
        text += kSeparator + QLatin1Char('\n');
    }
    return text;
}

// Queues the answer and returns at once; the string stays empty until the result window has
// appeared. Call it before the click that starts the work, and read the string only after
// waitDone(). Shared ownership keeps it alive for the stored lambda.
std::shared_ptr<QString> AnswerResult(ModalScript& script) {
    auto shown = std::make_shared<QString>();
    script.dialog(QStringLiteral("frmResult"), [shown](QWidget* w) {
        *shown = child<QPlainTextEdit>(w, QStringLiteral("txt_result"))->toPlainText();
        // Clicked only after the text has been copied, since closing the window may destroy the
        // edit box.
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("CmdOK")), Qt::LeftButton);
    });
    return shown;
}

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    QTemporaryDir work_;
    QString server_;
    // Counts calls of the program end handler installed in initTestCase.
    int ended_ = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(work_.isValid());
        server_ = work_.filePath(QStringLiteral("server"));
        const QString runtime = work_.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        // The XDG rules require the runtime directory to be accessible to its owner alone.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        const QString prefix = work_.filePath(QStringLiteral("wine"));
        qputenv("WINEPREFIX", prefix.toLocal8Bit());
        sample::BuildSampleServer(server_.toStdString(), kPassword.toStdString(), db::local::HashStrength::Fast);
        // Has to be the same prefix as in WINEPREFIX, and registered before Main() runs, for the
        // welcome step to find an installed edition.
        sample::RegisterServedEdition(prefix.toStdString());
        SetProgramEndHandler([this] { ++ended_; });
        QVERIFY(InstallQtChineseTranslation());
    }
    void cleanupTestCase() {
        // The handler captured this object, so it is replaced before the object goes away.
        SetProgramEndHandler({});
        ReleaseInstanceGuard();
        testsupport::ResetRun();
        InstallHooks(nullptr);
        const QStringList left = test::takeLeftoverWindows();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    // One slot holds the whole run because each stage continues with the windows, server data and
    // run state left by the one before. A failed check returns from the slot, so later stages do
    // not run on a broken state.
    void fromStartToExit() {
        // Welcome: 下一步 with the edition installed opens the login window.
        Main();
        // QPointer turns null when the window is destroyed, so the later isNull() checks prove
        // deletion and not mere hiding.
        QPointer<frmWelcome> welcome = SingleInstance<frmWelcome>::Existing();
        QVERIFY(welcome && QTest::qWaitForWindowActive(welcome));
        key(welcome, Qt::Key_Return);
        QVERIFY(welcome.isNull());
        QPointer<frmLogin> login = qobject_cast<frmLogin*>(test::findWindow(QStringLiteral("frmLogin")));
        QVERIFY(login && QTest::qWaitForWindowActive(login));

        // Login: server and password typed, Tab into the account list connects and fills both lists.
        QTest::mouseClick(login->txtServer, Qt::LeftButton);
        // Selects the text already in the box so that typing replaces it.
        QTest::keyClick(login->txtServer, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(login->txtServer, server_);
        key(login, Qt::Key_Tab);
        QTest::keyClicks(login->txtPass, kPassword);
        key(login, Qt::Key_Tab);
        QCOMPARE(login->Cob_Account->count(), 2);
        QCOMPARE(login->Cob_Account->currentText(), QStringLiteral("[001]演示商贸公司"));
        QCOMPARE(login->Cob_Year->currentText(), QStringLiteral("2024"));
        {
            // Nothing is queued, so a message box during login would be reported as a problem.
            ModalScript noBoxes;
            QTest::mouseClick(login->Cmd_OK, Qt::LeftButton);
            settle();
            QVERIFY2(noBoxes.done(), qPrintable(noBoxes.problems()));
        }
        QVERIFY(login.isNull());
        // Built from the account and year in the lists: [001] and 2024 give ZXDATA_001_2024.
        QCOMPARE(Run().DataDbName, std::string("ZXDATA_001_2024"));

        // Main window: every type chosen.
        QPointer<frmMain> main = frmMain::Existing();
        QVERIFY(main && QTest::qWaitForWindowExposed(main));
        QTest::mouseClick(main->Cmd_SelectAll, Qt::LeftButton);
        settle();
        QCOMPARE(main->LV_Excu->topLevelItemCount(), int(VouchTypeCatalogue().size()));

        // A check reports every planted mismatch.
        {
            ModalScript script;
            auto shown = AnswerResult(script);
            test::clickToolbar(main, QStringLiteral("CHECK"));
            QVERIFY(script.waitDone(20000));
            QVERIFY2(script.done(), qPrintable(script.problems()));
            // The expected text is built from the keys in the window's own list, so it follows the
            // order shown there.
            QCOMPARE(*shown, ExpectedFindings(test::keysOf(main->LV_Excu)));
        }

        // A repair after the backup confirmation; every type succeeds.
        {
            // All three answers are queued before the toolbar click, in the order the windows
            // appear: backup confirmation, result, closing message.
            ModalScript script;
            script.dialog(QStringLiteral("Dialog"), [](QWidget* w) {
                QTest::mouseClick(child<QCheckBox>(w, QStringLiteral("Check1")), Qt::LeftButton);
                QTest::mouseClick(child<QPushButton>(w, QStringLiteral("OKButton")), Qt::LeftButton);
            });
            auto shown = AnswerResult(script);
            auto closing = script.messageBox(QMessageBox::Ok);
            test::clickToolbar(main, QStringLiteral("UPDATE"));
            QVERIFY(script.waitDone(20000));
            QVERIFY2(script.done(), qPrintable(script.problems()));
            QVERIFY2(shown->startsWith(QStringLiteral("修复结果：\n") + kSeparator + QLatin1Char('\n')),
                     qPrintable(*shown));
            // One success line per catalogue type, including types that had no mismatch to repair.
            QCOMPARE(shown->count(QStringLiteral("修复成功！")), int(VouchTypeCatalogue().size()));
            QVERIFY2(!shown->contains(QStringLiteral("修复失败")), qPrintable(*shown));
            QString why;
            QVERIFY2(
                closing->is(QStringLiteral(
                                "修复完成，请立即详细检查业务操作情况！\r\n如发现问题，请恢复系统数据（ZXSYSTEM）库！"),
                            QStringLiteral("提示"), QMessageBox::Information, QMessageBox::Ok, &why),
                qPrintable(why));
        }

        // A second check finds nothing.
        {
            // Proves that the repair changed the stored numbers, since the same types are still
            // chosen and the server is the same.
            ModalScript script;
            auto shown = AnswerResult(script);
            test::clickToolbar(main, QStringLiteral("CHECK"));
            QVERIFY(script.waitDone(20000));
            QVERIFY2(script.done(), qPrintable(script.problems()));
            QCOMPARE(*shown, QStringLiteral("所选单据检测没有错误！"));
        }

        // The exit question, then the last window is gone.
        {
            ModalScript script;
            auto question = script.messageBox(QMessageBox::Ok);
            test::pressCloseBox(main);
            settle();
            QVERIFY2(script.done(), qPrintable(script.problems()));
            QString why;
            QVERIFY2(question->is(QStringLiteral("您确定要退出吗？"), QStringLiteral("Quillan"), QMessageBox::NoIcon,
                                  QMessageBox::Ok | QMessageBox::Cancel, &why),
                     qPrintable(why));
            // The standard buttons carry Chinese captions only with Qt's translation loaded, which
            // initTestCase verifies.
            QCOMPARE(question->buttonTexts, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
        }
        QVERIFY(main.isNull());
        // Hidden top-level widgets may remain; only visible ones fail the test.
        for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
        // Leaving through the main window's close box must not call the program end handler.
        QCOMPARE(ended_, 0);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
