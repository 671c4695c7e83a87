#pragma once
// The bottom-left panel: strips of the eight playback sources ("Playback 1-2" ..
// "Playback 7-8", source rows 5-12) whose tags are dragged onto destinations. No
// meter feeds them, so their bars stay empty.
#include "Panel/UI/LikeWindowsPanel/QAVHomeBaseView.h"

class QAVInputProgressView;

class QAVBLView : public QAVHomeBaseView {
    Q_OBJECT
public:
    explicit QAVBLView(QWidget* parent = nullptr);

    QAVInputProgressView* const channel12;
    QAVInputProgressView* const channel34;
    QAVInputProgressView* const channel56;
    QAVInputProgressView* const channel78;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupSubviews();
    void layoutSubviews();
};
