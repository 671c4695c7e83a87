/*
 * Builds the ghost from two labels that stay hidden until a layout method sizes the view and
 * styles the tags it needs through addTag.
 */
#include "Panel/utiles/QAVSubDragView.h"

#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"

QAVSubDragView::QAVSubDragView(QWidget* parent)
    : QWidget(parent), toplabel_(new XQLabel(this)), botlabel_(new XQLabel(this))
{
    // The ghost is only looked at: events go to the chip that is being dragged.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    toplabel_->hide();
    botlabel_->hide();
}

// Takes effect only after a layout method: until addTag switches the layer on, XQLabel ignores
// these colours, and a later layout puts the green back.
void QAVSubDragView::setLabelColor(const std::optional<QColor>& color)
{
    labelColor_ = color;
    std::optional<QColor> fill;
    if (color) {
        fill = *color;
        fill->setAlphaF(0.5f);
    }
    for (XQLabel* tag : {toplabel_, botlabel_}) {
        tag->setLayerBackgroundColor(fill);
        tag->setLayerBorderColor(color);
    }
}

void QAVSubDragView::layoutOneChannel()
{
    resize(17, 17);
    addTag(toplabel_, QRect(0, 0, 17, 17));
}

void QAVSubDragView::layoutTwoChannels()
{
    // Two 17-point tags and the gap make 17 + 7 + 17 = 41.
    resize(17, 41);
    addTag(toplabel_, QRect(0, 0, 17, 17));
    addTag(botlabel_, QRect(0, 24, 17, 17));
}

void QAVSubDragView::addTag(XQLabel* tag, const QRect& frame)
{
    const QColor green(31, 101, 47);
    QColor fill = green;
    fill.setAlphaF(0.5f);
    tag->setGeometry(frame);
    // Has to come before the border and fill calls below, which XQLabel drops while it has no
    // layer.
    tag->setWantsLayer(true);
    tag->setLayerBorderColor(green);
    tag->setLayerBorderWidth(1);
    tag->setLayerBackgroundColor(fill);
    tag->setFont(systemFont(10));
    tag->setTextColor(Qt::white);
    tag->setAlignment(Qt::AlignCenter);
    tag->show();
}
