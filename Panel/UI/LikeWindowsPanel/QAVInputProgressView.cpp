/*
 * Shows two neighbouring input rows as one strip, with a level bar and a drag tag for each, a link
 * button shared by both tags, and one editable name for the pair. setActTopChannelIndex() ties the
 * strip to a row and the one after it; that pair decides which broadcast notices the strip answers
 * and which key its name is stored under. Levels enter through setTopLevel() and setBotLevel(),
 * which do nothing until the first paint has made the gradients. A name is saved as it is typed,
 * so ending an edit only moves the focus.
 */
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"

#include "Panel/UI/LikeWindowsPanel/InputLevelBar.h"
#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"
#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/resources/PlovikImages.h"
#include "Panel/utiles/SharedColors.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/XQTextField.h"
#include "Panel/utiles/VariantNumbers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kTagSide = 17;
constexpr int kTagInsetRight = 30;
constexpr int kTagOffsetFromCentre = 12;
constexpr int kLinkWidth = 20;
constexpr int kNameWidth = 80;
constexpr int kNameLeft = 10;
constexpr int kBarHeight = 7;
constexpr int kBarGapAfterName = 35;
constexpr int kBarGapBeforeTag = 20;

// Followed by a row number to form the store key; changing it would orphan the names already
// saved.
const QString kRowNamePrefix = QStringLiteral("channelRowName");

std::optional<QColor> dimBorderColor() { return colorFromHex(QStringLiteral("#3a3a3a")); }

// The "row" of a chip or crosspoint hover notice: {"row": source row, "col": column}.
std::optional<qint64> hoveredRow(const QVariant& object)
{
    QVariant row;
    if (object.typeId() == QMetaType::QVariantMap)
        row = object.toMap().value(QStringLiteral("row"));
    else if (object.typeId() == QMetaType::QVariantHash)
        row = object.toHash().value(QStringLiteral("row"));
    else
        return std::nullopt;
    return wholeNumber(row);
}

// Ends a name edit when the left button is pressed anywhere outside the name field.
// It only looks at the press and passes it on unchanged.
class EditEndingMonitor : public QObject {
public:
    EditEndingMonitor(QObject* parent, std::function<void(const QPoint&)> onPress)
        : QObject(parent), onPress_(std::move(onPress))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An application-wide filter also sees the press on its way to the window object, before a
        // widget gets it. Only the delivery to a widget counts, because the focus has moved by
        // then and the callback relies on that.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton)
                onPress_(press->globalPosition().toPoint());
        }
        // False lets the press go on to its target; true would swallow clicks throughout the
        // application.
        return false;
    }

private:
    std::function<void(const QPoint&)> onPress_;
};

// The points are in units of the fill, left edge 0 and right edge 1, at mid height, so the colours
// run horizontally. setLevel() later moves the end point and the frame of this same object.
std::shared_ptr<LevelGradient> makeLevelGradient(const QRectF& frame)
{
    auto gradient = std::make_shared<LevelGradient>();
    gradient->frame = frame;
    gradient->colors = {QColor(0, 204, 0), QColor(255, 255, 0), QColor(255, 153, 0)};
    gradient->startPoint = QPointF(0, 0.5);
    gradient->endPoint = QPointF(1, 0.5);
    return gradient;
}

}  // namespace

QAVInputProgressView::QAVInputProgressView(QWidget* parent)
    : QWidget(parent),
      topL_(new XQLabel(this)),
      topView_(new InputLevelBar(this)),
      topBtn_(new QAVDragView(this)),
      botL_(new XQTextField(this)),
      botView_(new InputLevelBar(this)),
      botBtn_(new QAVDragView(this)),
      linkBtn_(new QPushButton(this))
{
    // Taking focus is how the strip ends an edit of its name.
    setFocusPolicy(Qt::ClickFocus);
    observeNotifications();
    installEditEndingMonitor();
    setupUI();
}

QAVInputProgressView::~QAVInputProgressView()
{
    // The callbacks capture this, so all of them are dropped before the strip goes.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
}

