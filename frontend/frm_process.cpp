/*
 * Keeps one frameless progress window that callers show, rewrite and destroy through static
 * functions. Setting the text and showing the window both create it when needed, so either may
 * come first and the text is kept; closing never creates one.
 */
#include "frontend/frm_process.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "frontend/artwork.h"
#include "frontend/window_registry.h"

namespace quillan {

namespace {
constexpr int kWidth = 413;
constexpr int kHeight = 72;
}  // namespace

// Stands in the label until SetProgressText replaces it.
QString frmProcess::DesignedText() { return QStringLiteral("正在处理，请稍候") + QString(26, QLatin1Char('.')); }

frmProcess::frmProcess() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName("frmProcess");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);

    Image2 = artwork::NewPicture(this, QStringLiteral("Image2"), QRect(0, 0, kWidth, kHeight),
                                 artwork::Background({kWidth, kHeight}));
    Image2->setFrameShape(QFrame::Box);  // the window has no border of its own

    // Made after the background so that it lies above it, and centred in the height: 12 + 48 + 12
    // = 72.
    Image1 = artwork::NewPicture(this, QStringLiteral("Image1"), QRect(12, 12, 48, 48), artwork::SidePicture({48, 48}));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->move(76, 38);
    Label1->setText(DesignedText());
    Label1->adjustSize();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

frmProcess* frmProcess::Get() { return SingleInstance<frmProcess>::Get(); }

frmProcess* frmProcess::Existing() { return SingleInstance<frmProcess>::Existing(); }

void frmProcess::ShowProgress() {
    frmProcess* w = Get();
    w->show();
    w->raise();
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
    QLabel* label = Get()->Label1;
    label->setText(text);
    // The left edge stays at 76, so text wider than 413 - 76 = 337 pixels is cut off at the
    // window's edge.
    label->adjustSize();
}

}  // namespace quillan
