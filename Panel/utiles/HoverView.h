#pragma once
// A destination channel cell: holds the route chips of one column of the routing
// matrix as children and reports the pointer entering and leaving it.
#include "Panel/utiles/MouseMoveEvent.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class HoverView : public QWidget {
    Q_OBJECT
public:
    using MouseMoveEvent = ::MouseMoveEvent;

    explicit HoverView(QWidget* parent = nullptr);

    // The destination column (1..12) of this cell.
    qint64 actColIndex = 0;
    std::optional<QColor> tempColor;
    std::function<void(MouseMoveEvent, HoverView*)> observer;
    // The last hover state reported.
    MouseMoveEvent lastMouseMoveEvent = MouseMoveEvent::exited;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void report(MouseMoveEvent event);
};
