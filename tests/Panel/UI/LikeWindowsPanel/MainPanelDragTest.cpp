// Routing by drag and drop across the whole main panel, as a user does it: the mouse
// goes to the panel's window at window positions, so Qt routes press, drag, release,
// the implicit grab and enter/leave itself. The interface is simulated and bound, so
// a route reaches its request log and the stored routing map.
#include "support/MainPanelFixture.h"

#include "Panel/UI/LikeWindowsPanel/InputLevelBar.h"
#include "Panel/UI/LikeWindowsPanel/LevelBarView.h"
#include "Panel/UI/LikeWindowsPanel/PanelImageButton.h"
#include "Panel/UI/LikeWindowsPanel/QAVBLView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBMidView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBottomView.h"
#include "Panel/UI/LikeWindowsPanel/QAVDestinationView.h"
#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"
#include "Panel/UI/LikeWindowsPanel/QAVGridView.h"
#include "Panel/UI/LikeWindowsPanel/QAVHardwareOutView.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMicINView.h"
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVTMidView.h"
#include "Panel/utiles/HoverButton.h"
#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/utiles/XQLabel.h"
#include "core/audio/QAVAudioHelper.h"
#include "platform/sim/SimulatedAudioSystem.h"

#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

const QColor kWhite(Qt::white);
const QColor kDim(0x3a, 0x3a, 0x3a);
const QColor kClear(Qt::transparent);
const QColor kHardwareTag(98, 55, 68);

// The crosspoint request of a route: "set 1e <wValue> <byte>", with hardware rows 1-4
// on device channels 8-11 and playback rows 5-12 on channels 0-7, twelve per column.
QString crosspointLine(int row, int col, int byte)
{
    const int channel = row <= 4 ? row + 7 : row - 5;
    return QStringLiteral("set 1e %1 %2").arg(channel + 12 * (col - 1), 4, 16, QLatin1Char('0')).arg(byte, 2, 16, QLatin1Char('0'));
}

class MainPanelDragTest : public MainPanelFixture {
protected:
    void SetUp() override
    {
        attach();
        audioSystem = platform::sim::SimulatedAudioSystem::create(*hardware, platform::sim::Pacing::manual);
        audio = std::make_unique<QAVAudioHelper>(audioSystem->device());
        QAVShareHelper::shared().audio = audio.get();
        QAVMainContainView& view = makePanel();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Start with the pointer outside every control, so the first move enters one.
        QTest::mouseMove(window(), QPoint(470, 5));
        hardware->clearRequestLog();
    }

    void TearDown() override
    {
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // removed chips
        QAVShareHelper::shared().audio = nullptr;
        audio.reset();
        audioSystem.reset();
    }

    QWindow* window() const { return panel->windowHandle(); }
    QPoint inWindow(const QWidget* widget, QPoint point) const { return widget->mapTo(panel.get(), point); }
    static QPoint centreOf(const QWidget* widget) { return widget->rect().center(); }

    void moveTo(const QWidget* widget, QPoint point) { QTest::mouseMove(window(), inWindow(widget, point)); }
    void press(const QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(window(), button, {}, inWindow(widget, point));
    }
    void release(const QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(window(), button, {}, inWindow(widget, point));
    }
    void click(const QWidget* widget) { QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(widget, centreOf(widget))); }

    // Presses on a tag or chip, leaves it, and drags to the point of the target where
    // the left button then stays held.
    void startDrag(const QWidget* from, const QWidget* to, QPoint point)
    {
        moveTo(from, centreOf(from));
        press(from, centreOf(from));
        moveTo(from, centreOf(from) + QPoint(0, from->height()));  // out of it
        moveTo(to, point);
    }
    void dragAndDrop(const QWidget* from, const QWidget* to, QPoint point)
    {
        startDrag(from, to, point);
        release(to, point);
    }

    // A point of a cell where a mono ghost, 9 left of and below the pointer, lies inside it.
    static constexpr QPoint kOverCell{20, 10};

    QAVTMidView* topMiddle() const { return panel->topMiddleView(); }
    QAVBMidView* bottomMiddle() const { return panel->bottomMiddleView(); }
    QAVInputProgressView* micStrip() const { return panel->micInView->micIn(); }  // rows 1-2
    QAVInputProgressView* playbackStrip() const { return panel->botL->channel12; }  // rows 5-6
    QAVOutProgressView* headphoneColumn() const { return panel->outputView->micOut(); }  // columns 1-2

    static QList<XQLabel*> chipsOf(const QWidget* cell) { return cell->findChildren<XQLabel*>(Qt::FindDirectChildrenOnly); }
    QList<XQLabel*> allChips() const
    {
        QList<XQLabel*> chips;
        for (QObject* cell : *QAVShareHelper::shared().channelViewArray)
            chips += chipsOf(static_cast<QWidget*>(cell));
        return chips;
    }
    QList<QAVSubDragView*> ghosts() const { return panel->findChildren<QAVSubDragView*>(); }

    static HoverButton* crosspoint(int row, int col)
    {
        const auto& shared = QAVShareHelper::shared();
        for (const auto* buttons : {&shared.buttonTmindArray, &shared.buttonBmindArray})
            for (HoverButton* button : *buttons)
                if (button && button->row() == row && button->col() == col)
                    return button;
        return nullptr;
    }

    QStringList crosspointsSent() { return only(takeSent(), QStringLiteral("set 1e")); }

    std::shared_ptr<platform::sim::SimulatedAudioSystem> audioSystem;
    std::unique_ptr<QAVAudioHelper> audio;
};

