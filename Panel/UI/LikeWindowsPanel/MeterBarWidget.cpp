#include "Panel/UI/LikeWindowsPanel/MeterBarWidget.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWindow>

MeterBarWidget::MeterBarWidget(QWidget* parent) : QWidget(parent) {}

void MeterBarWidget::repaintForLevel()
{
    if (!windowShowsBar())
        return;
    if (backdrop_.isNull())
        captureBackdrop();
    update();
}

void MeterBarWidget::lookChanged()
{
    lookChanged_ = true;
    update();
}

bool MeterBarWidget::takeLookChanged()
{
    const bool changed = lookChanged_;
    lookChanged_ = false;
    return changed;
}

bool MeterBarWidget::windowShowsBar() const
{
    if (!isVisible())
        return false;
    const QWidget* top = window();
    if (top->isMinimized())
        return false;
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed();
}

QPixmap MeterBarWidget::clearLayer() const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap layer(size() * ratio);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    return layer;
}

// Between a change of pixel ratio and the queued drop, the copy is of the old size:
// not usable, so a layer drawn then is not taken for opaque.
bool MeterBarWidget::hasBackdrop() const
{
    return !backdrop_.isNull() && backdrop_.size() == size() * devicePixelRatioF();
}

QPixmap MeterBarWidget::newLayer() const
{
    return hasBackdrop() ? backdrop_.copy() : clearLayer();
}

QPixmap MeterBarWidget::opaqueCopy(const QPixmap& layer)
{
    return QPixmap::fromImage(layer.toImage().convertToFormat(QImage::Format_RGB32));
}

// Renders the window's pixels under the bar with the bar itself left out; from then on
// the bar paints them itself, so the views beneath need not repaint with it.
void MeterBarWidget::captureBackdrop()
{
    dropBackdrop();
    QWidget* top = window();
    QPixmap beneath = clearLayer();
    capturing_ = true;
    top->render(&beneath, QPoint(), QRegion(QRect(mapTo(top, QPoint(0, 0)), size())),
                QWidget::DrawWindowBackground | QWidget::DrawChildren);
    capturing_ = false;
    backdrop_ = beneath;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    lookChanged_ = true;
}

void MeterBarWidget::dropBackdrop()
{
    backdrop_ = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    lookChanged_ = true;
}

void MeterBarWidget::paintEvent(QPaintEvent*)
{
    if (capturing_)
        return;
    QPainter painter(this);
    // On a screen of another pixel ratio the copy beneath is taken again; this one
    // paint shows the old copy scaled.
    const QPaintDevice* target = painter.paintEngine()->paintDevice();  // the window's image: no screen lookup
    if (!backdrop_.isNull() && target->devicePixelRatio() != backdrop_.devicePixelRatio()) {
        QMetaObject::invokeMethod(this, [this] {
            dropBackdrop();
            repaintForLevel();
        }, Qt::QueuedConnection);
    }
    paintedPixelRatio_ = target->devicePixelRatio();
    paintBar(painter);
}

void MeterBarWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    dropBackdrop();  // taken again at the next level, at the new size
}
