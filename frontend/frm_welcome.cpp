#include "frontend/frm_welcome.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "engine/run_context.h"
#include "frontend/artwork.h"
#include "frontend/frm_login.h"
#include "frontend/mod_version.h"
#include "frontend/plain_dialog.h"
#include "frontend/program_end.h"

namespace quillan {

namespace {

// Takes a fractional size, as the title uses 14.25 points and the other bold texts 10.5.
QFont HeiFont(double points) {
    QFont font(QStringLiteral("黑体"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The lower-left picture keeps clear of the texts that reach into its box:
// the closing paragraph above and the service lines to its right.
QPixmap SidePictureWithMargins(QSize box, const QColor& background) {
    constexpr int top = 20;
    constexpr int right = 24;
    QPixmap canvas(box);
    canvas.fill(background);
    QPainter painter(&canvas);
    painter.drawPixmap(0, top, artwork::SidePicture(QSize(box.width() - right, box.height() - top)));
    return canvas;
}

}  // namespace

frmWelcome::frmWelcome(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmWelcome"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Resizable, with a close box but neither minimise nor maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("KorvelERP－Quillan"));
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    setFont(font);
    resize(580, 402);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));

    // The colour of title-bar text: Qt's styles draw a title bar's text in HighlightedText.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    setAutoFillBackground(true);

    buildControls();
    Form_Load();
}

frmWelcome::~frmWelcome() = default;

void frmWelcome::buildControls() {
    // The pictures first, so that every label lies above them.
    Image1 = artwork::NewPicture(this, QStringLiteral("Image1"), QRect(0, -2, 581, 65));
    Image2 = artwork::NewPicture(this, QStringLiteral("Image2"), QRect(0, 222, 219, 129));
    Image1->setPixmap(artwork::Banner(Image1->size()));
    Image2->setPixmap(SidePictureWithMargins(Image2->size(), palette().color(QPalette::Window)));
    setWindowIcon(artwork::ProgramIcon());

    // A label that sizes to its text; it grows when its caption changes.
    auto fitted = [this](const char* name, const QString& text, int x, int y, const QFont* ownFont) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        if (ownFont) label->setFont(*ownFont);
        label->move(x, y);
        label->adjustSize();
        return label;
    };
    auto wrapped = [this](const char* name, const QString& text, int x, int y, int w, int h) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(x, y, w, h);
        return label;
    };

    const QFont title = HeiFont(14.25);
    const QFont bold = HeiFont(10.5);
    Label2 = fitted("Label2", QStringLiteral("欢迎使用KorvelERP-Quillan"), 96, 68, &title);
    labVersion = fitted("labVersion", QStringLiteral("适用版本："), 234, 92, &bold);
    Label6[1] = fitted("Label6_1", QStringLiteral("尊敬的用户："), 32, 94, nullptr);
    Label6[2] = fitted("Label6_2", QStringLiteral("    您好！"), 32, 114, nullptr);
    Label1 = wrapped("Label1",
                     QStringLiteral("感谢您使用 Quillan 单据号维护工具，它核对各类单据的编号计数器与实际最大的编号。"),
                     30, 132, 520, 28);
    Label3 = wrapped("Label3",
                     QStringLiteral("检测只读取数据，不作任何修改；发现不一致时，可在确认已备份 ZXSYSTEM "
                                    "数据库之后进行修复，工具将按实际最大编号改写计数器。使用前请准备好数据库"
                                    "服务器 SA 用户的密码。"),
                     30, 160, 520, 49);
    Label4 =
        wrapped("Label4", QStringLiteral("使用中如有疑问，欢迎与我们联系，我们将竭诚为您服务。"), 32, 216, 520, 25);
    Label6[0] = fitted("Label6_0", QStringLiteral("Quillan 维护工具组"), 384, 264, &bold);
    Label5 = fitted("Label5", QStringLiteral("客户服务电话：010-5550-0199"), 202, 316, &bold);
    Label7 = fitted("Label7", QStringLiteral("技术支持网站：https://support.example.com"), 202, 336, &bold);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    Line1->setLineWidth(1);
    Line1->setGeometry(0, 352, 577, 1);

    labToolNum = fitted("labToolNum", QStringLiteral("工具编号："), 14, 372, &bold);

    Cmd_next = new QPushButton(QStringLiteral("下一步"), this);
    Cmd_next->setObjectName(QStringLiteral("Cmd_next"));
    Cmd_next->setGeometry(408, 366, 73, 25);
    Cmd_Exit = new QPushButton(QStringLiteral("退出"), this);
    Cmd_Exit->setObjectName(QStringLiteral("Cmd_Exit"));
    Cmd_Exit->setGeometry(504, 366, 73, 25);
    for (QPushButton* button : {Cmd_next, Cmd_Exit}) button->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(Cmd_next, Cmd_Exit);
    EnterPressesFocusedButton(this);

    connect(Cmd_next, &QPushButton::clicked, this, [this] { Cmd_next_Click(); });
    connect(Cmd_Exit, &QPushButton::clicked, this, [this] { Cmd_Exit_Click(); });
    Cmd_next->setFocus();
}

// Appends to the captions instead of replacing them, so it may run only once for a window; a
// second call would repeat the edition and the number. InitEdition comes first, before the edition
// label is read.
void frmWelcome::Form_Load() {
    InitEdition();
    labVersion->setText(labVersion->text() + QString::fromStdString(Run().EditionLabel));
    // The label was sized for the shorter caption; without this the added text would be cut off.
    labVersion->adjustSize();
    labToolNum->setText(labToolNum->text() + Pad3(4));
    labToolNum->adjustSize();
}

// The same label serves as the key for the installation test and as the name shown in the message,
// so both always speak of the same edition.
void frmWelcome::Cmd_next_Click() {
    const QString edition = QString::fromStdString(Run().EditionLabel);
    if (!IsEditionInstalled(edition)) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("版本提示"),
                        QStringLiteral("该机器上没有正确安装【") + edition + QStringLiteral("】，请确认！"),
                        QMessageBox::Ok, this);
        // Waits for the user, so the message has been read before the program ends. The return
        // after EndProgram keeps the login window from opening should that call come back.
        box.exec();
        EndProgram();
        return;
    }
    // The login window opens first, so that a window stays open as this one closes.
    (new frmLogin)->show();
    // WA_DeleteOnClose defers the deletion to the event loop, so the click handler still running
    // on this object can finish.
    close();
}

// Ends the program without asking first, unlike the main window, which puts a question before it
// closes.
void frmWelcome::Cmd_Exit_Click() { EndProgram(); }

}  // namespace quillan
