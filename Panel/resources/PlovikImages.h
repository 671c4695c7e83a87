#pragma once
// The window's artwork: SVG files compiled into the program as ":/images/<name>.svg".
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// Resource path of the image called name.
QString plovikImagePath(const QString& name);

// True when the program carries an image of that name.
bool hasPlovikImage(const QString& name);

// The image rendered at size (device-independent pixels) for the given pixel ratio;
// a null pixmap when there is no such image.
QPixmap plovikImage(const QString& name, QSize size, qreal devicePixelRatio = 1.0);

// Paints the image stretched over target (both directions independently).
// Returns false when there is no such image.
bool paintPlovikImage(QPainter& painter, const QString& name, const QRectF& target);
