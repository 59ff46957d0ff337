#pragma once

#include <QDialog>

class QKeyEvent;

namespace quillan {

// Makes Enter press the push button that has the focus, and only that one, in `window`:
// none of the window's buttons acts as its default button.
void EnterPressesFocusedButton(QWidget* window);

// A dialog without a default or a cancel button: Enter presses the focused button and Esc
// does nothing. Closing it with the close box rejects it. Subclasses call
// EnterPressesFocusedButton(this) once their buttons exist.
class PlainDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlainDialog(QWidget* parent = nullptr);
    // A fixed-size dialog with only a close box, the program icon, deleted when it closes.
    PlainDialog(QWidget* parent, const QString& objectName, const QString& title, QSize size);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quillan
