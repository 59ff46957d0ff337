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
#include <QScrollBar>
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

// The expected order of LV_Ori right after Load. The scripts count positions from 1 in this list,
// so entry 3 is Key4 and entry 21 is Key1. A change in the order shifts the numbers in the move
// scripts too.
const QStringList kLoad = {"Key18", "Key24", "Key4",  "Key6",  "Key7",  "Key13", "Key14", "Key2",
                           "Key3",  "Key5",  "Key8",  "Key15", "Key16", "Key9",  "Key10", "Key11",
                           "Key12", "Key17", "Key19", "Key20", "Key1",  "Key21", "Key22", "Key23"};

// Builds the expected remainder of a list: the named keys drop out and the rest keep their
// relative order, which is what a list should look like after single moves out of it.
QStringList without(QStringList keys, const QStringList& gone) {
    for (const QString& k : gone) keys.removeAll(k);
    return keys;
}

// Looks the text up in the catalogue, so the tests compare the window with the same source instead
// of repeating the captions. An unknown key gives an empty string.
QString listText(const QString& key) {
    const VouchTypeInfo* info = FindVouchType(key.toStdString());
    return info ? QString::fromStdString(info->listText) : QString();
}

// The point is in viewport coordinates, 12 pixels below the last entry, or at y = 12 when the list
// is empty. It only hits blank space if the entries end well above the lower edge, so the scripts
// use it on lists with no entry or one.
QPoint blankPoint(QTreeWidget* list) {
    const int n = list->topLevelItemCount();
    const int y = n ? list->visualItemRect(list->topLevelItem(n - 1)).bottom() + 12 : 12;
    return {20, y};
}

// Runs one step of a move script: "o3"/"e3" clicks entry 3 of LV_Ori/LV_Excu, "O3"/"E3"
// double-clicks it, "Ob"/"Eb" double-clicks the blank area below the entries, and ">", ">>",
// "<", "<<" click the move buttons.
bool step(frmMain* w, const QString& op) {
    // The button names are tested first because what is left is read as a list letter plus a
    // position. A new button op has to be added before the final else.
    if (op == ">")
        QTest::mouseClick(w->Cmd_SelectOne, Qt::LeftButton);
    else if (op == ">>")
        QTest::mouseClick(w->Cmd_SelectAll, Qt::LeftButton);
    else if (op == "<")
        QTest::mouseClick(w->Cmd_UnSelectOne, Qt::LeftButton);
    else if (op == "<<")
        QTest::mouseClick(w->Cmd_UnSelectAll, Qt::LeftButton);
    else {
        // The letter picks the list and its case picks the kind of click: "o14" is a single click
        // on LV_Ori at index 13, "E1" a double click on LV_Excu at index 0.
        QTreeWidget* list = op[0].toLower() == 'o' ? w->LV_Ori : w->LV_Excu;
        const bool dbl = op[0].isUpper();
        if (op.mid(1) == "b") {
            // A single click on blank space is not part of the script language, so "ob" does
            // nothing and returns false.
            if (!dbl) return false;
            test::doubleClickAt(list->viewport(), blankPoint(list));
            return true;
        }
        // topLevelItem gives null for an index outside the list, so a position past the end, or
        // any position in an emptied list, ends here with false and without a click.
        QTreeWidgetItem* item = list->topLevelItem(op.mid(1).toInt() - 1);
        if (!item) return false;
        // An entry further down may lie outside the viewport, where a mouse event at its place
        // would not reach it.
        list->scrollToItem(item);
        if (dbl)
            test::doubleClickItem(list, item);
        else
            test::clickItem(list, item);
    }
    return true;
}

}  // namespace

