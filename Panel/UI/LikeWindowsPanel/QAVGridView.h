#pragma once
// The routing matrix of one group of sources (4 hardware or 8 playback) against the 12
// destinations, drawn turned: one screen column per source, titles along the top, and
// one screen row per destination, titles down the right edge. Each crosspoint is a
// HoverButton tagged with its source row and destination column. A click switches
// the route; the matrix also follows dropped and removed route chips and the routing
// map of a loaded preset, and hovering a crosspoint shades its path.
#include "Panel/utiles/MouseMoveEvent.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class HoverButton;
class QAVIOView;

class QAVGridView : public QWidget {
    Q_OBJECT
public:
    // Builds nothing: no titles, no buttons, no observers.
    explicit QAVGridView(QWidget* parent = nullptr);
    // The whole matrix for the given source titles (4 gives rows 1-4, more rows 5-...).
    explicit QAVGridView(const QStringList& horizontalArray, QWidget* parent = nullptr);
    ~QAVGridView() override;

    // Destination titles, top to bottom; index J is destination column J + 1.
    QStringList verticalArray{"H1", "H2", "O3", "O4", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"};
    // Every crosspoint, destination by destination, each from the leftmost source.
    QList<HoverButton*> buttonArray;

    QAVIOView* ioView() const { return ioView_; }

    // The action of every crosspoint; the button has already toggled.
    void btnClick(HoverButton* button);
    // A preset was loaded: every button follows the stored routing map again.
    void changeBtnState();
    void dropZoneAddDrag(const QVariant& object);
    void dropZoneRemoveDrag(const QVariant& object);

    // Cells are 25 x 20 points; the content needs (N + 1) x 25 by 13 x 20.
    static constexpr int kCellWidth = 25;
    static constexpr int kCellHeight = 20;
    static constexpr int kDestinationCount = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void registerObservers();
    void addSourceTitles();
    void addDestinationTitles();
    void addGridButton(int source, int destination);
    void restoreButtonState(HoverButton* button, const QVariantList& map) const;
    void hover(MouseMoveEvent event, HoverButton* button);
    void removeChip(qint64 row, qint64 col) const;
    HoverButton* buttonAt(const QVariant& object) const;
    void layOut();

    QStringList horizontalArray_;
    QAVIOView* ioView_ = nullptr;
    QList<QWidget*> sourceTitles_;
    QList<QWidget*> destinationTitles_;
    QList<QWidget*> horizontalLines_;
    QList<QWidget*> verticalLines_;
};
