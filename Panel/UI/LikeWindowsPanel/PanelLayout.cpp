/*
 * Gives the panels a shared rounded fill and a way to stack rows of fractional height without gaps
 * between them.
 */
#include "Panel/UI/LikeWindowsPanel/PanelLayout.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace panel_layout {

namespace {
constexpr qreal kCornerRadius = 5;
}

QColor panelBackground() { return QColor(18, 17, 24); }

void paintPanelBackground(QWidget* panel)
{
    QPainter painter(panel);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(panel->rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(box, panelBackground());
}

QRect pixelFrame(const QRectF& frame)
{
    // Edges are rounded, not sizes: rows 76.75 high from 30 run 30 to 107, 107 to 184, 184 to 260
    // and 260 to 337, so heights vary by a pixel but neighbours still touch.
    const int left = int(std::lround(frame.left()));
    const int top = int(std::lround(frame.top()));
    const int right = int(std::lround(frame.left() + frame.width()));
    const int bottom = int(std::lround(frame.top() + frame.height()));
    return QRect(left, top, right - left, bottom - top);
}

void stackRows(const QList<QWidget*>& views, const QWidget* panel, double top, double left,
               double rightMargin, double rowHeight)
{
    const double width = panel->width() - rightMargin - left;
    double rowTop = top;
    for (QWidget* view : views) {
        // rowTop stays fractional, so rounding errors do not add up down the stack.
        view->setGeometry(pixelFrame(QRectF(left, rowTop, width, rowHeight)));
        rowTop += rowHeight;
    }
}

}  // namespace panel_layout
