#pragma once
// Stand-ins for the look of the desktop the window was drawn for: its system font and
// its named grays. Sizes are in points, and one point is one device-independent pixel.
#include <QColor>
#include <QFont>

// The application font at a size of the given points (a pixel size, so layouts in
// points keep their proportions whatever the screen's dots per inch).
QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);

// The desktop's "system gray": grid lines, cell and panel borders.
const QColor& systemGrayColor();

// Plain gray, 50 % white.
const QColor& grayColor();
