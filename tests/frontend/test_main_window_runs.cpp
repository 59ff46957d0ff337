// Check and repair runs from the main window's toolbar, against the real engine and a local
// server: report framing, backup confirmation, progress and result windows, closing message,
// and what the window holds off while a run is going on.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

#include "engine/run_context.h"
#include "engine/vouch_type_catalogue.h"
#include "frontend/frm_main.h"
#include "frontend/frm_process.h"
#include "frontend/qt_hooks.h"
#include "tests/frontend/support/fixture_run.h"
#include "tests/frontend/support/injecting_hooks.h"
#include "tests/frontend/support/main_window_driver.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"
#include "tools/erp_schema/erp_schema.h"

using namespace quillan;
using test::child;
using test::keysOf;
using test::ModalScript;

namespace {

// Parentheses give 59 dashes; braces would select the initializer-list constructor and make a
// two-character string.
const std::string kSep(59, '-');
// The line break is CRLF and is compared as it stands, because the message box text is matched
// without going through lf().
const std::string kCloseText = "修复完成，请立即详细检查业务操作情况！\r\n如发现问题，请恢复系统数据（ZXSYSTEM）库！";

// The lookup result is dereferenced unchecked, so a caller must pass a key that the catalogue
// holds.
const VouchTypeInfo& entry(const char* key) { return *FindVouchType(key); }

// Builds the report block for one differing entry, closing separator included. With "120,356" and
// "125,370" the second line carries (120,356) and the third (125,370). The report heading and its
// own separator are not part of it, so callers put them in front.
std::string paragraph(const std::string& caption, const std::string& ident, const std::string& real) {
    return caption + "\r\n    ZA_Identity表中对应的最大号为：(" + ident + ")；\r\n    分别不等于对应表中的相应值：(" +
           real + ")\r\n" + kSep + "\r\n";
}

// Moves the entries with these keys, in this order, into LV_Excu by clicking them and ">".
void choose(frmMain* w, const QStringList& keys) {
    // The row is looked up afresh for every key, since the previous move may have shifted the
    // rows. A key that is not in LV_Ori gives row -1 and a null item, so each key must still be
    // there.
    for (const QString& key : keys) {
        const int row = keysOf(w->LV_Ori).indexOf(key);
        QTreeWidgetItem* item = w->LV_Ori->topLevelItem(row);
        // A mouse click needs a point inside the viewport, so a row further down has to be
        // scrolled into view first.
        w->LV_Ori->scrollToItem(item);
        test::clickItem(w->LV_Ori, item);
        QTest::mouseClick(w->Cmd_SelectOne, Qt::LeftButton);
    }
}

// Answers the result window with CmdOK and keeps what it showed.
std::shared_ptr<QString> answerResult(ModalScript& script) {
    // The handler runs only when the window opens, long after this function has returned. Shared
    // ownership keeps the string alive for both sides; it stays empty until then, so callers read
    // it after the toolbar click.
    auto shown = std::make_shared<QString>();
    script.dialog("frmResult", [shown](QWidget* w) {
        *shown = child<QPlainTextEdit>(w, "txt_result")->toPlainText();
        // The marker makes every exact comparison of the shown text fail if the progress window
        // outlives the run's work.
        if (frmProcess::Existing()) *shown += "<progress window still open>";
        QTest::mouseClick(child<QPushButton>(w, "CmdOK"), Qt::LeftButton);
    });
    return shown;
}

// Only queues the answer; the clicks happen when the window named Dialog opens. Tests queue it
// ahead of the result window, which is the order in which a repair shows them.
void answerBackup(ModalScript& script, bool confirm) {
    script.dialog("Dialog", [confirm](QWidget* w) {
        if (confirm) {
            QTest::mouseClick(child<QCheckBox>(w, "Check1"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "OKButton"), Qt::LeftButton);
        } else {
            QTest::mouseClick(child<QPushButton>(w, "CancelButton"), Qt::LeftButton);
        }
    });
}

// QPlainTextEdit hands its text back with bare LF, so CRLF expectations are converted before being
// compared with what the window showed. Run().ResultText is compared unconverted.
QString lf(const std::string& crlf) { return QString::fromStdString(crlf).replace("\r\n", "\n"); }

// Counts the paint events of the object it is installed on. The filter returns false, so the
// events still reach their target and painting goes on as usual.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Records the text of the progress window's label each time the label paints.
class ProgressPaints : public QObject {
public:
    // Oldest first: value(0) is the first text painted, last() the one most recently put on
    // screen.
    QStringList texts;

protected:
    // Meant for installation on the application, where it sees the events of every object; the
    // casts, the object name and the parent type narrow them down to the one label. A filter runs
    // ahead of delivery, so the text read here is the one about to be painted.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && label->objectName() == "Label1" && qobject_cast<frmProcess*>(label->parentWidget()))
            texts << label->text();
        return false;
    }
};

}  // namespace

