/*
 * Builds Qt input events and hands them to a widget with sendEvent, so the widget has reacted by
 * the time a helper returns. Nothing passes through the window system: the widget need not be
 * shown, and a point outside it still reaches it, which drags depend on. Points are in the
 * widget's own coordinates.
 */
#pragma once
// Synthetic input for widget tests, delivered straight to the widget under test.
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace widget_events {

inline void enter(QWidget* widget)
{
    QEnterEvent event(QPointF(1, 1), widget->mapTo(widget->window(), QPointF(1, 1)),
                      widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &event);
}

inline void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

inline bool mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
                  Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    // Qt events start out accepted, so the flag is cleared first; a true result then means the
    // event was really taken.
    event.setAccepted(false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

inline bool press(QWidget* widget, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    return mouse(widget, QEvent::MouseButtonPress, at, button, button);
}

inline void drag(QWidget* widget, QPointF to)
{
    // A move has no button of its own; the left button is given as held, which marks it as a drag.
    mouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
}

inline void release(QWidget* widget, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

inline void doubleClick(QWidget* widget, QPointF at)
{
    mouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
}

// Angles are in eighths of a degree, so 120 is one 15 degree notch; positive y turns the wheel
// away from the user.
inline void wheel(QWidget* widget, QPoint angleDelta, QPoint pixelDelta = {},
                  Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    QApplication::sendEvent(widget, &event);
}

}  // namespace widget_events
