/*
 * Draws a text label with an optional layer of fill, border and rounded corners, and lets it act
 * as a draggable chip. Leaving the chip with the left button down creates a ghost, a
 * QAVSubDragView placed on the window's content widget; further moves carry it along, and the left
 * button's release hands it to labelMouseUp before it is destroyed. Hover changes and
 * double-clicks go to callbacks set by the owner.
 */
#include "Panel/utiles/XQLabel.h"

#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/utiles/SystemLook.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

XQLabel::XQLabel(QWidget* parent) : QLabel(parent)
{
    setFont(systemFont(12));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
}

QAVSubDragView* XQLabel::dragOneView() const
{
    return dragOneView_;
}

XQLabel::~XQLabel()
{
    // The ghost is a child of the content widget, not of the chip, so a chip destroyed in mid-drag
    // has to remove it here or it would stay on screen.
    delete dragOneView_.data();
}

void XQLabel::setTextColor(const QColor& color)
{
    if (palette().color(QPalette::WindowText) == color && palette().color(QPalette::Text) == color)
        return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

QColor XQLabel::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void XQLabel::setBackgroundColor(const std::optional<QColor>& color)
{
    // With a layer both colours must match before the call can be skipped: a label given its
    // background before its layer has an empty layer colour, and setting the same background again
    // has to fill it.
    if (backgroundColor_ == color && (!hasLayer_ || layerBackgroundColor_ == color))
        return;
    backgroundColor_ = color;
    if (hasLayer_)
        layerBackgroundColor_ = color;
    update();
}

void XQLabel::setWantsLayer(bool wants)
{
    if (wants == hasLayer_)
        return;
    hasLayer_ = wants;
    // Dropping the layer resets its look, so one switched on later starts blank. The plain
    // background is kept and is painted again.
    if (!wants) {
        layerCornerRadius_ = 0;
        layerBorderWidth_ = 0;
        layerBorderColor_.reset();
        layerBackgroundColor_.reset();
    }
    update();
}

void XQLabel::setLayerCornerRadius(qreal radius)
{
    // As in the other layer setters, a value given while there is no layer is lost, so
    // setWantsLayer(true) has to come first.
    if (!hasLayer_ || layerCornerRadius_ == radius)
        return;
    layerCornerRadius_ = radius;
    update();
}

void XQLabel::setLayerBorderWidth(qreal width)
{
    if (!hasLayer_ || layerBorderWidth_ == width)
        return;
    layerBorderWidth_ = width;
    update();
}

void XQLabel::setLayerBorderColor(const std::optional<QColor>& color)
{
    if (!hasLayer_ || layerBorderColor_ == color)
        return;
    layerBorderColor_ = color;
    update();
}

void XQLabel::setLayerBackgroundColor(const std::optional<QColor>& color)
{
    if (!hasLayer_ || layerBackgroundColor_ == color)
        return;
    layerBackgroundColor_ = color;
    update();
}

void XQLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (hasLayer_) {
        QPainterPath outline;
        outline.addRoundedRect(box, layerCornerRadius_, layerCornerRadius_);
        if (layerBackgroundColor_)
            painter.fillPath(outline, *layerBackgroundColor_);
        if (layerBorderColor_ && layerBorderWidth_ > 0) {
            // A stroke lies half on each side of its path, so the path moves in by half the width
            // to keep the border inside the box: width 2 and corner radius 6 give inset 1 and
            // radius 5.
            const qreal inset = layerBorderWidth_ / 2;
            const qreal radius = std::max<qreal>(0, layerCornerRadius_ - inset);
            QPainterPath border;
            border.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
            painter.strokePath(border, QPen(*layerBorderColor_, layerBorderWidth_));
        }
    } else if (backgroundColor_) {
        painter.fillRect(box, *backgroundColor_);
    }
    painter.setFont(font());
    // An enabled label uses the active colours even in an inactive window, so its text does not
    // change when the window loses focus.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect(), int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop
                                     | (wordWrap() ? Qt::TextWordWrap : 0),
                     text());
}

QRect XQLabel::textRect() const
{
    // The text is centred vertically whatever alignment the owner gives: moved down
    // by half the spare height, and left at the top when there is none.
    QRect r = contentsRect();
    const int flags = wordWrap() ? Qt::TextWordWrap : 0;
    // Empty text is measured as one space, which gives it the height of a line.
    const int textHeight = fontMetrics().boundingRect(r, flags, text().isEmpty() ? QStringLiteral(" ") : text()).height();
    const int spare = r.height() - textHeight;
    if (spare > 0) {
        // With 17 points of height and text 13 high, 4 are spare and the top moves down by 2.
        r.setTop(r.top() + spare / 2);
        r.setHeight(textHeight);
    }
    return r;
}