// Each test opens the main window, queues the answers to the windows it expects in a ModalScript
// and clicks a toolbar button. The whole run takes place inside that click, with the queued
// handlers answering its windows, so the checks that follow directly can rely on it being over.
// script.done() comes first because an unanswered or unexpected window would make the later
// comparisons misleading.
class TestMainWindowRuns : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::FixtureRun> fx;
    // Every SQL statement the observer has seen since the last clear, in the order sent.
    std::vector<std::string> statements;

    // POMain differs (120,356 against 125,370); PURBILL has no row and no documents, so it agrees;
    // EXPENSE differs (5,9 against empty tables).
    void seed() {
        erp::SetIdentity(fx->dir(), fx->accId(), "POMain", 120, 356);
        // The expected father number is 125, the largest id. The 7 is inserted after it, so taking
        // the last row instead of the maximum would show up as 7.
        erp::InsertIds(fx->dir(), fx->dataDb(), "PO_Pomain", "POID", {db::Value::Integer(125), db::Value::Integer(7)});
        erp::InsertIds(fx->dir(), fx->dataDb(), "PO_Podetails", "ID", {db::Value::Integer(370)});
        erp::SetIdentity(fx->dir(), fx->accId(), "EXPENSE", 5, 9);
    }

private Q_SLOTS:
    void init() {
        fx = test::FixtureRun::open();
        seed();
        statements.clear();
        // Attached after seeding, so the list starts with what the program itself sends. The view
        // is copied into an owned string because the list outlives the callback.
        UseServerConnection().SetStatementObserver([this](std::string_view sql) { statements.emplace_back(sql); });
        InstallQtHooks();
    }
    void cleanup() {
        // Everything is put back before anything is checked, so that one failure stays in its own test.
        frmMain* w = frmMain::Existing();
        // No main window counts as closed, which covers a test that failed before opening one.
        const bool closed = !w || test::closeMainWindow(w);
        InstallHooks(nullptr);
        UseServerConnection().SetStatementObserver({});
        fx.reset();
        // Taken once the main window is gone, so whatever is listed here was left behind by the
        // test.
        const QStringList left = test::takeLeftoverWindows();
        QVERIFY2(closed, "the exit question did not come as asked, or the window stayed");
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    void checkWithoutFindings() {
        frmMain* w = test::openMainWindow();
        choose(w, {"Key6"});
        // Key6 is the entry that agrees in the seeded data, so the report has neither heading nor
        // separator, just the one all-clear sentence.
        test::InjectingHooks hooks;
        QStringList labelAtEvents;
        bool progressShown = false;
        hooks.beforeDoEvents = [&](int) {
            frmProcess* p = frmProcess::Existing();
            progressShown = p && p->isVisible();
            labelAtEvents << (p ? p->Label1->text() : QString("<none>"));
        };
        ModalScript script;
        auto shown = answerResult(script);
        test::clickToolbar(w, "CHECK");
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(*shown, QString("所选单据检测没有错误！"));
        QCOMPARE(Run().ResultText, std::string("所选单据检测没有错误！"));
        QVERIFY(progressShown);
        // Before the item the designed text; then the engine's text for it.
        QCOMPARE(labelAtEvents,
                 (QStringList{frmProcess::DesignedText(), QString::fromStdString(entry("Key6").checkProgress)}));
        QVERIFY(hooks.messages.empty());
        QVERIFY(!frmProcess::Existing());
    }

    // Entries that could not be compared never let the run read as all-clear: here the only
    // other entry agrees, and the result window still shows the heading and the failures.
    void failedEntriesAreNoAllClear() {
        // The empty father number makes Key5 fail on a null, and dropping TransVouchS makes Key17
        // fail on a missing table. Key6 between them agrees and adds nothing to the report.
        erp::InsertIdentityRow(fx->dir(), {fx->accId(), "SOMain", std::nullopt, 1});
        erp::DropTable(fx->dir(), fx->dataDb(), "TransVouchS");
        frmMain* w = test::openMainWindow();
        choose(w, {"Key5", "Key6", "Key17"});
        ModalScript script;
        // Each failing entry brings its own message box during the run, in the chosen order: first
        // the null, then the missing table, and the result window after both.
        auto nullBox = script.messageBox(QMessageBox::Ok);
        auto tableBox = script.messageBox(QMessageBox::Ok);
        auto shown = answerResult(script);
        test::clickToolbar(w, "CHECK");
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QString why;
        QVERIFY2(nullBox->is("Invalid use of Null", "Quillan", QMessageBox::Critical, QMessageBox::Ok, &why),
                 qPrintable(why));
        QVERIFY2(tableBox->text.contains("Invalid object name"), qPrintable(tableBox->describe()));
        // A failed entry gets a single line instead of the two-number block, followed by the same
        // separator.
        const std::string expected = "以下单据有错\r\n" + kSep + "\r\n" + "销售订单(SOMain)：检测失败！\r\n" + kSep +
                                     "\r\n" + "库存调拨单(TR)：检测失败！\r\n" + kSep + "\r\n";
        QCOMPARE(Run().ResultText, expected);
        QCOMPARE(*shown, lf(expected));
    }

    // The progress window is owned by the main window, so it stays above it, and it is on
    // screen with its text painted before the first statement of the run goes out.
    void progressWindowIsSeenBeforeTheFirstStatement() {
        frmMain* w = test::openMainWindow();
        choose(w, {"Key4", "Key6"});
        ProgressPaints painted;  // the label's text at each of its paints, from the window's start
        // Installed on the application because the progress window does not exist yet; a filter on
        // the window itself could come only after its first paint.
        qApp->installEventFilter(&painted);
        QStringList atFirstStatement;
        // This replaces the observer set in init, so it has to keep filling the list itself: the
        // list's size is how the first statement is recognised.
        UseServerConnection().SetStatementObserver([&](std::string_view sql) {
            statements.emplace_back(sql);
            if (statements.size() != 1) return;
            frmProcess* p = frmProcess::Existing();
            if (!p) {
                atFirstStatement << "no progress window";
                return;
            }
            // Visible means that show was called, exposed that the windowing system really has the
            // window on screen. Both are noted, since a window can be visible before anything of
            // it can be seen.
            atFirstStatement << (p->isVisible() ? "visible" : "hidden")
                             << (p->windowHandle() && p->windowHandle()->isExposed() ? "exposed" : "not exposed")
                             << (p->parentWidget() == w ? "owned by the main window" : "not owned")
                             << (painted.texts.isEmpty() ? QString("nothing painted") : painted.texts.last());
        });
        ModalScript script;
        // The shown text is not needed here, but the window still has to be answered or the run
        // could not finish.
        answerResult(script);
        test::clickToolbar(w, "CHECK");
        qApp->removeEventFilter(&painted);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(atFirstStatement, (QStringList{"visible", "exposed", "owned by the main window",
                                                QString::fromStdString(entry("Key4").checkProgress)}));
        // The designed text was on screen first, before the engine's.
        QCOMPARE(painted.texts.value(0), frmProcess::DesignedText());
    }

    void checkWithFindings() {
        frmMain* w = test::openMainWindow();
        // Key9 and Key19 both report on EXPENSE with the same numbers. The report has one
        // paragraph per chosen entry, not per identity, so the same block is expected twice.
        choose(w, {"Key6", "Key4", "Key9", "Key19"});
        test::InjectingHooks hooks;
        ModalScript script;
        auto shown = answerResult(script);
        test::clickToolbar(w, "CHECK");
        QVERIFY2(script.done(), qPrintable(script.problems()));
        const std::string expected =
            "以下单据有错\r\n" + kSep + "\r\n" + paragraph("采购订单(POMain)：", "120,356", "125,370") +
            paragraph("代垫费用单(EXPENSE)：", "5,9", "0,0") + paragraph("代垫费用单(EXPENSE)：", "5,9", "0,0");
        QCOMPARE(Run().ResultText, expected);
        QCOMPARE(*shown, lf(expected));
        // Progress is announced for every chosen entry, including Key6, which leaves no trace in
        // the report.
        std::vector<std::string> progress;
        for (const char* k : {"Key6", "Key4", "Key9", "Key19"}) progress.push_back(entry(k).checkProgress);
        QCOMPARE(hooks.progressTexts, progress);
        QVERIFY(hooks.messages.empty());
        // A check only reads.
        for (const std::string& sql : statements)
            QVERIFY2(QString::fromStdString(sql).trimmed().startsWith("SELECT", Qt::CaseInsensitive), sql.c_str());
        // Without this the loop above would also pass if no statement had been recorded at all.
        QVERIFY(!statements.empty());
        // The stored number is still 120 although the documents reach 125, so the difference was
        // reported and not corrected.
        QCOMPARE(erp::ReadIdentityRows(fx->dir(), fx->accId(), "POMain").at(0).fatherId,
                 std::optional<std::int64_t>(120));
    }

    void confirmedRepair() {
        frmMain* w = test::openMainWindow();
        choose(w, {"Key4", "Key6"});
        ModalScript script;
        // A confirmed repair shows three windows in this order: the backup question, the result
        // and the closing message.
        answerBackup(script, true);
        auto shown = answerResult(script);
        auto closing = script.messageBox(QMessageBox::Ok);
        test::clickToolbar(w, "UPDATE");
        QVERIFY2(script.done(), qPrintable(script.problems()));
        // Key6 gets its success line too, although its numbers agreed: a repair lists every chosen
        // entry, not just those that differed.
        const std::string expected = "修复结果：\r\n" + kSep + "\r\n" + entry("Key4").repairOkLine + "\r\n" + kSep +
                                     "\r\n" + entry("Key6").repairOkLine + "\r\n" + kSep + "\r\n";
        QCOMPARE(Run().ResultText, expected);
        QCOMPARE(*shown, lf(expected));
        QString why;
        QVERIFY2(
            closing->is(QString::fromStdString(kCloseText), "提示", QMessageBox::Information, QMessageBox::Ok, &why),
            qPrintable(why));
        const auto rows = erp::ReadIdentityRows(fx->dir(), fx->accId(), "POMain");
        // Checked before indexing, and it also shows that the repair changed the existing row from
        // 120,356 to 125,370 without adding a second one.
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].fatherId, std::optional<std::int64_t>(125));
        QCOMPARE(rows[0].childId, std::optional<std::int64_t>(370));
        // PURBILL had no row when seeded, so this one was created by the repair.
        QCOMPARE(erp::ReadIdentityRows(fx->dir(), fx->accId(), "PURBILL").size(), size_t(1));
        QVERIFY(!frmProcess::Existing());
    }

    // Four ways to leave the backup question without confirming it; the third has the box ticked,
    // so the tick alone must not count as consent.
    void repairNotConfirmed_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "closebox";
        QTest::newRow("tick, then close box") << "tick-closebox";
        QTest::newRow("Enter at open") << "enter";
    }
    void repairNotConfirmed() {
        QFETCH(QString, how);
        frmMain* w = test::openMainWindow();
        choose(w, {"Key4"});
        const auto before = erp::ReadIdentityRows(fx->dir());
        test::InjectingHooks hooks;
        ModalScript script;
        // The two close-box rows share the last branch and differ only in the tick. Enter goes to
        // whichever widget has the focus when the dialog opens, so it tests the initial focus as
        // well.
        script.dialog("Dialog", [how](QWidget* d) {
            if (how == "cancel")
                QTest::mouseClick(child<QPushButton>(d, "CancelButton"), Qt::LeftButton);
            else if (how == "enter")
                QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            else {
                if (how == "tick-closebox") QTest::mouseClick(child<QCheckBox>(d, "Check1"), Qt::LeftButton);
                test::pressCloseBox(d);
            }
        });
        // Drops whatever was sent while the window opened, so the check below covers the refused
        // repair alone.
        statements.clear();
        test::clickToolbar(w, "UPDATE");
        // Leaves time for a window that might open late, which script.done() would then report.
        QTest::qWait(50);
        QVERIFY2(script.done(), qPrintable(script.problems()));  // no result window, no message
        QVERIFY(statements.empty());
        QCOMPARE(hooks.doEventsCount, 0);
        QVERIFY(hooks.progressTexts.empty());
        QVERIFY(!frmProcess::Existing());
        QCOMPARE(Run().ResultText, std::string());
        QCOMPARE(Run().BackupConfirmed, false);
        // The snapshot covers the rows of all identities, not just the chosen one.
        QCOMPARE(erp::ReadIdentityRows(fx->dir()), before);
    }

    void runsInARow() {
        frmMain* w = test::openMainWindow();
        choose(w, {"Key4"});
        // One script serves all three runs, so the answers stand in the order the windows come:
        // result of the check, backup question, result of the repair, closing message, result of
        // the second check.
        ModalScript script;
        auto first = answerResult(script);
        answerBackup(script, true);
        auto second = answerResult(script);
        auto closing = script.messageBox(QMessageBox::Ok);
        auto third = answerResult(script);
        test::clickToolbar(w, "CHECK");
        test::clickToolbar(w, "UPDATE");
        test::clickToolbar(w, "CHECK");
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(*first,
                 lf("以下单据有错\r\n" + kSep + "\r\n" + paragraph("采购订单(POMain)：", "120,356", "125,370")));
        QCOMPARE(*second, lf("修复结果：\r\n" + kSep + "\r\n" + entry("Key4").repairOkLine + "\r\n" + kSep + "\r\n"));
        // The same check that found 120,356 against 125,370 now reads as all-clear, because the
        // repair in between brought the stored numbers up.
        QCOMPARE(*third, QString("所选单据检测没有错误！"));
        QString why;
        QVERIFY2(
            closing->is(QString::fromStdString(kCloseText), "提示", QMessageBox::Information, QMessageBox::Ok, &why),
            qPrintable(why));
        // The chosen entries survive the runs, and the controls are usable again.
        QCOMPARE(keysOf(w->LV_Excu), QStringList{"Key4"});
        QVERIFY(w->ButtonCheck->isEnabled() && w->Cmd_SelectOne->isEnabled());
    }

    // Clicks on the toolbar, the move buttons, double clicks and the close box, all from inside
    // the run, change nothing; the run ends with its normal report.
    void heldOffDuringRun_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("CHECK") << "CHECK";
        QTest::newRow("UPDATE") << "UPDATE";
    }
    void heldOffDuringRun() {
        QFETCH(QString, key);
        // A QPointer turns null if the close box should destroy the window, which lets the hook
        // and the checks below notice it instead of using a dangling pointer.
        QPointer<frmMain> w = test::openMainWindow();
        choose(w, {"Key4", "Key9"});
        const QStringList ori = keysOf(w->LV_Ori), excu = keysOf(w->LV_Excu);
        test::InjectingHooks hooks;
        PaintCounter paints;
        QStringList during;
        // Acts on the first event pass alone. By then the run is going on and the progress window
        // exists, and the later passes go undisturbed.
        hooks.beforeDoEvents = [&](int n) {
            if (n != 1) return;
            if (frmProcess* p = frmProcess::Existing()) p->installEventFilter(&paints);
            // A row is picked in each list first, so that the move buttons would have something to
            // move if they were not held off.
            test::clickItem(w->LV_Ori, w->LV_Ori->topLevelItem(0));
            test::clickItem(w->LV_Excu, w->LV_Excu->topLevelItem(0));
            for (const char* k : {"CHECK", "UPDATE", "EXIT"}) test::clickToolbar(w, k);
            for (QPushButton* b : {w->Cmd_SelectOne, w->Cmd_SelectAll, w->Cmd_UnSelectOne, w->Cmd_UnSelectAll})
                QTest::mouseClick(b, Qt::LeftButton);
            test::doubleClickItem(w->LV_Excu, w->LV_Excu->topLevelItem(0));
            test::doubleClickItem(w->LV_Ori, w->LV_Ori->topLevelItem(0));
            test::pressCloseBox(w);
            // Lets queued effects of the clicks and of the close request happen now, so that the
            // state recorded next is the one after them.
            QCoreApplication::processEvents();
            if (!w) return;
            // Nothing is recorded if the window has gone or the hook never ran, so the comparison
            // with four entries fails in those cases too.
            during << keysOf(w->LV_Ori).join(",") << keysOf(w->LV_Excu).join(",")
                   << (w->isVisible() ? "visible" : "hidden") << (w->IsRunning() ? "running" : "idle");
        };
        ModalScript script;  // an exit question or a second run's window would be unexpected
        std::string expected;
        // Stays null for CHECK, which shows no closing message; the check further down is skipped
        // then.
        std::shared_ptr<test::SeenBox> closing;
        if (key == "CHECK") {
            expected = "以下单据有错\r\n" + kSep + "\r\n" + paragraph("采购订单(POMain)：", "120,356", "125,370") +
                       paragraph("代垫费用单(EXPENSE)：", "5,9", "0,0");
            answerResult(script);
        } else {
            expected = "修复结果：\r\n" + kSep + "\r\n" + entry("Key4").repairOkLine + "\r\n" + kSep + "\r\n" +
                       entry("Key9").repairOkLine + "\r\n" + kSep + "\r\n";
            answerBackup(script, true);
            answerResult(script);
            closing = script.messageBox(QMessageBox::Ok);
        }
        test::clickToolbar(w, key);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(w);
        QCOMPARE(during, (QStringList{ori.join(","), excu.join(","), "visible", "running"}));
        QCOMPARE(Run().ResultText, expected);
        if (closing) {
            QString why;
            QVERIFY2(closing->is(QString::fromStdString(kCloseText), "提示", QMessageBox::Information, QMessageBox::Ok,
                                 &why),
                     qPrintable(why));
        }
        QCOMPARE(keysOf(w->LV_Ori), ori);
        QCOMPARE(keysOf(w->LV_Excu), excu);
        QVERIFY2(paints.paints > 0, "the progress window repaints during the run");
        // After the run the window takes clicks again.
        QVERIFY(!w->IsRunning());
        // The first chosen row is Key4, so moving it back leaves Key9 alone in the list.
        test::clickItem(w->LV_Excu, w->LV_Excu->topLevelItem(0));
        QTest::mouseClick(w->Cmd_UnSelectOne, Qt::LeftButton);
        QCOMPARE(keysOf(w->LV_Excu), QStringList{"Key9"});
    }
};

// Supplies main with a QApplication. The class is declared in a .cpp file, so its moc output has
// to be included below it.
QTEST_MAIN(TestMainWindowRuns)
#include "test_main_window_runs.moc"
