/*
 * Builds a titled panel of four output strips, one for each pair of mixer input channels. The
 * constructor creates the strips as children, and setupSubviews labels them from a table and gives
 * each its top destination column. Frames depend on the panel's height, so they are set once at
 * construction and again on every resize.
 */
#include "Panel/UI/LikeWindowsPanel/QAVBRView.h"

#include "Panel/UI/LikeWindowsPanel/PanelLayout.h"
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "Panel/translations/Translations.h"
#include "Panel/utiles/XQLabel.h"

namespace {
// The strips fill the panel below the 20-point title, 30 from the top and 10 from
// the bottom: a quarter of the height each, less 10.
constexpr double kStripsTop = 30;
constexpr double kStripInset = 10;
}  // namespace

QAVBRView::QAVBRView(QWidget* parent)
    : QAVHomeBaseView(parent),
      channel12(new QAVOutProgressView(this)),
      channel34(new QAVOutProgressView(this)),
      channel56(new QAVOutProgressView(this)),
      channel78(new QAVOutProgressView(this))
{
    titleLb()->setText(translations::localized("混音录制"));
    titleLb()->setBackgroundColor(QColor(247, 207, 135));
    setupSubviews();
}

void QAVBRView::setupSubviews()
{
    struct Column {
        QAVOutProgressView* view;
        const char* title;
        qint64 topColumn;
    };
    // The top column is the first number in the title plus 4: "Mixer In 3-4" starts at column 7.
    // Titles and columns must change together.
    const Column columns[] = {{channel12, "Mixer In 1-2", 5},
                              {channel34, "Mixer In 3-4", 7},
                              {channel56, "Mixer In 5-6", 9},
                              {channel78, "Mixer In 7-8", 11}};
    for (const Column& column : columns) {
        const QString title = QString::fromLatin1(column.title);
        column.view->topL()->setText(title);
        column.view->setNameText(title);
        column.view->setActTopChannelIndex(column.topColumn);
    }
    layoutSubviews();
}

void QAVBRView::layoutSubviews()
{
    // With a height of 300 each strip is 65 high, the tops are 30, 95, 160 and 225, and the last
    // one ends at 290.
    panel_layout::stackRows({channel12, channel34, channel56, channel78}, this, kStripsTop, 0, 0,
                            height() / 4.0 - kStripInset);
}

void QAVBRView::resizeEvent(QResizeEvent* event)
{
    QAVHomeBaseView::resizeEvent(event);
    layoutSubviews();
}

void QAVBRView::paintEvent(QPaintEvent* event)
{
    panel_layout::paintPanelBackground(this);
    QAVHomeBaseView::paintEvent(event);
}
