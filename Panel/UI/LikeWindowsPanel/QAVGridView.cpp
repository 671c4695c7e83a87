/*
 * Builds a matrix of toggle buttons and keeps it in step with the route chips in the destination
 * cells and with the audio helper. A click sets the route in the audio helper and either announces
 * it or takes its chip away; notices of dropped and removed chips update the matching button, and
 * a loaded preset resets all of them from the stored map. Notices find a button by its row and
 * column tags, but layOut places it by its index in buttonArray, so the order in which the
 * constructor adds buttons must match the arithmetic there.
 */
#include "Panel/UI/LikeWindowsPanel/QAVGridView.h"

#include "Panel/UI/LikeWindowsPanel/QAVIOView.h"
#include "Panel/UI/LikeWindowsPanel/RouteChips.h"
#include "Panel/utiles/HoverButton.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/VariantNumbers.h"
#include "core/audio/QAVAudioHelper.h"
#include "core/state/QAVShareHelper.h"
#include "core/state/RoutingMap.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <QPainter>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace {

constexpr int kCellWidth = QAVGridView::kCellWidth;
constexpr int kCellHeight = QAVGridView::kCellHeight;
// A group of more than this many sources is the playback group, rows 5-12.
constexpr int kHardwareSourceCount = 4;

const QColor& matrixBackground()
{
    static const QColor color(18, 17, 24);
    return color;
}

QColor hoverShade()
{
    QColor shade = grayColor();
    shade.setAlphaF(0.3f);
    return shade;
}

// A missing tag becomes an invalid QVariant, so a route object has both keys even for an untagged
// button.
QVariant tagValue(std::optional<qint64> tag)
{
    return tag ? QVariant::fromValue(*tag) : QVariant();
}

QVariantMap routeObject(const HoverButton* button)
{
    return {{QStringLiteral("row"), tagValue(button->row())}, {QStringLiteral("col"), tagValue(button->col())}};
}

// Entry col - 1 of the routing map, element row - 1; a column that is not a list of
// Booleans, or too short, reads as off.
bool routedInMap(const QVariantList& map, std::optional<qint64> row, std::optional<qint64> col)
{
    // Row 5 and column 3 read element 4 of entry 2. The lower bounds matter as much as the upper
    // ones: row 0 would wrap to a huge index in the unsigned cast below.
    if (!row || !col || *row < 1 || *col < 1 || *col > map.size())
        return false;
    const auto flags = routing_map::columnFlags(map.at(*col - 1));
    return flags && std::size_t(*row) <= flags->size() && (*flags)[std::size_t(*row - 1)];
}

QWidget* gridLine(QWidget* parent)
{
    auto* line = new QWidget(parent);
    // Lines cross the buttons' area, so they must let clicks and hovering through.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, grayColor());
    line->setPalette(palette);
    return line;
}

XQLabel* titleLabel(const QString& text, QWidget* parent)
{
    auto* title = new XQLabel(parent);
    title->setText(text);
    title->setAlignment(Qt::AlignCenter);
    title->setWantsLayer(true);
    title->setTextColor(Qt::white);
    title->setFont(systemFont(10));
    return title;
}

}  // namespace

QAVGridView::QAVGridView(QWidget* parent) : QWidget(parent) {}

QAVGridView::QAVGridView(const QStringList& horizontalArray, QWidget* parent)
    : QWidget(parent), horizontalArray_(horizontalArray)
{
    registerObservers();
    addSourceTitles();
    ioView_ = new QAVIOView(this);
    addDestinationTitles();
    const QVariantList map = QAVShareHelper::shared().channelMapArray();
    // Destinations outside, sources inside: layOut turns an index back into a cell on this
    // assumption. addGridButton appends, so last() is the button just made.
    for (int destination = 0; destination < kDestinationCount; ++destination) {
        horizontalLines_ << gridLine(this);
        for (int source = 0; source < horizontalArray_.size(); ++source) {
            addGridButton(source, destination);
            restoreButtonState(buttonArray.last(), map);
            // A vertical line spans the full height, so the first destination's pass makes one for
            // each source and later passes add none.
            if (destination == 0)
                verticalLines_ << gridLine(this);
        }
    }
    layOut();
}

QAVGridView::~QAVGridView()
{
    // The handlers capture this and walk buttonArray, so they must not outlive the matrix.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    platform::log::printLine(platform::log::format(
        "<QAVGridView: 0x%llx>", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this))));
}