// Notices are broadcast, so the strip also receives those meant for other rows and the handlers
// filter by row. The two hover notices carry a map with a "row" entry, while the two quote notices
// carry the row number itself.
void QAVInputProgressView::observeNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("mouseExitedChannelLabel"),
                       [this](const platform::Notification& note) { mouseExitedNoti(note); }, this);
    center.addObserver(QStringLiteral("mouseEnteredChannelLabel"),
                       [this](const platform::Notification& note) { mouseEnttedNoti(note); }, this);
    center.addObserver(QStringLiteral("indexQuoteAdditionName"),
                       [this](const platform::Notification& note) { indexQuoteAddition(note); }, this);
    center.addObserver(QStringLiteral("indexQuoteSubtractionName"),
                       [this](const platform::Notification& note) { indexQuoteSubtraction(note); }, this);
    center.addObserver(QStringLiteral("entranceFileSuccesName"),
                       [this](const platform::Notification&) { entranceFileSucces(); }, this);
}

// Watches the whole application, since a press that should end an edit can land on any widget. The
// callback holds the strip through a QPointer, which turns null when the strip is destroyed.
void QAVInputProgressView::installEditEndingMonitor()
{
    if (!qApp)
        return;
    QPointer<QAVInputProgressView> strip(this);
    // A child of the strip, so it goes with it; until then it watches every press.
    auto* monitor = new EditEndingMonitor(this, [strip](const QPoint& globalPosition) {
        if (strip)
            strip->endEditOnPressOutsideName(globalPosition);
    });
    qApp->installEventFilter(monitor);
}

void QAVInputProgressView::setupUI()
{
    // Both tags refer to the same link button, so they share one link state.
    topBtn_->linkedBtn = linkBtn_;
    botBtn_->linkedBtn = linkBtn_;

    linkBtn_->setCheckable(true);
    linkBtn_->setChecked(false);
    linkBtn_->setFlat(true);
    linkBtn_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    const QSize imageSize(15, 35);
    QIcon linkIcon;
    // The icon picks its picture from the button's checked state, so toggling the button needs no
    // code to swap it.
    linkIcon.addPixmap(plovikImage(QStringLiteral("group_off"), imageSize), QIcon::Normal, QIcon::Off);
    linkIcon.addPixmap(plovikImage(QStringLiteral("group_on"), imageSize), QIcon::Normal, QIcon::On);
    linkBtn_->setIcon(linkIcon);
    linkBtn_->setIconSize(imageSize);

    topL_->setTextColor(lightTextColor());
    topL_->setAlignment(Qt::AlignCenter);
    topL_->setFont(systemFont(12));

    botL_->setFrame(false);
    // Colours by palette: a style sheet would replace the field's own caret style.
    QPalette namePalette = botL_->palette();
    namePalette.setColor(QPalette::Text, lightTextColor());
    namePalette.setColor(QPalette::Base, QColor(18, 17, 24));
    namePalette.setColor(QPalette::Window, QColor(18, 17, 24));
    botL_->setPalette(namePalette);
    botL_->setAutoFillBackground(true);
    // Edited only when clicked: the window must not open with a caret in a name.
    botL_->setFocusPolicy(Qt::ClickFocus);
    botL_->setAlignment(Qt::AlignCenter);
    botL_->setFont(systemFont(12));
    botL_->textDidChange = [this](const QString& text) { nameDidChange(text); };
    // Saving is done by textDidChange above; this signal serves only to move the focus.
    connect(botL_, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });
    botL_->setReadOnly(true);
    botL_->setText(QStringLiteral("</>"));

    for (InputLevelBar* bar : {topView_, botView_}) {
        bar->setBackgroundColor(grayColor());
        bar->setCornerRadius(3);
        bar->setBorderWidth(1);
        bar->setBorderColor(QColor(Qt::transparent));
    }
    layoutSubviews();
}

void QAVInputProgressView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

