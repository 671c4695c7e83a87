#pragma once
// The routing panel of the four hardware sources towards the first four destinations
// (headphone left/right, OTG out left/right). Two image buttons in the top-right
// corner choose the presentation: the stack (two destination views that source tags
// are dropped on) or the routing matrix. The choice is posted as "leftBtnClickName"
// (stack) or "rightBtnClickName" (matrix) so the bottom-middle panel follows it.
//
// At creation the panel starts the shared lists of destination views and channel
// cells with its own (columns 1-4); the bottom-middle panel, made after it, appends
// columns 5-12.
#include "Panel/UI/LikeWindowsPanel/QAVHomeBaseView.h"

class PanelImageButton;
class QAVDestinationView;
class QAVGridView;
class QLabel;

class QAVTMidView : public QAVHomeBaseView {
    Q_OBJECT
public:
    explicit QAVTMidView(QWidget* parent = nullptr);

    QLabel* const HPImageView;
    QLabel* const phoneImageView;
    // Despite its name, the destination pair of the headphone output (columns 1-2).
    QAVDestinationView* const micInView;
    // The destination pair of the OTG output (columns 3-4).
    QAVDestinationView* const otgInView;
    PanelImageButton* const leftBtn;
    PanelImageButton* const rightBtn;
    // The routing matrix of the four hardware sources.
    QAVGridView* const gridView;

    void rightBtnClick() { showMatrix(); }
    void leftBtnClick() { showStack(); }
    void showMatrix();
    void showStack();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupSubviews();
    void layoutSubviews();
    void registerDestinations();
    void setStackShown(bool shown);
};
