// The main window: its layout after Load, the moves between the lists, and the exit question.
#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "engine/run_context.h"
#include "engine/vouch_type_catalogue.h"
#include "frontend/frm_main.h"
#include "frontend/frm_process.h"
#include "frontend/frm_result.h"
#include "frontend/qt_hooks.h"
#include "tests/frontend/support/main_window_driver.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"

using namespace quillan;
using test::keysOf;
using test::ModalScript;

namespace {

// The order is the one LV_Ori shows after Load, and the move scripts count into it from one: "o3"
// is Key4, "o14" is Key9 and "o21" is Key1. Reordering the list changes what the numbered steps
// pick.
const QStringList kLoad = {"Key18", "Key24", "Key4",  "Key6",  "Key7",  "Key13", "Key14", "Key2",
                           "Key3",  "Key5",  "Key8",  "Key15", "Key16", "Key9",  "Key10", "Key11",
                           "Key12", "Key17", "Key19", "Key20", "Key1",  "Key21", "Key22", "Key23"};

// The list comes in by value, so kLoad itself stays whole. What remains keeps its order, and a key
// that is not in the list removes nothing.
QStringList without(QStringList keys, const QStringList& gone) {
    for (const QString& k : gone) keys.removeAll(k);
    return keys;
}

// A key the catalogue does not know gives an empty string instead of a null dereference, so a
// wrong key turns up as a failed text comparison.
QString listText(const QString& key) {
    const VouchTypeInfo* info = FindVouchType(key.toStdString());
    return info ? QString::fromStdString(info->listText) : QString();
}

// The point is in viewport coordinates, like visualItemRect, and lies 12 pixels below the last
// entry, or 12 from the top when the list is empty. It is only useful while the list is short
// enough to leave free room there; the scripts use it on lists with no entry or one.
QPoint blankPoint(QTreeWidget* list) {
    const int n = list->topLevelItemCount();
    const int y = n ? list->visualItemRect(list->topLevelItem(n - 1)).bottom() + 12 : 12;
    return {20, y};
}

// Runs one step of a move script: "o3"/"e3" clicks entry 3 of LV_Ori/LV_Excu, "O3"/"E3"
// double-clicks it, "Ob"/"Eb" double-clicks the blank area below the entries, and ">", ">>",
// "<", "<<" click the move buttons.
bool step(frmMain* w, const QString& op) {
    // The four button signs are compared first because the last branch takes the first character
    // as a list letter: a "<" that got that far would be read as LV_Excu.
    if (op == ">")
        QTest::mouseClick(w->Cmd_SelectOne, Qt::LeftButton);
    else if (op == ">>")
        QTest::mouseClick(w->Cmd_SelectAll, Qt::LeftButton);
    else if (op == "<")
        QTest::mouseClick(w->Cmd_UnSelectOne, Qt::LeftButton);
    else if (op == "<<")
        QTest::mouseClick(w->Cmd_UnSelectAll, Qt::LeftButton);
    else {
        // The letter, whatever its case, picks the list, and its case picks the kind of click:
        // "O2" is a double click on the second entry of LV_Ori, "o2" a single one.
        QTreeWidget* list = op[0].toLower() == 'o' ? w->LV_Ori : w->LV_Excu;
        const bool dbl = op[0].isUpper();
        // Only a double click is offered for the blank area, so "ob" or "eb" gives false without
        // touching the window.
        if (op.mid(1) == "b") {
            if (!dbl) return false;
            test::doubleClickAt(list->viewport(), blankPoint(list));
            return true;
        }
        // Scripts count from one and the widget from zero. An index outside the list gives null,
        // so "o1" on an emptied list ends here with false and no click is sent.
        QTreeWidgetItem* item = list->topLevelItem(op.mid(1).toInt() - 1);
        if (!item) return false;
        // With 24 entries a wanted one may lie outside the visible part, where a mouse event could
        // not land on it.
        list->scrollToItem(item);
        if (dbl)
            test::doubleClickItem(list, item);
        else
            test::clickItem(list, item);
    }
    return true;
}

}  // namespace

