#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"

#include "Panel/UI/LikeWindowsPanel/RouteChips.h"
#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor tagGreen(31, 101, 47);

QColor halfAlpha(QColor color)
{
    color.setAlphaF(0.5f);
    return color;
}

// The ghost's lower edge lies this far below the pointer; for a pair it puts the
// pointer over the ghost's tag of the dragged source.
constexpr qreal monoLowerEdge = 9;
constexpr qreal pairLowerEdgeOddSource = 30;
constexpr qreal pairLowerEdgeEvenSource = 9;
constexpr qreal ghostLeftOfPointer = 9;

}  // namespace

QAVDragView::QAVDragView(QWidget* parent)
    : QWidget(parent), label_(new XQLabel(this)), layerBorderColor_(tagGreen), ownBorderColor_(tagGreen)
{
    // The tag takes every mouse event itself.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setFont(systemFont(10));
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextColor(Qt::white);
    label_->setWantsLayer(true);
    label_->setLayerBackgroundColor(halfAlpha(tagGreen));
}

QAVDragView::~QAVDragView()
{
    discardGhosts();
}

void QAVDragView::setLabelColor(const std::optional<QColor>& color)
{
    labelColor_ = color;
    label_->setLayerBackgroundColor(color ? std::optional<QColor>(halfAlpha(*color)) : std::nullopt);
    ownBorderColor_ = color;
    setLayerBorderColor(color);
}

void QAVDragView::setLayerBorderColor(const std::optional<QColor>& color)
{
    layerBorderColor_ = color;
    update();
}

void QAVDragView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    label_->setGeometry(rect());
}

void QAVDragView::paintEvent(QPaintEvent*)
{
    if (!layerBorderColor_)
        return;
    QPainter painter(this);
    painter.setPen(QPen(*layerBorderColor_, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void QAVDragView::mousePressEvent(QMouseEvent* event)
{
    // A press alone does nothing; taking it makes the drag that follows come here.
    event->accept();
}

bool QAVDragView::dragsPair() const
{
    return !linkedBtn || linkedBtn->isChecked();
}

bool QAVDragView::releasesPair() const
{
    return linkedBtn && linkedBtn->isChecked();
}

void QAVDragView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF p = event->position();
    const bool insideTag = p.x() >= 0 && p.y() >= 0 && p.x() < width() && p.y() < height();
    if (insideTag && !isDraging)
        return;  // the drag starts once the pointer has left the tag
    if (dragsPair())
        dragPair(p);
    else
        dragOne(p);
}

void QAVDragView::dragPair(const QPointF& pointer)
{
    bool isNumber = false;
    const int d = titleText.trimmed().toInt(&isNumber, 10);
    if (!isNumber)
        return;  // without its number the partner source cannot be named
    const bool odd = d % 2 != 0;
    if (!isDraging) {
        QAVSubDragView* ghost = makeGhost(true);
        XQLabel* top = ghost->toplabel();
        XQLabel* bottom = ghost->botlabel();
        if (odd) {
            top->setText(label_->text());
            top->actRowIndex = actRowIndex;
            bottom->setText(QString::number(d + 1));
            bottom->actRowIndex = actRowIndex + 1;
        } else {
            top->setText(QString::number(d - 1));
            top->actRowIndex = actRowIndex - 1;
            bottom->setText(label_->text());
            bottom->actRowIndex = actRowIndex;
        }
        dragTwoView_ = ghost;
    }
    placeGhost(dragTwoView_, pointer, odd ? pairLowerEdgeOddSource : pairLowerEdgeEvenSource);
}

void QAVDragView::dragOne(const QPointF& pointer)
{
    if (!isDraging) {
        QAVSubDragView* ghost = makeGhost(false);
        ghost->toplabel()->actRowIndex = actRowIndex;
        ghost->toplabel()->setText(label_->text());
        dragOneView_ = ghost;
    }
    placeGhost(dragOneView_, pointer, monoLowerEdge);
}

QAVSubDragView* QAVDragView::makeGhost(bool pair)
{
    auto* ghost = new QAVSubDragView();
    if (pair)
        ghost->layoutTwoChannels();
    else
        ghost->layoutOneChannel();
    QPointer<QAVSubDragView>& slot = pair ? dragTwoView_ : dragOneView_;
    delete slot.data();  // the last drag's ghost, should one still be around
    isDraging = true;
    if (labelColor_)
        ghost->setLabelColor(labelColor_);
    QWidget* content = window();
    if (auto* mainWindow = qobject_cast<QMainWindow*>(content); mainWindow && mainWindow->centralWidget())
        content = mainWindow->centralWidget();
    if (content != this) {
        ghost->setParent(content);
        ghost->raise();
        ghost->show();
    }
    return ghost;
}

void QAVDragView::placeGhost(QAVSubDragView* ghost, const QPointF& pointer, qreal lowerEdgeBelowPointer)
{
    if (!ghost || !ghost->parentWidget())
        return;  // the link button changed during the drag, or the tag is not in a window
    const QPointF p = mapTo(ghost->parentWidget(), pointer);
    ghost->move(QPointF(p.x() - ghostLeftOfPointer, p.y() + lowerEdgeBelowPointer - ghost->height()).toPoint());
}

void QAVDragView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A drag is made with the left button and only its release ends it: another
    // button let go on the way leaves the drag running.
    if (event->button() != Qt::LeftButton)
        return;
    isDraging = false;
    if (!dragOneView_ && !dragTwoView_)
        return;
    if (releasesPair())
        route_chips::dropOnDestination(dragTwoView_);
    else
        route_chips::dropOnChannel(dragOneView_);
    // Whether or not it landed, no ghost outlives its drag.
    discardGhosts();
}

void QAVDragView::discardGhosts()
{
    for (QPointer<QAVSubDragView>* slot : {&dragOneView_, &dragTwoView_}) {
        QAVSubDragView* ghost = slot->data();
        *slot = nullptr;
        if (ghost) {
            ghost->hide();
            delete ghost;
        }
    }
}
