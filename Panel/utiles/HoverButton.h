#pragma once
// One crosspoint of the routing matrix: a borderless 25 x 20 toggle whose on state
// routes the source of its row to the destination of its column. It also holds the
// crosspoint's level in percent, shows it in a small label while the pointer is over
// an on button, lets the scroll wheel change it, sends it to the interface and keeps
// it in the settings store under its crosspoint level keys (CrosspointLevels.h).
#include "Panel/utiles/MouseMoveEvent.h"
#include "Panel/utiles/WheelDelta.h"

#include <QAbstractButton>
#include <QColor>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class XQLabel;

class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget* parent = nullptr);

    // Told of every hover change.
    std::function<void(MouseMoveEvent, HoverButton*)> observer;
    // The crosspoint level in percent; the button's own changes keep it whole, 0..100.
    float volume = 100.0f;
    XQLabel* const label;
    MouseMoveEvent lastMouseMoveEvent = MouseMoveEvent::exited;

    // Source row and destination column, 1-based, attached by the creator. A tag that
    // was never set, or that holds anything but an integer, reads as absent.
    std::optional<qint64> row() const { return integerTag(rowTag_); }
    std::optional<qint64> col() const { return integerTag(colTag_); }
    void setRow(const QVariant& tag) { rowTag_ = tag; }
    void setCol(const QVariant& tag) { colTag_ = tag; }

    // Sends the level to the interface, shows it in the label and stores it. Does
    // nothing without both tags.
    void applyVolume();
    void saveVolume();
    // Takes the level stored for the crosspoint and shows it in the label, sending
    // and storing nothing: the route was switched on from the stored map.
    void showStoredVolume();

    // The label is shown at alpha 1 and hidden at 0.
    qreal labelAlpha() const { return labelAlpha_; }
    void setLabelAlpha(qreal alpha);

    // The shade painted under the image (the matrix's hover path); absent is clear.
    std::optional<QColor> layerBackgroundColor() const { return layerBackground_; }
    void setLayerBackgroundColor(const std::optional<QColor>& color);

    // The image shown in the on state, drawn at the given size.
    QString alternateImage() const { return alternateImage_; }
    void setAlternateImage(const QString& name, QSize size);

    QSize sizeHint() const override { return {25, 20}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    static std::optional<qint64> integerTag(const QVariant& tag);
    void setUpLabel();
    void stepVolume(double deltaY);

    QVariant rowTag_;
    QVariant colTag_;
    qreal labelAlpha_ = 0;
    std::optional<QColor> layerBackground_;
    QString alternateImage_;
    QSize alternateImageSize_;
    WheelDelta wheelDelta_;
};
