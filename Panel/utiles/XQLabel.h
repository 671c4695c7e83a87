#pragma once
// The window's text label. Plainly used it is a borderless, non-editable text whose
// single line is centred vertically. With canDrag set it is a route chip: it reports
// double clicks and hover, and a drag that leaves the chip floats a ghost copy over
// the window's content until the release, when the owner decides what the drop means.
#include "Panel/utiles/MouseMoveEvent.h"

#include <QColor>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>

class QAVSubDragView;

class XQLabel : public QLabel {
    Q_OBJECT
public:
    explicit XQLabel(QWidget* parent = nullptr);
    ~XQLabel() override;

    // Route coordinates of a chip: source row and destination column, 1-based.
    qint64 actRowIndex = 0;
    qint64 actColIndex = 0;

    std::function<void(XQLabel*)> labelDoubleClick;
    // Called at the release that ends a drag, while the ghost is still on screen.
    std::function<void(QAVSubDragView*, XQLabel*)> labelMouseUp;
    std::function<void(MouseMoveEvent, XQLabel*)> observer;

    bool canDrag = false;
    bool isDraging = false;
    // The last hover state reported.
    MouseMoveEvent lastMouseMoveEvent = MouseMoveEvent::exited;

    // The ghost of the drag in progress, or null.
    QAVSubDragView* dragOneView() const;

    void setTextColor(const QColor& color);
    QColor textColor() const;

    // The field's own background; when the label has a layer, its background follows.
    std::optional<QColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const std::optional<QColor>& color);

    // The label's layer: a rounded, bordered box painted under the text. The layer
    // setters do nothing until the label wants a layer.
    void setWantsLayer(bool wants);
    bool hasLayer() const { return hasLayer_; }
    void setLayerCornerRadius(qreal radius);
    void setLayerBorderWidth(qreal width);
    void setLayerBorderColor(const std::optional<QColor>& color);
    void setLayerBackgroundColor(const std::optional<QColor>& color);
    qreal layerCornerRadius() const { return layerCornerRadius_; }
    qreal layerBorderWidth() const { return layerBorderWidth_; }
    std::optional<QColor> layerBorderColor() const { return layerBorderColor_; }
    std::optional<QColor> layerBackgroundColor() const { return layerBackgroundColor_; }

    // Where the text is drawn: centred vertically by the rule in the .cpp.
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void reportHover(MouseMoveEvent event);
    void startDrag();
    void moveGhostTo(const QPointF& positionInLabel);
    void endDrag();
    QWidget* contentView() const;

    std::optional<QColor> backgroundColor_;
    bool hasLayer_ = false;
    qreal layerCornerRadius_ = 0;
    qreal layerBorderWidth_ = 0;
    std::optional<QColor> layerBorderColor_;
    std::optional<QColor> layerBackgroundColor_;
    QPointer<QAVSubDragView> dragOneView_;
};
