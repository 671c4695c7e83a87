#pragma once
// The lit part of a level bar: a colour ramp over a frame in the bar's coordinates.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

// The colours run evenly from startPoint to endPoint, both given as fractions of the
// fill's own frame, and hold their end colours beyond them; an end point past 1
// stretches the ramp beyond the lit width.
struct LevelGradient {
    QRectF frame;
    QList<QColor> colors;
    QPointF startPoint{0.5, 0};
    QPointF endPoint{0.5, 1};
};

// True when the two fills put the same picture on screen at the given device pixel
// ratio: the same colours, and a frame and a ramp whose ends fall on the same whole
// device pixels. Fills that differ by less than that differ only in the shading of an
// edge pixel, so the meters do not repaint for them.
bool drawnAlike(const LevelGradient& a, const LevelGradient& b, qreal devicePixelRatio);

// Fills the gradient's frame with its ramp; an empty, NaN or colourless fill draws nothing.
void paintLevelGradient(QPainter& painter, const LevelGradient& gradient);
