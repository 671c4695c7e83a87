#pragma once
// What the window's level bars share. They are the only views that change 20 times a
// second, so each repaints its own rectangle and nothing beneath it: it is opaque,
// painting first a copy of the pixels beneath itself, taken once per size. Until that
// copy exists (before its window is shown) it is transparent like any other view.
// A level that changes while its window is hidden or minimised is not painted until
// the window shows again.
#include <QPixmap>
#include <QWidget>

class MeterBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit MeterBarWidget(QWidget* parent = nullptr);

protected:
    // A new level to show: repaints the bar, unless its window is hidden or minimised.
    // Called only when what the bar shows differs from its last paint.
    void repaintForLevel();
    // The device pixel ratio of the bar's last paint: what "differs" is measured in.
    qreal paintedPixelRatio() const { return paintedPixelRatio_; }
    // The colours or shapes changed: subclasses redraw their cached shapes.
    void lookChanged();
    // True once per look or size: the cached shapes must be drawn again.
    bool takeLookChanged();

    // A transparent pixmap of the bar's size, at its device pixel ratio.
    QPixmap clearLayer() const;
    // A pixmap of the bar's size that starts as the pixels beneath the bar (when the
    // copy exists) or transparent.
    QPixmap newLayer() const;
    // The copy beneath exists at the bar's present size and pixel ratio.
    bool hasBackdrop() const;
    // A layer that covers the whole bar, without its alpha channel: drawn as a plain
    // copy rather than blended.
    static QPixmap opaqueCopy(const QPixmap& layer);
    // The bar's paint, without the copy of what is beneath (the base class draws it).
    virtual void paintBar(QPainter& painter) = 0;

    void paintEvent(QPaintEvent* event) final;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool windowShowsBar() const;
    void captureBackdrop();
    void dropBackdrop();

    QPixmap backdrop_;
    bool capturing_ = false;
    bool lookChanged_ = true;
    qreal paintedPixelRatio_ = 1;
};
