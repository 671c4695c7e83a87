#pragma once
// One horizontal meter bar of an output column: a gray rounded track with a one-point
// border (clear unless highlighted) and, once a level has arrived, a green-yellow-orange
// gradient painted over its left part.
#include "Panel/UI/LikeWindowsPanel/LevelGradient.h"
#include "Panel/UI/LikeWindowsPanel/MeterBarWidget.h"

#include <QColor>
#include <QList>
#include <QPixmap>

class LevelBarView : public MeterBarWidget {
    Q_OBJECT
public:
    // The lit part: a left-to-right ramp whose start and end points are in units of its
    // own frame, so an end point beyond 1 stretches the ramp past the lit width.
    struct Gradient : LevelGradient {
        Gradient() : LevelGradient{{}, {}, {0, 0.5}, {1, 0.5}} {}
        bool attached = false;
    };

    explicit LevelBarView(QWidget* parent = nullptr);

    const Gradient& gradient() const { return gradient_; }

    // Full width, the ramp over exactly that width; an unattached gradient stays so.
    void resetGradient();
    // Lights the left part x (0..1) of the bar; attaches the gradient the first time.
    void showLevel(double x);

    // The border's colour; a transparent colour hides it.
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);

    static QColor trackColor();
    static QList<QColor> rampColors();

protected:
    void paintBar(QPainter& painter) override;

private:
    void drawShapes();
    // The gradient would paint what the last paint shows.
    bool showsPaintedGradient() const;

    Gradient gradient_;
    Gradient painted_;  // the gradient of the last paint
    QColor borderColor_ = Qt::transparent;
    QPixmap track_;     // what lies beneath and the track
    QPixmap border_;    // the border alone; null without one
};
