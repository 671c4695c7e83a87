#pragma once
// A borderless on-off button that shows one of the window's images, drawn at a set
// size in the middle of the button. Its owner swaps the image to show which choice
// is made; the on-off state itself only flips with each click.
#include <QAbstractButton>
#include <QSize>
#include <QString>

class PanelImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelImageButton(QWidget* parent = nullptr);

    QString imageName() const { return imageName_; }
    void setImageName(const QString& name);
    QSize imageSize() const { return imageSize_; }
    void setImageSize(QSize size);

    QSize sizeHint() const override { return imageSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString imageName_;
    QSize imageSize_;
};
