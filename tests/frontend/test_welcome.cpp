// Start-up and the welcome window, from Main, with the edition registered (or not)
// in a Wine registry written by the test.
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "engine/run_context.h"
#include "frontend/frm_login.h"
#include "frontend/frm_welcome.h"
#include "frontend/mod_main.h"
#include "frontend/program_end.h"
#include "frontend/window_registry.h"
#include "tests/frontend/support/modal_script.h"
#include "tests/frontend/support/window_checks.h"
#include "tests/support/fixture_server.h"
#include "tools/sample_server/sample_server.h"

using namespace quillan;
using quillan::test::ModalScript;

namespace {

// Shown for a missing edition and again after a failed registry read, so both tests compare with
// the same text.
const QString kNotInstalled = QStringLiteral("该机器上没有正确安装【X9.90】，请确认！");

}  // namespace

// Every test begins without a registered edition: init deletes the registry file, and a test that
// needs one writes it before calling start(). start() runs the real Main, and the replaced end
// handler only counts, so the process survives an ending and the test can look at what is left.
// cleanup then removes the windows, the instance guard and the run state, so that Main can be
// called again.
class TestWelcome : public QObject {
    Q_OBJECT

private:
    // Stand in for the user's runtime directory and Wine prefix; QTemporaryDir deletes them with
    // the test object.
    QTemporaryDir runtime_;
    QTemporaryDir prefix_;
    // How often the program asked to end since init; one ending must count exactly once.
    int ended_ = 0;

    // Returns null if Main left no welcome window, so callers check the result first. A window
    // that does not become active only gives a warning here; the tests that depend on focus then
    // fail on their own checks.
    frmWelcome* start() {
        Main();
        frmWelcome* w = SingleInstance<frmWelcome>::Existing();
        if (w && !QTest::qWaitForWindowActive(w)) qWarning("welcome window not active");
        return w;
    }
    void registerEdition() { sample::RegisterServedEdition(prefix_.path().toStdString()); }
    void writeSystemReg(const QByteArray& body) {
        QFile file(prefix_.filePath(QStringLiteral("system.reg")));
        // QVERIFY returns from this helper only. The test is marked as failed but carries on after
        // the call.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("WINE REGISTRY Version 2\n\n" + body);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(runtime_.isValid() && prefix_.isValid());
        // Set before the first call of Main, so that no test depends on what the machine has
        // installed.
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        qputenv("WINEPREFIX", prefix_.path().toLocal8Bit());
        // The handler captures this, which is why cleanupTestCase takes it out again.
        SetProgramEndHandler([this] { ++ended_; });
        // The button text 确定 checked further down comes from this translation.
        QVERIFY(InstallQtChineseTranslation());
    }
    void cleanupTestCase() { SetProgramEndHandler({}); }
    void init() {
        ended_ = 0;
        // With the file gone, no edition is found: the not-installed state is the starting point.
        QFile::remove(prefix_.filePath(QStringLiteral("system.reg")));
    }
    void cleanup() {
        // With the ending replaced, the windows that the program would have taken along stay.
        delete SingleInstance<frmWelcome>::Existing();
        // Deleting a null pointer does nothing, so both deletions also suit tests in which the
        // window never opened or has already gone.
        delete test::findWindow(QStringLiteral("frmLogin"));
        const QStringList left = test::takeLeftoverWindows();
        // The next test calls Main in the same process, which would otherwise still count as a
        // running instance.
        ReleaseInstanceGuard();
        testsupport::ResetRun();
        // Leftover windows are reported only if the test passed so far. A failed check returns
        // early and naturally leaves windows, and a second message would hide the real cause.
        QVERIFY2(left.isEmpty() || QTest::currentTestFailed(), qPrintable(left.join(", ")));
    }

