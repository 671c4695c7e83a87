#pragma once
// Input delivered to a shown top-level window at a widget's position (through the
// window system interface for the mouse, as QTest does), so Qt routes it
// as it routes a user's: the window finds the widget under the pointer, hover gives
// enter and leave, and a wheel event travels as a spontaneous one (up the parents
// until a widget takes it).
#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <optional>

namespace window_input {

// A point of the widget (its centre unless given) in its window's coordinates.
inline QPoint inWindow(QWidget* widget, std::optional<QPoint> local = std::nullopt)
{
    return widget->mapTo(widget->window(), local.value_or(widget->rect().center()));
}

inline void hover(QWidget* widget, std::optional<QPoint> local = std::nullopt)
{
    QTest::mouseMove(widget->window()->windowHandle(), inWindow(widget, local));
}

inline void click(QWidget* widget, std::optional<QPoint> local = std::nullopt)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(widget, local));
}

// angleDelta as a mouse wheel reports it (120 a notch), pixelDelta as a touchpad does.
inline void wheel(QWidget* widget, QPoint angleDelta, QPoint pixelDelta = {},
                  Qt::ScrollPhase phase = Qt::NoScrollPhase, std::optional<QPoint> local = std::nullopt)
{
    QWidget* window = widget->window();
    const QPointF at = inWindow(widget, local);
    QWheelEvent event(at, window->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier, phase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

}  // namespace window_input
