// The backup confirmation, the progress window, the result window and the engine's Qt hooks.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "engine/hooks.h"
#include "engine/run_context.h"
#include "frontend/dialog.h"
#include "frontend/frm_process.h"
#include "frontend/frm_result.h"
#include "frontend/qt_hooks.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"

using namespace quillan;
using quillan::test::child;
using quillan::test::ModalScript;

namespace {

// The flags start as the opposite of what a fresh dialog must show, so a step that did not run
// cannot pass for a good result.
struct DialogState {
    bool confirmedAtLoad = true;
    bool checked = true;
    bool okEnabled = true;
    QString focus;
};

// Called from a script step, while Confirm() is blocked. The first value comes from Run(), not
// from a widget: it tells what the dialog did to the stored answer on opening.
DialogState stateOf(QWidget* w) {
    DialogState s;
    s.confirmedAtLoad = Run().BackupConfirmed;
    s.checked = child<QCheckBox>(w, "Check1")->isChecked();
    s.okEnabled = child<QPushButton>(w, "OKButton")->isEnabled();
    // The window's own focusWidget() is asked, which names the focused child even if the window is
    // not the active one.
    s.focus = w->focusWidget() ? w->focusWidget()->objectName() : QString();
    return s;
}

void clickCheck(QWidget* w) { QTest::mouseClick(child<QCheckBox>(w, "Check1"), Qt::LeftButton); }

// The texts a label has painted, in order.
class LabelPaints : public QObject {
public:
    explicit LabelPaints(QLabel* label) : label_(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    // A filter sees the event before the label does, so the text noted is the one about to be
    // painted. Returning false lets the painting go on.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == label_ && e->type() == QEvent::Paint) texts << label_->text();
        return false;
    }

private:
    QLabel* label_;
};

}  // namespace

