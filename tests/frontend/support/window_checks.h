#pragma once

// Small helpers for window tests.
//
//   void cleanup() {
//       QStringList left = quillan::test::takeLeftoverWindows();   // also deletes them
//       QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
//   }
//   auto* ok = quillan::test::child<QPushButton>(dialog, "OKButton");   // fails the test if missing
//   quillan::test::clickItem(list, item);        // mouse click on the item's rectangle
//   quillan::test::doubleClickItem(list, item);  // as a user double-clicks it
//   quillan::test::pressCloseBox(window);         // the window system's close request

#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

namespace quillan::test {

// Runs posted events, deferred deletes included, so closed windows are really gone.
void flushEvents();

// Descriptions of the top-level windows still in existence (hidden ones too, except
// Qt's own idle pop-ups and tool tips). Empty when a test left nothing behind.
QStringList leftoverWindows();

// As leftoverWindows(), and deletes what it found so the next test starts clean.
QStringList takeLeftoverWindows();

// The child named `name` of type T, or nullptr with a warning that names what is missing.
template <class T>
T* child(QObject* parent, const QString& name) {
    T* c = parent ? parent->findChild<T*>(name) : nullptr;
    if (!c) qWarning("child %s not found", qPrintable(name));
    return c;
}

// The top-level window with this objectName, or nullptr.
QWidget* findWindow(const QString& objectName);

// Closes a window the way its close box does: a close request from the window system.
void pressCloseBox(QWidget* window);
// A close request as the window manager delivers it (WM_DELETE_WINDOW): a close event sent
// straight to the window's native window, also while a modal window is up or a close is
// already under way.
void sendCloseRequest(QWidget* window);

void clickItem(QTreeWidget* list, QTreeWidgetItem* item);
void doubleClickItem(QTreeWidget* list, QTreeWidgetItem* item);
// A user's double click at `pos` of `widget` (the first click comes first, as with a mouse).
void doubleClickAt(QWidget* widget, QPoint pos);

}  // namespace quillan::test
