#pragma once
// One stereo destination of the routing window: two stacked drop cells, the upper
// for the pair's odd destination column and the lower for the even one. Route chips
// live inside the cells.
#include "Panel/utiles/HoverView.h"

#include <QWidget>

class QAVDestinationView : public QWidget {
    Q_OBJECT
public:
    explicit QAVDestinationView(QWidget* parent = nullptr);

    HoverView* const channelTop;
    HoverView* const channelBot;
    // 1-based destination column of the upper cell, set by the owner panel.
    qint64 actTopChannelIndex = 0;

    // The cells' hover observer: posts the cell's destination column.
    static void postColumnHover(MouseMoveEvent event, HoverView* cell);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpCell(HoverView* cell);
    void placeCells();
};
