#include "frontend/frm_process.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "frontend/artwork.h"
#include "frontend/window_registry.h"

namespace quillan {

namespace {
constexpr int kWidth = 413;
constexpr int kHeight = 72;
// How long a show waits for the window system at most (a minimised owner never exposes it).
constexpr int kExposeWaitMs = 3000;

// Runs events other than user input until the window system has put `window` on screen.
void WaitUntilExposed(QWindow* window) {
    QTimer deadline;  // also wakes the wait below at the latest
    deadline.setSingleShot(true);
    deadline.start(kExposeWaitMs);
    while (!window->isExposed() && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

// Stands in the label until SetProgressText replaces it.
QString frmProcess::DesignedText() { return QStringLiteral("正在处理，请稍候") + QString(26, QLatin1Char('.')); }

frmProcess::frmProcess(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName("frmProcess");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);

    Image2 = artwork::NewPicture(this, QStringLiteral("Image2"), QRect(0, 0, kWidth, kHeight),
                                 artwork::Background({kWidth, kHeight}));
    Image2->setFrameShape(QFrame::Box);  // the window has no border of its own

    Image1 = artwork::NewPicture(this, QStringLiteral("Image1"), QRect(12, 12, 48, 48), artwork::SidePicture({48, 48}));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->move(76, 38);
    Label1->setText(DesignedText());
    Label1->adjustSize();

    CentreOnScreen();
}

void frmProcess::CentreOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

frmProcess* frmProcess::Get() { return SingleInstance<frmProcess>::Get(); }

frmProcess* frmProcess::Existing() { return SingleInstance<frmProcess>::Existing(); }

void frmProcess::ShowProgress(QWidget* owner) {
    frmProcess* w = Get();
    // A window the engine created before the run was shown has no owner yet.
    if (w->parentWidget() != owner && !w->isVisible()) {
        w->setParent(owner, w->windowFlags());
        w->CentreOnScreen();
    }
    w->show();
    w->raise();
    if (QWindow* handle = w->windowHandle()) WaitUntilExposed(handle);
    w->repaint();
}

void frmProcess::CloseProgress() {
    if (frmProcess* w = Existing()) {
        // With WA_DeleteOnClose, close() only queues the deletion. Destroying the object below
        // also drops the queued request, so it isn't freed twice.
        w->close();
        // Closed means gone at once: later text goes to a new, hidden window, never to this one.
        delete w;
    }
}

void frmProcess::SetProgressText(const QString& text) {
    frmProcess* w = Get();
    w->Label1->setText(text);
    w->Label1->adjustSize();
    if (w->isVisible()) w->repaint();
}

}  // namespace quillan
