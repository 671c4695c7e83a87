/*
 * Turns drops, drags and double clicks on route chips into changes on screen and in the audio
 * routing, where a chip stands for one source row sent to one destination column. A drop looks for
 * a target with ghostHits, turns down a row the cell already holds, and lets addTagToChannel move
 * the chip in, report it and switch the route on. The handlers set by addLabelEvents do the
 * reverse, and each removal has to match the changeIndexQuote call made on adding. A chip's row
 * and column count from 1.
 */
#include "Panel/UI/LikeWindowsPanel/RouteChips.h"

#include "Panel/UI/LikeWindowsPanel/QAVDestinationView.h"
#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"
#include "core/audio/QAVAudioHelper.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"

#include <QPointer>
#include <QVariantMap>

namespace route_chips {
namespace {

constexpr int chipSide = 18;
constexpr int hitSlack = 5;
constexpr int ghostWidth = 17;
constexpr int firstPlaybackRow = 5;

struct Route {
    qint64 row;  // source row, 1-based
    qint64 col;  // destination column, 1-based
};

Route routeOf(const XQLabel* chip)
{
    return {chip->actRowIndex, chip->actColIndex};
}

void post(const QString& name, Route route)
{
    platform::NotificationCenter::defaultCenter().post(
        name, QVariantMap{{QStringLiteral("row"), QVariant::fromValue(route.row)},
                          {QStringLiteral("col"), QVariant::fromValue(route.col)}});
}

// State 1 switches the route on and 0 off. The audio side counts from 0, so row 5 to column 3
// becomes the call (4, 2, state).
void switchRoute(Route route, int state)
{
    // Before a device is bound only the screen changes.
    if (QAVAudioHelper* audio = QAVShareHelper::shared().audio)
        audio->setStartAndStop(int(route.row - 1), int(route.col - 1), state);
}

void removeOnDoubleClick(QWidget* cell, XQLabel* chip)
{
    const Route route = routeOf(chip);
    changeIndexQuote(route.row, false);
    post(QStringLiteral("mouseExitedChannelLabel"), route);
    post(QStringLiteral("dropZoneRemoveDragName"), route);
    detachChip(chip);
    layoutSubviewsInRow(cell);
    switchRoute(route, 0);
}

void removeWhenDraggedOut(QWidget* cell, QAVSubDragView* ghost, XQLabel* chip)
{
    // Without a ghost the release counts as outside the cell, and the chip is removed.
    if (ghost && ghostHits(ghost, cell, monoGhostHeight))
        return;  // released over its own cell: the chip stays
    const Route route = routeOf(chip);
    changeIndexQuote(route.row, false);
    // The pointer was over the chip when the drag began and lit its source and
    // destination; Qt reports leaving it only after the release, when the chip is
    // already gone, so the exit is told here, before the chip's observers go.
    post(QStringLiteral("mouseExitedChannelLabel"), route);
    detachChip(chip);
    post(QStringLiteral("dropZoneRemoveDragName"), route);
    layoutSubviewsInRow(cell);
    switchRoute(route, 0);
}

void reportHover(MouseMoveEvent event, XQLabel* chip)
{
    post(event == MouseMoveEvent::entered ? QStringLiteral("mouseEnteredChannelLabel")
                                          : QStringLiteral("mouseExitedChannelLabel"),
         routeOf(chip));
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

}  // namespace

void detachChip(XQLabel* chip)
{
    chip->observer = nullptr;  // hiding it must not report a second exit
    chip->labelDoubleClick = nullptr;
    chip->labelMouseUp = nullptr;
    chip->hide();
    // The chip has to leave the cell at once, because chipCount and cellHoldsRow go by the cell's
    // children. The deletion itself waits, since this can run inside one of the chip's own
    // handlers.
    chip->setParent(nullptr);
    chip->deleteLater();
}

int chipCount(const QWidget* cell)
{
    // Counts every direct child widget, hidden ones too, so a cell must hold nothing but chips.
    return int(cell->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
}

// Takes a 0-based row and column and returns a chip without a parent, which the caller has to put
// into the cell. Nothing is posted or switched here, but addLabelEvents already calls
// changeIndexQuote for the row. With hardware false, row 4 reads 1 and row 11 reads 8.
XQLabel* makeRouteChip(int row, int column, bool hardware, int index, QWidget* cell)
{
    auto* chip = new XQLabel();
    chip->actRowIndex = row + 1;
    chip->actColIndex = column + 1;
    chip->setWantsLayer(true);
    chip->setFont(systemFont(10));
    chip->setTextColor(Qt::white);
    chip->setAlignment(Qt::AlignCenter);
    chip->setLayerBorderWidth(1);
    // Hardware rows show 1-4, playback rows 5-12 show 1-8.
    chip->setText(QString::number(hardware ? row + 1 : row + 2 - firstPlaybackRow));
    const QColor base = hardware ? QColor(98, 55, 68) : QColor(31, 101, 47);
    chip->setLayerBorderColor(base);
    chip->setLayerBackgroundColor(withAlpha(base, 0.5f));
    chip->canDrag = true;
    chip->setGeometry(index * chipSide, 1, chipSide, chipSide);
    addLabelEvents(cell, chip);
    return chip;
}

void addLabelEvents(QWidget* cell, XQLabel* chip)
{
    changeIndexQuote(chip->actRowIndex, true);
    // If the cell is destroyed before the chip, the guard reads null and the handlers do nothing.
    QPointer<QWidget> guardedCell(cell);
    chip->labelDoubleClick = [guardedCell](XQLabel* clicked) {
        if (guardedCell)
            removeOnDoubleClick(guardedCell, clicked);
    };
    chip->labelMouseUp = [guardedCell](QAVSubDragView* ghost, XQLabel* dragged) {
        if (guardedCell)
            removeWhenDraggedOut(guardedCell, ghost, dragged);
    };
    chip->observer = &reportHover;
}

void addTagToChannel(QWidget* cell, XQLabel* chip, qint64 column)
{
    chip->actColIndex = column;
    chip->canDrag = true;
    chip->setParent(cell);
    // The chip is already a child and is counted too, hence n - 1: the third chip lands at 36.
    // Changing the parent has also hidden it, so it must be shown again.
    const int n = chipCount(cell);
    chip->setGeometry(chipSide * (n - 1), 1, chipSide, chipSide);
    chip->show();
    addLabelEvents(cell, chip);
    post(QStringLiteral("dropZoneAddDragName"), routeOf(chip));
    switchRoute(routeOf(chip), 1);
}

bool ghostHits(const QAVSubDragView* ghost, const QWidget* target, int ghostHeight)
{
    if (!ghost || !target)
        return false;
    if (!target->isVisible())
        return false;  // a cell the user cannot see takes no drop
    const QWidget* content = ghost->parentWidget();
    QPoint origin = ghost->pos();
    // mapFrom needs an ancestor, so other arrangements go through global coordinates. A ghost
    // without a parent is a window, whose position is global already; one lying directly in the
    // target needs no mapping.
    if (content && content != target && content->isAncestorOf(target))
        origin = target->mapFrom(content, origin);
    else if (content != target)
        origin = target->mapFromGlobal(content ? content->mapToGlobal(origin) : origin);
    // The ghost must fit into the target grown by 5 pixels on each side: over a target 100 wide, x
    // may run from -5 to 88, which is 100 + 5 - 17.
    const QRect bounds = target->rect();
    return origin.x() >= bounds.left() - hitSlack
        && origin.x() <= bounds.left() + bounds.width() + hitSlack - ghostWidth
        && origin.y() >= bounds.top() - hitSlack
        && origin.y() <= bounds.top() + bounds.height() + hitSlack - ghostHeight;
}

bool cellHoldsRow(const QWidget* cell, qint64 row)
{
    for (const XQLabel* chip : cell->findChildren<XQLabel*>(Qt::FindDirectChildrenOnly))
        if (chip->actRowIndex == row)
            return true;
    return false;
}

void dropOnChannel(QAVSubDragView* ghost)
{
    const auto& cells = QAVShareHelper::shared().channelViewArray;
    if (!cells || !ghost)
        return;
    for (qsizetype i = 0; i < cells->size(); ++i) {
        auto* cell = qobject_cast<QWidget*>(cells->at(i));
        if (!cell || !ghostHits(ghost, cell, monoGhostHeight))
            continue;
        // The first cell hit settles the drop, even when it already holds the row and nothing is
        // added.
        XQLabel* chip = ghost->toplabel();
        if (!cellHoldsRow(cell, chip->actRowIndex))
            addTagToChannel(cell, chip, i + 1);
        return;
    }
}

void dropOnDestination(QAVSubDragView* ghost)
{
    const auto& views = QAVShareHelper::shared().detiNationViewArray;
    if (!views || !ghost)
        return;
    for (qsizetype k = 0; k < views->size(); ++k) {
        QAVDestinationView* view = views->at(k);
        if (!view || !ghostHits(ghost, view, stereoGhostHeight))
            continue;
        XQLabel* top = ghost->toplabel();
        XQLabel* bottom = ghost->botlabel();
        // Each half is tested by itself, so one may be added while the other is turned down. For k
        // = 1 the columns are 3 and 4.
        if (!cellHoldsRow(view->channelTop, top->actRowIndex))
            addTagToChannel(view->channelTop, top, 2 * k + 1);
        if (!cellHoldsRow(view->channelBot, bottom->actRowIndex))
            addTagToChannel(view->channelBot, bottom, 2 * k + 2);
        return;
    }
}

}  // namespace route_chips
