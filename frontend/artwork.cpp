#include "frontend/artwork.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace quillan::artwork {

namespace {

const QColor kDeepBlue(0x1f, 0x4e, 0x8c);
const QColor kBlue(0x3a, 0x7b, 0xc8);
const QColor kPale(0xe8, 0xf0, 0xfa);

// At least 1 x 1, because a QPainter cannot draw on a null pixmap: a request for 0 x 50 yields 1 x
// 50. The fill is needed since a new pixmap's contents are undefined, and the icons rely on
// untouched pixels being transparent.
QPixmap blank(QSize size) {
    QPixmap pm(size.expandedTo({1, 1}));
    pm.fill(Qt::transparent);
    return pm;
}

// A feather along the box's diagonal, from its lower left (the nib) to its upper right.
void drawQuill(QPainter& p, const QRectF& box, const QColor& vane, const QColor& shaft) {
    p.save();
    // With the origin at the nib, x grows to the right and "up" is negative y, so every point
    // below is a fraction of w and a negative fraction of h. The restore at the end also gives the
    // caller back its pen and brush.
    p.translate(box.left(), box.bottom());
    const qreal w = box.width(), h = box.height();
    QPainterPath feather;
    feather.moveTo(0.08 * w, -0.08 * h);
    // The first curve runs up the upper edge to the tip, the second back along the lower edge to
    // the start, which closes the vane.
    feather.cubicTo(0.20 * w, -0.55 * h, 0.55 * w, -0.95 * h, 1.00 * w, -1.00 * h);
    feather.cubicTo(0.90 * w, -0.60 * h, 0.55 * w, -0.22 * h, 0.08 * w, -0.08 * h);
    p.setPen(Qt::NoPen);
    p.setBrush(vane);
    p.drawPath(feather);
    // The lower limit keeps the shaft visible in small pictures: in the 16-pixel icon w is 11.84,
    // so w / 40 would be only about 0.3.
    QPen pen(shaft, qMax<qreal>(1.0, w / 40.0));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(0.0, 0.0), QPointF(0.92 * w, -0.92 * h));
    // a few barbs, cut as lighter strokes across the vane
    QPen barb(shaft.lighter(160), qMax<qreal>(0.6, w / 90.0));
    p.setPen(barb);
    for (int i = 1; i <= 4; ++i) {
        // t takes the values 0.28, 0.46, 0.64 and 0.82, and the factor 0.92 matches the shaft's
        // end, so each barb starts exactly on the shaft.
        const qreal t = 0.18 * i + 0.1;
        const QPointF on(t * 0.92 * w, -t * 0.92 * h);
        p.drawLine(on, on + QPointF(0.12 * w, 0.02 * h));
    }
    p.restore();
}

// Draws the body first and the lid over it. Pen and brush stay changed afterwards, so whatever is
// drawn next must set its own.
void drawCylinder(QPainter& p, const QRectF& r, const QColor& body) {
    // Height of the ellipse that forms the lid and the curve of the base.
    const qreal cap = r.height() * 0.22;
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, body.darker(115));
    g.setColorAt(0.45, body.lighter(135));
    g.setColorAt(1, body.darker(130));
    p.setPen(QPen(body.darker(170), 1));
    p.setBrush(g);
    QPainterPath side;
    side.moveTo(r.left(), r.top() + cap / 2);
    side.lineTo(r.left(), r.bottom() - cap / 2);
    // Starts at the left (180 degrees) and sweeps counter-clockwise through the bottom to the
    // right. Closing the path later draws a straight line across the top, which the lid then
    // covers.
    side.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    side.lineTo(r.right(), r.top() + cap / 2);
    side.closeSubpath();
    p.drawPath(side);
    p.setBrush(body.lighter(150));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
    // bands between the stacked discs
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 2; ++i) {
        // With a height of 100 the cap is 22 and the arcs' boxes start 26 and 52 below the top; i
        // = 0 would give the lid and i = 3 the base. drawArc counts in sixteenths of a degree,
        // unlike arcTo above.
        const qreal y = r.top() + (r.height() - cap) * i / 3.0;
        p.drawArc(QRectF(r.left(), y, r.width(), cap), 180 * 16, 180 * 16);
    }
}

