/*
 * Finds and removes the top-level windows a test leaves behind, and sends widgets the clicks and
 * close requests a user would cause. Both leftover functions flush pending events before they list
 * anything, so a window already due for deletion is not reported.
 */
#include "tests/frontend/support/window_checks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace quillan::test {

void flushEvents() {
    // processEvents() alone can leave deferred deletes waiting, so they are sent explicitly. The
    // repeats catch events that one round's handlers post for the next.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

bool counts(QWidget* w) {
    if (w->windowType() == Qt::Desktop) return false;
    const Qt::WindowType type = w->windowType();
    if (!w->isVisible() && (type == Qt::Popup || type == Qt::ToolTip)) return false;
    return true;
}

QString describe(QWidget* w) {
    return QString("%1 \"%2\" (%3%4)")
        .arg(w->metaObject()->className(), w->objectName(), w->windowTitle(), w->isVisible() ? ", visible" : "");
}

}  // namespace

QStringList leftoverWindows() {
    flushEvents();
    QStringList left;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (counts(w)) left << describe(w);
    return left;
}

QStringList takeLeftoverWindows() {
    flushEvents();
    QStringList left;
    QList<QWidget*> doomed;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (counts(w)) {
            left << describe(w);
            doomed << w;
        }
    for (QWidget* w : doomed) {
        // Leaves the deletion to the loop below.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->hide();
    }
    // Parents delete their children; only delete the top-most.
    for (QWidget* w : doomed)
        if (!w->parentWidget()) delete w;
    flushEvents();
    return left;
}

QWidget* findWindow(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName) return w;
    return nullptr;
}

void pressCloseBox(QWidget* window) {
    // A widget has no native window until one is created for it, usually on first showing; until
    // then the widget itself is closed.
    if (QWindow* handle = window->windowHandle())
        handle->close();
    else
        window->close();
}

void sendCloseRequest(QWidget* window) {
    QCloseEvent request;
    // Unlike pressCloseBox() there is no fallback: without a native window nothing is sent.
    if (QWindow* handle = window->windowHandle()) QCoreApplication::sendEvent(handle, &request);
}

void clickItem(QTreeWidget* list, QTreeWidgetItem* item) {
    // visualItemRect() is in viewport coordinates, so the click must go to the viewport, not to
    // the list, whose frame and header would shift it.
    const QRect r = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

void doubleClickAt(QWidget* widget, QPoint pos) {
    // What a user's double click delivers: press, release, double click, release.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

void doubleClickItem(QTreeWidget* list, QTreeWidgetItem* item) {
    doubleClickAt(list->viewport(), list->visualItemRect(item).center());
}

}  // namespace quillan::test
