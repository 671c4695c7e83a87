/*
 * Holds two presentations of the same routing, a stack of four destination views and a button
 * matrix, and shows one at a time. Notices from the notification centre switch between them
 * through leftClick and rightClick. Construction numbers the destinations, lays them out and then
 * adds them to lists shared through QAVShareHelper, so the panel that starts those lists must be
 * built before this one.
 */
#include "Panel/UI/LikeWindowsPanel/QAVBMidView.h"

#include "Panel/UI/LikeWindowsPanel/PanelLayout.h"
#include "Panel/UI/LikeWindowsPanel/QAVDestinationView.h"
#include "Panel/UI/LikeWindowsPanel/QAVGridView.h"
#include "Panel/utiles/XQLabel.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
constexpr double kStackTop = 30;
constexpr double kStackLeft = 40;
constexpr double kStackRightMargin = 15;
constexpr double kStackInset = 10;  // each view is a quarter of the height less this
constexpr double kGridTop = 30;
constexpr double kGridRightMargin = 9;
const QSizeF kGridSize(225, 260);
}  // namespace

QAVBMidView::QAVBMidView(QWidget* parent)
    : QAVHomeBaseView(parent),
      gridView(new QAVGridView({"O1", "O2", "O3", "O4", "O5", "O6", "O7", "O8"})),
      channle12(new QAVDestinationView(this)),
      channle34(new QAVDestinationView(this)),
      channle56(new QAVDestinationView(this)),
      channle78(new QAVDestinationView(this))
{
    titleLb()->hide();
    observePresentation();
    // An explicit hide keeps the matrix from appearing together with the panel, so the stack is
    // what shows first.
    gridView->hide();
    QAVShareHelper::shared().buttonBmindArray = gridView->buttonArray;
    setupSubviews();
}

// The observers capture this, so they must be gone before the panel is, or a later notice would
// call into a destroyed object.
QAVBMidView::~QAVBMidView() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

void QAVBMidView::observePresentation()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("leftBtnClickName"), [this](const platform::Notification&) { leftClick(); },
                       this);
    center.addObserver(QStringLiteral("rightBtnClickName"),
                       [this](const platform::Notification&) { rightClick(); }, this);
}

void QAVBMidView::setupSubviews()
{
    // Each view takes two columns, top cell first: 5 and 6, then 7 and 8, up to 11 and 12.
    qint64 column = 5;
    for (QAVDestinationView* view : destinationViews()) {
        view->channelTop->actColIndex = column;
        view->channelBot->actColIndex = column + 1;
        view->actTopChannelIndex = column;
        column += 2;
    }
    // The matrix is created without a parent; from here on the panel owns it and its geometry is
    // in the panel's coordinates.
    gridView->setParent(this);
    layoutSubviews();
    registerDestinations();
}

QList<QAVDestinationView*> QAVBMidView::destinationViews() const
{
    return {channle12, channle34, channle56, channle78};
}

// Appends to the lists the top-middle panel started. Lists it has not started stay
// absent: cells appended to an empty list would sit at the indexes of columns 1-8,
// and every reader takes cell k - 1 as the cell of column k.
void QAVBMidView::registerDestinations()
{
    auto& shared = QAVShareHelper::shared();
    if (shared.detiNationViewArray)
        shared.detiNationViewArray->append(destinationViews());
    if (shared.channelViewArray) {
        // Top before bottom keeps column order: after four cells for columns 1-4, column 5 lands
        // at index 4 and column 12 at index 11.
        for (QAVDestinationView* view : destinationViews()) {
            shared.channelViewArray->append(view->channelTop);
            shared.channelViewArray->append(view->channelBot);
        }
    }
}

void QAVBMidView::layoutSubviews()
{
    // A list of QAVDestinationView pointers does not convert to the list of QWidget pointers
    // stackRows takes, so it is copied.
    QList<QWidget*> rows;
    for (QAVDestinationView* view : destinationViews())
        rows.append(view);
    panel_layout::stackRows(rows, this, kStackTop, kStackLeft, kStackRightMargin, height() / 4.0 - kStackInset);
    // The matrix keeps its fixed size and hangs from the right edge: in a panel 500 wide its left
    // is 500 - 9 - 225 = 266, while the stack stretches to 445.
    gridView->setGeometry(panel_layout::pixelFrame(
        {width() - kGridRightMargin - kGridSize.width(), kGridTop, kGridSize.width(), kGridSize.height()}));
}

void QAVBMidView::leftClick()
{
    gridView->hide();
    setStackShown(true);
}

void QAVBMidView::rightClick()
{
    gridView->show();
    setStackShown(false);
}

void QAVBMidView::setStackShown(bool shown)
{
    for (QAVDestinationView* view : destinationViews())
        view->setVisible(shown);
}

void QAVBMidView::resizeEvent(QResizeEvent* event)
{
    QAVHomeBaseView::resizeEvent(event);
    layoutSubviews();
}

void QAVBMidView::paintEvent(QPaintEvent* event)
{
    panel_layout::paintPanelBackground(this);
    QAVHomeBaseView::paintEvent(event);
}
