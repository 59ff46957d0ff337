#pragma once

// Answers the modal windows that the code under test opens while it blocks in exec().
//
//   ModalScript script;                                   // starts polling at once
//   auto quit = script.messageBox(QMessageBox::Ok);        // next modal QMessageBox: press OK
//   auto dlg = script.dialog("Dialog", [](QWidget* w) {   // next modal widget named "Dialog"
//       QTest::mouseClick(findChild<QCheckBox>(w, "Check1"), Qt::LeftButton);
//       QTest::mouseClick(findChild<QPushButton>(w, "OKButton"), Qt::LeftButton);
//   });
//   window->close();                                      // blocks in the boxes' exec()
//   QVERIFY2(script.done(), qPrintable(script.problems()));
//   QCOMPARE(quit->text, QString("您确定要退出吗？"));
//   QVERIFY(quit->is("您确定要退出吗？", "Quillan", QMessageBox::NoIcon,
//                    QMessageBox::Ok | QMessageBox::Cancel));
//
// Steps are taken in order, one per modal window. A modal window that no step expects (or of the
// wrong kind) is recorded as a problem and closed unanswered, so a test never hangs on it.
// A step's action runs once the window has been up for one poll, so that its show and focus
// events have been handled.

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

namespace quillan::test {

// What a message box showed when it was answered.
struct SeenBox {
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts;  // in the box's order
    QString pressed;          // text of the button that was pressed

    // True when every property matches; otherwise `why` (if given) says what differed.
    bool is(const QString& text, const QString& title, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
            QString* why = nullptr) const;
    QString describe() const;
};

// What a modal dialog was when the step ran.
struct SeenDialog {
    bool shown = false;
    QString objectName;
    QString title;
};

class ModalScript : public QObject {
    Q_OBJECT
public:
    explicit ModalScript(int pollMs = 10);
    ~ModalScript() override;

    // Next modal QMessageBox: press the standard button `press`.
    std::shared_ptr<SeenBox> messageBox(QMessageBox::StandardButton press);
    // Next modal QMessageBox: press the first button with this role.
    std::shared_ptr<SeenBox> messageBoxRole(QMessageBox::ButtonRole role);
    // Next modal QMessageBox: press the button whose text is `buttonText` (mnemonics ignored).
    std::shared_ptr<SeenBox> messageBoxText(const QString& buttonText);
    // Next modal QMessageBox: inspect it, then `act` answers it (e.g. with a key press).
    std::shared_ptr<SeenBox> messageBoxAct(std::function<void(QMessageBox*)> act);

    // Next modal window that is not a QMessageBox and whose objectName is `objectName`:
    // `act` inspects and answers it (it must close it, or the script closes it afterwards
    // and records a problem).
    std::shared_ptr<SeenDialog> dialog(const QString& objectName, std::function<void(QWidget*)> act);

    // Every step ran and nothing unexpected turned up.
    bool done() const { return steps_.empty() && problems_.isEmpty(); }
    bool allStepsTaken() const { return steps_.empty(); }
    int pendingSteps() const { return int(steps_.size()); }
    QString problems() const;
    // Processes events until every step has run or `timeoutMs` passed (for modeless starts).
    bool waitDone(int timeoutMs = 5000);

private:
    struct Step {
        bool wantsBox = false;
        QString objectName;
        std::function<void(QMessageBox*)> onBox;
        std::function<void(QWidget*)> onDialog;
    };
    void poll();
    void answer(QWidget* modal);
    void dismissUnexpected(QWidget* modal, const QString& why);

    QTimer timer_;
    std::deque<Step> steps_;
    QStringList problems_;
    QPointer<QWidget> candidate_;  // modal seen on the last poll, not yet acted on
    QPointer<QWidget> handled_;    // modal a step has already acted on
    bool busy_ = false;
};

}  // namespace quillan::test
