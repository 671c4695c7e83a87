#pragma once
// The drag ghost: one or two 17 x 17 tags that follow the pointer while a route chip
// or a source tag is dragged.
#include <QColor>
#include <QWidget>

#include <optional>

class XQLabel;

class QAVSubDragView : public QWidget {
    Q_OBJECT
public:
    explicit QAVSubDragView(QWidget* parent = nullptr);

    XQLabel* toplabel() const { return toplabel_; }
    XQLabel* botlabel() const { return botlabel_; }

    std::optional<QColor> labelColor() const { return labelColor_; }
    // Both tags take the colour as border and, at alpha 0.5, as fill.
    void setLabelColor(const std::optional<QColor>& color);

    // 17 x 17, the top tag only.
    void layoutOneChannel();
    // 17 x 41, the top tag above the bottom one with a 7-point gap.
    void layoutTwoChannels();

private:
    void addTag(XQLabel* tag, const QRect& frame);

    XQLabel* toplabel_;
    XQLabel* botlabel_;
    std::optional<QColor> labelColor_;
};
