#pragma once
// A vector path kept as its elements (move, line, cubic curve, close), built in y-up
// coordinates the way the views' outlines are described, and its conversion into the
// QPainterPath that painting uses.
#include <QPainterPath>
#include <QPointF>

#include <array>
#include <vector>

class BezierPath {
public:
    enum ElementKind : int {
        moveTo = 0,
        lineTo = 1,
        curveTo = 2,
        closePath = 3,
    };

    struct Element {
        int kind;
        std::array<QPointF, 3> points;  // curveTo: control 1, control 2, end point
    };

    void moveToPoint(const QPointF& point);
    void lineToPoint(const QPointF& point);
    void curveToPoint(const QPointF& end, const QPointF& control1, const QPointF& control2);
    void close();
    // An arc of a circle, angles in degrees counter-clockwise from +x. It starts with a
    // line from the current point, or a move when the path is empty. Drawn as cubic
    // curves of at most 90 degrees each.
    void appendArc(const QPointF& center, qreal radius, qreal startAngle, qreal endAngle, bool clockwise);
    // Adds an element as it stands; kinds other than the four above are refused when
    // the path is converted.
    void appendElement(const Element& element) { elements_.push_back(element); }

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }

    // The path for painting: elements copied one by one, each point as it stands. An
    // empty path gives an empty QPainterPath. An unknown element kind stops the program.
    QPainterPath cgPath() const;

private:
    std::vector<Element> elements_;
};
