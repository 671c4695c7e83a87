#pragma once
// One level bar of an input strip: a rounded, bordered gray bar with a horizontal
// green-yellow-orange fill laid over it once the strip has put one in.
#include "Panel/UI/LikeWindowsPanel/LevelGradient.h"
#include "Panel/UI/LikeWindowsPanel/MeterBarWidget.h"

#include <QColor>
#include <QPainterPath>
#include <QPixmap>

#include <memory>
#include <optional>

class InputLevelBar : public MeterBarWidget {
    Q_OBJECT
public:
    explicit InputLevelBar(QWidget* parent = nullptr);

    std::optional<QColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const std::optional<QColor>& color);
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal width);
    // No colour draws no border.
    std::optional<QColor> borderColor() const { return borderColor_; }
    void setBorderColor(const std::optional<QColor>& color);

    // The fill drawn under the border; putting it in again keeps the one fill. The
    // owner changes the fill in place and puts it in again to show the change.
    void insertFill(std::shared_ptr<LevelGradient> fill);
    const LevelGradient* fill() const { return fill_.get(); }

protected:
    void paintBar(QPainter& painter) override;

private:
    void drawShapes();
    bool showsPaintedFill() const;

    std::optional<QColor> backgroundColor_;
    qreal cornerRadius_ = 0;
    qreal borderWidth_ = 0;
    std::optional<QColor> borderColor_;
    std::shared_ptr<LevelGradient> fill_;
    std::optional<LevelGradient> painted_;  // the fill of the last paint
    QPainterPath shape_;
    QPixmap background_;  // what lies beneath and the background
    // Laid over the fill: the border, and over the copy of what lies beneath also the
    // background outside the rounded shape; null when there is neither.
    QPixmap overlay_;
};
