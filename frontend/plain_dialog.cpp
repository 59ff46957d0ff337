/*
 * Provides dialogs in which Enter clicks only the focused push button and Esc is swallowed. An
 * event filter on the buttons handles Enter before they see it, while PlainDialog overrides the
 * key handling for Esc.
 */
#include "frontend/plain_dialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "frontend/artwork.h"

namespace quillan {

namespace {

class EnterClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // A disabled button lets the key pass on unhandled.
        if (!button || !button->isEnabled()) return false;
        button->click();
        return true;
    }
};

}  // namespace

void EnterPressesFocusedButton(QWidget* window) {
    // The window owns the filter and deletes it. Only buttons that exist at this call are covered,
    // nested ones included.
    auto* filter = new EnterClicks(window);
    // QDialog makes the first auto-default button its default one when shown; with none,
    // Enter on a check box or a text box presses nothing.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(filter);
    }
}

PlainDialog::PlainDialog(QWidget* parent) : QDialog(parent) {}

PlainDialog::PlainDialog(QWidget* parent, const QString& objectName, const QString& title, QSize size)
    : QDialog(parent) {
    setObjectName(objectName);
    // Such a dialog must be created with new, and its pointer is dangling once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(title);
    setWindowIcon(artwork::ProgramIcon());
    setFixedSize(size);
}

void PlainDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // QDialog would reject the dialog on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quillan