// Qt Test calls init and cleanup around every data row, not just once per test function. Each row
// therefore opens its own window with openMainWindow and starts from the order of Load. A test
// function whose name has a _data partner runs once for each row the partner adds.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The title is set before any window opens, since the tests expect it as the window title, in
    // Panel1 and on the exit question.
    void init() {
        Run().AppTitle = "Quillan";
        InstallQtHooks();
    }
    // Runs after failed tests as well, where QVERIFY or QCOMPARE has returned early with the
    // window still open. The main window is closed first so that it does not count among the
    // leftovers, and the two results are kept in variables until the hooks are reset.
    void cleanup() {
        // Everything is put back before anything is checked, so that one failure stays in its own test.
        frmMain* w = frmMain::Existing();
        // With no main window there is nothing to close, which counts as success; otherwise
        // closeMainWindow has to get through the exit question.
        const bool closed = !w || test::closeMainWindow(w);
        InstallHooks(nullptr);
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
        QStringList texts;
        for (const QString& k : kLoad) texts << listText(k);
        QCOMPARE(test::textsOf(w->LV_Ori), texts);
        // Two entries share this text, so a text does not identify an entry. That is why the other
        // tests compare keys.
        QCOMPARE(texts.count("代垫费用单"), 2);
        QCOMPARE(w->LV_Excu->topLevelItemCount(), 0);
        QCOMPARE(w->LV_Ori->headerItem()->text(0), QString("可选单据"));
        QCOMPARE(w->LV_Excu->headerItem()->text(0), QString("已选单据"));
        QCOMPARE(w->LV_Ori->columnCount(), 1);
        // The single column is as wide as its list: 223 for LV_Ori and 225 for LV_Excu, the same
        // widths as in the geometry checks further down.
        QCOMPARE(w->LV_Ori->header()->sectionSize(0), 223);
        QCOMPARE(w->LV_Excu->header()->sectionSize(0), 225);
        QVERIFY(!w->LV_Ori->header()->isHidden());
        // Sorting must stay off, because moved entries are appended at the end and a sorted list
        // would put them elsewhere.
        QVERIFY(!w->LV_Ori->isSortingEnabled());

        // Panel 3: the date with two-digit month and day (the day of Load, which may cross midnight).
        QVERIFY2(w->Panel3->text() == dayBefore.toString("yyyy-MM-dd") ||
                     w->Panel3->text() == dayAfter.toString("yyyy-MM-dd"),
                 qPrintable(w->Panel3->text()));
        QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(w->Panel3->text()).hasMatch());
        QCOMPARE(w->Panel1->text(), QString("Quillan"));
        QCOMPARE(w->Panel2->text(), frmMain::CreditText());
        // The bar ends at the lower edge of the window: 478 + 29 = 507, the height checked above.
        QCOMPARE(w->StatusBar1->geometry(), QRect(0, 478, 529, 29));
        // 200, 200 and 125 pixels side by side, 2 apart: the 529 pixels of the window hold them all.
        QCOMPARE(w->Panel1->geometry().left(), 0);
        QCOMPARE(w->Panel1->width(), 200);
        QCOMPARE(w->Panel2->geometry().left(), 202);
        QCOMPARE(w->Panel2->width(), 200);
        QCOMPARE(w->Panel3->geometry().left(), 404);
        QCOMPARE(w->Panel3->width(), 125);
        // QRect::right() is left + width - 1, so 404 + 125 - 1 = 528 is the last pixel column of a
        // bar 529 wide.
        QCOMPARE(w->Panel3->geometry().right(), w->StatusBar1->width() - 1);
        for (QLabel* panel : {w->Panel1, w->Panel2, w->Panel3}) {
            QVERIFY(panel->isVisible());
            QVERIFY(w->StatusBar1->rect().contains(panel->geometry()));
        }

        // Places of the controls.
        QCOMPARE(w->Toolbar1->geometry(), QRect(0, 0, 529, 37));
        // The three frames share the width with one pixel between them: 0 to 230, 232 to 294 and
        // 296 to 528. They end at 58 + 419 = 477, one pixel above the status bar.
        QCOMPARE(w->Frame1->geometry(), QRect(0, 58, 231, 419));
        QCOMPARE(w->LV_Ori->geometry(), QRect(4, 14, 223, 399));
        QCOMPARE(w->Frame2->geometry(), QRect(232, 58, 63, 419));
        QCOMPARE(w->Frame3->geometry(), QRect(296, 58, 233, 419));
        QCOMPARE(w->LV_Excu->geometry(), QRect(4, 14, 225, 399));
        QCOMPARE(w->Cmd_SelectOne->geometry(), QRect(4, 80, 53, 25));
        QCOMPARE(w->Cmd_SelectAll->geometry(), QRect(4, 150, 53, 25));
        QCOMPARE(w->Cmd_UnSelectOne->geometry(), QRect(4, 220, 53, 25));
        QCOMPARE(w->Cmd_UnSelectAll->geometry(), QRect(4, 290, 53, 25));
        QCOMPARE(w->Cmd_SelectOne->text(), QString(">"));
        QCOMPARE(w->Cmd_SelectAll->text(), QString(">>"));
        QCOMPARE(w->Cmd_UnSelectOne->text(), QString("<"));
        QCOMPARE(w->Cmd_UnSelectAll->text(), QString("<<"));
        QCOMPARE(w->LV_Ori->font().pointSizeF(), 10.5);
        QCOMPARE(w->Frame3->font().pointSizeF(), 10.5);

        // Toolbar: three keyed buttons with captions under their pictures, separators between.
        QStringList layout;
        // Flattens the toolbar into one list, so that a single comparison covers the order of the
        // buttons, their keys, their captions and the separators.
        for (QAction* a : w->Toolbar1->actions())
            layout << (a->isSeparator() ? QString("|") : a->data().toString() + ":" + a->text());
        QCOMPARE(layout, (QStringList{"CHECK:检测", "|", "UPDATE:修复", "|", "EXIT:退出"}));
        for (QAction* a : {w->ButtonCheck, w->ButtonUpdate, w->ButtonExit}) {
            auto* b = qobject_cast<QToolButton*>(w->Toolbar1->widgetForAction(a));
            QVERIFY(b);
            QCOMPARE(b->size(), QSize(31, 35));
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(!a->icon().isNull());
            // Without focus the buttons stay out of the Tab chain that tabOrderAndFocus expects,
            // and a click on the toolbar does not take the focus from a list or a move button.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        QVERIFY(w->windowIcon().availableSizes().size() > 0);
    }

    // A narrower bar: the third panel gives way first, down to its minimum of 96.
    void statusPanelsGiveWay_data() {
        // The third panel starts at 404, so its width is barWidth - 404 held between 96 and 125. A
        // bar of 520 gives 116, 500 gives exactly 96, 450 would give 46 and stays at 96, and 600
        // would give 196 and stays at 125.
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<int>("third");
        QTest::newRow("529") << 529 << 125;
        QTest::newRow("520") << 520 << 116;
        QTest::newRow("500") << 500 << 96;
        QTest::newRow("450") << 450 << 96;
        QTest::newRow("600") << 600 << 125;
    }
    void statusPanelsGiveWay() {
        QFETCH(int, barWidth);
        QFETCH(int, third);
        frmMain* w = test::openMainWindow();
        // Only the bar is resized, not the window, so the panel layout is tested apart from the
        // rest of the form.
        w->StatusBar1->resize(barWidth, 29);
        QCOMPARE(w->Panel1->width(), 200);
        QCOMPARE(w->Panel2->width(), 200);
        QCOMPARE(w->Panel3->width(), third);
        QCOMPARE(w->Panel3->geometry().left(), 404);
        // Going back to 529 shows that the width is worked out anew from the bar and that an
        // earlier squeeze leaves no trace.
        w->StatusBar1->resize(529, 29);
        QCOMPARE(w->Panel3->width(), 125);
    }

    void tabOrderAndFocus() {
        frmMain* w = test::openMainWindow();
        QApplication::setActiveWindow(w);
        QCOMPARE(w->focusWidget(), w->Cmd_SelectOne);
        QStringList chain;
        // Six steps for six controls: the last one must come back to Cmd_SelectOne, which proves
        // the chain is closed and holds nothing else. Each Tab goes to the widget that has the
        // focus at that moment, so a wrong step shows in all that follow.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            chain << w->focusWidget()->objectName();
        }
        QCOMPARE(chain, (QStringList{"Cmd_SelectAll", "Cmd_UnSelectOne", "Cmd_UnSelectAll", "LV_Ori", "LV_Excu",
                                     "Cmd_SelectOne"}));
    }

    // A row holds a script for step, with ops parted by blanks, and the keys expected in both
    // lists afterwards. Positions refer to the list as it stands when the op runs, not to the
    // order of Load.
    void moves_data() {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QStringList>("ori");
        QTest::addColumn<QStringList>("excu");
        const QStringList none;
        QTest::newRow("> and < with nothing selected") << "> <" << kLoad << none;
        QTest::newRow("< and << from the empty list") << "< << Eb" << kLoad << none;
        QTest::newRow("> with the third entry") << "o3 >" << without(kLoad, {"Key4"}) << QStringList{"Key4"};
        // The second ">" has nothing to move, because the entry that slides into the place of Key4
        // must not become selected.
        QTest::newRow("no entry stays selected after a move")
            << "o3 > >" << without(kLoad, {"Key4"}) << QStringList{"Key4"};
        QTest::newRow(">> then << restores the order of Load") << ">> <<" << kLoad << none;
        // Key4 went over first and so stays at the head; the other 23 follow in the order they had
        // in LV_Ori.
        QTest::newRow(">> appends after the chosen entries")
            << "o3 > >>" << none << QStringList{"Key4"} + without(kLoad, {"Key4"});
        // Key18 and Key24 are taken from the top one after the other, both at position 1, and come
        // back behind the 22 that stayed. Moving back does not restore the original places.
        QTest::newRow("<< after single moves appends at the end")
            << "o1 > o1 > <<" << kLoad.mid(2) + QStringList{"Key18", "Key24"} << none;
        QTest::newRow("moved there and back stands last")
            << "o3 > e1 <" << without(kLoad, {"Key4"}) + QStringList{"Key4"} << none;
        QTest::newRow("double click moves the clicked entry")
            << "O2" << without(kLoad, {"Key24"}) << QStringList{"Key24"};
        QTest::newRow("double click back") << "O2 E1" << without(kLoad, {"Key24"}) + QStringList{"Key24"} << none;
        QTest::newRow("double click on blank area, nothing selected")
            << "o3 > Eb" << without(kLoad, {"Key4"}) << QStringList{"Key4"};
        QTest::newRow("from an emptied list nothing moves") << ">> > Ob o1 O1 >>" << none << kLoad;
        // Key9 is entry 14. Once it is gone, Key19 has moved up from 19 to 18, hence "o18". Both
        // have the same text, so this row fails if a move looks entries up by text.
        QTest::newRow("both 代垫费用单 entries")
            << "o14 > o18 >" << without(kLoad, {"Key9", "Key19"}) << QStringList{"Key9", "Key19"};
        // After Key1 and Key18 have left, the list begins Key24, Key4, Key6, Key7, Key13, so "o5"
        // hits Key13. LV_Excu keeps the order of choosing, not that of Load.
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
        // Both lists have just been found equal to ori and excu, so checking these two against
        // kLoad covers the lists as well. Equal sorted sequences leave no room for a lost or
        // doubled key.
        QStringList all = ori + excu;
        all.sort();
        QStringList load = kLoad;
        load.sort();
        QCOMPARE(all, load);
        QVERIFY2(script.done(), qPrintable(script.problems()));
    }

    // Every cause of closing asks once; a second cause while the question is shown (a close
    // request from the window manager, or EXIT) asks nothing more and ends nothing.
    void exitQuestion_data() {
        // The first column is the cause that raises the question, the second a further cause sent
        // while it is shown (empty for none), and the third the answer given.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("whileAsked");
        QTest::addColumn<bool>("ok");
        QTest::newRow("EXIT, Cancel") << "EXIT" << "" << false;
        QTest::newRow("close box, Cancel") << "closebox" << "" << false;
        QTest::newRow("EXIT, OK") << "EXIT" << "" << true;
        QTest::newRow("close box, OK") << "closebox" << "" << true;
        QTest::newRow("EXIT, close request while asked, Cancel") << "EXIT" << "closerequest" << false;
        QTest::newRow("EXIT, close request while asked, OK") << "EXIT" << "closerequest" << true;
        QTest::newRow("close box, EXIT while asked, Cancel") << "closebox" << "EXIT" << false;
        QTest::newRow("close box, EXIT while asked, OK") << "closebox" << "EXIT" << true;
    }
    void exitQuestion() {
        QFETCH(QString, how);
        QFETCH(QString, whileAsked);
        QFETCH(bool, ok);
        // QPointer turns null when the window is deleted, so the test can tell a destroyed window
        // from one that is merely hidden.
        QPointer<frmMain> w = test::openMainWindow();
        step(w, "o3");
        step(w, ">");
        // With Key4 moved out, entry 5 is Key13. The selection is left in place so that Cancel can
        // be shown to keep it.
        step(w, "o5");
        const QStringList ori = keysOf(w->LV_Ori), excu = keysOf(w->LV_Excu);
        const QString selected = frmMain::EntryKey(w->LV_Ori->selectedItems().value(0));
        Run().ResultText = "earlier report";
        // EXIT empties the report like every toolbar click; the close box does not touch it.
        const std::string report = how == "EXIT" ? std::string() : std::string("earlier report");

        QStringList seenWhileAsked;
        ModalScript script;  // a second question would turn up here as unexpected
        // The lambda runs while the question is on screen. It only records what it sees, since a
        // failing QCOMPARE in here would return from the lambda and not from the test.
        auto box = script.messageBoxAct([&](QMessageBox* question) {
            if (whileAsked == "closerequest")
                test::sendCloseRequest(w);
            else if (whileAsked == "EXIT")
                w->ButtonExit->trigger();
            // Lets the second cause take its full effect before the state is recorded and the
            // question is answered.
            test::flushEvents();
            seenWhileAsked << (w ? (w->isVisible() ? "open" : "hidden") : "gone")
                           << (question->isVisible() ? "asked" : "question gone")
                           << QString::fromStdString(Run().ResultText);
            QTest::mouseClick(question->button(ok ? QMessageBox::Ok : QMessageBox::Cancel), Qt::LeftButton);
        });
        if (how == "EXIT")
            test::clickToolbar(w, "EXIT");
        else
            test::pressCloseBox(w);
        test::flushEvents();
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QString why;
        QVERIFY2(
            box->is("您确定要退出吗？", "Quillan", QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel, &why),
            qPrintable(why));
        // In the "close box, EXIT while asked" rows the expected report is still "earlier report":
        // an EXIT that arrives during the question does not even empty the report.
        QCOMPARE(seenWhileAsked, (QStringList{"open", "asked", QString::fromStdString(report)}));
        // After OK the window has to be destroyed, not just closed, and nothing below may touch w.
        if (ok) {
            QVERIFY(!w);
            return;
        }
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(keysOf(w->LV_Ori), ori);
        QCOMPARE(keysOf(w->LV_Excu), excu);
        QCOMPARE(frmMain::EntryKey(w->LV_Ori->selectedItems().value(0)), selected);
        QCOMPARE(selected, QString("Key13"));
        QCOMPARE(Run().ResultText, report);
        // The cleanup closes the window: the question comes again, once.
    }

    // Two close requests before the question is up: one question.
    void twoCloseRequestsAskOnce() {
        QPointer<frmMain> w = test::openMainWindow();
        ModalScript script;
        auto box = script.messageBox(QMessageBox::Cancel);
        test::pressCloseBox(w);
        test::pressCloseBox(w);
        test::flushEvents();
        // Gives a second question time to appear; it would then reach the script as unexpected.
        QTest::qWait(50);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(box->shown);
        QVERIFY(w && w->isVisible());
    }

    // A move neither scrolls a list nor makes another row current: not the source, whose
    // entry below the moved one may be half visible, and not the target it is appended to.
    void movesKeepScrollAndCurrentRow_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow(">") << ">";
        QTest::newRow("double click") << "double";
        QTest::newRow("> with the selection scrolled out of view") << "scrolled";
        QTest::newRow(">>") << ">>";
    }
    void movesKeepScrollAndCurrentRow() {
        QFETCH(QString, how);
        frmMain* w = test::openMainWindow();
        ModalScript script;
        // Two entries chosen, the first of them current but not selected; 22 left to scroll.
        for (int i = 0; i < 2; ++i) {
            // The top entry is taken twice, so LV_Excu holds Key18 and Key24 and LV_Ori starts
            // with Key4.
            test::clickItem(w->LV_Ori, w->LV_Ori->topLevelItem(0));
            QTest::mouseClick(w->Cmd_SelectOne, Qt::LeftButton);
        }
        QTreeWidgetItem* excuCurrent = w->LV_Excu->topLevelItem(0);
        // setCurrentItem also selects the entry, so the selection is cleared afterwards; the
        // current entry stays. The checks at the end can then notice an appended entry that
        // becomes current or selected.
        w->LV_Excu->setCurrentItem(excuCurrent);
        w->LV_Excu->clearSelection();
        QScrollBar* oriBar = w->LV_Ori->verticalScrollBar();
        // The scroll checks mean something only if LV_Ori has more entries than fit. This also
        // guarantees that an entry exists after the last one wholly visible.
        QVERIFY(oriBar->maximum() > 0);

        // In LV_Ori, the last entry that is wholly visible, its neighbour below cut by the edge.
        oriBar->setValue(0);
        const QRect view = w->LV_Ori->viewport()->rect();
        int last = 0;
        // Stops at the first entry not wholly inside the viewport. With rows 20 pixels high in a
        // view of 370, rows 0 to 17 would fill 360 pixels, row 18 would be cut, and last would be
        // 17.
        while (last + 1 < w->LV_Ori->topLevelItemCount() &&
               view.contains(w->LV_Ori->visualItemRect(w->LV_Ori->topLevelItem(last + 1))))
            ++last;
        QTreeWidgetItem* moved = w->LV_Ori->topLevelItem(last);
        const QRect below = w->LV_Ori->visualItemRect(w->LV_Ori->topLevelItem(last + 1));
        // The cut neighbour is the sensitive case: when a current row is removed, a Qt item view
        // by default makes a neighbour current, and its autoscroll would then pull that row fully
        // into view.
        QVERIFY2(view.intersects(below) && !view.contains(below), "the entry below is half visible");
        // The key is read before the move, so the later check does not depend on the item pointer.
        QString movedKey = frmMain::EntryKey(moved);
        QTreeWidgetItem* oriCurrent = w->LV_Ori->topLevelItem(2);

        const int oriScroll = 0;
        if (how == "double") {
            test::doubleClickItem(w->LV_Ori, moved);
        } else if (how == "scrolled") {
            // The last entry chosen, then the list scrolled back to its top.
            moved = w->LV_Ori->topLevelItem(w->LV_Ori->topLevelItemCount() - 1);
            movedKey = frmMain::EntryKey(moved);
            w->LV_Ori->scrollToItem(moved);
            test::clickItem(w->LV_Ori, moved);
            // The selected entry is now out of sight, so ">" has to move it without scrolling to
            // it.
            oriBar->setValue(0);
            QTest::mouseClick(w->Cmd_SelectOne, Qt::LeftButton);
        } else if (how == ">>") {
            // Gives the source a current row as well, so that emptying the list also removes its
            // current entry.
            w->LV_Ori->setCurrentItem(oriCurrent);
            QTest::mouseClick(w->Cmd_SelectAll, Qt::LeftButton);
        } else {
            test::clickItem(w->LV_Ori, moved);
            QTest::mouseClick(w->Cmd_SelectOne, Qt::LeftButton);
        }
        test::flushEvents();
        if (how == ">>") {
            QCOMPARE(w->LV_Ori->topLevelItemCount(), 0);
        } else {
            QCOMPARE(keysOf(w->LV_Excu).last(), movedKey);
            QVERIFY(oriBar->maximum() > 0);  // still a list that scrolls
            QCOMPARE(oriBar->value(), oriScroll);
            // The moved entry was current: no other entry has become so, nor selected.
            QVERIFY(!w->LV_Ori->currentItem());
            QVERIFY(w->LV_Ori->selectedItems().isEmpty());
        }
        // Holds for ">>" too, where 22 entries are appended at once: the first entry stays
        // current, and none of the new ones is selected.
        QCOMPARE(w->LV_Excu->currentItem(), excuCurrent);
        QVERIFY(w->LV_Excu->selectedItems().isEmpty());
        QVERIFY2(script.done(), qPrintable(script.problems()));
    }

    // Only a double click of the left button moves an entry.
    void onlyALeftDoubleClickMoves_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left") << int(Qt::LeftButton) << true;
        QTest::newRow("right") << int(Qt::RightButton) << false;
        QTest::newRow("middle") << int(Qt::MiddleButton) << false;
    }
    void onlyALeftDoubleClickMoves() {
        QFETCH(int, button);
        QFETCH(bool, moves);
        frmMain* w = test::openMainWindow();
        ModalScript script;
        // The lists are tested in this order in one window. By the second pass a left double click
        // has already put Key18 into LV_Excu, and the entry moved over below comes after it; with
        // the other buttons that entry stands there alone.
        for (QTreeWidget* list : {w->LV_Ori, w->LV_Excu}) {
            QTreeWidget* other = list == w->LV_Ori ? w->LV_Excu : w->LV_Ori;
            if (list == w->LV_Excu) {  // something to move back
                test::clickItem(w->LV_Ori, w->LV_Ori->topLevelItem(0));
                QTest::mouseClick(w->Cmd_SelectOne, Qt::LeftButton);
            }
            const QStringList before = keysOf(list), otherBefore = keysOf(other);
            QTreeWidgetItem* item = list->topLevelItem(0);
            // The point is taken before the events, because the entry may have left the list by
            // the time of the release. The release then falls on whatever has moved up, which must
            // not move as well.
            const QPoint at = list->visualItemRect(item).center();
            const auto b = Qt::MouseButton(button);
            test::clickItem(list, item);  // selected, so only the button decides
            QTest::mouseClick(list->viewport(), b, Qt::NoModifier, at);
            QTest::mouseDClick(list->viewport(), b, Qt::NoModifier, at);
            QTest::mouseRelease(list->viewport(), b, Qt::NoModifier, at);
            if (moves) {
                // Exactly the first entry has left, and it stands at the end of the other list.
                QCOMPARE(keysOf(list), before.mid(1));
                QCOMPARE(keysOf(other), otherBefore + before.mid(0, 1));
            } else {
                QCOMPARE(keysOf(list), before);
                QCOMPARE(keysOf(other), otherBefore);
            }
            if (!moves && list == w->LV_Excu) QTest::mouseClick(w->Cmd_UnSelectAll, Qt::LeftButton);
        }
        QVERIFY2(script.done(), qPrintable(script.problems()));
    }

    void runsWithNothingChosenShowNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("CHECK") << "CHECK";
        QTest::newRow("UPDATE") << "UPDATE";
    }
    void runsWithNothingChosenShowNothing() {
        QFETCH(QString, key);
        frmMain* w = test::openMainWindow();
        // Filled beforehand so that the empty report checked below proves the click on the toolbar
        // cleared it.
        Run().ResultText = "earlier report";
        ModalScript script;  // any window that turns up is a problem
        test::clickToolbar(w, key);
        // A window that opens with a delay would be missed without this wait.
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
        // Without the variable the test is skipped, not failed, so ordinary runs write no files.
        if (dir.isEmpty()) QSKIP("QUILLAN_SHOT_DIR not set");
        // save() does not create directories, so the folder has to exist first.
        QDir().mkpath(dir);
        frmMain* w = test::openMainWindow();
        step(w, "o3");
        step(w, ">");
        // With Key4 gone, entry 14 is Key10. The picture thus shows two chosen entries and, after
        // "o2", Key24 selected in LV_Ori.
        step(w, "o14");
        step(w, ">");
        step(w, "o2");
        QTest::qWait(100);
        QVERIFY(w->grab().save(dir + "/main.png"));
        ModalScript script;
        // The handler is registered before the click on UPDATE, which brings up the dialog now
        // that entries are chosen. It ticks Check1 for the picture and leaves through
        // CancelButton.
        script.dialog("Dialog", [&](QWidget* d) {
            QTest::mouseClick(test::child<QCheckBox>(d, "Check1"), Qt::LeftButton);
            QTest::qWait(50);
            d->grab().save(dir + "/dialog.png");
            QTest::mouseClick(test::child<QPushButton>(d, "CancelButton"), Qt::LeftButton);
        });
        test::clickToolbar(w, "UPDATE");
        // The progress window is driven directly through its static calls, so the picture needs no
        // real run.
        frmProcess::ShowProgress();
        frmProcess::SetProgressText(QString::fromStdString(FindVouchType("Key4")->checkProgress));
        QTest::qWait(50);
        QVERIFY(frmProcess::Existing()->grab().save(dir + "/process.png"));
        frmProcess::CloseProgress();
        // A report written by hand in place of one from a run, with line breaks and separators, so
        // that frmResult has typical text to show.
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

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests. The moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
