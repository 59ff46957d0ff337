// The login window driven as a user drives it, against local servers made in temporary
// directories: typing, Tab, Enter, mouse clicks and list choices, every modal box answered.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "frontend/artwork.h"
#include "frontend/frm_login.h"
#include "frontend/qt_hooks.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"
#include "tools/erp_schema/erp_schema.h"

using namespace quillan;
using quillan::test::ModalScript;

namespace {

constexpr const char* kPassword = "Login#Pw1";

const QString kYearText = QStringLiteral("无法正确获取帐套信息，\r\n\n请确认该服务器上正确安装了X9软件！");
const QString kServerWarning = QStringLiteral("请输入服务器名称！");

// A local server directory with the SA login and an empty ZXSYSTEM.
class Server {
public:
    Server() : path_(tmp_.filePath("server").toStdString())
    {
        erp::CreateServer(path_, kPassword, db::local::HashStrength::Fast);
        erp::CreateSystemDatabase(path_);
    }
    Server& account(const std::string& id, const std::string& name)
    {
        erp::AddAccount(path_, id, name);
        return *this;
    }
    // Periods 1..periods of `year`, and the year's data database unless told otherwise.
    Server& year(const std::string& id, int year, int periods = 1, bool withDataDb = true)
    {
        for (int p = 1; p <= periods; ++p) erp::AddPeriod(path_, id, year, p);
        if (withDataDb) erp::CreateDataDatabase(path_, id, year);
        return *this;
    }
    const std::string& path() const { return path_; }
    QString qpath() const { return QString::fromStdString(path_); }

private:
    QTemporaryDir tmp_;
    std::string path_;
};

// Two accounts; 001 has several periods in 2009 and 2010, 002 only 2011.
std::unique_ptr<Server> demoServer()
{
    auto s = std::make_unique<Server>();
    s->account("002", "分公司").account("001", "总公司");
    s->year("001", 2010, 3).year("001", 2009, 2).year("002", 2011, 1);
    return s;
}

QStringList items(QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// Lets queued focus handling and the boxes' event loops run.
void settle(int ms = 30) { QTest::qWait(ms); }

}  // namespace

class TestLogin : public QObject {
    Q_OBJECT

private:
    QPointer<frmLogin> w;
    std::vector<std::string> statements;

    frmLogin* openLogin()
    {
        w = new frmLogin;
        w->show();
        if (!QTest::qWaitForWindowActive(w)) qWarning("login window not active");
        return w;
    }
    // The window becomes active again once a box it opened has closed.
    void reactivate()
    {
        if (!w) return;
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w);
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QWidget* target = w->focusWidget() ? w->focusWidget() : w.data();
        QTest::keyClick(target, k, mod);
        settle();
    }
    void type(QLineEdit* box, const QString& text)
    {
        QTest::keyClicks(box, text);
        settle();
    }
    // Clicks into the box, selects all its text and types over it.
    void retype(QLineEdit* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        settle();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        type(box, text);
    }
    // Next message box: OK, and the login window active again at once, as a desktop may
    // reactivate it before the code that opened the box goes on.
    std::shared_ptr<quillan::test::SeenBox> okThenActive(ModalScript& script)
    {
        return script.messageBoxAct([this](QMessageBox* box) {
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            if (!w) return;
            w->activateWindow();
            (void)QTest::qWaitForWindowActive(w);
        });
    }
    // Statements sent on the server connection from now on.
    void watchStatements()
    {
        statements.clear();
        UseServerConnection().SetStatementObserver([this](std::string_view sql) { statements.emplace_back(sql); });
    }
    int count(const std::string& sql) const { return int(std::count(statements.begin(), statements.end(), sql)); }
    // Types the server and password, then Tabs from the password into the account list.
    void logIn(const QString& server, const QString& password)
    {
        QTest::keyClick(w->txtServer, Qt::Key_A, Qt::ControlModifier);
        type(w->txtServer, server);
        key(Qt::Key_Tab);
        type(w->txtPass, password);
        key(Qt::Key_Tab);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Run().AppTitle = "Quillan";
        InstallQtHooks();
    }

