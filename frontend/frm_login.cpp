#include "frontend/frm_login.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <exception>

#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "engine/sql_text.h"
#include "frontend/artwork.h"
#include "frontend/frm_main.h"
#include "frontend/qt_hooks.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"

namespace quillan {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Appends without choosing: a non-editable QComboBox would otherwise choose the first
// entry of an empty list by itself, without any Click.
void appendEntry(QComboBox* list, const QString& text) {
    // Has to be read before addItem, which may itself change the current index.
    const bool noneChosen = list->currentIndex() < 0;
    list->addItem(text);
    if (noneChosen) list->setCurrentIndex(-1);
}

// The text of field 0; a NULL cannot be listed and stops the listing like any read error.
QString entryText(const db::Recordset& rs) {
    if (rs.IsNull(0)) throw db::DbError("Invalid use of Null");
    return qs(rs.Field(0).toText());
}

void showYearMessage(QWidget* parent) {
    ShowMessageBox(QStringLiteral("无法正确获取帐套信息，") + QStringLiteral("\r\n\n") +
                       QStringLiteral("请确认该服务器上正确安装了X9软件！"),
                   MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"), parent);
}

// The background with the program's band at its top.
QPixmap loginPicture(QSize size) {
    QPixmap picture = artwork::Background(size);
    const QPixmap band = artwork::Banner({480, 72});
    QPainter painter(&picture);
    // In the 540-wide window the band starts at x = 30 and covers y from 10 to 82, just above the
    // first label at 96.
    painter.drawPixmap((size.width() - band.width()) / 2, 10, band);
    return picture;
}

// Focus changes the user makes, as opposed to a window (de)activation, a pop-up list
// opening or closing, or a message box giving the focus back.
bool userMove(const QFocusEvent* e) {
    switch (e->reason()) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        // A plain setFocus call carries this reason too, so code that moves the focus itself has
        // to raise movingFocusBack_ or inGotFocus_ where the move must not count.
        case Qt::OtherFocusReason:
            return true;
        default:
            return false;
    }
}

}  // namespace

// An entry reads like "[001]Name". Cob_Account_Click passes this whole text to SelectAccount, so
// the format matters beyond display.
std::string AccountQuery() { return "SELECT '[' + CACC_ID + ']'+CACC_NAME FROM ZXSYSTEM..ZA_ACCOUNT ORDER BY CACC_ID"; }

// The ascending order puts the highest year last, and getYear relies on that for its choice. accId
// stands inside quotes and goes through SqlLiteralText first.
std::string YearQuery(const std::string& accId) {
    return std::string(" SELECT  distinct iYear") + " FROM    ZXSystem..ZA_period" + " where   cAcc_ID='" +
           SqlLiteralText(accId) + "' order by iYear";
}

frmLogin::frmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("登陆"));
    setWindowIcon(artwork::ProgramIcon());
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    setFont(font);
    setFixedSize(540, 344);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));

    buildControls();
    connectEvents();
    txtServer->setFocus();
}

frmLogin::~frmLogin() = default;

void frmLogin::buildControls() {
    // Created first, so it lies below every control.
    Image1 = artwork::NewPicture(this, QStringLiteral("Image1"), QRect(0, 0, 540, 344));
    Image1->setPixmap(loginPicture(Image1->size()));

    auto label = [this](const char* name, const QString& text, int x, int y, int w, int h) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, h);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setAutoFillBackground(false);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("服务器："), 142, 96, 73, 12);
    Label2 = label("Label2", QStringLiteral("SA密码："), 142, 131, 73, 12);
    Label3 = label("Label3", QStringLiteral("帐套："), 142, 165, 73, 12);
    Label4 = label("Label4", QStringLiteral("会计年度："), 155, 200, 60, 12);
    Label4->adjustSize();  // sizes itself to its text, from its top-left corner

    txtServer = new QLineEdit(QStringLiteral("(local)"), this);
    txtServer->setObjectName(QStringLiteral("txtServer"));
    txtServer->setGeometry(212, 91, 179, 22);

    txtPass = new QLineEdit(this);
    txtPass->setObjectName(QStringLiteral("txtPass"));
    txtPass->setGeometry(212, 126, 179, 22);
    txtPass->setEchoMode(QLineEdit::Password);
    // The style's own mask is a dot; every character of the password shows as "*".
    txtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    Cob_Account = new QComboBox(this);
    Cob_Account->setObjectName(QStringLiteral("Cob_Account"));
    Cob_Account->setGeometry(212, 162, 179, 20);
    Cob_Account->setEditable(false);

    Cob_Year = new QComboBox(this);
    Cob_Year->setObjectName(QStringLiteral("Cob_Year"));
    Cob_Year->setGeometry(212, 196, 179, 20);
    Cob_Year->setEditable(false);

    Cmd_OK = new QPushButton(QStringLiteral("确定"), this);
    Cmd_OK->setObjectName(QStringLiteral("Cmd_OK"));
    Cmd_OK->setGeometry(200, 250, 65, 25);
    Cmd_OK->setAutoDefault(true);
    Cmd_OK->setDefault(true);

    Cmd_Exit = new QPushButton(QStringLiteral("退出"), this);
    Cmd_Exit->setObjectName(QStringLiteral("Cmd_Exit"));
    Cmd_Exit->setGeometry(292, 250, 65, 25);
    Cmd_Exit->setAutoDefault(true);

    for (QWidget* w :
         {static_cast<QWidget*>(txtServer), static_cast<QWidget*>(txtPass), static_cast<QWidget*>(Cob_Account),
          static_cast<QWidget*>(Cob_Year), static_cast<QWidget*>(Cmd_OK), static_cast<QWidget*>(Cmd_Exit)})
        w->setFocusPolicy(Qt::StrongFocus);
    QWidget::setTabOrder(txtServer, txtPass);
    QWidget::setTabOrder(txtPass, Cob_Account);
    QWidget::setTabOrder(Cob_Account, Cmd_OK);
    QWidget::setTabOrder(Cmd_OK, Cmd_Exit);
    QWidget::setTabOrder(Cmd_Exit, Cob_Year);
    QWidget::setTabOrder(Cob_Year, txtServer);
}

