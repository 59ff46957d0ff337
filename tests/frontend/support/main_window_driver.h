#pragma once

// Driving frmMain as a user does.
//
//   frmMain* w = test::openMainWindow();            // shown and exposed
//   test::clickItem(w->LV_Ori, w->LV_Ori->topLevelItem(2));
//   QTest::mouseClick(w->Cmd_SelectOne, Qt::LeftButton);
//   QCOMPARE(test::keysOf(w->LV_Excu), QStringList{"Key4"});
//   test::clickToolbar(w, "CHECK");                  // answer its windows with a ModalScript
//   QVERIFY(test::closeMainWindow(w));              // answers the exit question with OK

#include <QString>
#include <QStringList>

class QTreeWidget;

namespace quillan {
class frmMain;
}

namespace quillan::test {

frmMain* openMainWindow();
QStringList keysOf(const QTreeWidget* list);
QStringList textsOf(const QTreeWidget* list);
// Clicks the toolbar button with this key ("CHECK", "UPDATE", "EXIT").
void clickToolbar(frmMain* window, const QString& key);
// Closes the window and answers the exit question with OK; true when that question (its text,
// title, icon and buttons) came, nothing else turned up, and the window is gone afterwards.
bool closeMainWindow(frmMain* window);

}  // namespace quillan::test