void drawCheckMark(QPainter& p, const QRectF& r, const QColor& c, qreal width) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Without this, drawPath would fill the open tick as a triangle.
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(r.left(), r.top() + 0.55 * r.height());
    tick.lineTo(r.left() + 0.38 * r.width(), r.bottom());
    tick.lineTo(r.right(), r.top());
    p.drawPath(tick);
}

}  // namespace

QPixmap Background(QSize size) {
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0xdd, 0xe8, 0xf6));
    g.setColorAt(1, QColor(0xfa, 0xfc, 0xff));
    p.fillRect(pm.rect(), g);
    // faint diagonal ruling, like lined paper under the quill
    p.setPen(QPen(QColor(0x9a, 0xb4, 0xd8, 40), 1));
    // Each line rises at 45 degrees from the bottom edge. Starting at -height lets the first one
    // end in the top left corner, so the upper left half is ruled too.
    for (int x = -size.height(); x < size.width(); x += 14) p.drawLine(x, size.height(), x + size.height(), 0);
    return pm;
}

QPixmap Banner(QSize size) {
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, kDeepBlue);
    g.setColorAt(1, kBlue);
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // The circles grow more opaque and larger from left to right: alpha 18 to 42, and at a
        // height of 72 a diameter of 36 to 108.
        p.setBrush(QColor(255, 255, 255, 18 + 6 * i));
        const qreal d = h * (0.5 + 0.25 * i);
        p.drawEllipse(QPointF(w * (0.55 + 0.09 * i), h * (0.2 + 0.15 * (i % 3))), d / 2, d / 2);
    }
    const qreal q = h * 0.86;
    // Measured from the right edge, so the quill keeps its size and its gap of 0.4 q whatever the
    // band's width.
    drawQuill(p, QRectF(w - q * 1.4, (h - q) / 2, q, q), QColor(255, 255, 255, 220), QColor(0xf2, 0xd4, 0x8a));
    return pm;
}

QPixmap SidePicture(QSize size) {
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, kBlue);
    g.setColorAt(1, kDeepBlue);
    p.fillRect(pm.rect(), g);
    QRadialGradient glow(QPointF(w * 0.4, h * 0.55), qMax(w, h) * 0.6);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    // Beyond its radius a gradient continues with its last colour; being transparent, that leaves
    // the blue untouched.
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(pm.rect(), glow);
    // a square stage in the middle, so the drawing keeps its shape in any box
    const qreal s = qMin(w, h) * 0.9;
    // A picture wider than high gets a stage 1.5 times as wide as high. At 219 x 129, s is 116.1
    // and the stage about 174 x 116; a square or tall picture gets a square stage.
    const QRectF stage((w - s * (w > h ? 1.5 : 1.0)) / 2, (h - s) / 2, s * (w > h ? 1.5 : 1.0), s);
    const qreal sw = stage.width(), sh = stage.height();
    const QRectF db(stage.left() + sw * 0.08, stage.top() + sh * 0.18, sw * (w > h ? 0.36 : 0.5), sh * 0.72);
    drawCylinder(p, db, QColor(0xc9, 0xd6, 0xe6));
    // The tick starts at the cylinder's centre line and is 0.7 of its width, so it reaches past
    // the right edge by 0.2 of that width.
    drawCheckMark(p, QRectF(db.center().x(), db.top() + db.height() * 0.45, db.width() * 0.7, db.height() * 0.35),
                  QColor(0x2e, 0xa0, 0x43), qMax<qreal>(2.0, s / 16));
    const qreal q = sh * 0.8;
    drawQuill(p, QRectF(stage.right() - q * 1.05, stage.top() + sh * 0.08, q, q), QColor(255, 255, 255, 230),
              QColor(0xf2, 0xd4, 0x8a));
    return pm;
}

