#pragma once
// A source tag of an input strip. Dragging it out of itself floats a ghost of the
// source (or of the source pair while the strip's link button is on) over the window;
// releasing the ghost over a destination cell or a stereo destination view routes the
// source there.
#include "Panel/utiles/QAVSubDragView.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class XQLabel;

class QAVDragView : public QWidget {
    Q_OBJECT
public:
    explicit QAVDragView(QWidget* parent = nullptr);
    ~QAVDragView() override;

    // The source's number within its group, in decimal; the stereo drag finds the
    // partner source from it.
    QString titleText = QStringLiteral("0");
    qint64 actRowIndex = 0;  // the source row, 1..12
    // The strip's link button: on (or absent) drags the pair.
    QPointer<QAbstractButton> linkedBtn;
    bool isDraging = false;

    XQLabel* label() const { return label_; }

    // The tag's colour: the label's fill at alpha 0.5 and the tag's border.
    std::optional<QColor> labelColor() const { return labelColor_; }
    void setLabelColor(const std::optional<QColor>& color);

    // The tag's border as shown; clear draws none.
    std::optional<QColor> layerBorderColor() const { return layerBorderColor_; }
    void setLayerBorderColor(const std::optional<QColor>& color);
    // Back to the tag's own border, the label colour or the playback green, after
    // another colour framed it.
    void showOwnBorder() { setLayerBorderColor(ownBorderColor_); }

    // The ghosts of the current drag; null between drags.
    QAVSubDragView* dragOneView() const { return dragOneView_; }
    QAVSubDragView* dragTwoView() const { return dragTwoView_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dragsPair() const;
    bool releasesPair() const;
    void dragPair(const QPointF& pointer);
    void dragOne(const QPointF& pointer);
    QAVSubDragView* makeGhost(bool pair);
    void placeGhost(QAVSubDragView* ghost, const QPointF& pointer, qreal lowerEdgeBelowPointer);
    void discardGhosts();

    XQLabel* label_;
    std::optional<QColor> labelColor_;
    std::optional<QColor> layerBorderColor_;
    std::optional<QColor> ownBorderColor_;
    QPointer<QAVSubDragView> dragOneView_;
    QPointer<QAVSubDragView> dragTwoView_;
};
