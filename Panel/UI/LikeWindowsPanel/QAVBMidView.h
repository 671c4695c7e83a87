#pragma once
// The routing panel of the eight playback sources towards the mixer destinations
// (columns 5-12), shown either as four stacked destination views or as the playback
// routing matrix. The top-middle panel chooses the presentation; this panel follows
// its "leftBtnClickName" (stack) and "rightBtnClickName" (matrix) notices.
//
// At creation it appends its destination views and channel cells to the shared lists
// the top-middle panel started, so both stay in destination-column order 1..12.
#include "Panel/UI/LikeWindowsPanel/QAVHomeBaseView.h"

class QAVDestinationView;
class QAVGridView;

class QAVBMidView : public QAVHomeBaseView {
    Q_OBJECT
public:
    explicit QAVBMidView(QWidget* parent = nullptr);
    ~QAVBMidView() override;

    // The routing matrix of the eight playback sources.
    QAVGridView* const gridView;
    // Destination pairs of columns 5-6 ("Mixer In 1-2"), 7-8, 9-10 and 11-12.
    QAVDestinationView* const channle12;
    QAVDestinationView* const channle34;
    QAVDestinationView* const channle56;
    QAVDestinationView* const channle78;

    void leftClick();
    void rightClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void observePresentation();
    void setupSubviews();
    void layoutSubviews();
    void registerDestinations();
    void setStackShown(bool shown);
    QList<QAVDestinationView*> destinationViews() const;
};