QPixmap ToolbarCheck() {
    QPixmap pm = blank({16, 16});
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen handle(QColor(0x6b, 0x45, 0x1e), 3);
    handle.setCapStyle(Qt::RoundCap);
    p.setPen(handle);
    // The handle comes before the lens so that the lens covers its rounded inner end.
    p.drawLine(QPointF(10, 10), QPointF(14.2, 14.2));
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.4));
    p.setBrush(QColor(0xbf, 0xe0, 0xff));
    p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
    p.setPen(QPen(Qt::white, 1.2));
    p.drawArc(QRectF(3.6, 3.6, 5, 5), 100 * 16, 70 * 16);
    return pm;
}

QPixmap ToolbarRepair() {
    QPixmap pm = blank({16, 16});
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor steel(0x5f, 0x6b, 0x7a);
    QPen bar(steel, 3.2);
    bar.setCapStyle(Qt::RoundCap);
    p.setPen(bar);
    p.drawLine(QPointF(2.5, 13.5), QPointF(9, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(steel);
    p.drawEllipse(QPointF(11, 5), 4.4, 4.4);
    // the jaw: cut a notch out of the head
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.save();
    // Moving before turning makes the notch rotate about this point in the head, opening to the
    // upper right.
    p.translate(12.6, 3.4);
    p.rotate(45);
    p.drawRect(QRectF(-1.6, -4.0, 3.2, 5.0));
    p.restore();
    // restore does not undo the mode, since it was set before save; without this line the last dot
    // would erase instead of paint.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(0xd6, 0x8a, 0x1c), 1));
    p.drawPoint(QPointF(3.5, 12.5));
    return pm;
}

QPixmap ToolbarExit() {
    QPixmap pm = blank({16, 16});
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x3a, 0x1c), 1));
    p.setBrush(QColor(0xe6, 0xe6, 0xe6));
    p.drawRect(QRectF(1.5, 1.5, 9, 13));
    // The left edge is the hinge on the frame; the right edge sits lower, which makes the leaf
    // look swung open.
    QPolygonF door({QPointF(1.5, 1.5), QPointF(7.5, 3.5), QPointF(7.5, 15.5), QPointF(1.5, 14.5)});
    p.setBrush(QColor(0xa8, 0x6a, 0x2c));
    p.drawPolygon(door);
    p.setBrush(QColor(0xf2, 0xd4, 0x8a));
    p.drawEllipse(QPointF(6.0, 9.0), 0.8, 0.8);
    QPen arrow(QColor(0xc6, 0x28, 0x28), 2);
    arrow.setCapStyle(Qt::RoundCap);
    arrow.setJoinStyle(Qt::RoundJoin);
    p.setPen(arrow);
    p.drawLine(QPointF(9, 8), QPointF(14.5, 8));
    p.drawPolyline(QPolygonF({QPointF(12.2, 5.6), QPointF(14.6, 8), QPointF(12.2, 10.4)}));
    return pm;
}

QPixmap ProgramIconPicture(int size) {
    const int s = qMax(1, size);
    QPixmap pm = blank({s, s});
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, s, s);
    g.setColorAt(0, kBlue);
    g.setColorAt(1, kDeepBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 5.0, s / 5.0);
    drawQuill(p, QRectF(s * 0.14, s * 0.12, s * 0.74, s * 0.74), kPale, QColor(0xf2, 0xd4, 0x8a));
    p.end();
    return pm;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int s : {16, 24, 32, 48, 64}) icon.addPixmap(ProgramIconPicture(s));
    return icon;
}

// The parent owns the label, and siblings created later lie above it, so a background has to be
// created first. A null pixmap leaves the label empty for the caller to fill later.
QLabel* NewPicture(QWidget* parent, const QString& name, const QRect& box, const QPixmap& pixmap) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(box);
    if (!pixmap.isNull()) label->setPixmap(pixmap);
    label->setScaledContents(true);
    return label;
}

}  // namespace quillan::artwork
