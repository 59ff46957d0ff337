/*
 * Shows the shared ResultText in a read-only window and waits until the user closes it. The text
 * is copied once, during construction, so the report must be complete before ShowResult is called;
 * later changes to it don't appear.
 */
#include "frontend/frm_result.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "engine/run_context.h"
#include "frontend/artwork.h"
#include "frontend/window_registry.h"

namespace quillan {

namespace {
constexpr int kWidth = 397;
constexpr int kHeight = 315;
}  // namespace

QString frmResult::Slogan() { return QStringLiteral("先备份，再修复，数据无忧"); }

frmResult::frmResult(QWidget* owner)
    : PlainDialog(owner, QStringLiteral("frmResult"), QStringLiteral("处理结果"), {kWidth, kHeight}) {
    // Lies beneath the text box, which covers the upper 272 of 315 pixels; only the lowest 43 show
    // the picture.
    Image2 = artwork::NewPicture(this, QStringLiteral("Image2"), QRect(0, 0, kWidth, kHeight),
                                 artwork::Background({kWidth, kHeight}));

    txt_result = new QPlainTextEdit(this);
    txt_result->setObjectName("txt_result");
    txt_result->setGeometry(0, 0, kWidth, 272);
    txt_result->setReadOnly(true);
    // Has to follow setReadOnly, which sets interaction flags of its own; this adds selecting by
    // keyboard.
    txt_result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Report lines are never broken; long ones are reached with the scroll bar.
    txt_result->setLineWrapMode(QPlainTextEdit::NoWrap);
    txt_result->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the button instead of being kept by the text box.
    txt_result->setTabChangesFocus(true);

    const QFont song(QStringLiteral("宋体"), 12);
    Label1 = new QLabel(Slogan(), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 280, 290, 27);
    Label1->setFont(song);
    Label1->setAttribute(Qt::WA_TranslucentBackground);

    CmdOK = new QPushButton(QStringLiteral("确定"), this);
    CmdOK->setObjectName("CmdOK");
    CmdOK->setGeometry(306, 280, 83, 28);
    CmdOK->setFont(song);

    setTabOrder(txt_result, CmdOK);
    EnterPressesFocusedButton(this);
    connect(CmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // Writes into txt_result, so it must come after that box is made.
    Load();
    txt_result->setFocus();
}

void frmResult::Load() { txt_result->setPlainText(QString::fromStdString(Run().ResultText)); }

frmResult* frmResult::Existing() { return SingleInstance<frmResult>::Existing(); }

void frmResult::ShowResult(QWidget* owner) {
    SingleInstance<frmResult>::Get(owner)->exec();  // deletes the window when it returns (WA_DeleteOnClose)
}

}  // namespace quillan