void QAVGridView::registerObservers()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        QStringLiteral("dropZoneAddDragName"), [this](const platform::Notification& note) { dropZoneAddDrag(note.object); },
        this);
    center.addObserver(
        QStringLiteral("dropZoneRemoveDragName"),
        [this](const platform::Notification& note) { dropZoneRemoveDrag(note.object); }, this);
    center.addObserver(
        QStringLiteral("entranceFileSuccesName"), [this](const platform::Notification&) { changeBtnState(); }, this);
}

void QAVGridView::addSourceTitles()
{
    for (const QString& title : horizontalArray_)
        sourceTitles_ << titleLabel(title, this);
}

void QAVGridView::addDestinationTitles()
{
    for (const QString& title : verticalArray)
        destinationTitles_ << titleLabel(title, this);
}

// Tags count from 1, and the playback group's rows start after the four hardware rows. Source 0 at
// destination 2 is row 1, column 3 in a matrix of four titles, but row 5, column 3 in one of
// eight.
void QAVGridView::addGridButton(int source, int destination)
{
    auto* button = new HoverButton(this);
    connect(button, &QAbstractButton::clicked, this, [this, button] { btnClick(button); });
    button->observer = [this](MouseMoveEvent event, HoverButton* sender) { hover(event, sender); };
    button->setCol(destination + 1);
    if (horizontalArray_.size() <= kHardwareSourceCount) {
        button->setRow(source + 1);
        button->setAlternateImage(QStringLiteral("hardware"), {kCellWidth, kCellHeight});
    } else {
        button->setRow(source + 1 + kHardwareSourceCount);
        button->setAlternateImage(QStringLiteral("software"), {kCellWidth, kCellHeight});
    }
    buttonArray << button;
}

// Only switches a button on. A caller whose button may already be on has to clear it first, as
// changeBtnState does.
void QAVGridView::restoreButtonState(HoverButton* button, const QVariantList& map) const
{
    if (!routedInMap(map, button->row(), button->col()))
        return;
    button->setChecked(true);
    // The interface gets the stored level of this route; the button starts from it.
    button->showStoredVolume();
}

void QAVGridView::resizeEvent(QResizeEvent*)
{
    layOut();
}

// Everything hangs from the right edge, as the owner sizes the matrix to its content.
void QAVGridView::layOut()
{
    // With four sources and a width of 125, the sources start at 0, 25, 50 and 75, and the
    // destination titles take the last column at 100. The first screen row holds the source
    // titles, hence the extra one in rowTop.
    const int right = width();
    const int sourceCount = int(horizontalArray_.size());
    auto sourceLeft = [&](int source) { return right - kCellWidth * (sourceCount - source) - kCellWidth; };
    auto rowTop = [](int destination) { return kCellHeight * (destination + 1); };

    for (int source = 0; source < sourceTitles_.size(); ++source)
        sourceTitles_[source]->setGeometry(sourceLeft(source), 0, kCellWidth, kCellHeight);
    // The plain constructor leaves ioView_ null; otherwise it fills the corner where the two rows
    // of titles meet.
    if (ioView_)
        ioView_->setGeometry(right - kCellWidth, 0, kCellWidth, kCellHeight);
    for (int destination = 0; destination < destinationTitles_.size(); ++destination)
        destinationTitles_[destination]->setGeometry(right - kCellWidth, rowTop(destination), kCellWidth, kCellHeight);
    // With eight sources, index 13 is destination 1, source 5, so its top is at 40. Without
    // sources there are no buttons either, so the division by sourceCount is never reached.
    for (int index = 0; index < buttonArray.size(); ++index) {
        const int destination = index / sourceCount;
        const int source = index % sourceCount;
        buttonArray[index]->setGeometry(sourceLeft(source), rowTop(destination), kCellWidth, kCellHeight);
    }
    for (int destination = 0; destination < horizontalLines_.size(); ++destination)
        horizontalLines_[destination]->setGeometry(0, rowTop(destination), right, 1);
    for (int source = 0; source < verticalLines_.size(); ++source)
        verticalLines_[source]->setGeometry(right - kCellWidth * (source + 1) - 1, 0, 1, height());
}

void QAVGridView::paintEvent(QPaintEvent*)
{
    if (horizontalArray_.isEmpty())
        return;  // a matrix made without titles stays a plain, clear view
    QPainter painter(this);
    painter.fillRect(rect(), matrixBackground());
    painter.setPen(QPen(grayColor(), 0.5));
    painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
}

