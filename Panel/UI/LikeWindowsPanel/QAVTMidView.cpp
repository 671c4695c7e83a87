/*
 * Builds a panel with two presentations in one area: two destination pairs with an icon each, and
 * a grid of buttons. setupSubviews numbers the channel cells, takes the grid in as a child, lays
 * everything out and then enters the pairs and their cells in the shared lists, where drop
 * handling finds them. The image buttons lead to showMatrix and showStack, which swap the images
 * and the visible widgets and post a notice.
 */
#include "Panel/UI/LikeWindowsPanel/QAVTMidView.h"

#include "Panel/UI/LikeWindowsPanel/PanelImageButton.h"
#include "Panel/UI/LikeWindowsPanel/PanelLayout.h"
#include "Panel/UI/LikeWindowsPanel/QAVDestinationView.h"
#include "Panel/UI/LikeWindowsPanel/QAVGridView.h"
#include "Panel/resources/PlovikImages.h"
#include "Panel/utiles/XQLabel.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"

#include <QLabel>

namespace {

const QSize kButtonImageSize(21, 18);
constexpr int kIconSide = 15;
constexpr double kButtonMargin = 10;   // from the panel's top and right, and between them
constexpr double kStackTop = 170;
constexpr double kStackGap = 25;
constexpr double kStackLeft = 40;
constexpr double kStackRightMargin = 15;
constexpr double kIconLeft = 15;
constexpr double kGridTopGap = 10;  // below the presentation buttons
constexpr double kGridRightMargin = 9;
const QSizeF kGridSize(125, 260);

void setImage(PanelImageButton* button, const QString& name)
{
    button->setImageName(name);
    button->setImageSize(kButtonImageSize);
}

void setUpPresentationButton(PanelImageButton* button, const QString& image)
{
    setImage(button, image);
    button->resize(kButtonImageSize);
}

void setUpIcon(QLabel* icon, const QString& image)
{
    icon->setPixmap(plovikImage(image, QSize(kIconSide, kIconSide)));
    icon->setScaledContents(true);
}

}  // namespace

QAVTMidView::QAVTMidView(QWidget* parent)
    : QAVHomeBaseView(parent),
      HPImageView(new QLabel(this)),
      phoneImageView(new QLabel(this)),
      micInView(new QAVDestinationView(this)),
      otgInView(new QAVDestinationView(this)),
      leftBtn(new PanelImageButton(this)),
      rightBtn(new PanelImageButton(this)),
      gridView(new QAVGridView({"M1", "M2", "O3", "O4"}))
{
    titleLb()->hide();
    // Qt shows children along with their parent unless they were hidden explicitly, and the panel
    // has to open with the stack alone.
    gridView->hide();
    QAVShareHelper::shared().buttonTmindArray = gridView->buttonArray;
    setupSubviews();
}

void QAVTMidView::setupSubviews()
{
    setUpPresentationButton(rightBtn, QStringLiteral("matrix_b"));
    connect(rightBtn, &QAbstractButton::clicked, this, &QAVTMidView::rightBtnClick);
    setUpPresentationButton(leftBtn, QStringLiteral("stack_a"));
    connect(leftBtn, &QAbstractButton::clicked, this, &QAVTMidView::leftBtnClick);

    // These numbers must agree with the order in registerDestinations: a chip dropped on the cell
    // at position i gets column i + 1, so otgInView->channelTop, at position 2, is column 3.
    micInView->channelTop->actColIndex = 1;
    micInView->channelBot->actColIndex = 2;
    micInView->actTopChannelIndex = 1;
    otgInView->channelTop->actColIndex = 3;
    otgInView->channelBot->actColIndex = 4;
    otgInView->actTopChannelIndex = 3;

    setUpIcon(HPImageView, QStringLiteral("headphones"));
    setUpIcon(phoneImageView, QStringLiteral("phone"));

    // The grid is made without a parent; from here on the panel owns it and deletes it.
    gridView->setParent(this);

    layoutSubviews();
    registerDestinations();
}

