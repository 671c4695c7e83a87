/*
 * Turns Qt's enter and leave events into one report that records the state before the observer
 * runs.
 */
#include "Panel/utiles/HoverView.h"

HoverView::HoverView(QWidget* parent) : QWidget(parent) {}

void HoverView::enterEvent(QEnterEvent*)
{
    report(MouseMoveEvent::entered);
}

void HoverView::leaveEvent(QEvent*)
{
    report(MouseMoveEvent::exited);
}

void HoverView::report(MouseMoveEvent event)
{
    lastMouseMoveEvent = event;
    if (observer)
        observer(event, this);
}
