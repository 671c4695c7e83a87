/*
 * Builds a titled panel of four strips, each standing for two neighbouring playback sources. The
 * constructor creates the strips as children, and setupSubviews fills them from one table and
 * places them. Each later resize computes the frames again from the panel's height.
 */
#include "Panel/UI/LikeWindowsPanel/QAVBLView.h"

#include "Panel/UI/LikeWindowsPanel/PanelLayout.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/translations/Translations.h"
#include "Panel/utiles/XQLabel.h"

namespace {
// The strips fill the panel below the 20-point title, 30 from the top and 10 from
// the bottom: a quarter of the height each, less 10.
constexpr double kStripsTop = 30;
constexpr double kStripInset = 10;
}  // namespace

QAVBLView::QAVBLView(QWidget* parent)
    : QAVHomeBaseView(parent),
      channel12(new QAVInputProgressView(this)),
      channel34(new QAVInputProgressView(this)),
      channel56(new QAVInputProgressView(this)),
      channel78(new QAVInputProgressView(this))
{
    titleLb()->setText(translations::localized("软件播放"));
    titleLb()->setBackgroundColor(QColor(116, 223, 121));
    setupSubviews();
}

void QAVBLView::setupSubviews()
{
    struct Strip {
        QAVInputProgressView* view;
        const char* title;
        qint64 firstHandle;  // the number shown on the top tag
        qint64 topRow;
    };
    // A strip's top row is its first handle number plus 4, since playback rows start at 5:
    // "Playback 3-4" has handle 3 and row 7, and row 8 falls to its lower half.
    const Strip strips[] = {{channel12, "Playback 1-2", 1, 5},
                            {channel34, "Playback 3-4", 3, 7},
                            {channel56, "Playback 5-6", 5, 9},
                            {channel78, "Playback 7-8", 7, 11}};
    for (const Strip& strip : strips) {
        const QString title = QString::fromLatin1(strip.title);
        strip.view->resetBarStyle();
        strip.view->isHidenPro = true;
        strip.view->topL()->setText(title);
        strip.view->nameText = title;
        strip.view->setIndexTitle(strip.firstHandle);
        strip.view->setActTopChannelIndex(strip.topRow);
        strip.view->type = layoutType::BL;
    }
    layoutSubviews();
}

void QAVBLView::layoutSubviews()
{
    // At a height of 240 each strip gets 240 / 4 - 10 = 50, so they start at 30, 80, 130 and 180
    // and end at 230.
    panel_layout::stackRows({channel12, channel34, channel56, channel78}, this, kStripsTop, 0, 0,
                            height() / 4.0 - kStripInset);
}

void QAVBLView::resizeEvent(QResizeEvent* event)
{
    QAVHomeBaseView::resizeEvent(event);
    layoutSubviews();
}

void QAVBLView::paintEvent(QPaintEvent* event)
{
    // The fill goes first, or it would cover what the base class paints.
    panel_layout::paintPanelBackground(this);
    QAVHomeBaseView::paintEvent(event);
}
