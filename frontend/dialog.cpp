/*
 * Asks the user to confirm a backup before the database is changed, and hands the answer back
 * through BackupConfirmed in the run context. The constructor builds the controls and ends by
 * clearing that flag; ticking the box only unlocks the OK button, and pressing OK sets the flag.
 * Confirm reads the answer from the run context because the dialog object no longer exists once
 * exec has returned.
 */
#include "frontend/dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "engine/run_context.h"
#include "frontend/artwork.h"
#include "frontend/window_registry.h"

namespace quillan {

namespace {
constexpr int kWidth = 402;
constexpr int kHeight = 188;
}  // namespace

Dialog::Dialog(QWidget* owner)
    : PlainDialog(owner, QStringLiteral("Dialog"), QStringLiteral("备份提示"), {kWidth, kHeight}) {
    // Created first so that the background lies beneath the other controls.
    Image2 = artwork::NewPicture(this, QStringLiteral("Image2"), QRect(0, 0, kWidth, kHeight),
                                 artwork::Background({kWidth, kHeight}));

    Image1 =
        artwork::NewPicture(this, QStringLiteral("Image1"), QRect(12, 14, 104, 62), artwork::SidePicture({104, 62}));

    // One palette for both warning labels; only the text colour is set.
    const QPalette red = [] {
        QPalette p;
        p.setColor(QPalette::WindowText, Qt::red);
        return p;
    }();

    Label1 = new QLabel(QStringLiteral("重要提示："), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(126, 14, 264, 22);
    QFont heading(QStringLiteral("宋体"), 12);
    heading.setBold(true);
    Label1->setFont(heading);
    Label1->setPalette(red);

    Label2 = new QLabel(QStringLiteral("    执行该操作将对后台数据库进行修改！请确认您已经做好数据备份！"), this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(126, 44, 264, 44);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setPalette(red);

    Check1 = new QCheckBox(QStringLiteral("已确认做好数据(ZXSYSTEM库)备份"), this);
    Check1->setObjectName("Check1");
    Check1->setGeometry(126, 100, 264, 22);

    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(222, 148, 80, 27);
    // Matches the unticked Check1, whose toggled signal is not raised for its initial state.
    OKButton->setEnabled(false);

    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(310, 148, 80, 27);

    for (QLabel* l : {Image2, Image1, Label1, Label2}) l->setFocusPolicy(Qt::NoFocus);
    setTabOrder(OKButton, CancelButton);
    // Tab goes from OK to Cancel and then to the tick box, although the box stands above both
    // buttons.
    setTabOrder(CancelButton, Check1);
    EnterPressesFocusedButton(this);

    connect(Check1, &QCheckBox::toggled, this, &Dialog::Check1_Click);
    connect(OKButton, &QPushButton::clicked, this, &Dialog::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &Dialog::CancelButton_Click);

    Load();
    // OKButton is disabled, so the first button in the tab order that can take the focus opens with it.
    CancelButton->setFocus();
}

// Clearing the flag here means that Cancel, or closing the window, leaves it false.
void Dialog::Load() { Run().BackupConfirmed = false; }

// toggled arrives after the state has changed, so isChecked is already the new value; removing the
// tick locks the button again.
void Dialog::Check1_Click() { OKButton->setEnabled(Check1->isChecked()); }

void Dialog::OKButton_Click() {
    // Set before accept, so the flag already holds when the dialog closes and Confirm reads it.
    Run().BackupConfirmed = true;
    accept();
}

void Dialog::CancelButton_Click() { reject(); }

Dialog* Dialog::Existing() { return SingleInstance<Dialog>::Existing(); }

bool Dialog::Confirm(QWidget* owner) {
    SingleInstance<Dialog>::Get(owner)->exec();  // deletes the dialog when it returns (WA_DeleteOnClose)
    return Run().BackupConfirmed;
}

}  // namespace quillan
