/*
 * Draws one named image, centred in the button at a set size; the setters store what paintEvent
 * reads and request the repaint.
 */
#include "Panel/UI/LikeWindowsPanel/PanelImageButton.h"

#include "Panel/resources/PlovikImages.h"

#include <QPainter>

PanelImageButton::PanelImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void PanelImageButton::setImageName(const QString& name)
{
    imageName_ = name;
    update();
}

void PanelImageButton::setImageSize(QSize size)
{
    imageSize_ = size;
    updateGeometry();
    update();
}

void PanelImageButton::paintEvent(QPaintEvent*)
{
    // A new button has an empty name and an invalid size, so it paints nothing until both are set.
    if (imageName_.isEmpty() || imageSize_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF target(QPointF(0, 0), QSizeF(imageSize_));
    target.moveCenter(QRectF(rect()).center());
    paintPlovikImage(painter, imageName_, target);
}
