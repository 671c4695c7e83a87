/*
 * Draws a diagonal as its own painting and keeps two letter labels in the opposite corners it
 * leaves free, placing them again on each resize.
 */
#include "Panel/UI/LikeWindowsPanel/QAVIOView.h"

#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"

#include <QPainter>

namespace {

constexpr int kLetterWidth = 12;

XQLabel* makeLetter(const QString& text, QWidget* parent)
{
    auto* letter = new XQLabel(parent);
    letter->setText(text);
    letter->setTextColor(Qt::white);
    letter->setAlignment(Qt::AlignCenter);
    letter->setFont(systemFont(10));
    return letter;
}

}  // namespace

QAVIOView::QAVIOView(QWidget* parent)
    : QWidget(parent), iLabel_(makeLetter(QStringLiteral("I"), this)), oLabel_(makeLetter(QStringLiteral("O"), this))
{
    placeLabels();
}

void QAVIOView::resizeEvent(QResizeEvent*)
{
    placeLabels();
}

// Both letters share one font, so the height of the first serves for both. In a cell of 40 by 30
// with letters 12 high, the second starts at x = 40 - 1 - 12 = 27 and y = 30 - 12 = 18.
void QAVIOView::placeLabels()
{
    const int letterHeight = iLabel_->sizeHint().height();
    iLabel_->setGeometry(1, 0, kLetterWidth, letterHeight);
    oLabel_->setGeometry(width() - 1 - kLetterWidth, height() - letterHeight, kLetterWidth, letterHeight);
}

void QAVIOView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(grayColor(), 1);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(0, height()), QPointF(width(), 0));
}