TEST_F(MainPanelDragTest, MonoDragOfATagRoutesItsSourceIntoTheCellUnderThePointer)
{
    QAVDragView* mic1 = micStrip()->topBtn();
    HoverView* headphoneRight = topMiddle()->micInView->channelBot;  // column 2

    dragAndDrop(mic1, headphoneRight, kOverCell);

    const QList<XQLabel*> chips = chipsOf(headphoneRight);
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(std::make_pair(chips[0]->actRowIndex, chips[0]->actColIndex), std::make_pair(qint64(1), qint64(2)));
    EXPECT_EQ(chips[0]->text(), "1");
    EXPECT_TRUE(crosspoint(1, 2)->isChecked());
    // The matrix sets the crosspoint's level, then the route goes on.
    EXPECT_EQ(crosspointsSent(), QStringList({crosspointLine(1, 2, 0x81), crosspointLine(1, 2, 0x80)}));
    EXPECT_EQ(mic1->layerBorderColor(), kWhite) << "a routed source frames its handle";
    EXPECT_TRUE(ghosts().isEmpty());
}

TEST_F(MainPanelDragTest, StereoDragOfALinkedPairRoutesBothSourcesSideBySide)
{
    click(playbackStrip()->linkBtn());
    ASSERT_TRUE(playbackStrip()->linkBtn()->isChecked());
    QAVDragView* playback2 = playbackStrip()->botBtn();  // row 6, the even tag of the pair
    QAVDestinationView* mixer12 = bottomMiddle()->channle12;  // columns 5-6

    // An even tag's ghost shows the pair with the pointer over its lower tag.
    dragAndDrop(playback2, mixer12->channelBot, kOverCell);

    const QList<XQLabel*> top = chipsOf(mixer12->channelTop);
    const QList<XQLabel*> bottom = chipsOf(mixer12->channelBot);
    ASSERT_EQ(top.size(), 1);
    ASSERT_EQ(bottom.size(), 1);
    EXPECT_EQ(std::make_tuple(top[0]->text(), top[0]->actRowIndex, top[0]->actColIndex), std::make_tuple(QString("1"), qint64(5), qint64(5)));
    EXPECT_EQ(std::make_tuple(bottom[0]->text(), bottom[0]->actRowIndex, bottom[0]->actColIndex), std::make_tuple(QString("2"), qint64(6), qint64(6)));
    EXPECT_TRUE(crosspoint(5, 5)->isChecked());
    EXPECT_TRUE(crosspoint(6, 6)->isChecked());
    EXPECT_EQ(crosspointsSent(), QStringList({crosspointLine(5, 5, 0x81), crosspointLine(5, 5, 0x80),
                                              crosspointLine(6, 6, 0x81), crosspointLine(6, 6, 0x80)}));
    EXPECT_EQ(allChips().size(), 2);
}