// Qt Test calls init() and cleanup() around each test function and each data row. They matter
// because Run(), the installed hooks and the open windows are shared by the whole process.
class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        Run().AppTitle = "Quillan";
        InstallQtHooks();
    }
    void cleanup() {
        InstallHooks(nullptr);
        Run().ResultText.clear();
        // The leftovers are deleted before the check, so a window forgotten by one test is
        // reported there and does not disturb the next.
        const QStringList left = test::takeLeftoverWindows();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    void dialogOpensAsDesigned() {
        // Starting from true makes the false read in the step meaningful: the dialog itself must
        // have cleared it on opening.
        Run().BackupConfirmed = true;  // left over from an earlier showing
        ModalScript script;
        DialogState at;
        QString title, label1, label2, check1;
        QRect geometry;
        // The step runs inside Confirm(), so it only copies values out. A failing QCOMPARE here
        // would return from the lambda alone, before the click that closes the dialog; the
        // comparisons therefore wait until Confirm() is back.
        script.dialog("Dialog", [&](QWidget* w) {
            at = stateOf(w);
            title = w->windowTitle();
            geometry = w->geometry();
            label1 = child<QLabel>(w, "Label1")->text();
            label2 = child<QLabel>(w, "Label2")->text();
            check1 = child<QCheckBox>(w, "Check1")->text();
            QTest::mouseClick(child<QPushButton>(w, "CancelButton"), Qt::LeftButton);
        });
        QVERIFY(!Dialog::Confirm(nullptr));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(at.confirmedAtLoad, false);
        QCOMPARE(at.checked, false);
        QCOMPARE(at.okEnabled, false);
        QCOMPARE(at.focus, QString("CancelButton"));
        QCOMPARE(title, QString("备份提示"));
        QCOMPARE(geometry.size(), QSize(402, 188));
        QCOMPARE(label1, QString("重要提示："));
        QCOMPARE(label2, QString("    执行该操作将对后台数据库进行修改！请确认您已经做好数据备份！"));
        QCOMPARE(check1, QString("已确认做好数据(ZXSYSTEM库)备份"));
        // Lets a deferred deletion finish before Existing() is asked.
        test::flushEvents();
        QVERIFY(!Dialog::Existing());
    }

    // Ticks of Check1, then how the user leaves the dialog.
    void dialogAnswers_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("okEnabledBeforeLeaving");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("tick, OK") << 1 << "ok" << true << true;
        // Two ticks leave the box clear and OK disabled. The click on OK does nothing, the dialog
        // stays open, and the step's closing Cancel makes the answer false.
        QTest::newRow("tick, untick, OK is disabled") << 2 << "ok" << false << false;
        QTest::newRow("tick, untick, tick, OK") << 3 << "ok" << true << true;
        QTest::newRow("tick, Cancel") << 1 << "cancel" << true << false;
        // An enabled OK button confirms nothing by itself: leaving by the close box after a tick
        // still answers false.
        QTest::newRow("tick, close box") << 1 << "closebox" << true << false;
        QTest::newRow("close box at once") << 0 << "closebox" << false << false;
        // The focus is on CancelButton when the dialog opens, so Return reaches that button.
        QTest::newRow("Enter at open presses Cancel") << 0 << "enter" << false << false;
        QTest::newRow("tick, Enter on Check1 presses nothing") << 1 << "enter-check" << true << false;
        QTest::newRow("tick, Esc does nothing") << 1 << "esc" << true << false;
        QTest::newRow("tick, Space on OK") << 1 << "space-ok" << true << true;
    }
    void dialogAnswers() {
        QFETCH(int, ticks);
        QFETCH(QString, leave);
        QFETCH(bool, okEnabledBeforeLeaving);
        QFETCH(bool, confirmed);
        ModalScript script;
        bool okEnabled = false;
        bool stillOpen = false;
        script.dialog("Dialog", [&](QWidget* w) {
            auto* ok = child<QPushButton>(w, "OKButton");
            auto* cancel = child<QPushButton>(w, "CancelButton");
            auto* check = child<QCheckBox>(w, "Check1");
            // An odd number of ticks ends with the box checked and OK enabled, an even number,
            // zero included, with it clear and OK disabled.
            for (int i = 0; i < ticks; ++i) clickCheck(w);
            okEnabled = ok->isEnabled();
            if (leave == "ok") {
                QTest::mouseClick(ok, Qt::LeftButton);
            } else if (leave == "cancel") {
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else if (leave == "closebox") {
                test::pressCloseBox(w);
            } else if (leave == "enter") {
                QTest::keyClick(w->focusWidget(), Qt::Key_Return);
            } else if (leave == "enter-check") {
                check->setFocus();
                // Return and the keypad's Enter are different keys in Qt, so both are tried.
                QTest::keyClick(check, Qt::Key_Return);
                QTest::keyClick(check, Qt::Key_Enter);
            } else if (leave == "esc") {
                QTest::keyClick(w->focusWidget(), Qt::Key_Escape);
            } else if (leave == "space-ok") {
                ok->setFocus();
                QTest::keyClick(ok, Qt::Key_Space);
            }
            // Some ways of leaving are meant to fail. The state is noted first; then Cancel ends
            // the dialog, because Confirm() would otherwise go on blocking.
            stillOpen = w->isVisible();
            if (stillOpen) QTest::mouseClick(cancel, Qt::LeftButton);
        });
        QCOMPARE(Dialog::Confirm(nullptr), confirmed);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(okEnabled, okEnabledBeforeLeaving);
        // What remains is "enter-check", "esc" and "ok" with the button disabled: in these rows
        // the dialog must still be visible after the attempt. For "ok" the tick count decides: one
        // or three ticks close it, two do not.
        const bool leavesAtOnce = leave == "cancel" || leave == "closebox" || leave == "enter" || leave == "space-ok" ||
                                  (leave == "ok" && okEnabledBeforeLeaving);
        QCOMPARE(stillOpen, !leavesAtOnce);
        // The stored flag must agree with the returned answer, also when the dialog was ticked and
        // then cancelled.
        QCOMPARE(Run().BackupConfirmed, confirmed);
    }

    void dialogTabOrder() {
        ModalScript script;
        QStringList chain;
        script.dialog("Dialog", [&](QWidget* w) {
            // Asks anew on each call, since every Tab moves the focus.
            auto focus = [w] { return w->focusWidget() ? w->focusWidget()->objectName() : QString(); };
            chain << focus();
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            chain << focus();
            // Tab skips disabled buttons, so without this tick OKButton would be missing from the
            // chain. With it the focus goes CancelButton, Check1, OKButton and round to
            // CancelButton again.
            QTest::keyClick(w->focusWidget(), Qt::Key_Space);  // ticks Check1
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            chain << focus();
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            chain << focus();
            QTest::mouseClick(child<QPushButton>(w, "CancelButton"), Qt::LeftButton);
        });
        QVERIFY(!Dialog::Confirm(nullptr));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(chain, (QStringList{"CancelButton", "Check1", "OKButton", "CancelButton"}));
    }

    void dialogNextShowingStartsFresh() {
        ModalScript script;
        // Both steps are queued before the first Confirm(), and each showing takes one. The first
        // is ticked and confirmed so that there is a state which could wrongly carry over to the
        // second.
        script.dialog("Dialog", [](QWidget* w) {
            clickCheck(w);
            QTest::mouseClick(child<QPushButton>(w, "OKButton"), Qt::LeftButton);
        });
        DialogState second;
        script.dialog("Dialog", [&](QWidget* w) {
            second = stateOf(w);
            QTest::mouseClick(child<QPushButton>(w, "CancelButton"), Qt::LeftButton);
        });
        QVERIFY(Dialog::Confirm(nullptr));
        QVERIFY(!Dialog::Confirm(nullptr));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(second.confirmedAtLoad, false);
        QCOMPARE(second.checked, false);
        QCOMPARE(second.okEnabled, false);
        QCOMPARE(second.focus, QString("CancelButton"));
    }

    void resultShowsLongReportReadOnly() {
        std::string report = "以下单据有错\r\n" + ReportSeparator + "\r\n";
        // Forty entries, each with a run of 200 letters, make the report both too tall and too
        // wide for the window, so that both scroll bars have work to do.
        for (int i = 0; i < 40; ++i)
            report += "采购订单(POMain)：\r\n    ZA_Identity表中对应的最大号为：(120,356)；" + std::string(200, 'x') +
                      "\r\n" + ReportSeparator + "\r\n";
        Run().ResultText = report;
        // toPlainText() separates lines with a bare \n, so the engine's \r\n is converted before
        // comparing: "a\r\nb" is expected as "a\nb".
        const QString expected = QString::fromStdString(report).replace("\r\n", "\n");

        ModalScript script;
        QString shown, afterTyping, title, slogan, focus;
        // Each flag starts at the value that would fail below, hence wraps is true and the others
        // false.
        bool readOnly = false, wraps = true, hScroll = false, vScroll = false, enterKeptOpen = false;
        QSize size;
        script.dialog("frmResult", [&](QWidget* w) {
            auto* text = child<QPlainTextEdit>(w, "txt_result");
            title = w->windowTitle();
            size = w->size();
            focus = w->focusWidget() ? w->focusWidget()->objectName() : QString();
            shown = text->toPlainText();
            readOnly = text->isReadOnly();
            wraps = text->lineWrapMode() != QPlainTextEdit::NoWrap;
            // Visible alone is not enough, since a bar can be shown with nothing to scroll; a
            // maximum above 0 means that text really lies outside the view.
            hScroll = text->horizontalScrollBar()->isVisible() && text->horizontalScrollBar()->maximum() > 0;
            vScroll = text->verticalScrollBar()->isVisible() && text->verticalScrollBar()->maximum() > 0;
            // Each of these keys would change an editable text. Return could also press a default
            // button and close the window, which enterKeptOpen rules out.
            QTest::keyClicks(text, "abc");
            QTest::keyClick(text, Qt::Key_Delete);
            QTest::keyClick(text, Qt::Key_Backspace);
            QTest::keyClick(text, Qt::Key_Return);
            enterKeptOpen = w->isVisible();
            afterTyping = text->toPlainText();
            slogan = child<QLabel>(w, "Label1")->text();
            QTest::mouseClick(child<QPushButton>(w, "CmdOK"), Qt::LeftButton);
        });
        frmResult::ShowResult(nullptr);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(title, QString("处理结果"));
        QCOMPARE(size, QSize(397, 315));
        QCOMPARE(focus, QString("txt_result"));
        QCOMPARE(shown, expected);
        QCOMPARE(afterTyping, expected);
        QVERIFY(readOnly);
        QVERIFY(!wraps);
        QVERIFY2(hScroll, "a long line must scroll sideways, not wrap");
        QVERIFY(vScroll);
        QVERIFY(enterKeptOpen);
        QCOMPARE(slogan, frmResult::Slogan());
        QCOMPARE(Run().ResultText, report);  // the window never changes the report
    }

    void resultClosesByCloseBoxAndShowsEachRunAnew() {
        ModalScript script;
        QString first, second;
        script.dialog("frmResult", [&](QWidget* w) {
            first = child<QPlainTextEdit>(w, "txt_result")->toPlainText();
            test::pressCloseBox(w);
        });
        // Waits in the queue until the second ShowResult(), as the first step is used up by the
        // first window.
        script.dialog("frmResult", [&](QWidget* w) {
            second = child<QPlainTextEdit>(w, "txt_result")->toPlainText();
            QTest::mouseClick(child<QPushButton>(w, "CmdOK"), Qt::LeftButton);
        });
        Run().ResultText = "修复结果：\r\nfirst\r\n";
        frmResult::ShowResult(nullptr);
        test::flushEvents();
        // The first window must be gone before the second report is stored, so that the second
        // showing cannot simply bring back the old text.
        QVERIFY(!frmResult::Existing());
        Run().ResultText = "所选单据检测没有错误！";
        frmResult::ShowResult(nullptr);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(first, QString("修复结果：\nfirst\n"));
        QCOMPARE(second, QString("所选单据检测没有错误！"));
    }

    void progressTextBeforeTheWindowIsShown() {
        QVERIFY(!frmProcess::Existing());
        // With no window yet, setting a text must create one but keep it hidden; showing it is
        // left to ShowProgress().
        Hooks().SetProgressText("正在检测采购订单....................");
        frmProcess* w = frmProcess::Existing();
        QVERIFY(w);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->Label1->text(), QString("正在检测采购订单...................."));
        // The label has to grow with its text: narrower than its size hint it would cut the
        // message off.
        QVERIFY(w->Label1->width() >= w->Label1->sizeHint().width());
        frmProcess::ShowProgress();
        QVERIFY(w->isVisible());
        // Showing must use the window that already carries the text, not make a second one.
        QCOMPARE(frmProcess::Existing(), w);
        frmProcess::CloseProgress();
        QVERIFY(!frmProcess::Existing());
    }

    // Showing returns with the window on screen and its text painted, and a new text is
    // painted at once: nothing is left to pending events, which a run lets through only later.
    void progressWindowIsOnScreenWhenShowReturns() {
        // Get() provides the window while it is still hidden, so the paint recorder is attached
        // before the first paint and cannot miss it.
        frmProcess* w = frmProcess::Get();
        LabelPaints painted(w->Label1);
        // The progress window becomes a child of this widget, so CloseProgress() has to come
        // before the owner goes out of scope and deletes its children.
        QWidget owner;
        frmProcess::ShowProgress(&owner);
        QVERIFY(w->isVisible());
        // isVisible() turns true as soon as show() is called; isExposed() says that the window
        // system has really put the window on screen.
        QVERIFY(w->windowHandle() && w->windowHandle()->isExposed());
        QVERIFY(!painted.texts.isEmpty());
        QCOMPARE(painted.texts.last(), frmProcess::DesignedText());
        QCOMPARE(w->parentWidget(), &owner);
        // A parent would normally embed the widget; it must stay a window of its own although it
        // has an owner.
        QVERIFY(w->isWindow());
        QVERIFY(w->windowFlags() & Qt::Tool);
        Hooks().SetProgressText("正在检测采购订单....................");
        // No events are processed between setting the text and this check, so the new text can be
        // here only if the call itself painted it.
        QCOMPARE(painted.texts.last(), QString("正在检测采购订单...................."));
        frmProcess::CloseProgress();
        QVERIFY(!frmProcess::Existing());
    }

    void progressWindowStartsWithItsDesignedText() {
        frmProcess::ShowProgress();
        frmProcess* w = frmProcess::Existing();
        QVERIFY(w);
        QCOMPARE(w->Label1->text(), QString("正在处理，请稍候") + QString(26, '.'));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w->size(), QSize(413, 72));
        Hooks().SetProgressText("正在修复采购订单主子表....................");
        QCOMPARE(w->Label1->text(), QString("正在修复采购订单主子表...................."));
        frmProcess::CloseProgress();
        frmProcess::ShowProgress();  // the next run's window
        // The repair text set above must not survive: after CloseProgress() the next showing
        // starts from the designed text again.
        QCOMPARE(frmProcess::Existing()->Label1->text(), frmProcess::DesignedText());
        frmProcess::CloseProgress();
        frmProcess::CloseProgress();  // nothing left to close
        QVERIFY(!frmProcess::Existing());
    }

    void messageHook_data() {
        // Enum values travel as int, so that no metatype has to be declared for them;
        // messageHook() casts them back.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("appTitle");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("expectedIcon");
        QTest::addColumn<int>("expectedButtons");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<int>("answer");
        const int ok = QMessageBox::Ok, okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        // An empty title makes the box fall back on Run().AppTitle; the next row shows that a
        // title of its own wins over it.
        QTest::newRow("plain OK, program title")
            << int(MsgButtons::Ok) << int(MsgIcon::None) << ""
            << "Quillan" << ok << int(QMessageBox::NoIcon) << ok << "Quillan" << int(MsgAnswer::Ok);
        QTest::newRow("error with own title")
            << int(MsgButtons::Ok) << int(MsgIcon::Critical) << "版本提示"
            << "Quillan" << ok << int(QMessageBox::Critical) << ok << "版本提示" << int(MsgAnswer::Ok);
        // Exclamation has no icon of the same name in QMessageBox; it is expected as Warning.
        QTest::newRow("exclamation") << int(MsgButtons::Ok) << int(MsgIcon::Exclamation) << "提示"
                                     << "Quillan" << ok << int(QMessageBox::Warning) << ok << "提示"
                                     << int(MsgAnswer::Ok);
        QTest::newRow("information") << int(MsgButtons::Ok) << int(MsgIcon::Information) << "提示"
                                     << "Quillan" << ok << int(QMessageBox::Information) << ok << "提示"
                                     << int(MsgAnswer::Ok);
        // The one row with two buttons: it shows that the answer follows the button pressed and is
        // not a fixed Ok.
        QTest::newRow("OK/Cancel answered Cancel") << int(MsgButtons::OkCancel) << int(MsgIcon::None) << ""
                                                   << "Quillan" << int(QMessageBox::Cancel) << int(QMessageBox::NoIcon)
                                                   << okCancel << "Quillan" << int(MsgAnswer::Cancel);
        // Message title and AppTitle are both empty here, and the box must still be titled
        // "Quillan".
        QTest::newRow("no title before start-up stored one")
            << int(MsgButtons::Ok) << int(MsgIcon::None) << ""
            << "" << ok << int(QMessageBox::NoIcon) << ok << "Quillan" << int(MsgAnswer::Ok);
    }
    void messageHook() {
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, appTitle);
        QFETCH(int, press);
        QFETCH(int, expectedIcon);
        QFETCH(int, expectedButtons);
        QFETCH(QString, expectedTitle);
        QFETCH(int, answer);
        // Replaces the title that init() stored, so the row with the empty one is really tested
        // without it.
        Run().AppTitle = appTitle.toStdString();
        ModalScript script;
        // The answer is queued first, because ShowMessage() blocks until the box is closed.
        auto box = script.messageBox(QMessageBox::StandardButton(press));
        const MsgAnswer got = Hooks().ShowMessage("Invalid object name 'PO_Pomain'.", MsgButtons(buttons),
                                                  MsgIcon(icon), title.toStdString());
        // Checked before the box's properties: if the step never ran, box holds nothing but its
        // defaults, and the script's own problem text explains more.
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QString why;
        QVERIFY2(box->is("Invalid object name 'PO_Pomain'.", expectedTitle, QMessageBox::Icon(expectedIcon),
                         QMessageBox::StandardButtons(expectedButtons), &why),
                 qPrintable(why));
        QCOMPARE(int(got), answer);
    }

    void doEventsRunsPendingEvents() {
        bool ran = false;
        // A queued call is posted as an event even within the same thread, so ran stays false
        // until events are processed. DoEvents() has to deliver it before it returns.
        QMetaObject::invokeMethod(
            this, [&] { ran = true; }, Qt::QueuedConnection);
        Hooks().DoEvents();
        QVERIFY(ran);
    }
};

// TestDialogs is a Q_OBJECT class defined in a .cpp, so its moc output has to be included below,
// after the class.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