    void startShowsTheWelcomeWindow() {
        frmWelcome* w = start();
        QVERIFY(w);
        QCOMPARE(QString::fromStdString(Run().AppTitle), QStringLiteral("Quillan"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quillan"));
        QCOMPARE(QString::fromStdString(Run().EditionLabel), QStringLiteral("X9.90"));
        // The title joins the two names with a full-width hyphen (U+FF0D), while Label2 has the
        // plain ASCII one.
        QCOMPARE(w->windowTitle(), QStringLiteral("KorvelERP\uFF0DQuillan"));
        QCOMPARE(w->labVersion->text(), QStringLiteral("适用版本：X9.90"));
        QCOMPARE(w->labToolNum->text(), QStringLiteral("工具编号：004"));
        QCOMPARE(w->Label2->text(), QStringLiteral("欢迎使用KorvelERP-Quillan"));
        QCOMPARE(w->Label6[1]->text(), QStringLiteral("尊敬的用户："));
        QCOMPARE(w->Label6[2]->text(), QStringLiteral("    您好！"));
        QCOMPARE(w->size(), QSize(580, 402));
        QCOMPARE(QApplication::topLevelWidgets().count(w), 1);
        QVERIFY(!test::findWindow(QStringLiteral("frmLogin")));

        // Resizable with a close box, without minimise and maximise buttons.
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes would fix the window's size.
        QVERIFY(w->minimumSize() != w->maximumSize());

        // The colour of title-bar text, white in the standard scheme.
        QCOMPARE(w->palette().color(QPalette::Window), QApplication::palette().color(QPalette::HighlightedText));
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(w->autoFillBackground());
        // The labels must not paint a background of their own, or they would cover the pictures
        // beneath them.
        for (QLabel* label : w->findChildren<QLabel*>()) QVERIFY(!label->autoFillBackground());
        QVERIFY(!w->Image1->pixmap().isNull());
        QVERIFY(!w->Image2->pixmap().isNull());

        // Focus on 下一步; Tab goes between the two buttons only; neither is a default button.
        QCOMPARE(QApplication::focusWidget(), w->Cmd_next);
        // Two steps of Tab lead from Cmd_next to Cmd_Exit and back, which proves that nothing else
        // takes part in the tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->Cmd_Exit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->Cmd_next);
        for (QPushButton* b : {w->Cmd_next, w->Cmd_Exit}) QVERIFY(!b->isDefault());
        QCOMPARE(ended_, 0);
    }

    // One row per control, with position and size in window pixels. An empty family means the
    // control has no text, and the font columns of that row are then not compared.
    void controlsStandWhereDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");  // width -1: the label sizes to its text
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        const QString hei = QStringLiteral("黑体");
        const QString song = QStringLiteral("宋体");
        // The picture starts two pixels above the client area and is one pixel wider than the
        // 580-pixel window, so it reaches past the edges.
        QTest::newRow("Image1") << "Image1" << QRect(0, -2, 581, 65) << QString() << 0.0 << false;
        QTest::newRow("Label2") << "Label2" << QRect(96, 68, -1, -1) << hei << 14.25 << true;
        QTest::newRow("labVersion") << "labVersion" << QRect(234, 92, -1, -1) << hei << 10.5 << true;
        QTest::newRow("Label6_1") << "Label6_1" << QRect(32, 94, -1, -1) << song << 9.0 << false;
        QTest::newRow("Label6_2") << "Label6_2" << QRect(32, 114, -1, -1) << song << 9.0 << false;
        QTest::newRow("Label1") << "Label1" << QRect(30, 132, 520, 28) << song << 9.0 << false;
        QTest::newRow("Label3") << "Label3" << QRect(30, 160, 520, 49) << song << 9.0 << false;
        QTest::newRow("Label4") << "Label4" << QRect(32, 216, 520, 25) << song << 9.0 << false;
        QTest::newRow("Image2") << "Image2" << QRect(0, 222, 219, 129) << QString() << 0.0 << false;
        QTest::newRow("Label6_0") << "Label6_0" << QRect(384, 264, -1, -1) << hei << 10.5 << true;
        QTest::newRow("Label5") << "Label5" << QRect(202, 316, -1, -1) << hei << 10.5 << true;
        QTest::newRow("Label7") << "Label7" << QRect(202, 336, -1, -1) << hei << 10.5 << true;
        QTest::newRow("Line1") << "Line1" << QRect(0, 352, 577, 1) << QString() << 0.0 << false;
        QTest::newRow("labToolNum") << "labToolNum" << QRect(14, 372, -1, -1) << hei << 10.5 << true;
        QTest::newRow("Cmd_next") << "Cmd_next" << QRect(408, 366, 73, 25) << song << 9.0 << false;
        QTest::newRow("Cmd_Exit") << "Cmd_Exit" << QRect(504, 366, 73, 25) << song << 9.0 << false;
    }
    // Another colour scheme: the background follows its title-bar text colour, and so does
    // the margin of the lower-left picture.
    void backgroundFollowsTheColourScheme() {
        // Put back directly after start and before the first check, since a failing QVERIFY
        // returns at once and would leave the altered palette to later tests. The window must
        // therefore also keep the colour it took on opening.
        const QPalette standard = QApplication::palette();
        QPalette scheme = standard;
        const QColor cream(0xff, 0xf8, 0xdc);
        scheme.setColor(QPalette::HighlightedText, cream);
        QApplication::setPalette(scheme);
        frmWelcome* w = start();
        QApplication::setPalette(standard);
        QVERIFY(w);
        QCOMPARE(w->palette().color(QPalette::Window), cream);
        QCOMPARE(w->Image2->pixmap().toImage().pixelColor(0, 0), cream);
        // For a 580 by 402 window this is the pixel at 578, 201, to the right of the wide texts,
        // which end at 550, so it shows plain background as really painted.
        QCOMPARE(w->grab().toImage().pixelColor(w->width() - 2, w->height() / 2), cream);
    }

    void controlsStandWhereDesigned() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, bold);
        frmWelcome* w = start();
        QVERIFY(w);
        auto* control = w->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // A negative width marks a label that sizes to its text. Its size depends on the fonts
        // present, so only its position is fixed, and the size just has to be large enough.
        if (place.width() < 0) {
            QCOMPARE(control->pos(), place.topLeft());
            // Sized to its text: nothing of it is cut.
            QVERIFY(control->width() >= control->sizeHint().width());
            QVERIFY(control->height() >= control->sizeHint().height());
        } else {
            QCOMPARE(control->geometry(), place);
        }
        // The wrapping labels have a fixed box, so the text's height at that width has to fit in
        // it; Label1, for example, has 28 pixels at a width of 520.
        if (auto* label = qobject_cast<QLabel*>(control); label && label->wordWrap())
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), "wrapped text is cut");
        if (!family.isEmpty()) {
            // QFont::family returns the name that was asked for, not the font substituted for it,
            // so this holds on machines without the Chinese fonts.
            QCOMPARE(control->font().family(), family);
            QCOMPARE(control->font().pointSizeF(), points);
            QCOMPARE(control->font().bold(), bold);
        }
        // A text takes no focus.
        if (!qobject_cast<QPushButton*>(control)) QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    }

    // Texts and buttons do not run into one another (the pictures lie beneath them).
    void textsDoNotOverlap() {
        frmWelcome* w = start();
        QVERIFY(w);
        // A label by the ink of its text, a line and a button by their boxes.
        auto ink = [](QWidget* part) {
            auto* label = qobject_cast<QLabel*>(part);
            // Wrapped labels and other widgets count with their whole box; only single-line text
            // is narrowed to its ink.
            if (!label || label->wordWrap()) return part->geometry();
            const QFontMetrics fm(label->font());
            // This is the baseline of a vertically centred line, because tightBoundingRect
            // measures from there. A label at y 100, 20 high, with a font height of 16 and an
            // ascent of 13 gives 100 + 2 + 13 = 115.
            const int top = label->y() + (label->height() - fm.height()) / 2 + fm.ascent();
            return fm.tightBoundingRect(label->text()).translated(label->x(), top);
        };
        QList<QWidget*> parts;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l != w->Image1 && l != w->Image2) parts << l;
        parts << w->Cmd_next << w->Cmd_Exit << w->Line1;
        // Starting j after i compares each pair once and no part with itself.
        for (int i = 0; i < parts.size(); ++i)
            for (int j = i + 1; j < parts.size(); ++j)
                QVERIFY2(!ink(parts[i]).intersects(ink(parts[j])),
                         qPrintable(parts[i]->objectName() + " overlaps " + parts[j]->objectName()));
    }

    // Qt reports the main and the keypad Enter as different keys, so each needs its own row.
    void keysOnNextStartTheCheck_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    // Not installed: the edition message, then the end; the login window never opens.
    void keysOnNextStartTheCheck() {
        QFETCH(int, key);
        frmWelcome* w = start();
        QVERIFY(w);
        ModalScript script;
        auto box = script.messageBox(QMessageBox::Ok);
        // Goes to the focused widget, not to Cmd_next by name, so it also shows that the keys work
        // without a click first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The message box may open after the key press has returned, so the script is given time
        // to meet it.
        QVERIFY(script.waitDone());
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QString why;
        QVERIFY2(box->is(kNotInstalled, QStringLiteral("版本提示"), QMessageBox::Information, QMessageBox::Ok, &why),
                 qPrintable(why));
        QCOMPARE(box->pressed, QStringLiteral("确定"));
        // The ending follows the answered message, and exactly once.
        QCOMPARE(ended_, 1);
        QVERIFY(!test::findWindow(QStringLiteral("frmLogin")));
    }

    void escapeDoesNothing() {
        frmWelcome* w = start();
        QVERIFY(w);
        // Nothing is queued, so any window that opens is reported as a problem.
        ModalScript script;
        QTest::keyClick(w, Qt::Key_Escape);
        QTest::keyClick(w->Cmd_next, Qt::Key_Escape);
        // Gives a delayed reaction to either key press time to show before the window is checked.
        QTest::qWait(50);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(w->isVisible());
        QCOMPARE(ended_, 0);
    }

    void installedEditionOpensTheLogin() {
        registerEdition();
        // The window is expected to be destroyed on the way to the login, and a raw pointer could
        // not show that.
        QPointer<frmWelcome> w = start();
        QVERIFY(w);
        ModalScript script;
        QTest::mouseClick(w->Cmd_next, Qt::LeftButton);
        // Lets a postponed deletion take place before the pointer is checked.
        test::flushEvents();
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(w.isNull());
        QWidget* login = test::findWindow(QStringLiteral("frmLogin"));
        QVERIFY(login && login->isVisible());
        QCOMPARE(ended_, 0);
        QVERIFY(!SingleInstance<frmWelcome>::Existing());
    }

    // A registry failure shows its own message first, then counts as not installed.
    void registryFailureThenEditionMessage() {
        QByteArray hex;
        // Builds a comma-separated list of 128 bytes, "41,41,...", with no comma in front of the
        // first.
        for (int i = 0; i < 128; ++i) hex += i ? ",41" : "41";
        // Writes DisplayName as hex data instead of a quoted string, under the section where the
        // edition is looked up.
        writeSystemReg("[" + QByteArray::fromStdString(sample::EditionSectionPath()) +
                       "] 1\n\"DisplayName\"=hex:" + hex + "\n");
        frmWelcome* w = start();
        QVERIFY(w);
        ModalScript script;
        // Queued in the order expected: the failure's own message, then the edition message.
        auto failure = script.messageBox(QMessageBox::Ok);
        auto edition = script.messageBox(QMessageBox::Ok);
        QTest::mouseClick(w->Cmd_next, Qt::LeftButton);
        QVERIFY(script.waitDone());
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY2(failure->text.startsWith(QStringLiteral("6:")), qPrintable(failure->describe()));
        QCOMPARE(failure->title, QStringLiteral("Quillan"));
        QCOMPARE(edition->text, kNotInstalled);
        // Two messages, but still a single ending.
        QCOMPARE(ended_, 1);
        QVERIFY(!test::findWindow(QStringLiteral("frmLogin")));
    }

    void exitEndsAtOnce() {
        // With the edition registered, Cmd_next would lead to the login. That no login appears
        // shows that Cmd_Exit skips the edition check altogether.
        registerEdition();
        frmWelcome* w = start();
        QVERIFY(w);
        ModalScript script;
        QTest::mouseClick(w->Cmd_Exit, Qt::LeftButton);
        QTest::qWait(30);
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QCOMPARE(ended_, 1);
        QVERIFY(!test::findWindow(QStringLiteral("frmLogin")));
    }

    // The close box just closes the only window, which ends the program; no question asked.
    void closeBoxEndsWithoutQuestion() {
        QPointer<frmWelcome> w = start();
        QVERIFY(w);
        ModalScript script;
        test::pressCloseBox(w);
        test::flushEvents();
        QVERIFY2(script.done(), qPrintable(script.problems()));
        QVERIFY(w.isNull());
        for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY(!top->isVisible());
        // Closing does not go through the end handler; with no visible window left, there is
        // nothing more for it to do here.
        QCOMPARE(ended_, 0);
    }
};

QTEST_MAIN(TestWelcome)
#include "test_welcome.moc"