void frmLogin::connectEvents() {
    connect(txtServer, &QLineEdit::textChanged, this, [this] { txt_Change(); });
    connect(txtPass, &QLineEdit::textChanged, this, [this] { txt_Change(); });
    // activated comes only from the user's choice; choices made in code raise Click themselves.
    connect(Cob_Account, &QComboBox::activated, this, [this] { Cob_Account_Click(); });
    connect(Cob_Year, &QComboBox::activated, this, [this] { Cob_Year_Click(); });
    connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
    connect(Cmd_Exit, &QPushButton::clicked, this, [this] { Cmd_Exit_Click(); });
    txtServer->installEventFilter(this);
    txtPass->installEventFilter(this);
    Cob_Account->installEventFilter(this);
}

// Notes only leaving a text box and entering the account list, and only when the user caused it.
// The event is always passed on, so the controls still see their own focus changes.
bool frmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == txtServer || watched == txtPass)) {
        if (!movingFocusBack_ && userMove(static_cast<QFocusEvent*>(event))) {
            leaving_ = static_cast<QLineEdit*>(watched);
            scheduleFocusWork();
        }
    } else if (event->type() == QEvent::FocusIn && watched == Cob_Account) {
        // inGotFocus_ keeps focus changes during connecting from asking for a second fill.
        if (!movingFocusBack_ && !inGotFocus_ && userMove(static_cast<QFocusEvent*>(event))) {
            entering_ = true;
            scheduleFocusWork();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog would otherwise treat Esc as reject and close the window.
void frmLogin::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Esc does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Tabbing from the password to the account list raises a FocusOut and a FocusIn; the flag folds
// both into one run. The zero delay lets the focus change finish first, and with this as context
// the call is dropped if the window is destroyed before it.
void frmLogin::scheduleFocusWork() {
    if (focusWorkQueued_) return;
    focusWorkQueued_ = true;
    QTimer::singleShot(0, this, [this] { runFocusWork(); });
}

void frmLogin::runFocusWork() {
    focusWorkQueued_ = false;
    // The notes are copied and cleared before any work, because a message box runs its own event
    // loop, in which new focus changes may be noted and queued. QPointer turns null if the box is
    // deleted meanwhile.
    QPointer<QLineEdit> left = leaving_;
    const bool entered = entering_;
    leaving_ = nullptr;
    entering_ = false;
    // Once the window is closing or hidden, an empty server name must no longer bring up a
    // message.
    if (closing_ || !isVisible()) return;
    // Clicking the list may have opened its pop-up, which would hold the mouse and keyboard while
    // a message box is shown.
    if (Cob_Account->view()->isVisible()) Cob_Account->hidePopup();

    if (left) txt_LostFocus(left);
    // After a LostFocus that put the focus back, the list did not keep the focus: no GotFocus.
    if (entered && focusWidget() == Cob_Account) Cob_Account_GotFocus();
}

// setCurrentIndex does not raise activated, so the Click handler is called by hand. It runs even
// when the index was already the current one.
void frmLogin::chooseAccount(int index) {
    Cob_Account->setCurrentIndex(index);
    Cob_Account_Click();
}

void frmLogin::chooseYear(int index) {
    Cob_Year->setCurrentIndex(index);
    Cob_Year_Click();
}

// Entries belong to the server and password they were read with. Clearing also leaves both lists
// without a choice, so Cmd_OK cannot go on with old ones.
void frmLogin::txt_Change() {
    Cob_Account->clear();
    Cob_Year->clear();
}

// Leaving either box checks the server name only; an empty password is allowed. The focus returns
// to the box that was left, which can be the password box.
void frmLogin::txt_LostFocus(QLineEdit* box) {
    if (!txtServer->text().isEmpty()) return;
    ShowMessageBox(QStringLiteral("请输入服务器名称！"), MsgButtons::Ok, MsgIcon::None, QStringLiteral("登陆提示"),
                   this);
    // setFocus delivers its focus events before it returns, so the flag covers just those. Without
    // it, going back from txtPass to txtServer would count as leaving txtPass and bring up the
    // message again.
    movingFocusBack_ = true;
    box->setFocus(Qt::OtherFocusReason);
    movingFocusBack_ = false;
}

void frmLogin::Cob_Account_GotFocus() {
    // A filled list is kept until the server or password text changes. After a failed attempt it
    // is still empty, so the next visit tries again.
    if (Cob_Account->count() > 0) return;
    inGotFocus_ = true;
    if (ConnectServer(txtServer->text().toStdString(), "SA", txtPass->text().toStdString())) getAccount();
    inGotFocus_ = false;
}

void frmLogin::Cob_Account_Click() {
    // Must precede getYear, whose query uses the account in Run().AccId.
    SelectAccount(Cob_Account->currentText().toStdString());
    getYear();
}

void frmLogin::Cob_Year_Click() { Run().AccYear = Cob_Year->currentText().toStdString(); }

void frmLogin::getAccount() {
    Cob_Account->clear();
    db::Recordset rs;
    try {
        rs.Open(AccountQuery(), UseServerConnection(), db::adOpenStatic, db::adLockOptimistic, db::adCmdUnspecified);
        // The static cursor makes the count available before reading; a negative count, meaning
        // unknown, is treated like an empty result.
        if (rs.RecordCount() <= 0) {
            // No accounts: the user is sent back to the password box without a message.
            txtPass->setFocus(Qt::OtherFocusReason);
        } else {
            while (!rs.Eof()) {
                appendEntry(Cob_Account, entryText(rs));
                rs.MoveNext();
            }
            // This leads through Cob_Account_Click into getYear, which opens its own recordset
            // while this one is still open.
            chooseAccount(0);
        }
        rs.Close();
    } catch (const std::exception&) {
        // The account list stays silent: what was read stays listed, nothing is chosen.
    }
}

void frmLogin::getYear() {
    // Emptied before the query, so a failure cannot leave the previous account's years on display.
    Cob_Year->clear();
    db::Recordset rs;
    try {
        rs.Open(YearQuery(Run().AccId), UseServerConnection(), db::adOpenStatic, db::adLockOptimistic,
                db::adCmdUnspecified);
        const long count = rs.RecordCount();
        if (count <= 0) {
            showYearMessage(this);
        } else {
            while (!rs.Eof()) {
                appendEntry(Cob_Year, entryText(rs));
                rs.MoveNext();
            }
            // The last entry is the highest year: with 2022, 2023 and 2024 the count is 3 and
            // index 2 selects 2024. If reading breaks off earlier, the years read so far stay
            // listed with none chosen, and Cmd_OK asks for one.
            chooseYear(static_cast<int>(count - 1));
        }
        rs.Close();
    } catch (const std::exception&) {
        showYearMessage(this);
    }
}

void frmLogin::Cmd_OK_Click() {
    // Whatever fails in here stops this click only: it is shown, and the window stays usable.
    try {
        OpenChosenAccount();
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Exclamation, ProgramTitle(), this);
    } catch (...) {
        ShowMessageBox(QStringLiteral("发生未知错误，未能打开所选帐套。"), MsgButtons::Ok, MsgIcon::Exclamation,
                       ProgramTitle(), this);
    }
}

void frmLogin::OpenChosenAccount() {
    const QString account = Cob_Account->currentText();
    if (account.isEmpty()) return;
    // Characters 2 to 4 of a longer id would be another account's.
    if (!HasThreeCharacterAccountId(account.toStdString())) {
        ShowMessageBox(
            QStringLiteral("帐套“") + account + QStringLiteral("”的编号不是三个字符，本工具不能处理该帐套！"),
            MsgButtons::Ok, MsgIcon::Exclamation, ProgramTitle(), this);
        return;
    }
    // Without a chosen year AccYear may still hold another account's year.
    if (Cob_Year->currentIndex() < 0) {
        ShowMessageBox(QStringLiteral("请选择会计年度！"), MsgButtons::Ok, MsgIcon::None, QStringLiteral("登陆提示"),
                       this);
        return;
    }
    RunContext& run = Run();
    run.DataDbName = "ZXDATA_" + run.AccId + "_" + run.AccYear;
    try {
        UseServerConnection().SetDefaultDatabase(run.DataDbName);
    } catch (const db::DbError& e) {
        ShowMessageBox(
            QStringLiteral("无法打开帐套数据库 ") + qs(run.DataDbName) + QStringLiteral("：") + qs(e.description()),
            MsgButtons::Ok, MsgIcon::Exclamation, ProgramTitle(), this);
        return;
    }
    frmMain::Open();
    closing_ = true;
    close();
}

// Closes the connection first; if that fails, the error is shown and the window stays open.
void frmLogin::Cmd_Exit_Click() {
    try {
        DisconnectServer();
    } catch (const db::DbError& e) {
        ShowMessageBox(qs(e.description()), MsgButtons::Ok, MsgIcon::Exclamation, ProgramTitle(), this);
        return;
    }
    closing_ = true;
    close();
}

}  // namespace quillan
