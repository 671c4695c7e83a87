#pragma once
// Small helpers shared by the meter and routing panels: their dark fill and the
// rounding of fractional frames (a 347-point panel gives quarter-point rows).
#include <QColor>
#include <QList>
#include <QRect>
#include <QRectF>

class QWidget;

namespace panel_layout {

// The fill behind every panel's content.
QColor panelBackground();

// Paints the panel's fill inside its rounded border; the base draws the border on top.
void paintPanelBackground(QWidget* panel);

// Whole-pixel frame whose edges are the nearest pixels to those of frame, so that
// frames which share an edge in points still share it on screen.
QRect pixelFrame(const QRectF& frame);

// Places views one below the other from top, each rowHeight high, spanning from left
// to the panel's width less rightMargin.
void stackRows(const QList<QWidget*>& views, const QWidget* panel, double top, double left,
               double rightMargin, double rowHeight);

}  // namespace panel_layout
