#include "frontend/qt_hooks.h"

#include <QCoreApplication>

#include "engine/run_context.h"
#include "frontend/frm_process.h"
#include "frontend/mod_main.h"

namespace quillan {

QString ProgramTitle() {
    const std::string& title = Run().AppTitle;
    return QString::fromStdString(title.empty() ? std::string(kProgramTitle) : title);
}

MsgAnswer ShowMessageBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title, QWidget* parent) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case MsgIcon::None:
            qicon = QMessageBox::NoIcon;
            break;
        case MsgIcon::Critical:
            qicon = QMessageBox::Critical;
            break;
        case MsgIcon::Exclamation:
            qicon = QMessageBox::Warning;
            break;
        case MsgIcon::Information:
            qicon = QMessageBox::Information;
            break;
    }
    const QMessageBox::StandardButtons qbuttons =
        buttons == MsgButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    QMessageBox box(qicon, title.isEmpty() ? ProgramTitle() : title, text, qbuttons, parent);
    box.setDefaultButton(QMessageBox::Ok);  // the first button, as a message box has it
    box.setWindowModality(Qt::ApplicationModal);
    // Closing an OK/Cancel box by Esc or its close box counts as Cancel. With OK alone, Qt treats
    // that button as the escape button, so the answer is Ok.
    return box.exec() == QMessageBox::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

MsgAnswer QtHooks::ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) {
    return ShowMessageBox(QString::fromStdString(text), buttons, icon, QString::fromStdString(title));
}

void QtHooks::SetProgressText(const std::string& text) { frmProcess::SetProgressText(QString::fromStdString(text)); }

// Pending clicks and timers run inside this call, so slots may change state before the engine
// continues.
void QtHooks::DoEvents() { QCoreApplication::processEvents(); }

QtHooks& TheQtHooks() {
    // Every call returns the same object, whose address stays valid until static destruction.
    static QtHooks hooks;
    return hooks;
}

void InstallQtHooks() { InstallHooks(&TheQtHooks()); }

}  // namespace quillan