    void init()
    {
        RunContext& run = Run();
        run.AccId.clear();
        run.AccYear.clear();
        run.DataDbName.clear();
        watchStatements();
    }

    void cleanup()
    {
        const QStringList left = quillan::test::takeLeftoverWindows();
        DisconnectServer();
        QVERIFY2(left.isEmpty(), qPrintable("windows left open: " + left.join(", ")));
    }

    void layout()
    {
        openLogin();
        QCOMPARE(w->windowTitle(), QStringLiteral("登陆"));
        QCOMPARE(w->size(), QSize(540, 344));
        QCOMPARE(w->minimumSize(), QSize(540, 344));
        QCOMPARE(w->maximumSize(), QSize(540, 344));
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        const QRect screen = w->screen()->availableGeometry();
        QVERIFY2(qAbs(w->geometry().center().x() - screen.center().x()) <= 1 &&
                     qAbs(w->geometry().center().y() - screen.center().y()) <= 1,
                 "window is not centred");

        struct Place { const char* name; QString text; QRect rect; };
        const Place places[] = {
            {"Label1", QStringLiteral("服务器："), {142, 96, 73, 12}},
            {"txtServer", QStringLiteral("(local)"), {212, 91, 179, 22}},
            {"Label2", QStringLiteral("SA密码："), {142, 131, 73, 12}},
            {"txtPass", QString(), {212, 126, 179, 22}},
            {"Label3", QStringLiteral("帐套："), {142, 165, 73, 12}},
            {"Cob_Account", QString(), {212, 162, 179, 20}},
            {"Label4", QStringLiteral("会计年度："), {155, 200, 60, 12}},
            {"Cob_Year", QString(), {212, 196, 179, 20}},
            {"Cmd_OK", QStringLiteral("确定"), {200, 250, 65, 25}},
            {"Cmd_Exit", QStringLiteral("退出"), {292, 250, 65, 25}},
            {"Image1", QString(), {0, 0, 540, 344}},
        };
        for (const Place& p : places) {
            QWidget* c = w->findChild<QWidget*>(p.name);
            QVERIFY2(c, p.name);
            if (c == w->Label4) {
                // Sizes itself to its text from its designed top-left corner.
                QCOMPARE(c->pos(), p.rect.topLeft());
                QCOMPARE(c->size(), c->sizeHint());
                QVERIFY(c->width() >= QFontMetrics(c->font()).horizontalAdvance(w->Label4->text()));
            } else {
                QCOMPARE(c->geometry(), p.rect);
            }
            QCOMPARE(c->font().family(), QStringLiteral("宋体"));
            QCOMPARE(c->font().pointSize(), 9);
            QString text;
            if (auto* l = qobject_cast<QLabel*>(c)) {
                text = l->text();
                if (c != w->Image1) QCOMPARE(l->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
                text = e->text();
            } else if (auto* b = qobject_cast<QPushButton*>(c)) {
                text = b->text();
            } else if (auto* cb = qobject_cast<QComboBox*>(c)) {
                QVERIFY(!cb->isEditable());
                QCOMPARE(cb->count(), 0);
                QCOMPARE(cb->currentIndex(), -1);
            }
            QCOMPARE(text, p.text);
        }
        QCOMPARE(w->txtPass->echoMode(), QLineEdit::Password);
        QVERIFY(w->Cmd_OK->isDefault());
        QVERIFY(!w->Image1->pixmap().isNull());
        // The program icon, as the other windows carry it.
        QVERIFY(!w->windowIcon().isNull());
        QCOMPARE(w->windowIcon().pixmap(32).toImage(), artwork::ProgramIcon().pixmap(32).toImage());
        // The picture lies below every control.
        QCOMPARE(w->children().indexOf(w->Image1), 0);
        QCOMPARE(w->childAt(220, 100), static_cast<QWidget*>(w->txtServer));

        // Focus order, walked with Tab and Backtab (the lists are empty, the server box
        // is filled, so only the account list acts: on a server that does not exist).
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtServer));
        QWidget* chain = w->txtServer;
        QStringList order;
        for (int i = 0; i < 6; ++i) {
            chain = chain->nextInFocusChain();
            while (chain->focusPolicy() == Qt::NoFocus) chain = chain->nextInFocusChain();
            order << chain->objectName();
        }
        QCOMPARE(order, QStringList({"txtPass", "Cob_Account", "Cmd_OK", "Cmd_Exit", "Cob_Year", "txtServer"}));

