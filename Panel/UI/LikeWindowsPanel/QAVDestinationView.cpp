/*
 * Stacks two cells of fixed height around the widget's vertical centre and places them again at
 * each resize. Hovering either cell becomes a notification that carries its destination column.
 * The cell borders are painted from an event filter, which is why setUpCell must install it on
 * both cells.
 */
#include "Panel/UI/LikeWindowsPanel/QAVDestinationView.h"

#include "platform/foundation/NotificationCenter.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr double cellHeight = 20.0;
constexpr double cellCentreOffset = 12.0;  // cells sit 4 points apart around the centre
constexpr double cellCornerRadius = 2.0;
}

QAVDestinationView::QAVDestinationView(QWidget* parent)
    : QWidget(parent), channelTop(new HoverView(this)), channelBot(new HoverView(this))
{
    setUpCell(channelTop);
    setUpCell(channelBot);
    placeCells();
}

void QAVDestinationView::setUpCell(HoverView* cell)
{
    cell->observer = &QAVDestinationView::postColumnHover;
    // The cell draws nothing itself; its border is painted here before its children.
    cell->installEventFilter(this);
}

// Static, so both cells can share it: the column is read from the cell at the moment of the hover.
// A null cell posts 0, which is no 1-based column.
void QAVDestinationView::postColumnHover(MouseMoveEvent event, HoverView* cell)
{
    const QString name = event == MouseMoveEvent::entered
                             ? QStringLiteral("mouseEnteredColChannelLabel")
                             : QStringLiteral("mouseExitedColChannelLabel");
    platform::NotificationCenter::defaultCenter().post(
        name, QVariant::fromValue<qint64>(cell ? cell->actColIndex : 0), {});
}

void QAVDestinationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

void QAVDestinationView::placeCells()
{
    // With a height of 60 the centre is 30, the cell centres are 18 and 42 and the tops 8 and 32.
    const double centreY = height() / 2.0;
    auto place = [this](HoverView* cell, double cellCentre) {
        const int top = int(std::lround(cellCentre - cellHeight / 2));
        cell->setGeometry(0, top, width(), int(cellHeight));
    };
    place(channelTop, centreY - cellCentreOffset);
    place(channelBot, centreY + cellCentreOffset);
}

bool QAVDestinationView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && (watched == channelTop || watched == channelBot)) {
        auto* cell = static_cast<QWidget*>(watched);
        QPainter painter(cell);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(128, 128, 128), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the one-pixel pen wholly inside the cell.
        painter.drawRoundedRect(QRectF(cell->rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                cellCornerRadius, cellCornerRadius);
    }
    // The painter has ended by now, as a widget takes only one at a time, and the paint event
    // still goes on to the cell.
    return QWidget::eventFilter(watched, event);
}
