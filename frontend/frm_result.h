#pragma once

#include "frontend/plain_dialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillan {

// The result window: shows the report text of the run that has just ended, read-only.
class frmResult : public PlainDialog {
    Q_OBJECT
public:
    explicit frmResult(QWidget* owner = nullptr);

    // Shows ResultText modally over `owner`; returns when the user has closed the window.
    static void ShowResult(QWidget* owner);
    static frmResult* Existing();

    static QString Slogan();

    QLabel* Image2 = nullptr;
    QPlainTextEdit* txt_result = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* CmdOK = nullptr;

private:
    void Load();
};

}  // namespace quillan
