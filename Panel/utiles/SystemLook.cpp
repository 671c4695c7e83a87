/*
 * Derives fonts from the application's own and builds each gray once.
 */
#include "Panel/utiles/SystemLook.h"

#include <QGuiApplication>

#include <cmath>

QFont systemFont(qreal points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Qt rejects pixel sizes below 1, so 0.3 becomes 1, not 0.
    font.setPixelSize(std::max(1, int(std::lround(points))));
    font.setWeight(weight);
    return font;
}

const QColor& systemGrayColor()
{
    static const QColor color(142, 142, 147);
    return color;
}

const QColor& grayColor()
{
    static const QColor color = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
    return color;
}
