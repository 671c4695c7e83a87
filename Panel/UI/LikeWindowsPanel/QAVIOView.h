#pragma once
// The routing matrix's corner cell: "I" in the upper left and "O" in the lower right,
// split by a diagonal line from the lower-left to the upper-right corner.
#include <QWidget>

class XQLabel;

class QAVIOView : public QWidget {
    Q_OBJECT
public:
    explicit QAVIOView(QWidget* parent = nullptr);

    XQLabel* iLabel() const { return iLabel_; }
    XQLabel* oLabel() const { return oLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabels();

    XQLabel* iLabel_;
    XQLabel* oLabel_;
};