// Entering only adds shade; it is the exit that clears it, from the whole matrix and not just from
// the path of the button left behind.
void QAVGridView::hover(MouseMoveEvent event, HoverButton* button)
{
    const QVariantMap object = routeObject(button);
    auto& center = platform::NotificationCenter::defaultCenter();
    if (event == MouseMoveEvent::exited) {
        center.post(QStringLiteral("mouseExitedChannelLabel"), object);
        for (HoverButton* other : buttonArray)
            other->setLayerBackgroundColor(std::nullopt);
        return;
    }
    center.post(QStringLiteral("mouseEnteredChannelLabel"), object);
    const auto row = button->row();
    const auto col = button->col();
    if (!row || !col)
        return;
    // The source's column from the top down to the button, and the destination's row
    // from the button to its title.
    for (HoverButton* other : buttonArray) {
        const auto otherRow = other->row();
        const auto otherCol = other->col();
        if (!otherRow || !otherCol)
            continue;
        // Hovering row 2, column 3 shades row 2 in columns 1 to 3, and column 3 from row 2 up to
        // the group's last row, next to the destination titles.
        const bool sourcePath = *otherRow == *row && *col >= *otherCol;
        const bool destinationPath = *otherCol == *col && *otherRow >= *row;
        if (sourcePath || destinationPath)
            other->setLayerBackgroundColor(hoverShade());
    }
}

void QAVGridView::btnClick(HoverButton* button)
{
    const auto row = button->row();
    const auto col = button->col();
    if (!row || !col)
        return;  // every button made here carries both tags
    const bool on = button->isChecked();
    if (on) {
        button->setLabelAlpha(1);
        // A route switched on by hand starts at 100, whereas restoreButtonState brings back the
        // stored level.
        button->volume = 100;
        button->applyVolume();
        // Only switching on is announced. Switching off posts nothing from here and removes the
        // chip directly.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("gridViewBtnIsOnName"), routeObject(button));
    } else {
        button->setLabelAlpha(0);
        removeChip(*row, *col);
    }
    // The audio helper is given zero-based indexes: row 5, column 3 goes out as 4 and 2. With no
    // helper, the button and chip still change.
    if (QAVAudioHelper* audio = QAVShareHelper::shared().audio)
        audio->setStartAndStop(int(*row - 1), int(*col - 1), on ? 1 : 0);
}

// Looks up the destination cell at entry col - 1 and detaches the first chip that carries both
// tags. A missing list, a column out of range, an entry that is not a widget or a route without a
// chip leaves everything as it was.
void QAVGridView::removeChip(qint64 row, qint64 col) const
{
    const auto& cells = QAVShareHelper::shared().channelViewArray;
    if (!cells || col < 1 || col > cells->size())
        return;
    auto* cell = qobject_cast<QWidget*>(cells->at(col - 1));
    if (!cell)
        return;
    for (QObject* child : cell->children()) {
        auto* chip = qobject_cast<XQLabel*>(child);
        if (!chip || chip->actColIndex != col || chip->actRowIndex != row)
            continue;
        route_chips::detachChip(chip);
        layoutSubviewsInRow(cell);
        changeIndexQuote(row, false);
        // Leaving at once also ends the walk over the cell's children, which must not go on after
        // a chip has been detached.
        return;
    }
}

// Matrices made with titles listen to the same notices, so a route may belong to another group:
// row 7 finds no button in the four-source matrix. Null means the notice is to be ignored, as it
// does for an object that is not a map or lacks either number.
HoverButton* QAVGridView::buttonAt(const QVariant& object) const
{
    if (object.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap map = object.toMap();
    const auto row = integerValue(map.value(QStringLiteral("row")));
    const auto col = integerValue(map.value(QStringLiteral("col")));
    if (!row || !col)
        return nullptr;
    for (HoverButton* button : buttonArray)
        if (button->row() == row && button->col() == col)
            return button;
    return nullptr;
}

void QAVGridView::dropZoneAddDrag(const QVariant& object)
{
    HoverButton* button = buttonAt(object);
    if (!button)
        return;
    // setChecked does not emit clicked, so btnClick does not run and the route is not announced a
    // second time.
    button->setChecked(true);
    button->volume = 100;
    button->applyVolume();
}

void QAVGridView::dropZoneRemoveDrag(const QVariant& object)
{
    if (HoverButton* button = buttonAt(object))
        button->setChecked(false);
}

// The map is read once, so all buttons are set from the same snapshot.
void QAVGridView::changeBtnState()
{
    const QVariantList map = QAVShareHelper::shared().channelMapArray();
    for (HoverButton* button : buttonArray) {
        // Cleared first because restoreButtonState never switches off; otherwise routes absent
        // from the new preset would stay lit.
        button->setChecked(false);
        restoreButtonState(button, map);
    }
}
