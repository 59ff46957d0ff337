#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillan {

// The fixed account-list query.
std::string AccountQuery();
// The year query for one account id; a quote inside the id is doubled.
std::string YearQuery(const std::string& accId);

// Login window: server, SA password, account set and fiscal year.
// Deletes itself when closed.
class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    // Fills Cob_Account from the server and chooses the first account.
    void getAccount();
    // Fills Cob_Year for the current AccId and chooses the latest year.
    void getYear();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtServer = nullptr;
    QLineEdit* txtPass = nullptr;
    QComboBox* Cob_Account = nullptr;
    QComboBox* Cob_Year = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Exit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void connectEvents();

    // Choosing an entry from code raises the list's Click at once, as a user's choice does.
    void chooseAccount(int index);
    void chooseYear(int index);

    void txt_Change();
    void txt_LostFocus(QLineEdit* box);
    void Cob_Account_GotFocus();
    void Cob_Account_Click();
    void Cob_Year_Click();
    void Cmd_OK_Click();
    void OpenChosenAccount();
    void Cmd_Exit_Click();

    void scheduleFocusWork();
    void runFocusWork();

    // Focus changes are handled once the toolkit has finished moving the focus, so that
    // a warning shown on leaving a box never runs inside a focus change.
    QPointer<QLineEdit> leaving_;  // box the user left, its LostFocus still to run
    bool entering_ = false;        // the user moved into Cob_Account, its GotFocus still to run
    bool focusWorkQueued_ = false;
    bool movingFocusBack_ = false;  // a LostFocus is putting the focus back: not a user move
    bool inGotFocus_ = false;
    bool closing_ = false;
};

}  // namespace quillan
