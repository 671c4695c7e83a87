#pragma once
// The bottom-right panel: meter columns of the four stereo mix buses that the
// interface sends back to the computer ("Mixer In 1-2" .. "Mixer In 7-8",
// destination columns 5-12). The main panel's meter copy feeds their levels.
#include "Panel/UI/LikeWindowsPanel/QAVHomeBaseView.h"

class QAVOutProgressView;

class QAVBRView : public QAVHomeBaseView {
    Q_OBJECT
public:
    explicit QAVBRView(QWidget* parent = nullptr);

    QAVOutProgressView* const channel12;
    QAVOutProgressView* const channel34;
    QAVOutProgressView* const channel56;
    QAVOutProgressView* const channel78;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupSubviews();
    void layoutSubviews();
};