// Replaces whatever the lists held: this panel is made first and owns columns 1-4.
void QAVTMidView::registerDestinations()
{
    auto& shared = QAVShareHelper::shared();
    // The order carries meaning, as drops work out columns from positions: the pair at position 1
    // stands for columns 3 and 4.
    shared.detiNationViewArray = QList<QAVDestinationView*>{micInView, otgInView};
    shared.channelViewArray = QList<QObject*>{micInView->channelTop, micInView->channelBot,
                                              otgInView->channelTop, otgInView->channelBot};
}

void QAVTMidView::layoutSubviews()
{
    using panel_layout::pixelFrame;
    const double w = width();
    const double buttonWidth = kButtonImageSize.width();
    const double buttonHeight = kButtonImageSize.height();
    const double rightBtnLeft = w - kButtonMargin - buttonWidth;
    rightBtn->setGeometry(pixelFrame({rightBtnLeft, kButtonMargin, buttonWidth, buttonHeight}));
    leftBtn->setGeometry(pixelFrame({rightBtnLeft - kButtonMargin - buttonWidth, kButtonMargin,
                                     buttonWidth, buttonHeight}));

    // At 400 by 600 each pair is 345 wide and 120 high. The first spans 170 to 290 and the second
    // starts at 315, because QRectF::bottom is top plus height, without the one-pixel offset of
    // QRect.
    const double stackWidth = w - kStackLeft - kStackRightMargin;
    const double stackHeight = height() / 4.0 - 30;
    const QRectF micFrame(kStackLeft, kStackTop, stackWidth, stackHeight);
    const QRectF otgFrame(kStackLeft, micFrame.bottom() + kStackGap, stackWidth, stackHeight);
    micInView->setGeometry(pixelFrame(micFrame));
    otgInView->setGeometry(pixelFrame(otgFrame));

    auto iconBeside = [](const QRectF& frame) {
        return pixelFrame({kIconLeft, frame.center().y() - kIconSide / 2.0, double(kIconSide),
                           double(kIconSide)});
    };
    HPImageView->setGeometry(iconBeside(micFrame));
    phoneImageView->setGeometry(iconBeside(otgFrame));

    // The grid starts at 38 and is 260 high, so it reaches into the stack, which begins at 170.
    // Only one of the two may be visible at a time.
    const double gridTop = kButtonMargin + buttonHeight + kGridTopGap;
    gridView->setGeometry(
        pixelFrame({w - kGridRightMargin - kGridSize.width(), gridTop, kGridSize.width(), kGridSize.height()}));
}

void QAVTMidView::showMatrix()
{
    // An image name ending in _a marks the chosen presentation and _b the other, which is also how
    // setupSubviews starts with the stack.
    setImage(rightBtn, QStringLiteral("matrix_a"));
    setImage(leftBtn, QStringLiteral("stack_b"));
    gridView->show();
    setStackShown(false);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("rightBtnClickName"));
}

// The notice goes out first, so the bottom panel switches along with this one.
void QAVTMidView::showStack()
{
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("leftBtnClickName"));
    setImage(leftBtn, QStringLiteral("stack_a"));
    setImage(rightBtn, QStringLiteral("matrix_b"));
    gridView->hide();
    setStackShown(true);
}

void QAVTMidView::setStackShown(bool shown)
{
    // The casts give the list a single element type, which cannot be deduced from mixed pointer
    // types.
    for (QWidget* view : {static_cast<QWidget*>(HPImageView), static_cast<QWidget*>(phoneImageView),
                          static_cast<QWidget*>(micInView), static_cast<QWidget*>(otgInView)})
        view->setVisible(shown);
}

void QAVTMidView::resizeEvent(QResizeEvent* event)
{
    QAVHomeBaseView::resizeEvent(event);
    layoutSubviews();
}

void QAVTMidView::paintEvent(QPaintEvent* event)
{
    // Painted before the base class runs, so that whatever it draws stays on top.
    panel_layout::paintPanelBackground(this);
    QAVHomeBaseView::paintEvent(event);
}