TEST_F(MainPanelDragTest, ChipDraggedOutRemovesItsRouteAndPutsEveryHighlightBack)
{
    QAVDragView* mic1 = micStrip()->topBtn();
    HoverView* headphoneLeft = topMiddle()->micInView->channelTop;  // column 1
    dragAndDrop(mic1, headphoneLeft, kOverCell);
    ASSERT_EQ(chipsOf(headphoneLeft).size(), 1);
    XQLabel* chip = chipsOf(headphoneLeft)[0];

    // Over the chip its source's bar and its destination's bar light up.
    moveTo(chip, centreOf(chip));
    ASSERT_EQ(micStrip()->topView()->borderColor(), kWhite);
    ASSERT_EQ(headphoneColumn()->topView()->borderColor(), kWhite);
    hardware->clearRequestLog();

    dragAndDrop(chip, panel->bottomVew, QPoint(470, 20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(chipsOf(headphoneLeft).isEmpty());
    EXPECT_FALSE(crosspoint(1, 1)->isChecked());
    EXPECT_EQ(crosspointsSent(), QStringList({crosspointLine(1, 1, 0xff)}));
    EXPECT_EQ(micStrip()->topView()->borderColor(), kDim) << "the source bar goes back";
    EXPECT_EQ(headphoneColumn()->topView()->borderColor(), kClear) << "the output bar goes back";
    EXPECT_EQ(mic1->layerBorderColor(), kHardwareTag) << "the handle without chips shows its own colour";
    EXPECT_TRUE(ghosts().isEmpty());
}

// Another button let go while the left one drags changes nothing: the drag goes on
// and only the left button's release drops.
TEST_F(MainPanelDragTest, OtherButtonsReleasedInTheMiddleOfADragChangeNothing)
{
    HoverView* otgLeft = topMiddle()->otgInView->channelTop;  // column 3
    for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(other == Qt::RightButton ? "right" : "middle");
        QAVDragView* mic2 = micStrip()->botBtn();

        // A tag: no drop over the cell, then the left release drops where it ends.
        startDrag(mic2, otgLeft, kOverCell);
        press(otgLeft, kOverCell, other);
        release(otgLeft, kOverCell, other);
        EXPECT_TRUE(chipsOf(otgLeft).isEmpty());
        EXPECT_TRUE(crosspointsSent().isEmpty());
        ASSERT_EQ(ghosts().size(), 1);
        moveTo(otgLeft, kOverCell + QPoint(40, 0));
        EXPECT_EQ(ghosts()[0]->pos(), inWindow(otgLeft, kOverCell + QPoint(40 - 9, 9 - 17))) << "the ghost still follows";
        release(otgLeft, kOverCell + QPoint(40, 0));
        ASSERT_EQ(chipsOf(otgLeft).size(), 1);
        EXPECT_EQ(crosspointsSent(), QStringList({crosspointLine(2, 3, 0x81), crosspointLine(2, 3, 0x80)}));

        // A chip: not removed off its cell; back over its cell the left release keeps it.
        XQLabel* chip = chipsOf(otgLeft)[0];
        startDrag(chip, panel->bottomVew, QPoint(470, 20));
        press(panel->bottomVew, QPoint(470, 20), other);
        release(panel->bottomVew, QPoint(470, 20), other);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(chipsOf(otgLeft).size(), 1);
        EXPECT_TRUE(crosspointsSent().isEmpty());
        moveTo(otgLeft, kOverCell + QPoint(60, 0));
        release(otgLeft, kOverCell + QPoint(60, 0));
        EXPECT_EQ(chipsOf(otgLeft).size(), 1);
        EXPECT_TRUE(crosspoint(2, 3)->isChecked());
        EXPECT_TRUE(crosspointsSent().isEmpty());
        EXPECT_TRUE(ghosts().isEmpty());

        // Undo the route for the next button.
        moveTo(chip, centreOf(chip));
        QTest::mouseDClick(window(), Qt::LeftButton, {}, inWindow(chip, centreOf(chip)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(chipsOf(otgLeft).isEmpty());
        takeSent();
    }
}

TEST_F(MainPanelDragTest, ADropOverTheMatrixRoutesNothingIntoTheHiddenStackUnderIt)
{
    click(topMiddle()->rightBtn);
    ASSERT_TRUE(topMiddle()->gridView->isVisible());
    ASSERT_FALSE(topMiddle()->micInView->isVisible());
    // A crosspoint that lies over the place of a hidden cell.
    HoverView* hiddenCell = topMiddle()->micInView->channelTop;
    const QPoint pointer = inWindow(hiddenCell, QPoint(hiddenCell->width() - 30, 10));
    QWidget* under = panel->childAt(pointer);
    ASSERT_NE(qobject_cast<HoverButton*>(under), nullptr) << "the matrix covers the cell's place";
    const bool wasOn = static_cast<HoverButton*>(under)->isChecked();

    dragAndDrop(micStrip()->topBtn(), panel.get(), pointer);

    EXPECT_TRUE(allChips().isEmpty());
    EXPECT_TRUE(crosspointsSent().isEmpty());
    EXPECT_EQ(static_cast<HoverButton*>(under)->isChecked(), wasOn);
    EXPECT_TRUE(ghosts().isEmpty());
}

}  // namespace
