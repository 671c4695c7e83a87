#pragma once
// Shown in place of the main panel while no interface is bound: a picture and a
// message in the middle of a dark background.
#include <QWidget>

class XQLabel;

class QAVUnconnectedView : public QWidget {
    Q_OBJECT
public:
    explicit QAVUnconnectedView(QWidget* parent = nullptr);

    XQLabel* label() const { return label_; }
    // The centred 500 x 300 box that holds the picture and the message.
    QWidget* container() const { return container_; }
    QWidget* imageView() const { return imageView_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutContent();

    XQLabel* label_;
    QWidget* container_;
    QWidget* imageView_;
};
