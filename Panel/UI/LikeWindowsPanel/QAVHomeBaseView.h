#pragma once
// The bordered, rounded box that every panel of the main panel is drawn on, with its
// 130 x 20 title tag in the top-left corner.
#include <QWidget>

class XQLabel;

class QAVHomeBaseView : public QWidget {
    Q_OBJECT
public:
    explicit QAVHomeBaseView(QWidget* parent = nullptr);

    XQLabel* titleLb() const { return titleLb_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    XQLabel* titleLb_;
};