void XQLabel::mousePressEvent(QMouseEvent* event)
{
    // A chip takes the press so that the drag that follows is delivered to it.
    if (canDrag) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void XQLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!canDrag || !(event->buttons() & Qt::LeftButton)) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF p = event->position();
    // Qt keeps sending moves to the pressed widget, so the position can be negative or beyond the
    // chip's size.
    const bool insideChip = p.x() >= 0 && p.y() >= 0 && p.x() < width() && p.y() < height();
    // A drag begins only once the pointer has left the chip; after that it follows the
    // pointer wherever it goes, back over the chip included.
    if (insideChip && !isDraging)
        return;
    if (!dragOneView_)
        startDrag();
    moveGhostTo(p);
}

void XQLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!canDrag) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Only the left button's release ends a drag; another button let go on the way
    // leaves it running.
    if (event->button() != Qt::LeftButton)
        return;
    isDraging = false;
    // No ghost means the pointer never left the chip: this was a plain click, and labelMouseUp is
    // not called.
    if (!dragOneView_)
        return;
    // The callback may delete this chip, so a guarded pointer tells whether members can still be
    // touched. The ghost is still in place during the call, and the owner can read its position.
    QPointer<XQLabel> self(this);
    if (labelMouseUp)
        labelMouseUp(dragOneView_, this);
    if (!self)
        return;  // the owner removed the chip; its destructor took the ghost along
    endDrag();
}

void XQLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!labelDoubleClick) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    labelDoubleClick(this);
}

void XQLabel::enterEvent(QEnterEvent*)
{
    reportHover(MouseMoveEvent::entered);
}

void XQLabel::leaveEvent(QEvent*)
{
    reportHover(MouseMoveEvent::exited);
}

void XQLabel::reportHover(MouseMoveEvent event)
{
    // Stored first so that an observer reading lastMouseMoveEvent sees the new state.
    lastMouseMoveEvent = event;
    if (observer)
        observer(event, this);
}

QWidget* XQLabel::contentView() const
{
    QWidget* top = window();
    // A label that is its own window has no content widget around it to hold a ghost.
    if (top == this)
        return nullptr;
    if (auto* mainWindow = qobject_cast<QMainWindow*>(top); mainWindow && mainWindow->centralWidget())
        return mainWindow->centralWidget();
    return top;
}

void XQLabel::startDrag()
{
    auto* ghost = new QAVSubDragView();
    // Has to run before the colours are copied: it switches the tag's layer on and paints it
    // green, which the chip's own colours then replace.
    ghost->layoutOneChannel();
    dragOneView_ = ghost;
    isDraging = true;
    XQLabel* copy = ghost->toplabel();
    copy->setLayerBorderColor(hasLayer_ ? layerBorderColor_ : std::nullopt);
    copy->setLayerBackgroundColor(hasLayer_ ? layerBackgroundColor_ : std::nullopt);
    copy->setText(text());
    if (QWidget* content = contentView()) {
        // setParent hides a widget, so show has to come after it.
        ghost->setParent(content);
        ghost->raise();
        ghost->show();
    }
}

void XQLabel::moveGhostTo(const QPointF& positionInLabel)
{
    // Without a content widget the ghost was never given a parent or shown, and there is nothing
    // to place.
    QWidget* content = dragOneView_->parentWidget();
    if (!content)
        return;
    // mapTo works only towards an ancestor, so a draggable chip has to sit somewhere inside the
    // widget that contentView returns.
    const QPointF p = mapTo(content, positionInLabel);
    // The ghost's lower-left corner sits 9 points left of and 9 below the pointer.
    const QPointF topLeft(p.x() - 9, p.y() + 9 - dragOneView_->height());
    // For a pointer at (100, 50) and a ghost 17 high the top left is (91, 42), which puts the
    // lower edge at 59.
    dragOneView_->move(topLeft.toPoint());
}

void XQLabel::endDrag()
{
    QAVSubDragView* ghost = dragOneView_;
    // Cleared before the deletion so that the member does not refer to a ghost being destroyed;
    // the next drag then makes a new one.
    dragOneView_ = nullptr;
    if (ghost) {
        ghost->hide();
        ghost->setParent(nullptr);
        delete ghost;
    }
}