// Tags are placed from the right edge, names from the left, and the bars take what remains. At 400
// by 60 the tags start at 400 - 30 - 17 = 353, centred at heights 18 and 42, and the link button
// spans both, from 10 to 51.
void QAVInputProgressView::layoutSubviews()
{
    const int centreY = height() / 2;
    const int tagRight = width() - kTagInsetRight;
    const int tagLeft = tagRight - kTagSide;
    const int topTagCentre = centreY - kTagOffsetFromCentre;
    const int botTagCentre = centreY + kTagOffsetFromCentre;
    topBtn_->setGeometry(tagLeft, topTagCentre - kTagSide / 2, kTagSide, kTagSide);
    botBtn_->setGeometry(tagLeft, botTagCentre - kTagSide / 2, kTagSide, kTagSide);
    linkBtn_->setGeometry(tagRight, topBtn_->y(), kLinkWidth, botBtn_->geometry().bottom() + 1 - topBtn_->y());

    const int labelHeight = topL_->sizeHint().height();
    topL_->setGeometry(kNameLeft, topTagCentre - labelHeight / 2, kNameWidth, labelHeight);
    const int fieldHeight = botL_->sizeHint().height();
    botL_->setGeometry(kNameLeft, botTagCentre - fieldHeight / 2, kNameWidth, fieldHeight);

    const int barLeft = kNameLeft + kNameWidth + kBarGapAfterName;
    // With the tags at 353 the bar starts at 10 + 80 + 35 = 125 and is 353 - 20 - 125 = 208 wide.
    // At a strip width of 192 or less nothing remains, and the limit keeps the width from going
    // negative.
    const int barWidth = std::max(0, tagLeft - kBarGapBeforeTag - barLeft);
    topView_->setGeometry(barLeft, topTagCentre - kBarHeight / 2, barWidth, kBarHeight);
    botView_->setGeometry(barLeft, botTagCentre - kBarHeight / 2, barWidth, kBarHeight);
}

// Sets the numbers shown on the tags, 3 giving "3" and "4". It does not change which rows the
// strip stands for; setActTopChannelIndex() does that.
void QAVInputProgressView::setIndexTitle(qint64 title)
{
    indexTitle_ = title;
    const QString top = QString::number(title);
    const QString bottom = QString::number(title + 1);
    topBtn_->label()->setText(top);
    topBtn_->titleText = top;
    botBtn_->label()->setText(bottom);
    botBtn_->titleText = bottom;
}

// The tags get their rows before the name is looked up, because nameKey() reads the lower tag's
// row; the other order would fetch the name of the previous pair.
void QAVInputProgressView::setActTopChannelIndex(qint64 row)
{
    actTopChannelIndex_ = row;
    topBtn_->actRowIndex = row;
    botBtn_->actRowIndex = row + 1;
    showStoredName();
}

// The pair has one name, filed under its lower row: a strip whose top row is 2 uses
// "channelRowName3".
QString QAVInputProgressView::nameKey() const { return kRowNamePrefix + QString::number(botBtn_->actRowIndex); }

void QAVInputProgressView::showStoredName()
{
    const QVariant stored = platform::UserDefaults::standard().objectForKey(nameKey());
    // When no string is stored, the field keeps the text it has.
    if (stored.typeId() == QMetaType::QString)
        botL_->setText(stored.toString());
}

// Draws nothing itself; the first paint makes both gradients, when the bars have been laid out.
// They are made together, so testing the second is enough, and later paints return at once.
void QAVInputProgressView::paintEvent(QPaintEvent*)
{
    if (gradientTwoLayer_)
        return;
    gradientOneLayer_ = makeLevelGradient(QRectF(topView_->rect()));
    gradientTwoLayer_ = makeLevelGradient(QRectF(botView_->rect()));
}

void QAVInputProgressView::setTopLevel(double level) { setLevel(topView_, gradientOneLayer_, level); }

void QAVInputProgressView::setBotLevel(double level) { setLevel(botView_, gradientTwoLayer_, level); }

void QAVInputProgressView::setLevel(InputLevelBar* bar, const std::shared_ptr<LevelGradient>& gradient,
                                    double level)
{
    // Levels that arrive before the first paint are dropped.
    if (!gradient)
        return;
    // Above 0.6 the fill's right end shades from yellow towards orange; below, it
    // stays within the gradient's green fifth.
    gradient->endPoint = level > 0.6 ? QPointF(2 - level, 0.5) : QPointF(5.0, 0.5);
    const QRectF bounds(bar->rect());
    // The width is taken from the bar at each call, so a resized bar is right from the next level
    // on: 0.25 of a bar 208 wide fills 52.
    gradient->frame = QRectF(bounds.x(), bounds.y(), bounds.width() * level, bounds.height());
    bar->insertFill(gradient);
}

