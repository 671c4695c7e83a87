/*
 * Gives a panel its outline and a title tag of fixed place and size, which derived panels restyle
 * and lay their own content out below.
 */
#include "Panel/UI/LikeWindowsPanel/QAVHomeBaseView.h"

#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"

#include <QPainter>
#include <QPainterPath>

QAVHomeBaseView::QAVHomeBaseView(QWidget* parent) : QWidget(parent), titleLb_(new XQLabel(this))
{
    titleLb_->setWantsLayer(true);
    titleLb_->setLayerCornerRadius(3);
    // The default title is shown as it stands; each panel sets its own translated one.
    titleLb_->setText(QStringLiteral("硬件输入"));
    titleLb_->setFont(systemFont(12));
    titleLb_->setAlignment(Qt::AlignCenter);
    titleLb_->setTextColor(Qt::black);
    titleLb_->setBackgroundColor(QColor(230, 150, 162));
    titleLb_->setGeometry(0, 0, 130, 20);
}

// Strokes the outline without filling it. The stroke is centred on its path, so the box is drawn
// in by half the line width, 0.25 on each side; otherwise the outer half would be cut off at the
// widget's edge.
void QAVHomeBaseView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal borderWidth = 0.5;
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2,
                                               -borderWidth / 2, -borderWidth / 2);
    QPainterPath border;
    border.addRoundedRect(box, 5, 5);
    painter.strokePath(border, QPen(systemGrayColor(), borderWidth));
}