        // Every typed character of the password shows as "*", whatever the style's own mask.
        QTest::keyClicks(w->txtPass, QStringLiteral("pw 1"));
        QCOMPARE(w->txtPass->text(), QStringLiteral("pw 1"));
        QCOMPARE(w->txtPass->displayText(), QStringLiteral("****"));
        w->txtPass->setText(QStringLiteral("密码"));
        QCOMPARE(w->txtPass->displayText(), QStringLiteral("**"));
        QCOMPARE(w->txtPass->font().family(), QStringLiteral("宋体"));
        QCOMPARE(w->txtPass->font().pointSize(), 9);
        w->close();
    }

    // Fresh window: focus in the server box; Enter and Esc do nothing anywhere but on a button.
    void enterAndEscDoNothingWhileEmpty()
    {
        ModalScript script;
        openLogin();
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtServer));
        key(Qt::Key_Return);
        key(Qt::Key_Escape);
        QVERIFY(w && w->isVisible());
        key(Qt::Key_Tab);  // to the password box: connects nothing
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtPass));
        key(Qt::Key_Enter);
        key(Qt::Key_Return);
        key(Qt::Key_Escape);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtPass));
        QCOMPARE(w->Cob_Account->count(), 0);
        QVERIFY(statements.empty());
        QVERIFY(!Run().ServerConnection || Run().ServerConnection->State() == db::adStateClosed);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    void tabIntoAccountListFillsBothLists()
    {
        auto server = demoServer();
        ModalScript script;
        openLogin();
        logIn(server->qpath(), kPassword);

        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cob_Account));
        QCOMPARE(items(w->Cob_Account), QStringList({"[001]总公司", "[002]分公司"}));
        QCOMPARE(w->Cob_Account->currentIndex(), 0);
        // Several periods per year: each year once, ascending, the latest chosen.
        QCOMPARE(items(w->Cob_Year), QStringList({"2009", "2010"}));
        QCOMPARE(w->Cob_Year->currentIndex(), 1);
        QCOMPARE(Run().AccId, std::string("001"));
        QCOMPARE(Run().AccYear, std::string("2010"));
        QCOMPARE(Run().ServerConnection->State(), db::adStateOpen);
        // The exact statements, each once (a choice from code raises its Click only once).
        const std::vector<std::string> expected = {
            "SELECT '[' + CACC_ID + ']'+CACC_NAME FROM ZXSYSTEM..ZA_ACCOUNT ORDER BY CACC_ID",
            " SELECT  distinct iYear FROM    ZXSystem..ZA_period where   cAcc_ID='001' order by iYear"};
        QCOMPARE(statements, expected);

        // Out of the filled list and back in: no new connection, no query.
        key(Qt::Key_Backtab);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtPass));
        key(Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cob_Account));
        QCOMPARE(statements.size(), size_t(2));

        // The user chooses the other account with the keyboard: its years replace the list.
        key(Qt::Key_Down);
        QCOMPARE(w->Cob_Account->currentText(), QStringLiteral("[002]分公司"));
        QCOMPARE(Run().AccId, std::string("002"));
        QCOMPARE(items(w->Cob_Year), QStringList({"2011"}));
        QCOMPARE(Run().AccYear, std::string("2011"));
        QCOMPARE(count(" SELECT  distinct iYear FROM    ZXSystem..ZA_period where   cAcc_ID='002' order by iYear"), 1);

        // Back to 001, then an earlier year: Tab goes list -> 确定 -> 退出 -> year list.
        key(Qt::Key_Up);
        QCOMPARE(Run().AccYear, std::string("2010"));
        key(Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cmd_OK));
        key(Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cmd_Exit));
        key(Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cob_Year));
        key(Qt::Key_Up);
        QCOMPARE(w->Cob_Year->currentText(), QStringLiteral("2009"));
        QCOMPARE(Run().AccYear, std::string("2009"));
        key(Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtServer));
        QCOMPARE(Run().AccId, std::string("001"));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    // Entering the account list with the mouse connects too, and a choice from its
    // pop-up list raises its Click once.
    void mouseEntryAndPopupChoice()
    {
        auto server = demoServer();
        ModalScript script;
        openLogin();
        retype(w->txtServer, server->qpath());
        QTest::mouseClick(w->txtPass, Qt::LeftButton);
        type(w->txtPass, kPassword);
        QTest::mouseClick(w->Cob_Account, Qt::LeftButton);
        settle();
        QCOMPARE(items(w->Cob_Account), QStringList({"[001]总公司", "[002]分公司"}));
        QCOMPARE(Run().AccYear, std::string("2010"));

        statements.clear();
        w->Cob_Account->showPopup();
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QAbstractItemView* view = w->Cob_Account->view();
        QVERIFY(view->isVisible());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
        settle();
        QVERIFY(!view->isVisible());
        QCOMPARE(Run().AccId, std::string("002"));
        QCOMPARE(Run().AccYear, std::string("2011"));
        QCOMPARE(statements.size(), size_t(1));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    // The error once per entry: the focus coming back from the box is no new entry.
    void wrongPasswordRetriesOnlyOnRealEntry()
    {
        auto server = demoServer();
        ModalScript script;
        auto first = okThenActive(script);
        openLogin();
        logIn(server->qpath(), "wrong");
        QVERIFY(script.waitDone());
        reactivate();
        QVERIFY2(first->is("Login failed for user 'SA'.", "Quillan", QMessageBox::NoIcon, QMessageBox::Ok),
                 qPrintable(first->describe()));
        QCOMPARE(w->Cob_Account->count(), 0);
        QCOMPARE(w->Cob_Year->count(), 0);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cob_Account));
        // Enter presses 确定, which does nothing without an account.
        key(Qt::Key_Return);
        QVERIFY(w && w->isVisible());
        QVERIFY(statements.empty());
        QVERIFY2(script.done(), qPrintable(script.problems()));  // no second box

        // A real entry tries again, with the texts then in the boxes.
        auto second = script.messageBox(QMessageBox::Ok);
        key(Qt::Key_Backtab);
        key(Qt::Key_Tab);
        QVERIFY(script.waitDone());
        reactivate();
        QVERIFY2(second->is("Login failed for user 'SA'.", "Quillan", QMessageBox::NoIcon, QMessageBox::Ok),
                 qPrintable(second->describe()));
        QVERIFY2(script.done(), qPrintable(script.problems()));

        key(Qt::Key_Backtab);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtPass));
        QTest::keyClick(w->txtPass, Qt::Key_A, Qt::ControlModifier);
        type(w->txtPass, kPassword);
        key(Qt::Key_Tab);
        QCOMPARE(w->Cob_Account->count(), 2);
        QCOMPARE(Run().AccYear, std::string("2010"));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    void keystrokeEmptiesBothLists_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("server") << "txtServer";
        QTest::newRow("password") << "txtPass";
    }
    void keystrokeEmptiesBothLists()
    {
        QFETCH(QString, box);
        auto server = demoServer();
        Server other;
        other.account("007", "新账套").year("007", 2015);
        ModalScript script;
        openLogin();
        logIn(server->qpath(), kPassword);
        QCOMPARE(w->Cob_Year->count(), 2);

        // One keystroke empties both lists and leaves the run's choice alone.
        auto* edit = w->findChild<QLineEdit*>(box);
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
        QTest::keyClick(edit, Qt::Key_End);
        type(edit, "x");
        QCOMPARE(w->Cob_Account->count(), 0);
        QCOMPARE(w->Cob_Year->count(), 0);
        QCOMPARE(w->Cob_Account->currentText(), QString());
        QCOMPARE(Run().AccId, std::string("001"));
        QCOMPARE(Run().AccYear, std::string("2010"));
        QCOMPARE(Run().ServerConnection->State(), db::adStateOpen);

        // The next entry reconnects with the new texts: the other server, same password.
        statements.clear();
        retype(w->txtServer, other.qpath());
        retype(w->txtPass, kPassword);
        key(Qt::Key_Tab);
        QCOMPARE(items(w->Cob_Account), QStringList({"[007]新账套"}));
        QCOMPARE(items(w->Cob_Year), QStringList({"2015"}));
        QCOMPARE(Run().AccId, std::string("007"));
        QCOMPARE(Run().AccYear, std::string("2015"));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    // The year message once, the account list filled, the year list empty.
    void yearMessage_data()
    {
        QTest::addColumn<bool>("dropPeriodTable");
        QTest::newRow("account without periods") << false;
        QTest::newRow("period table missing") << true;
    }
    void yearMessage()
    {
        QFETCH(bool, dropPeriodTable);
        Server server;
        server.account("001", "无期间");
        if (dropPeriodTable) {
            server.year("001", 2010);
            erp::DropTable(server.path(), "ZXSYSTEM", "ZA_period");
        }
        ModalScript script;
        auto msg = script.messageBox(QMessageBox::Ok);
        openLogin();
        logIn(server.qpath(), kPassword);
        QVERIFY(script.waitDone());
        reactivate();
        QVERIFY2(msg->is(kYearText, QStringLiteral("提示"), QMessageBox::Information, QMessageBox::Ok),
                 qPrintable(msg->describe()));
        QCOMPARE(items(w->Cob_Account), QStringList({"[001]无期间"}));
        QCOMPARE(Run().AccId, std::string("001"));
        QCOMPARE(w->Cob_Year->count(), 0);
        QCOMPARE(Run().AccYear, std::string());
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cob_Account));
        QVERIFY2(script.done(), qPrintable(script.problems()));  // once, and no reconnect after it

        // 确定 without a year: says so and stays.
        auto noYear = script.messageBox(QMessageBox::Ok);
        QTest::mouseClick(w->Cmd_OK, Qt::LeftButton);
        QVERIFY(script.waitDone());
        QVERIFY2(noYear->is(QStringLiteral("请选择会计年度！"), QStringLiteral("登陆提示"), QMessageBox::NoIcon,
                            QMessageBox::Ok),
                 qPrintable(noYear->describe()));
        QVERIFY(w && w->isVisible());
        QCOMPARE(Run().DataDbName, std::string());
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    // A stale year of another account is not used with an account that has none.
    void okRefusesStaleYear()
    {
        Server server;
        server.account("001", "有期间").account("002", "无期间").year("001", 2010);
        erp::CreateDataDatabase(server.path(), "002", 2010);
        ModalScript script;
        openLogin();
        logIn(server.qpath(), kPassword);
        QCOMPARE(Run().AccYear, std::string("2010"));
        auto msg = script.messageBox(QMessageBox::Ok);
        QTest::keyClick(w->Cob_Account, Qt::Key_Down);
        QVERIFY(script.waitDone());
        reactivate();
        QVERIFY2(msg->is(kYearText, QStringLiteral("提示"), QMessageBox::Information, QMessageBox::Ok),
                 qPrintable(msg->describe()));
        QCOMPARE(Run().AccId, std::string("002"));
        QCOMPARE(Run().AccYear, std::string("2010"));  // kept, as the run's choice is
        auto noYear = script.messageBox(QMessageBox::Ok);
        key(Qt::Key_Return);
        QVERIFY(script.waitDone());
        QVERIFY2(noYear->is(QStringLiteral("请选择会计年度！"), QStringLiteral("登陆提示"), QMessageBox::NoIcon,
                            QMessageBox::Ok),
                 qPrintable(noYear->describe()));
        QVERIFY(w && w->isVisible());
        QVERIFY(quillan::test::findWindow("frmMain") == nullptr);
        QCOMPARE(Run().DataDbName, std::string());
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    // The account id goes into the year query as a text literal: a quote in it is doubled.
    void quoteInAccountId()
    {
        Server server;
        server.account("a'b", "引号").year("a'b", 2012, 1, false);
        ModalScript script;
        openLogin();
        logIn(server.qpath(), kPassword);
        QCOMPARE(Run().AccId, std::string("a'b"));
        QCOMPARE(count(" SELECT  distinct iYear FROM    ZXSystem..ZA_period where   cAcc_ID='a''b' order by iYear"), 1);
        QCOMPARE(items(w->Cob_Year), QStringList({"2012"}));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    void serverWithoutAccounts()
    {
        Server server;
        ModalScript script;
        openLogin();
        logIn(server.qpath(), kPassword);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtPass));
        QCOMPARE(w->Cob_Account->count(), 0);
        QCOMPARE(statements.size(), size_t(1));
        // The next entry queries again.
        key(Qt::Key_Tab);
        QCOMPARE(statements.size(), size_t(2));
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->txtPass));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    // A row that cannot be listed stops the account list silently: the entries before it
    // stay, none is chosen, no year query runs; the user can still choose one.
    void unreadableAccountRow()
    {
        Server server;
        server.account("001", "甲").year("001", 2010);
        erp::InsertRows(server.path(), "ZXSYSTEM", "ZA_ACCOUNT", {"CACC_ID", "CACC_NAME"},
                        {{db::Value::Text("002"), db::Value::Null()}, {db::Value::Text("003"), db::Value::Text("丙")}});
        ModalScript script;
        openLogin();
        logIn(server.qpath(), kPassword);
        QCOMPARE(items(w->Cob_Account), QStringList({"[001]甲"}));
        QCOMPARE(w->Cob_Account->currentIndex(), -1);
        QCOMPARE(w->Cob_Account->currentText(), QString());
        QCOMPARE(Run().AccId, std::string());
        QCOMPARE(statements.size(), size_t(1));
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cob_Account));
        key(Qt::Key_Return);  // no account chosen: 确定 does nothing
        QVERIFY(w && w->isVisible());
        key(Qt::Key_Down);
        QCOMPARE(Run().AccId, std::string("001"));
        QCOMPARE(Run().AccYear, std::string("2010"));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    void serverWithoutSystemDatabase()
    {
        QTemporaryDir tmp;
        const std::string dir = tmp.filePath("server").toStdString();
        erp::CreateServer(dir, kPassword, db::local::HashStrength::Fast);
        ModalScript script;
        openLogin();
        logIn(QString::fromStdString(dir), kPassword);
        QCOMPARE(w->Cob_Account->count(), 0);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cob_Account));
        QCOMPARE(statements.size(), size_t(1));
        QVERIFY2(script.done(), qPrintable(script.problems()));
        w->close();
    }

    // Leaving a box while the server box is empty: the warning once, the focus back, and
    // the control the user moved to does nothing.
    void emptyServerWarning_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("mouse");
        QTest::newRow("server box, Tab") << "txtServer" << false;
        QTest::newRow("server box, click on the account list") << "txtServer" << true;
        QTest::newRow("password box, Tab into the account list") << "txtPass" << false;
        QTest::newRow("password box, click on the account list") << "txtPass" << true;
    }
    void emptyServerWarning()
    {
        QFETCH(QString, from);
        QFETCH(bool, mouse);
        ModalScript script;
        openLogin();
        auto* box = w->findChild<QLineEdit*>(from);
        if (box == w->txtServer) {
            QTest::keyClick(w->txtServer, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w->txtServer, Qt::Key_Delete);
        } else {
            key(Qt::Key_Tab);
            w->txtServer->clear();
        }
        settle();
        QCOMPARE(w->txtServer->text(), QString());
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(box));

        auto warning = okThenActive(script);
        if (mouse) QTest::mouseClick(w->Cob_Account, Qt::LeftButton);
        else key(Qt::Key_Tab);
        QVERIFY(script.waitDone());
        reactivate();
        settle(100);
        QVERIFY2(warning->is(kServerWarning, QStringLiteral("登陆提示"), QMessageBox::NoIcon, QMessageBox::Ok),
                 qPrintable(warning->describe()));
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(box));
        QVERIFY(!w->Cob_Account->view()->isVisible());
        // No second warning, no connection attempt (it would show its own error).
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(statements.empty());
        QVERIFY(!Run().ServerConnection || Run().ServerConnection->State() == db::adStateClosed);

        w->close();
    }

    // A year whose data database does not exist: 确定 says why and leaves everything as it is.
    void okWithMissingDataDatabase()
    {
        Server server;
        server.account("001", "缺库").year("001", 2012, 1, false);
        ModalScript script;
        openLogin();
        logIn(server.qpath(), kPassword);
        QCOMPARE(Run().AccYear, std::string("2012"));
        auto refused = script.messageBox(QMessageBox::Ok);
        key(Qt::Key_Return);
        QVERIFY(script.waitDone());
        reactivate();
        QCOMPARE(refused->title, QStringLiteral("Quillan"));
        QCOMPARE(refused->icon, QMessageBox::Warning);
        QCOMPARE(refused->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(refused->text.startsWith(QStringLiteral("无法打开帐套数据库 ZXDATA_001_2012：")), qPrintable(refused->text));
        QVERIFY2(refused->text.contains(QStringLiteral("ZXDATA_001_2012' does not exist")), qPrintable(refused->text));
        QVERIFY(w && w->isVisible());
        QVERIFY(quillan::test::findWindow("frmMain") == nullptr);
        QCOMPARE(items(w->Cob_Account), QStringList({"[001]缺库"}));
        QCOMPARE(items(w->Cob_Year), QStringList({"2012"}));
        QCOMPARE(Run().ServerConnection->State(), db::adStateOpen);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        // The user can still leave.
        QTest::mouseClick(w->Cmd_Exit, Qt::LeftButton);
        settle();
        QVERIFY(!w);
        QVERIFY(!Run().ServerConnection);
    }

    // An id of another length than three: characters 2 to 4 of its entry would name another
    // account's rows, so 确定 refuses it and writes nothing; another account still opens.
    void okRefusesAnIdThatIsNotThreeCharacters_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("four characters, the first three another account's") << QStringLiteral("0012");
        QTest::newRow("two characters") << QStringLiteral("01");
        QTest::newRow("four Chinese characters") << QStringLiteral("甲乙丙丁");
    }
    void okRefusesAnIdThatIsNotThreeCharacters() {
        QFETCH(QString, id);
        const QString entry = "[" + id + "]其他";
        const std::string cut = entry.mid(1, 3).toStdString();
        Server server;
        server.account("001", "总公司").year("001", 2010).account(id.toStdString(), "其他");
        // Years and a data database for what the cut would name, so only the refusal holds it off.
        if (cut != "001") server.year(cut, 2011);
        ModalScript script;
        openLogin();
        logIn(server.qpath(), kPassword);
        key(Qt::Key_Down);
        QCOMPARE(w->Cob_Account->currentText(), entry);
        QCOMPARE(Run().AccId, cut);
        QVERIFY(w->Cob_Year->currentIndex() >= 0);

        auto refused = script.messageBox(QMessageBox::Ok);
        key(Qt::Key_Return);
        QVERIFY(script.waitDone());
        reactivate();
        QVERIFY2(refused->is("帐套“" + entry + "”的编号不是三个字符，本工具不能处理该帐套！", QStringLiteral("Quillan"),
                             QMessageBox::Warning, QMessageBox::Ok),
                 qPrintable(refused->describe()));
        QVERIFY(w && w->isVisible());
        QVERIFY(quillan::test::findWindow("frmMain") == nullptr);
        QCOMPARE(Run().DataDbName, std::string());
        QCOMPARE(QString::fromStdString(Run().ServerConnection->DefaultDatabase()).toLower(), QStringLiteral("master"));

        // The window stays usable: the three-character account opens.
        key(Qt::Key_Up);
        key(Qt::Key_Return);
        settle();
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(!w);
        QCOMPARE(Run().DataDbName, std::string("ZXDATA_001_2010"));
        QWidget* main = quillan::test::findWindow("frmMain");
        QVERIFY(main);
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->hide();
        delete main;
    }

    // A connection lost before 确定: the failure is shown in plain words and the window stays.
    void okWithLostConnection() {
        auto server = demoServer();
        ModalScript script;
        openLogin();
        logIn(server->qpath(), kPassword);
        DisconnectServer();
        auto refused = script.messageBox(QMessageBox::Ok);
        key(Qt::Key_Return);
        QVERIFY(script.waitDone());
        reactivate();
        QVERIFY2(refused->is(QStringLiteral("无法打开帐套数据库 ZXDATA_001_2010：Operation is not allowed when the "
                                            "object is closed."),
                             QStringLiteral("Quillan"), QMessageBox::Warning, QMessageBox::Ok),
                 qPrintable(refused->describe()));
        QVERIFY(w && w->isVisible());
        QVERIFY(quillan::test::findWindow("frmMain") == nullptr);
        // Usable: a fresh entry into the account list connects again, and 确定 then opens.
        retype(w->txtPass, QString::fromLatin1(kPassword));
        key(Qt::Key_Tab);
        QCOMPARE(Run().ServerConnection->State(), db::adStateOpen);
        key(Qt::Key_Return);
        settle();
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(!w);
        QWidget* main = quillan::test::findWindow("frmMain");
        QVERIFY(main);
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->hide();
        delete main;
    }

    void okOpensMainAndCloses()
    {
        auto server = demoServer();
        ModalScript script;
        openLogin();
        logIn(server->qpath(), kPassword);
        key(Qt::Key_Return);
        settle();
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(!w);
        QCOMPARE(Run().DataDbName, std::string("ZXDATA_001_2010"));
        QCOMPARE(Run().ServerConnection->State(), db::adStateOpen);
        QCOMPARE(QString::fromStdString(Run().ServerConnection->DefaultDatabase()).toUpper(),
                 QStringLiteral("ZXDATA_001_2010"));
        QWidget* main = quillan::test::findWindow("frmMain");
        QVERIFY(main);
        QVERIFY(main->isVisible());
        QVERIFY(!main->isModal());
        // frmMain asks before it closes; the test removes it directly.
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->hide();
        delete main;
    }

    void exitAndCloseBox()
    {
        ModalScript script;
        // 退出 before any connection: closes without a word.
        openLogin();
        QTest::mouseClick(w->Cmd_Exit, Qt::LeftButton);
        settle();
        QVERIFY(!w);
        QVERIFY(!Run().ServerConnection);

        // 退出 after a connection closes and releases it; Enter on 退出 presses 退出.
        auto server = demoServer();
        openLogin();
        logIn(server->qpath(), kPassword);
        QCOMPARE(Run().ServerConnection->State(), db::adStateOpen);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Cmd_Exit));
        key(Qt::Key_Return);
        QVERIFY(!w);
        QVERIFY(!Run().ServerConnection);

        // The close box closes the window and leaves the connection alone.
        openLogin();
        logIn(server->qpath(), kPassword);
        w->close();
        settle();
        QVERIFY(!w);
        QCOMPARE(Run().ServerConnection->State(), db::adStateOpen);
        QVERIFY2(script.done(), qPrintable(script.problems()));
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
