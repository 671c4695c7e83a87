#include "Panel/utiles/view/XQCircularView.h"

#include "Panel/resources/PlovikImages.h"
#include "Panel/utiles/BezierPath.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"
#include "platform/foundation/CheckedNumbers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

namespace {

constexpr double startAngleRadians = 4.1887902047863905;  // 240 degrees
constexpr double travelRadians = 5.235987755982989;       // 300 degrees

}  // namespace

XQCircularView::XQCircularView(std::optional<QColor> bgColor, std::optional<QColor> froColor,
                               qint64 avgCount, const QRect& frame, QWidget* parent)
    : QWidget(parent), label_(new XQLabel(this))
{
    setGeometry(frame);
    if (bgColor)
        bgCcolor = bgColor;
    if (froColor)
        this->froColor = froColor;
    this->avgCount = avgCount;
    // The label joins the knob at the first draw.
    label_->hide();
}

qint64 XQCircularView::steps() const
{
    // A knob of no steps would divide by zero; it behaves as one of a single step.
    return std::max<qint64>(1, avgCount);
}

double XQCircularView::progress() const
{
    return progressUnits_ / double(progressDenominator_);
}

QString XQCircularView::labelText(double v) const
{
    // Shown values come from the settings and presets too: no integer, no number shown.
    const qint64 n = platform::truncatedOrZero(v);
    if (avgCount == 18) {
        // Microphone gain: code 0 is 0 dB, codes 1..18 are 3 dB apart from 9 dB.
        if (n == 0)
            return QStringLiteral("0");
        if (n >= 19)
            return QStringLiteral("60");
        return QString::number(3 * (n + 2));
    }
    return QString::number(n);
}

void XQCircularView::setProgress(double v)
{
    const double shownAngle = pointerAngle_;
    const double shownStroke = strokeEnd_;
    label_->setText(labelText(v));
    placeLabel();
    progressUnits_ = v;
    progressDenominator_ = steps();
    valueSet_ = true;
    turnPointerAndArc();
    // The panels set their knobs again on every restore: an unchanged knob (and the
    // label on it) is not repainted.
    if (pointerAngle_ != shownAngle || strokeEnd_ != shownStroke)
        update();
}

void XQCircularView::turnPointerAndArc()
{
    if (!layersBuilt_)
        return;
    pointerAngle_ = startAngleRadians - travelRadians * progress();
    strokeEnd_ = progress();
}

void XQCircularView::stepProgress(double delta)
{
    const qint64 count = steps();
    // In units of 1/count: the stored units carried over to the current step count.
    double units = progressDenominator_ == count
                       ? progressUnits_
                       : progressUnits_ * double(count) / double(progressDenominator_);
    units += delta > 0 ? 1.0 : -1.0;
    if (units > double(count))
        units = double(count);
    if (units < 0)
        units = 0;
    setProgress(units);
    if (callBack)
        callBack(platform::truncatedInRange(units, 0, count).value_or(0));
}

void XQCircularView::buildLayers()
{
    layersBuilt_ = true;
    layerSize_ = size();
    label_->setFont(systemFont(10));
    label_->setTextColor(grayColor());
    label_->show();
    placeLabel();
    // A value set before this first draw, such as a restore into a window that is not
    // shown yet, stays; only a knob never set starts at 0.
    if (valueSet_)
        turnPointerAndArc();
    else
        setProgress(0);
}

void XQCircularView::placeLabel()
{
    label_->adjustSize();
    const QPoint centre(width() / 2, height() / 2 + 10);
    label_->move(centre.x() - label_->width() / 2, centre.y() - label_->height() / 2);
}

void XQCircularView::paintEvent(QPaintEvent*)
{
    if (!layersBuilt_)
        buildLayers();
    const double w = layerSize_.width();
    const double h = layerSize_.height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Arcs and pointer are laid out in y-up space, origin at the lower left.
    painter.save();
    painter.translate(0, h);
    painter.scale(1, -1);
    BezierPath arc;
    arc.appendArc(QPointF(w / 2, h / 2), (w - 8) / 2, -120, -420, true);
    const QPainterPath track = arc.cgPath();
    QPen pen(Qt::NoBrush, 8, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    if (bgCcolor) {
        pen.setColor(*bgCcolor);
        painter.strokePath(track, pen);
    }
    const double end = std::clamp(strokeEnd_, 0.0, 1.0);
    if (froColor && end > 0) {
        pen.setColor(*froColor);
        if (end < 1) {
            // Stroke only the first part of the track: one dash as long as that part.
            const double length = track.length();
            pen.setDashPattern({end * length / pen.widthF(), length / pen.widthF() + 1});
        }
        painter.strokePath(track, pen);
    }
    painter.restore();

    paintPlovikImage(painter, QStringLiteral("vctrlbg"), QRectF(4, 4, w - 8, h - 8));

    painter.translate(0, h);
    painter.scale(1, -1);
    // The pointer turns about its end nearest the centre.
    painter.translate(w / 2 + 0.5, h / 2 + 0.25);
    painter.rotate(qRadiansToDegrees(pointerAngle_));
    painter.fillRect(QRectF(0, -0.5, (w - 8) / 2, 0.5), froColor.value_or(Qt::transparent));
}

void XQCircularView::mousePressEvent(QMouseEvent* event)
{
    lastDragY_ = event->position().y();
    event->accept();
}

void XQCircularView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::RightButton && rightMouseUpCallBack)
        rightMouseUpCallBack();
}

void XQCircularView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    event->accept();  // the knob's drag is its own: the panel behind must not see it
    const double y = event->position().y();
    const double d = y - lastDragY_;  // positive when the pointer moves down
    lastDragY_ = y;
    if (d == 0)
        return;
    if (++calculCount == 3) {
        stepProgress(-d);
        calculCount = 0;
    }
}

void XQCircularView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // A sideways swipe, a gesture's start or end, or part of a fine wheel's notch
    // carries no vertical step: it is not a turn of the knob.
    const std::optional<double> d = wheelDelta_.deltaY(*event);
    if (d && *d != 0)
        stepProgress(*d);
}

void XQCircularView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLabel();
}

bool XQCircularView::event(QEvent* event)
{
    // An owner that writes the label's text itself changes its natural size.
    if (event->type() == QEvent::LayoutRequest)
        placeLabel();
    return QWidget::event(event);
}
