/*
 * Drives the main window through mouse clicks and a close call, and reads its lists back as plain
 * strings that a test can compare. The window has to be opened first, since the other helpers take
 * it or one of its lists. Trouble on the way is logged as a warning, and closing also reports it
 * in its return value.
 */
#include "tests/frontend/support/main_window_driver.h"

#include <QAction>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "engine/run_context.h"
#include "frontend/frm_main.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"

namespace quillan::test {

frmMain* openMainWindow() {
    frmMain* w = frmMain::Open();
    if (!QTest::qWaitForWindowExposed(w)) qWarning("frmMain was not exposed");
    return w;
}

QStringList keysOf(const QTreeWidget* list) {
    QStringList keys;
    for (int i = 0; i < list->topLevelItemCount(); ++i) keys << frmMain::EntryKey(list->topLevelItem(i));
    return keys;
}

QStringList textsOf(const QTreeWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(0);
    return texts;
}

void clickToolbar(frmMain* window, const QString& key) {
    for (QAction* action : window->Toolbar1->actions())
        if (action->data().toString() == key) {
            QTest::mouseClick(window->Toolbar1->widgetForAction(action), Qt::LeftButton);
            return;
        }
    qWarning("no toolbar button %s", qPrintable(key));
}

bool closeMainWindow(frmMain* window) {
    QPointer<frmMain> guard(window);
    ModalScript script;
    // Queue the answer before close(), because that call blocks while the exit question is open.
    auto box = script.messageBox(QMessageBox::Ok);
    window->close();
    // Runs deferred deletes too, so that guard is null below once the window has been destroyed.
    flushEvents();
    const QString title = Run().AppTitle.empty() ? QStringLiteral("Quillan") : QString::fromStdString(Run().AppTitle);
    QString why;
    if (!box->is(QStringLiteral("您确定要退出吗？"), title, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel,
                 &why))
        qWarning("exit question: %s", qPrintable(why));
    if (!script.done()) qWarning("%s", qPrintable(script.problems()));
    return script.done() && why.isEmpty() && !guard;
}

}  // namespace quillan::test
