#include "Panel/utiles/HoverButton.h"

#include "Panel/resources/PlovikImages.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/VariantNumbers.h"
#include "core/audio/CrosspointLevels.h"
#include "core/usb/HexPercentageConverter.h"
#include "core/usb/LevelCodes.h"
#include "core/usb/UsbRequests.h"

#include <QEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int kButtonWidth = 25;
constexpr int kButtonHeight = 20;

bool isCrosspointIndex(qint64 oneBased) { return oneBased >= 1 && oneBased <= 12; }

// Wheel events without a vertical step never get here (see wheelEvent).
int volumeStep(double deltaY)
{
    if (deltaY > 10) return 2;
    if (deltaY > 0) return 1;
    if (deltaY >= -10) return -1;
    return -2;
}

int wholePercent(float volume) { return static_cast<int>(std::trunc(volume)); }

}  // namespace

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent), label(new XQLabel(this))
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    resize(kButtonWidth, kButtonHeight);
    // The label only shows the level; presses and hover belong to the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    if (parent)
        setUpLabel();
}

std::optional<qint64> HoverButton::integerTag(const QVariant& tag) { return integerValue(tag); }

bool HoverButton::event(QEvent* event)
{
    const bool handled = QAbstractButton::event(event);
    if (event->type() == QEvent::ParentChange && parentWidget())
        setUpLabel();
    return handled;
}

void HoverButton::setUpLabel()
{
    label->raise();
    label->setFont(systemFont(8));
    label->setTextColor(Qt::white);
    label->setAlignment(Qt::AlignCenter);
    setLabelAlpha(0);
    label->setGeometry(0, 0, kButtonWidth, kButtonHeight);
    label->labelDoubleClick = nullptr;
}

void HoverButton::setLabelAlpha(qreal alpha)
{
    labelAlpha_ = alpha;
    label->setVisible(alpha > 0);
}

void HoverButton::setLayerBackgroundColor(const std::optional<QColor>& color)
{
    layerBackground_ = color;
    update();
}

void HoverButton::setAlternateImage(const QString& name, QSize size)
{
    alternateImage_ = name;
    alternateImageSize_ = size;
    update();
}

void HoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (layerBackground_)
        painter.fillRect(rect(), *layerBackground_);
    if (isChecked() && !alternateImage_.isEmpty()) {
        QRectF target(QPointF(0, 0), QSizeF(alternateImageSize_));
        target.moveCenter(QRectF(rect()).center());
        paintPlovikImage(painter, alternateImage_, target);
    }
}

void HoverButton::enterEvent(QEnterEvent*)
{
    lastMouseMoveEvent = MouseMoveEvent::entered;
    if (observer)
        observer(MouseMoveEvent::entered, this);
    if (isChecked())
        setLabelAlpha(1);
}

void HoverButton::leaveEvent(QEvent*)
{
    lastMouseMoveEvent = MouseMoveEvent::exited;
    if (observer)
        observer(MouseMoveEvent::exited, this);
    setLabelAlpha(0);
}

void HoverButton::wheelEvent(QWheelEvent* event)
{
    QAbstractButton::wheelEvent(event);
    if (!isChecked())
        return;
    event->accept();  // the level took this scroll; nothing behind the matrix scrolls too
    // A sideways swipe, a gesture's start or end, or part of a fine wheel's notch
    // carries no vertical step: it is not a scroll of the level.
    const auto deltaY = wheelDelta_.deltaY(*event);
    if (deltaY && *deltaY != 0)
        stepVolume(*deltaY);
}

void HoverButton::stepVolume(double deltaY)
{
    volume += float(volumeStep(deltaY));
    if (volume <= 0)
        volume = 0;
    else if (volume >= 100)
        volume = 100;
    // Sent also when the clamp held the level where it was.
    applyVolume();
}

void HoverButton::applyVolume()
{
    const auto r = row();
    const auto c = col();
    if (!r || !c)
        return;
    const int percent = wholePercent(volume);
    // A tag outside the 12 x 12 matrix would address another crosspoint on the wire.
    if (isCrosspointIndex(*r) && isCrosspointIndex(*c)) {
        setMatrixVolume(matrixChannelForRow(int(*r) - 1), matrixBusForColumn(int(*c) - 1),
                        HexPercentageConverter::percentToLevelCode(percent));
    }
    label->setText(QString::number(percent));
    saveVolume();
}

void HoverButton::saveVolume()
{
    const auto r = row();
    const auto c = col();
    if (!r || !c)
        return;
    crosspoint_levels::store(int(*r), int(*c), volume);
}

void HoverButton::showStoredVolume()
{
    const auto r = row();
    const auto c = col();
    if (!r || !c || !isCrosspointIndex(*r) || !isCrosspointIndex(*c))
        return;
    const int percent = crosspoint_levels::storedPercent(int(*r), int(*c));
    volume = float(percent);
    label->setText(QString::number(percent));
}
