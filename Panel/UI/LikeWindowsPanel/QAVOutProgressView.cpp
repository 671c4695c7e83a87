/*
 * Puts a title and a name field to the left of two level bars and keeps them in step with the
 * owner, the notification centre and the user defaults. The owner sets the column number and feeds
 * levels, which go straight to the bars. Hover notices light a bar's border, and another notice
 * makes the field read its name again. actTopChannelIndex_ ties this together, since it picks both
 * the key a name is stored under and the bar a notice means.
 */
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"

#include "Panel/UI/LikeWindowsPanel/LevelBarView.h"
#include "Panel/utiles/SharedColors.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/VariantNumbers.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/XQTextField.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <QMetaType>
#include <QVariantMap>

#include <cmath>
#include <optional>

namespace {

constexpr int textWidth = 90;
constexpr int textLeft = 20;
constexpr int textCentreOffset = 12;
constexpr int barGap = 20;
constexpr int barRightMargin = 25;
constexpr int barHeight = 7;

const QColor& fieldBackground()
{
    static const QColor color(18, 17, 24);
    return color;
}

// The hover notices carry {"row": n, "col": n}; anything that is not a map of
// integers is someone else's and is ignored.
std::optional<qint64> hoveredColumn(const QVariant& object)
{
    // An exact type check: a QVariantHash, for example, is turned away although Qt could convert
    // it to a map.
    if (object.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = object.toMap();
    for (const QVariant& value : map)
        if (!integerValue(value))
            return std::nullopt;
    return integerValue(map.value(QStringLiteral("col")));
}

// A rectangle of the given width and height whose vertical centre is centreY.
QRect centredAt(int left, int width, qreal centreY, int height)
{
    // Halves are rounded away from zero: a 7-pixel bar centred on 18 starts at 14.5, which becomes
    // 15.
    return QRect(left, int(std::lround(centreY - height / 2.0)), width, height);
}

}  // namespace

QAVOutProgressView::QAVOutProgressView(QWidget* parent)
    : QWidget(parent),
      topL_(new XQLabel(this)),
      topView_(new LevelBarView(this)),
      botL_(new XQTextField(this)),
      botView_(new LevelBarView(this))
{
    // A click on the column outside the name field brings the focus here, which takes it from the
    // field and so ends an edit.
    setFocusPolicy(Qt::ClickFocus);
    auto& center = platform::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(
        QStringLiteral("mouseExitedChannelLabel"),
        [this](const platform::Notification& n) { highlightColumn(n, Qt::transparent); }, this));
    observers_.push_back(center.addObserver(
        QStringLiteral("mouseEnteredChannelLabel"),
        [this](const platform::Notification& n) { highlightColumn(n, Qt::white); }, this));
    observers_.push_back(center.addObserver(
        QStringLiteral("entranceFileSuccesName"), [this](const platform::Notification&) { reloadChannelName(); },
        this));
    setupSubviews();
}

QAVOutProgressView::~QAVOutProgressView()
{
    // The callbacks capture this object, so none may stay registered once it is gone.
    auto& center = platform::NotificationCenter::defaultCenter();
    for (auto token : observers_)
        center.removeObserver(token);
}

QString QAVOutProgressView::channelNameKey(qint64 actTopChannelIndex)
{
    // Index 3, the pair of columns 3 and 4, gives channelName4.
    return QStringLiteral("channelName") + QString::number(actTopChannelIndex + 1);
}

void QAVOutProgressView::setupSubviews()
{
    topL_->setTextColor(lightTextColor());
    topL_->setAlignment(Qt::AlignCenter);
    topL_->setFont(systemFont(12));

    botL_->setText(QStringLiteral("</>"));
    QPalette palette = botL_->palette();
    palette.setColor(QPalette::Text, lightTextColor());
    palette.setColor(QPalette::Base, fieldBackground());
    palette.setColor(QPalette::Window, fieldBackground());
    botL_->setPalette(palette);
    botL_->setAlignment(Qt::AlignCenter);
    botL_->setFont(systemFont(12));
    botL_->setFrame(false);
    // The name is stored as the text changes, so endNameEditing has nothing left to save and only
    // deals with the focus.
    botL_->textDidChange = [this](const QString& text) { channelNameChanged(text); };
    connect(botL_, &QLineEdit::editingFinished, this, [this] { endNameEditing(); });
    botL_->setReadOnly(true);

    layoutSubviews();
}

void QAVOutProgressView::layoutSubviews()
{
    const qreal centreY = height() / 2.0;
    const int labelHeight = topL_->sizeHint().height();
    const int fieldHeight = botL_->sizeHint().height();
    topL_->setGeometry(centredAt(textLeft, textWidth, centreY - textCentreOffset, labelHeight));
    botL_->setGeometry(centredAt(textLeft, textWidth, centreY + textCentreOffset, fieldHeight));
    const int barLeft = textLeft + textWidth + barGap;
    // The bars take what the fixed parts leave: at a width of 400 they start at 130 and are 245
    // wide. Below 155 the rest would be negative, so it is held at 0.
    const int barWidth = std::max(0, width() - barRightMargin - barLeft);
    topView_->setGeometry(centredAt(barLeft, barWidth, centreY - textCentreOffset, barHeight));
    botView_->setGeometry(centredAt(barLeft, barWidth, centreY + textCentreOffset, barHeight));
}

void QAVOutProgressView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bars need their new geometry before their gradients are reset.
    layoutSubviews();
    resetBarGradients();
}

void QAVOutProgressView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    resetBarGradients();
}

// Done when the column is laid out anew, not on every paint: the bars repaint 20 times
// a second and must keep the lit width they were given.
void QAVOutProgressView::resetBarGradients()
{
    topView_->resetGradient();
    botView_->resetGradient();
}

void QAVOutProgressView::setActTopChannelIndex(qint64 index)
{
    showStoredName(index);
    actTopChannelIndex_ = index;
}

void QAVOutProgressView::reloadChannelName()
{
    showStoredName(actTopChannelIndex_);
}

void QAVOutProgressView::showStoredName(qint64 actTopChannelIndex)
{
    const QVariant stored = platform::UserDefaults::standard().objectForKey(channelNameKey(actTopChannelIndex));
    // Without a stored string the field keeps what it shows, which is "</>" at first.
    if (stored.metaType().id() == QMetaType::QString)
        botL_->setText(stored.toString());
}

void QAVOutProgressView::channelNameChanged(const QString& text)
{
    const QString key = channelNameKey(actTopChannelIndex_);
    platform::log::printLine(key);
    platform::UserDefaults::standard().setValue(key, text);
}

void QAVOutProgressView::endNameEditing()
{
    // Taking the focus ends the field's editing. An edit also ends because the focus
    // went elsewhere, to a field the user just clicked: that one keeps it.
    if (botL_->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void QAVOutProgressView::highlightColumn(const platform::Notification& notification, const QColor& color)
{
    const auto col = hoveredColumn(notification.object);
    if (!col)
        return;
    // With actTopChannelIndex_ at 3, a notice for column 3 reaches the upper bar, one for column 4
    // the lower, and any other changes neither. Entering passes white and leaving passes
    // transparent, so no separate hover flag is kept.
    if (*col == actTopChannelIndex_)
        topView_->setBorderColor(color);
    if (*col == actTopChannelIndex_ + 1)
        botView_->setBorderColor(color);
}

void QAVOutProgressView::setTopLevel(double x)
{
    topView_->showLevel(x);
}

void QAVOutProgressView::setBottomLevel(double x)
{
    botView_->showLevel(x);
}
