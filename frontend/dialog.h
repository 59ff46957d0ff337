#pragma once

#include "frontend/plain_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace quillan {

// The backup confirmation before a repair. Its OK button is enabled only while the user has
// ticked that ZXSYSTEM has been backed up; only that button confirms.
class Dialog : public PlainDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* owner = nullptr);

    // Shows the dialog modally over `owner` and returns BackupConfirmed once it has closed.
    static bool Confirm(QWidget* owner);
    static Dialog* Existing();

    QLabel* Image2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void Load();
    void Check1_Click();
    void OKButton_Click();
    void CancelButton_Click();
};

}  // namespace quillan
