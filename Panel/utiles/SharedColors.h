#pragma once
// Colours shared by the panels, and the "#rrggbb" colour reader.
#include <QColor>
#include <QString>

#include <optional>

// Light label texts: RGB(224, 223, 223).
const QColor& lightTextColor();

// The one-point border of a switch's button: RGB(117, 117, 117).
const QColor& buttonBorderColor();

// "#" followed by exactly six characters, read as one hexadecimal number the way a
// text scanner reads it: leading white space skipped, an optional 0x/0X, then as many
// hex digits as follow (at least one); it stops quietly at the first other character,
// so "#12345G" is 0x12345. No colour for anything else. Alpha is always 1.
std::optional<QColor> colorFromHex(const QString& text);
