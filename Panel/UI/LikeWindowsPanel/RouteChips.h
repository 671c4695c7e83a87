#pragma once
// Route chips: the small source labels inside the destination cells. A chip is an
// XQLabel whose actRowIndex is the source row and actColIndex the destination
// column (both 1-based). Dropping a source ghost onto a cell adds one and switches
// the route on; double-clicking a chip or dragging it out of its cell removes it and
// switches the route off.
#include <QtGlobal>

class QAVSubDragView;
class QWidget;
class XQLabel;

namespace route_chips {

// A chip for source row and destination column, both 0-based, at position index
// (0 = leftmost) of cell, already wired by addLabelEvents. The caller adds it to cell.
XQLabel* makeRouteChip(int row, int column, bool hardware, int index, QWidget* cell);

// Takes the chip out of its cell at once and deletes it once the current event is
// over: removal is often triggered from inside the chip's own mouse handling.
void detachChip(XQLabel* chip);

// The number of chips a cell holds.
int chipCount(const QWidget* cell);

// Counts the chip for its source row and installs its double-click, drag-out and
// hover callbacks, replacing any earlier ones.
void addLabelEvents(QWidget* cell, XQLabel* chip);

// Moves chip into cell as its last chip, wires it, tells the routing matrices and
// switches the route on in the interface.
void addTagToChannel(QWidget* cell, XQLabel* chip, qint64 column);

// Whether a 17-point-wide ghost of the given height lies entirely inside target
// grown by 5 points on every side; a hidden target is never hit.
bool ghostHits(const QAVSubDragView* ghost, const QWidget* target, int ghostHeight);
constexpr int monoGhostHeight = 17;
constexpr int stereoGhostHeight = 41;

// Drops the ghost's top label on the first channel cell it hits.
void dropOnChannel(QAVSubDragView* ghost);
// Drops the ghost's pair on the two cells of the first stereo destination it hits.
void dropOnDestination(QAVSubDragView* ghost);

// Whether cell already holds a chip of source row.
bool cellHoldsRow(const QWidget* cell, qint64 row);

}  // namespace route_chips
