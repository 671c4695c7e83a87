/*
 * Records drawing steps in a list and replays them in the same order into a QPainterPath. Arcs are
 * not stored as such: appendArc() turns them into curves through the other methods. Coordinates
 * are never flipped here, so the painter's transform has to match them.
 */
#include "Panel/utiles/BezierPath.h"

#include <QtMath>

#include <cmath>

void BezierPath::moveToPoint(const QPointF& point)
{
    elements_.push_back({moveTo, {point, {}, {}}});
}

void BezierPath::lineToPoint(const QPointF& point)
{
    elements_.push_back({lineTo, {point, {}, {}}});
}

void BezierPath::curveToPoint(const QPointF& end, const QPointF& control1, const QPointF& control2)
{
    // The end point comes first in the arguments but last in the element, the order in which
    // cubicTo() takes it in cgPath().
    elements_.push_back({curveTo, {control1, control2, end}});
}

void BezierPath::close()
{
    elements_.push_back({closePath, {}});
}

void BezierPath::appendArc(const QPointF& center, qreal radius, qreal startAngle, qreal endAngle,
                           bool clockwise)
{
    // Brings the sweep to the sign of the direction. From 350 to 10 counter-clockwise, -340
    // becomes 20; clockwise it stays -340. Equal angles give 0, not a full turn.
    qreal sweep = endAngle - startAngle;
    if (clockwise) {
        while (sweep > 0)
            sweep -= 360;
    } else {
        while (sweep < 0)
            sweep += 360;
    }
    const auto pointAt = [&](qreal radians) {
        return QPointF(center.x() + radius * std::cos(radians), center.y() + radius * std::sin(radians));
    };
    const qreal start = qDegreesToRadians(startAngle);
    const QPointF first = pointAt(start);
    if (elements_.empty())
        moveToPoint(first);
    else
        lineToPoint(first);

    // The small tolerance keeps rounding from adding a piece: 270 degrees give 3, 100 give 2. At
    // least one piece keeps the division below valid for a zero sweep.
    const int segments = std::max(1, int(std::ceil(std::abs(sweep) / 90.0 - 1e-9)));
    const qreal step = qDegreesToRadians(sweep) / segments;
    // Control distance of a cubic that follows a circular arc of angle step.
    const qreal k = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    for (int i = 0; i < segments; ++i) {
        const qreal a0 = start + step * i;
        const qreal a1 = a0 + step;
        const QPointF p0 = pointAt(a0);
        const QPointF p1 = pointAt(a1);
        // (-sin, cos) is the counter-clockwise tangent. A clockwise step is negative and makes k
        // negative, which turns the tangent round. For 90 degrees and radius 100, k is about 55.2.
        const QPointF c1 = p0 + k * QPointF(-std::sin(a0), std::cos(a0));
        const QPointF c2 = p1 - k * QPointF(-std::sin(a1), std::cos(a1));
        curveToPoint(p1, c1, c2);
    }
}

QPainterPath BezierPath::cgPath() const
{
    QPainterPath path;
    for (const Element& element : elements_) {
        const auto& p = element.points;
        switch (element.kind) {
        case moveTo:
            path.moveTo(p[0]);
            break;
        case lineTo:
            path.lineTo(p[0]);
            break;
        case curveTo:
            path.cubicTo(p[0], p[1], p[2]);
            break;
        case closePath:
            path.closeSubpath();
            break;
        default:
            qFatal("Unknown NSBezierPath element");
        }
    }
    return path;
}