void QAVInputProgressView::resetBarStyle()
{
    const std::optional<QColor> border = dimBorderColor();
    for (InputLevelBar* bar : {topView_, botView_}) {
        bar->setBorderColor(border);
        bar->setBackgroundColor(QColor(Qt::transparent));
    }
}

// Tells which half of the strip a row belongs to: with a top row of 4, row 4 gives 0, row 5 gives
// 1, and another row, or none, gives nothing. The handlers use this to ignore notices for other
// strips.
std::optional<int> QAVInputProgressView::pairOfRow(std::optional<qint64> row) const
{
    if (row && *row == actTopChannelIndex_)
        return 0;
    if (row && *row == actTopChannelIndex_ + 1)
        return 1;
    return std::nullopt;
}

QAVDragView* QAVInputProgressView::tagOfRow(std::optional<qint64> row) const
{
    const std::optional<int> pair = pairOfRow(row);
    if (!pair)
        return nullptr;
    return *pair == 0 ? topBtn_ : botBtn_;
}

// Does nothing for a row outside this pair, so callers can pass on a notice unchecked.
void QAVInputProgressView::setBarBorder(std::optional<qint64> row, const std::optional<QColor>& color)
{
    if (const std::optional<int> pair = pairOfRow(row))
        (*pair == 0 ? topView_ : botView_)->setBorderColor(color);
}

void QAVInputProgressView::setTagBorder(std::optional<qint64> row, const std::optional<QColor>& color)
{
    if (QAVDragView* tag = tagOfRow(row))
        tag->setLayerBorderColor(color);
}

void QAVInputProgressView::mouseEnttedNoti(const platform::Notification& note)
{
    setBarBorder(hoveredRow(note.object), QColor(Qt::white));
}

void QAVInputProgressView::mouseExitedNoti(const platform::Notification& note)
{
    // Returns the bar to the same dim border that resetBarStyle() gives it.
    setBarBorder(hoveredRow(note.object), dimBorderColor());
}

void QAVInputProgressView::indexQuoteAddition(const platform::Notification& note)
{
    setTagBorder(wholeNumber(note.object), QColor(Qt::white));
}

// The source's last chip went: its handle shows its own colour again.
void QAVInputProgressView::indexQuoteSubtraction(const platform::Notification& note)
{
    if (QAVDragView* tag = tagOfRow(wholeNumber(note.object)))
        tag->showOwnBorder();
}

// Reads the name from the store again, under the key of the rows the strip has now.
void QAVInputProgressView::entranceFileSucces() { showStoredName(); }

// Runs for each change of the text, so the stored name is current even if the edit is never
// formally ended.
void QAVInputProgressView::nameDidChange(const QString& text)
{
    const QString key = nameKey();
    platform::log::printLine(key);
    platform::UserDefaults::standard().setValue(key, text);
}

// Editing finishes on Return, with the focus still in the field, or because the focus left it.
// Only in the first case is it moved to the strip; in the second, taking it would pull it away
// from the widget just chosen.
void QAVInputProgressView::controlTextDidEndEditing()
{
    if (botL_->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

// Each strip has its own monitor, so one press reaches this method once for every strip. The
// widget that loses the focus is whichever holds it in the window, which need not be this strip's
// name.
void QAVInputProgressView::endEditOnPressOutsideName(const QPoint& globalPosition)
{
    // The press comes in global coordinates, so the field's area is mapped to them before the two
    // are compared.
    const QRect nameArea(botL_->mapToGlobal(QPoint(0, 0)), botL_->size());
    if (nameArea.contains(globalPosition))
        return;
    QWidget* ownWindow = window();
    if (!ownWindow)
        return;
    QWidget* focused = ownWindow->focusWidget();
    if (!focused)
        return;
    // Qt gives the focus to a clicked widget before this monitor sees the press, so
    // the widget under the press is one just starting its edit, perhaps another
    // strip's name: only an edit elsewhere ends.
    if (QRect(focused->mapToGlobal(QPoint(0, 0)), focused->size()).contains(globalPosition))
        return;
    focused->clearFocus();
}
