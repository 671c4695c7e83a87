/*
 * Paints a round gauge with a ring of marks, a pointer and a number, and lets the wheel change its
 * value. Each new value goes through progress(), which sets the number and the pointer angle and
 * asks for a repaint. paintEvent() fills in the angles and the mark count that progress() and
 * placeTitle() read, so the label is made during the first paint and not earlier.
 */
#include "Panel/utiles/HWDashBoardPostionView.h"

#include "Panel/utiles/BezierPath.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/WheelStep.h"

#include <QLabel>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

HWDashBoardPostionView::HWDashBoardPostionView(QWidget* parent) : QWidget(parent) {}

QColor HWDashBoardPostionView::gaugeColor()
{
    return QColor(244, 203, 54);
}

// Takes t in radians, in y-up space. The radius lies 19 inside the ring of marks: for a width of
// 100 it is 22.5.
QPointF HWDashBoardPostionView::calculateTextPositonWithArcCenter(QPointF c, double t) const
{
    const double r = (width() - 4) / 2.0 - 1.5 - 24;
    return QPointF(c.x() + r * std::cos(float(t)), c.y() + r * std::sin(float(t)));
}

// Does not limit v or call callBack; the wheel handler does both.
void HWDashBoardPostionView::progress(double v)
{
    tempVaule = v;
    if (title_)
        title_->setText(QString::asprintf("%.0f", v));
    // Values run clockwise from 225 degrees, 2.7 degrees each: 0 points to 225, 50 to 90 (straight
    // up) and 100 to -45.
    const float startTerm = float(start * M_PI / 180);
    const float perUnit = float(angle * M_PI / 180 / -100);
    pointerAngle_ = double(startTerm) + double(perUnit) * v;
    update();
}

void HWDashBoardPostionView::makeTitle()
{
    // One label for the life of the gauge, placed again when the gauge changes size.
    title_ = new QLabel(this);
    title_->setFont(systemFont(10));
    QPalette p = title_->palette();
    p.setColor(QPalette::WindowText, gaugeColor());
    title_->setPalette(p);
    title_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeTitle();
    // A child made after its parent is visible stays hidden until it is shown.
    title_->show();
}

void HWDashBoardPostionView::placeTitle()
{
    // A resize can come before the first paint, when there is no label yet.
    if (!title_)
        return;
    const double h = height();
    const QPointF c(width() / 2.0, h / 2.0);
    const double lastMark = start - (scaleNumber - 1) * perAngle;
    const QPointF p = calculateTextPositonWithArcCenter(c, lastMark * M_PI / 180);
    // Frame (p.x - 20, p.y - 10, 32, 12) in y-up space.
    const QRectF frame(p.x() - 20, h - (p.y() - 10) - 12, 32, 12);
    // Qt counts y from the top: with h = 100 and p.y = 30 the frame spans 20 to 32 from the
    // bottom, so its top is at 68.
    title_->setGeometry(frame.toRect());
}

void HWDashBoardPostionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTitle();
}

void HWDashBoardPostionView::paintEvent(QPaintEvent*)
{
    const double w = width();
    const double h = height();
    center = QPointF(w / 2, h / 2);
    angleTip = 45;
    scaleNumber = 101;
    start = 225;
    end = -angleTip;
    angle = 2 * angleTip + 180;
    perAngle = angle / 100;
    // Read before makeTitle() sets title_. It also keeps the progress(0) at the end, which
    // requests another repaint, from running in each one.
    const bool firstDraw = !title_;
    if (firstDraw)
        makeTitle();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Puts the origin at the bottom left with y upwards, so that angles grow counter-clockwise as
    // BezierPath expects.
    painter.translate(0, h);
    painter.scale(1, -1);
    const QColor color = gaugeColor();
    const QPointF c = center;
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, (w - 4) / 2, (w - 4) / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(c, 3, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1));
    painter.drawEllipse(c, 5, 5);

    const double markRadius = (w - 4) / 2 - 1.5 - 5;
    for (int i = 0; i < scaleNumber; ++i) {
        const double a = start - i * perAngle;
        BezierPath mark;
        // Each mark fills half of its step and leaves the rest as a gap; the flat cap keeps the
        // wide pen from running into it.
        mark.appendArc(c, markRadius, a, a - perAngle / 2, true);
        painter.strokePath(mark.cgPath(), QPen(color, i % 10 == 0 ? 8 : 4, Qt::SolidLine, Qt::FlatCap));
    }

    painter.save();
    painter.translate(c.x(), c.y() + 0.5);
    painter.rotate(qRadiansToDegrees(pointerAngle_));
    painter.fillRect(QRectF(0, -1, 36, 1), color);
    painter.restore();

    // Reset to 0 at the first draw only: later repaints must not lose the value.
    if (firstDraw)
        progress(0);
}

void HWDashBoardPostionView::wheelEvent(QWheelEvent* event)
{
    // Accepted even when the wheel is switched off, so a parent does not scroll instead.
    event->accept();
    if (!canResWheel)
        return;
    const std::optional<double> d = wheelDelta_.deltaY(*event);
    if (!d)
        return;
    // Stops at the ends of the scale: 99 plus a step of 3 gives 100.
    tempVaule = std::clamp(tempVaule + wheelStep(*d), 0.0, 100.0);
    progress(tempVaule);
    // The cast drops any fraction, so 49.7 is passed on as 49.
    if (callBack)
        callBack(qint32(tempVaule));
}