// Qt Test runs init and cleanup around each test function and, where there is a _data slot, around
// each of its rows. So each row opens its own window with a fresh Load, and no row depends on what
// an earlier one moved.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // The title has to be set before a test opens the window: loadFillsTheWindow expects this
        // text as the window title and in Panel1, and exitQuestion expects it as the title of the
        // question.
        Run().AppTitle = "Quillan";
        InstallQtHooks();
    }
    void cleanup() {
        // Everything is put back before anything is checked, so that one failure stays in its own test.
        frmMain* w = frmMain::Existing();
        // No window left counts as closed, as after the exitQuestion rows that answer OK.
        // Otherwise closeMainWindow has to get the window through its exit question.
        const bool closed = !w || test::closeMainWindow(w);
        InstallHooks(nullptr);
        // Collected after the main window has been closed, so that what remains here was left
        // behind by the test.
        const QStringList left = test::takeLeftoverWindows();
        QVERIFY2(closed, "the exit question did not come as asked, or the window stayed");
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    void loadFillsTheWindow() {
        const QDate dayBefore = QDate::currentDate();
        frmMain* w = test::openMainWindow();
        const QDate dayAfter = QDate::currentDate();
        QCOMPARE(w->windowTitle(), QString("Quillan"));
        QCOMPARE(w->size(), QSize(529, 507));
        QCOMPARE(keysOf(w->LV_Ori), kLoad);
        // Order and wording are checked apart: the keys against kLoad above, the texts against the
        // catalogue here, so a changed caption in the catalogue needs no change in this test.
        QStringList texts;
        for (const QString& k : kLoad) texts << listText(k);
        QCOMPARE(test::textsOf(w->LV_Ori), texts);
        // Two entries carry the same text, so a text does not identify an entry. That is why the
        // tests compare lists by key.
        QCOMPARE(texts.count("代垫费用单"), 2);
        QCOMPARE(w->LV_Excu->topLevelItemCount(), 0);
        QCOMPARE(w->LV_Ori->headerItem()->text(0), QString("可选单据"));
        QCOMPARE(w->LV_Excu->headerItem()->text(0), QString("已选单据"));
        QCOMPARE(w->LV_Ori->columnCount(), 1);
        // The single column is as wide as its list: 223 here and 225 for LV_Excu, the widths of
        // the two list geometries checked below.
        QCOMPARE(w->LV_Ori->header()->sectionSize(0), 223);
        QCOMPARE(w->LV_Excu->header()->sectionSize(0), 225);
        QVERIFY(!w->LV_Ori->header()->isHidden());
        // With sorting on, the widget would put moved entries in its own order, and the append
        // order that the moves test expects would be lost.
        QVERIFY(!w->LV_Ori->isSortingEnabled());

        // Panel 3: the date with two-digit month and day (the day of Load, which may cross midnight).
        QVERIFY2(w->Panel3->text() == dayBefore.toString("yyyy-MM-dd") ||
                     w->Panel3->text() == dayAfter.toString("yyyy-MM-dd"),
                 qPrintable(w->Panel3->text()));
        QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(w->Panel3->text()).hasMatch());
        QCOMPARE(w->Panel1->text(), QString("Quillan"));
        QCOMPARE(w->Panel2->text(), frmMain::CreditText());
        // The bar closes the window at the bottom: 478 + 29 = 507, the window height, and its
        // width is the full 529.
        QCOMPARE(w->StatusBar1->geometry(), QRect(0, 478, 529, 29));
        // Lower bounds are enough here, since the exact widths may depend on font and style; the
        // next two checks settle the order from left to right.
        QVERIFY(w->Panel1->width() >= 200 && w->Panel2->width() >= 200 && w->Panel3->width() >= 96);
        QVERIFY(w->Panel2->geometry().left() > w->Panel1->geometry().left());
        QVERIFY(w->Panel3->geometry().left() > w->Panel2->geometry().left());

        // Places of the controls.
        QCOMPARE(w->Toolbar1->geometry(), QRect(0, 0, 529, 37));
        // The three frames fill the width with one pixel between them: 0 + 231 = 231, then 232 +
        // 63 = 295, then 296 + 233 = 529. They end at 58 + 419 = 477, one pixel above the status
        // bar. Changing one width means moving its neighbours.
        QCOMPARE(w->Frame1->geometry(), QRect(0, 58, 231, 419));
        QCOMPARE(w->LV_Ori->geometry(), QRect(4, 14, 223, 399));
        QCOMPARE(w->Frame2->geometry(), QRect(232, 58, 63, 419));
        QCOMPARE(w->Frame3->geometry(), QRect(296, 58, 233, 419));
        QCOMPARE(w->LV_Excu->geometry(), QRect(4, 14, 225, 399));
        // The four buttons share one size and stand 70 pixels apart: 80, 150, 220, 290.
        QCOMPARE(w->Cmd_SelectOne->geometry(), QRect(4, 80, 53, 25));
        QCOMPARE(w->Cmd_SelectAll->geometry(), QRect(4, 150, 53, 25));
        QCOMPARE(w->Cmd_UnSelectOne->geometry(), QRect(4, 220, 53, 25));
        QCOMPARE(w->Cmd_UnSelectAll->geometry(), QRect(4, 290, 53, 25));
        QCOMPARE(w->Cmd_SelectOne->text(), QString(">"));
        QCOMPARE(w->Cmd_SelectAll->text(), QString(">>"));
        QCOMPARE(w->Cmd_UnSelectOne->text(), QString("<"));
        QCOMPARE(w->Cmd_UnSelectAll->text(), QString("<<"));
        // pointSizeF is needed because 10.5 is not a whole number and pointSize() returns an int.
        QCOMPARE(w->LV_Ori->font().pointSizeF(), 10.5);
        QCOMPARE(w->Frame3->font().pointSizeF(), 10.5);

        // Toolbar: three keyed buttons with captions under their pictures, separators between.
        QStringList layout;
        // One string per action, "|" for a separator and "key:caption" for a button, lets a single
        // comparison cover number, order, keys and captions.
        for (QAction* a : w->Toolbar1->actions())
            layout << (a->isSeparator() ? QString("|") : a->data().toString() + ":" + a->text());
        QCOMPARE(layout, (QStringList{"CHECK:检测", "|", "UPDATE:修复", "|", "EXIT:退出"}));
        for (QAction* a : {w->ButtonCheck, w->ButtonUpdate, w->ButtonExit}) {
            // The cast gives null if the toolbar shows the action with some other widget; the
            // check after it stops the test before b is used.
            auto* b = qobject_cast<QToolButton*>(w->Toolbar1->widgetForAction(a));
            QVERIFY(b);
            QCOMPARE(b->size(), QSize(31, 35));
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(!a->icon().isNull());
            // Without a focus policy the buttons stay out of the Tab chain, which tabOrderAndFocus
            // expects to hold only the move buttons and the lists, and a click on them leaves the
            // focus where it was.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        QVERIFY(w->windowIcon().availableSizes().size() > 0);
    }

    void tabOrderAndFocus() {
        frmMain* w = test::openMainWindow();
        // Tab moves the focus within the active window, and the platform need not activate a
        // window that a test opens, so it is done by hand.
        QApplication::setActiveWindow(w);
        QCOMPARE(w->focusWidget(), w->Cmd_SelectOne);
        QStringList chain;
        // Five presses visit the other controls and the sixth has to come back to Cmd_SelectOne,
        // which shows that the chain is closed. The receiver is read anew on each pass, because
        // the focus has moved on.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            chain << w->focusWidget()->objectName();
        }
        QCOMPARE(chain, (QStringList{"Cmd_SelectAll", "Cmd_UnSelectOne", "Cmd_UnSelectAll", "LV_Ori", "LV_Excu",
                                     "Cmd_SelectOne"}));
    }

    // Each row holds a script for step() and the keys expected afterwards in LV_Ori and LV_Excu.
    // Entry numbers refer to the list as it stands at that step, after the moves before it.
    void moves_data() {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QStringList>("ori");
        QTest::addColumn<QStringList>("excu");
        const QStringList none;
        QTest::newRow("> and < with nothing selected") << "> <" << kLoad << none;
        QTest::newRow("< and << from the empty list") << "< << Eb" << kLoad << none;
        QTest::newRow("> with the third entry") << "o3 >" << without(kLoad, {"Key4"}) << QStringList{"Key4"};
        // If the move left a neighbour selected, the second ">" would take Key6 along, the entry
        // that slides into third place once Key4 has gone.
        QTest::newRow("no entry stays selected after a move")
            << "o3 > >" << without(kLoad, {"Key4"}) << QStringList{"Key4"};
        QTest::newRow(">> then << restores the order of Load") << ">> <<" << kLoad << none;
        QTest::newRow(">> appends after the chosen entries")
            << "o3 > >>" << none << QStringList{"Key4"} + without(kLoad, {"Key4"});
        // Key18 leaves first, then Key24 as the new first entry. "<<" puts both behind the
        // remaining 22 in the order in which they were chosen, not back at the front.
        QTest::newRow("<< after single moves appends at the end")
            << "o1 > o1 > <<" << kLoad.mid(2) + QStringList{"Key18", "Key24"} << none;
        QTest::newRow("moved there and back stands last")
            << "o3 > e1 <" << without(kLoad, {"Key4"}) + QStringList{"Key4"} << none;
        QTest::newRow("double click moves the clicked entry")
            << "O2" << without(kLoad, {"Key24"}) << QStringList{"Key24"};
        QTest::newRow("double click back") << "O2 E1" << without(kLoad, {"Key24"}) + QStringList{"Key24"} << none;
        // Key4 is the only entry of LV_Excu and the double click falls 12 pixels below it, so a
        // handler that ignored where the click fell could send it back.
        QTest::newRow("double click on blank area, nothing selected")
            << "o3 > Eb" << without(kLoad, {"Key4"}) << QStringList{"Key4"};
        // After the first ">>" the steps "o1" and "O1" find no entry and send no click, while ">",
        // "Ob" and the second ">>" do reach the window and must change nothing.
        QTest::newRow("from an emptied list nothing moves") << ">> > Ob o1 O1 >>" << none << kLoad;
        // Key9 is entry 14. Once it has gone, Key19 moves up from 19 to 18, hence "o18".
        QTest::newRow("both 代垫费用单 entries")
            << "o14 > o18 >" << without(kLoad, {"Key9", "Key19"}) << QStringList{"Key9", "Key19"};
        // "o21" is Key1 and "o1" is Key18. The rest then begins Key24, Key4, Key6, Key7, Key13, so
        // "o5" is Key13. LV_Excu has to show the three in this order, not in that of Load.
        QTest::newRow("order of choosing is kept")
            << "o21 > o1 > o5 >" << without(kLoad, {"Key1", "Key18", "Key13"}) << QStringList{"Key1", "Key18", "Key13"};
    }
    void moves() {
        QFETCH(QString, ops);
        QFETCH(QStringList, ori);
        QFETCH(QStringList, excu);
        frmMain* w = test::openMainWindow();
        ModalScript script;  // a move shows nothing
        for (const QString& op : ops.split(' ', Qt::SkipEmptyParts)) {
            // A click on an entry that does not exist is a no-op, as for a user.
            step(w, op);
        }
        QCOMPARE(keysOf(w->LV_Ori), ori);
        QCOMPARE(keysOf(w->LV_Excu), excu);
        // Every entry keeps its own text, and every key stands in exactly one list.
        for (QTreeWidget* list : {w->LV_Ori, w->LV_Excu})
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                QCOMPARE(list->topLevelItem(i)->text(0), listText(frmMain::EntryKey(list->topLevelItem(i))));
        // The lists equal ori and excu by now, so the expected columns can stand in for them.
        // Sorted together they must give kLoad, which also catches a data row that drops a key or
        // names one twice.
        QStringList all = ori + excu;
        all.sort();
        QStringList load = kLoad;
        load.sort();
        QCOMPARE(all, load);
        QVERIFY2(script.done(), qPrintable(script.problems()));
    }

    void exitQuestion_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ok");
        QTest::newRow("EXIT, Cancel") << "EXIT" << false;
        QTest::newRow("close box, Cancel") << "closebox" << false;
        QTest::newRow("EXIT, OK") << "EXIT" << true;
        QTest::newRow("close box, OK") << "closebox" << true;
    }
    void exitQuestion() {
        QFETCH(QString, how);
        QFETCH(bool, ok);
        // QPointer turns null when the window is destroyed, which is how the OK rows tell a
        // deleted window from a hidden one.
        QPointer<frmMain> w = test::openMainWindow();
        step(w, "o3");
        step(w, ">");
        // With Key4 gone the list begins Key18, Key24, Key6, Key7, Key13, so the fifth entry is
        // Key13. The window now has a chosen entry and a selection that a cancelled exit could
        // disturb.
        step(w, "o5");
        const QStringList ori = keysOf(w->LV_Ori), excu = keysOf(w->LV_Excu);
        const QString selected = frmMain::EntryKey(w->LV_Ori->selectedItems().value(0));
        // A text that is known beforehand shows afterwards whether the report was emptied or left
        // alone.
        Run().ResultText = "earlier report";

        ModalScript script;
        // The answer has to be registered before the click, because the question is modal and
        // comes up while the click is still being handled.
        auto box = script.messageBox(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        if (how == "EXIT")
            test::clickToolbar(w, "EXIT");
        else
            test::pressCloseBox(w);
        // Lets events still queued by the click run before the pointer and the window are looked
        // at.
        test::flushEvents();
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QString why;
        QVERIFY2(
            box->is("您确定要退出吗？", "Quillan", QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel, &why),
            qPrintable(why));
        if (ok) {
            QVERIFY(!w);
            return;
        }
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(keysOf(w->LV_Ori), ori);
        QCOMPARE(keysOf(w->LV_Excu), excu);
        QCOMPARE(frmMain::EntryKey(w->LV_Ori->selectedItems().value(0)), selected);
        // Makes sure the comparison above was about a real selection and not about two empty keys.
        QCOMPARE(selected, QString("Key13"));
        // EXIT empties the report like every toolbar click; the close box does not touch it.
        QCOMPARE(Run().ResultText, how == "EXIT" ? std::string() : std::string("earlier report"));
    }

    void runsWithNothingChosenShowNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("CHECK") << "CHECK";
        QTest::newRow("UPDATE") << "UPDATE";
    }
    void runsWithNothingChosenShowNothing() {
        QFETCH(QString, key);
        frmMain* w = test::openMainWindow();
        // Even with nothing to run, the click has to empty the report, and the text set here makes
        // that visible.
        Run().ResultText = "earlier report";
        ModalScript script;  // any window that turns up is a problem
        test::clickToolbar(w, key);
        // A window that opens a little late gets time to appear before the script and the window
        // count are checked.
        QTest::qWait(50);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(Run().ResultText, std::string());
        const QStringList left = test::leftoverWindows();
        QCOMPARE(left.size(), 1);  // the main window alone
        QCOMPARE(keysOf(w->LV_Ori), kLoad);
    }

    // QUILLAN_SHOT_DIR=/work/shots saves pictures of the windows for a look by eye.
    void screenshots() {
        const QString dir = qEnvironmentVariable("QUILLAN_SHOT_DIR");
        // An ordinary test run has the variable unset and ends here as skipped, before any window
        // is opened.
        if (dir.isEmpty()) QSKIP("QUILLAN_SHOT_DIR not set");
        QDir().mkpath(dir);
        frmMain* w = test::openMainWindow();
        // Key4 is chosen first. Entry 14 of the shortened list is then Key10, and "o2" leaves
        // Key24 selected, so the picture shows chosen entries and a selection together.
        step(w, "o3");
        step(w, ">");
        step(w, "o14");
        step(w, ">");
        step(w, "o2");
        QTest::qWait(100);
        QVERIFY(w->grab().save(dir + "/main.png"));
        ModalScript script;
        // The handler ticks the box for the picture and then cancels, so no repair starts. Entries
        // must be chosen before the UPDATE click below, since with none chosen no dialog would
        // come.
        script.dialog("Dialog", [&](QWidget* d) {
            QTest::mouseClick(test::child<QCheckBox>(d, "Check1"), Qt::LeftButton);
            QTest::qWait(50);
            d->grab().save(dir + "/dialog.png");
            QTest::mouseClick(test::child<QPushButton>(d, "CancelButton"), Qt::LeftButton);
        });
        test::clickToolbar(w, "UPDATE");
        // The progress window is driven directly, without a run, so that it stands still for the
        // picture; the text is the one the engine has for Key4.
        frmProcess::ShowProgress();
        frmProcess::SetProgressText(QString::fromStdString(FindVouchType("Key4")->checkProgress));
        QTest::qWait(50);
        QVERIFY(frmProcess::Existing()->grab().save(dir + "/process.png"));
        frmProcess::CloseProgress();
        // Written by hand in the form of a check report. It has to come after the UPDATE click,
        // because a toolbar click empties the report.
        Run().ResultText = "以下单据有错\r\n" + ReportSeparator +
                           "\r\n采购订单(POMain)：\r\n"
                           "    ZA_Identity表中对应的最大号为：(120,356)；\r\n"
                           "    分别不等于对应表中的相应值：(125,370)\r\n" +
                           ReportSeparator + "\r\n";
        script.dialog("frmResult", [&](QWidget* r) {
            QTest::qWait(50);
            r->grab().save(dir + "/result.png");
            QTest::mouseClick(test::child<QPushButton>(r, "CmdOK"), Qt::LeftButton);
        });
        frmResult::ShowResult(w);
        QVERIFY2(script.done(), qPrintable(script.problems()));
    }
};

// Supplies main() with an application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
