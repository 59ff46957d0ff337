#pragma once

#include <QWidget>
#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace quillan {

// The first wizard window: greets the user, names the edition the tool serves
// and hands over to the login window once that edition is found installed.
// Deletes itself when closed.
class frmWelcome : public QWidget {
    Q_OBJECT
public:
    explicit frmWelcome(QWidget* parent = nullptr);
    ~frmWelcome() override;

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    std::array<QLabel*, 3> Label6{};  // objectNames Label6_0 .. Label6_2
    QLabel* Label7 = nullptr;
    QLabel* labVersion = nullptr;
    QLabel* labToolNum = nullptr;
    QFrame* Line1 = nullptr;
    QPushButton* Cmd_next = nullptr;
    QPushButton* Cmd_Exit = nullptr;

private:
    void buildControls();
    void Form_Load();
    void Cmd_next_Click();
    void Cmd_Exit_Click();
};

}  // namespace quillan
