#pragma once

#include <QStringList>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillan {

// The main window: the document types still available (LV_Ori) and those chosen (LV_Excu),
// moved between the lists by four buttons and by double clicks; the toolbar runs a check or a
// repair over the chosen types, or closes the window after asking.
//
// While a run is going on the window receives events (the run lets them through so the
// progress window repaints), so it holds off what would spoil the run: a second toolbar click,
// any move between the lists and its own closing do nothing until the run has ended. The
// toolbar and the move buttons are greyed meanwhile, so the user sees why.
class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain();

    // Creates the window when there is none and shows it without waiting.
    static frmMain* Open();
    static frmMain* Existing();

    // The keys of LV_Ori after Load, top to bottom.
    static QStringList LoadOrder();
    static QString EntryKey(const QTreeWidgetItem* item);
    static QString CreditText();

    bool IsRunning() const { return running_; }

    QLabel* Image2 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QFrame* Frame1 = nullptr;
    QTreeWidget* LV_Ori = nullptr;
    QFrame* Frame2 = nullptr;
    QPushButton* Cmd_SelectOne = nullptr;
    QPushButton* Cmd_SelectAll = nullptr;
    QPushButton* Cmd_UnSelectOne = nullptr;
    QPushButton* Cmd_UnSelectAll = nullptr;
    QFrame* Frame3 = nullptr;
    QTreeWidget* LV_Excu = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panel1 = nullptr;
    QLabel* Panel2 = nullptr;
    QLabel* Panel3 = nullptr;
    // The toolbar's keyed buttons.
    QAction* ButtonCheck = nullptr;
    QAction* ButtonUpdate = nullptr;
    QAction* ButtonExit = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RunGuard;

    void Load();
    void Toolbar1_ButtonClick(QAction* button);
    void CheckRun();
    void UpdateRun();
    void MoveOne(QTreeWidget* source, QTreeWidget* target);
    void MoveAll(QTreeWidget* source, QTreeWidget* target);
    void SetRunning(bool running);
    // Asks the exit question; on OK the window closes and with it the program.
    void AskToExit();

    bool running_ = false;
    bool asking_ = false;         // the exit question is shown
    bool askQueued_ = false;      // a close request's question is about to be shown
    bool exitConfirmed_ = false;  // OK was answered: the next close goes through
};

}  // namespace quillan
