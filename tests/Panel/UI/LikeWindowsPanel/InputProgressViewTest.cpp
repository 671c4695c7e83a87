/*
 * Tests pin down the input strip, a pair of channel rows with a name field, two level bars, two
 * drag tags and a link button. makeStrip() builds one from its top row number, and that number
 * decides which stored name, hover messages and route chips the strip answers to. Messages go
 * through the shared notification centre, so a test posts once and checks that only the strip
 * owning the row reacts. A level shows only after a first draw, and the focus tests need an active
 * window.
 */
#include "Panel/UI/LikeWindowsPanel/InputLevelBar.h"
#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"
#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/XQTextField.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The frame of a bar at rest, as opposed to the clear frame a new strip starts with.
const QColor kDim(0x3a, 0x3a, 0x3a);
const QColor kWhite(Qt::white);
const QColor kClear(Qt::transparent);

// A strip configured the way the panels configure theirs.
std::unique_ptr<QAVInputProgressView> makeStrip(qint64 topRow, QWidget* parent = nullptr)
{
    // With a parent, the window would delete the strip too. A test must either release() the
    // pointer and leave the strip to the window, or let the pointer go before the window does.
    auto strip = std::make_unique<QAVInputProgressView>(parent);
    strip->setGeometry(0, 0, 300, 60);
    strip->topL()->setText(QStringLiteral("Pair"));
    strip->nameText = QStringLiteral("Pair");
    // The lower row is topRow + 1, and its number is the one in the name key: top row 3 uses
    // channelRowName4. A stored name has to exist before the rows are set to show up here.
    strip->setIndexTitle(topRow);
    strip->setActTopChannelIndex(topRow);
    strip->type = layoutType::TL;
    return strip;
}

void post(const char* name, const QVariant& object)
{
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), object);
}

// Gives a braced list the type QVariantMap, which the table's QVariant field can then take.
QVariantMap hover(QVariantMap entries) { return entries; }

class InputStrip : public ::testing::Test {
protected:
    testing_support::CleanState clean_;
};

}  // namespace

TEST_F(InputStrip, tagsCarryTheirRowsAndNumbersAndShareTheLinkButton)
{
    auto strip = makeStrip(3);
    EXPECT_EQ(strip->topBtn()->actRowIndex, 3);
    EXPECT_EQ(strip->botBtn()->actRowIndex, 4);
    EXPECT_EQ(strip->topBtn()->titleText, QStringLiteral("3"));
    EXPECT_EQ(strip->botBtn()->titleText, QStringLiteral("4"));
    EXPECT_EQ(strip->topBtn()->label()->text(), QStringLiteral("3"));
    EXPECT_EQ(strip->botBtn()->label()->text(), QStringLiteral("4"));
    EXPECT_EQ(strip->topBtn()->linkedBtn.data(), strip->linkBtn());
    EXPECT_EQ(strip->botBtn()->linkedBtn.data(), strip->linkBtn());
    EXPECT_TRUE(strip->linkBtn()->isCheckable());
    EXPECT_FALSE(strip->linkBtn()->isChecked());
    EXPECT_EQ(strip->nameKey(), QStringLiteral("channelRowName4"));
}

TEST_F(InputStrip, layoutFollowsTheStripsWidthAndCentre)
{
    auto strip = makeStrip(1);
    strip->show();  // a hidden widget hears of its size only when shown
    // Tags 17 x 17 ending 30 short of the right edge, 12 above and below the centre.
    EXPECT_EQ(strip->topBtn()->geometry(), QRect(253, 30 - 12 - 8, 17, 17));
    // The centre of a 17-pixel tag is 8 below its top, so a top of 30 + 12 - 8 = 34 puts the
    // centre at 42.
    EXPECT_EQ(strip->botBtn()->geometry(), QRect(253, 30 + 12 - 8, 17, 17));
    EXPECT_EQ(strip->linkBtn()->geometry(), QRect(270, 10, 20, 41));
    // Bars from 35 after the 80-wide name to 20 before the tags, level with them.
    EXPECT_EQ(strip->topView()->geometry(), QRect(125, 15, 253 - 20 - 125, 7));
    EXPECT_EQ(strip->botView()->geometry().left(), 125);
    EXPECT_EQ(strip->botView()->geometry().center().y(), strip->botBtn()->geometry().center().y());
    EXPECT_EQ(strip->botL()->geometry().left(), 10);
    EXPECT_EQ(strip->botL()->width(), 80);

    strip->resize(400, 80);
    // QRect::right() is left + width - 1, so 1 is added to get the true edge: 400 - 30 = 370. The
    // tag then starts at 353, and the bar ends 20 before it, at 333.
    EXPECT_EQ(strip->topBtn()->geometry().right() + 1, 370);
    EXPECT_EQ(strip->topView()->geometry().right() + 1, 353 - 20);
}

TEST_F(InputStrip, storedNameAppearsWhenTheRowsAreSet)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("channelRowName2"), QStringLiteral("Vocals"));
    // A number under a name key is not a name.
    defaults.setValue(QStringLiteral("channelRowName4"), 7);

    // Names are looked up by the lower row, so strips 1, 3 and 5 read rows 2, 4 and 6. A missing
    // value and one that is not text both give the placeholder.
    EXPECT_EQ(makeStrip(1)->botL()->text(), QStringLiteral("Vocals"));
    EXPECT_EQ(makeStrip(3)->botL()->text(), QStringLiteral("</>"));
    EXPECT_EQ(makeStrip(5)->botL()->text(), QStringLiteral("</>"));

    // A stored empty string still counts as a name and shows as empty, unlike a missing one.
    defaults.setValue(QStringLiteral("channelRowName6"), QString());
    auto emptyName = makeStrip(5);
    EXPECT_EQ(emptyName->botL()->text(), QString());
    // The field sits on the panel's own dark colour.
    EXPECT_EQ(emptyName->botL()->grab().toImage().pixelColor(2, 2), QColor(18, 17, 24));
}

TEST_F(InputStrip, typedNameIsPrintedAndStoredAndAPresetReplacesIt)
{
    testing_support::LogCapture log;
    QWidget window;
    window.resize(320, 80);
    auto strip = makeStrip(3, &window);
    // From here on the window is the strip's only owner and deletes it.
    strip.release();
    auto* field = window.findChild<XQTextField*>();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // Selecting first makes the typing replace the placeholder, so the stored text is exactly Gt.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Gt"));

    // The key is printed once per change, so two typed letters give two lines.
    EXPECT_EQ(log.standardOutput(), "channelRowName4\nchannelRowName4\n");
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("channelRowName4")), QVariant(QStringLiteral("Gt")));

    // Deleting the last character stores an empty string; it does not bring the placeholder back
    // into the store.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("channelRowName4")), QVariant(QString()));

    defaults.setValue(QStringLiteral("channelRowName4"), QStringLiteral("Keys"));
    // The message carries no name, so the field has to read the store again.
    post("entranceFileSuccesName", {});
    EXPECT_EQ(field->text(), QStringLiteral("Keys"));
}

TEST_F(InputStrip, levelSetsTheFillWidthAndWhereTheGradientEnds)
{
    auto strip = makeStrip(1);
    strip->setTopLevel(0.5);
    EXPECT_EQ(strip->gradientOneLayer(), nullptr);
    EXPECT_EQ(strip->topView()->fill(), nullptr) << "a level before the first draw shows nothing";

    strip->grab();
    ASSERT_NE(strip->gradientOneLayer(), nullptr);
    EXPECT_EQ(strip->topView()->fill(), nullptr) << "the first draw only makes the fills";

    const double barWidth = strip->topView()->width();
    struct Case {
        double level;
        QPointF endPoint;
    };
    for (const Case& c : {Case{0.6, {5.0, 0.5}}, Case{0.61, {1.39, 0.5}}, Case{1.0, {1.0, 0.5}},
                          Case{0.0, {5.0, 0.5}}}) {
        // Setting a level is what hands the fill made by the first draw to the bar. Both then
        // point to the same object, not to copies.
        strip->setTopLevel(c.level);
        const LevelGradient* fill = strip->topView()->fill();
        ASSERT_EQ(fill, strip->gradientOneLayer());
        EXPECT_NEAR(fill->endPoint.x(), c.endPoint.x(), 1e-12) << c.level;
        EXPECT_EQ(fill->endPoint.y(), 0.5);
        EXPECT_NEAR(fill->frame.width(), barWidth * c.level, 1e-9) << c.level;
        EXPECT_EQ(fill->frame.height(), 7);
    }
    // NaN does not compare as above 0.6, so the end point is the one for low levels.
    strip->setBotLevel(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(strip->gradientTwoLayer()->endPoint, QPointF(5.0, 0.5));
    strip->grab();  // a NaN width paints nothing rather than failing
}

TEST_F(InputStrip, partlyFilledBarIsGreenOnTheLeftAndGrayBeyond)
{
    auto strip = makeStrip(1);
    strip->grab();
    strip->setTopLevel(0.5);
    const QImage bar = strip->topView()->grab().toImage();
    const int y = bar.height() / 2;
    const QColor left = bar.pixelColor(3, y);
    EXPECT_GT(left.green(), 180);
    EXPECT_LT(left.red(), 60);
    // Three quarters along lies past a fill of one half, so this samples the unlit part; equal
    // channels mean gray.
    const QColor beyond = bar.pixelColor(bar.width() * 3 / 4, y);
    EXPECT_EQ(beyond.red(), beyond.green());
    EXPECT_EQ(beyond.green(), beyond.blue());
}

TEST_F(InputStrip, hoverLightsTheBarOfTheHoveredSourceOnly)
{
    auto mics = makeStrip(1);
    auto otg = makeStrip(3);
    struct Case {
        QVariant object;
        std::optional<QColor> micTop, micBot, otgTop, otgBot;
    };
    // Only the row counts, and it must be a number inside a map; the column is ignored. A missing
    // row, a bare number, a row given as text and an empty object light nothing.
    const Case cases[] = {
        {hover({{"row", 2}, {"col", 5}}), kClear, kWhite, kClear, kClear},
        {hover({{"row", 3}, {"col", 1}}), kClear, kClear, kWhite, kClear},
        {hover({{"col", 3}}), kClear, kClear, kClear, kClear},
        {QVariant(3), kClear, kClear, kClear, kClear},
        {hover({{"row", QStringLiteral("3")}}), kClear, kClear, kClear, kClear},
        {QVariant(), kClear, kClear, kClear, kClear},
    };
    for (const Case& c : cases) {
        // Frames are cleared before each post, so a white one can only come from the current case.
        for (auto* s : {mics.get(), otg.get()}) {
            s->topView()->setBorderColor(kClear);
            s->botView()->setBorderColor(kClear);
        }
        post("mouseEnteredChannelLabel", c.object);
        EXPECT_EQ(mics->topView()->borderColor(), c.micTop) << c.object.toString().toStdString();
        EXPECT_EQ(mics->botView()->borderColor(), c.micBot);
        EXPECT_EQ(otg->topView()->borderColor(), c.otgTop);
        EXPECT_EQ(otg->botView()->borderColor(), c.otgBot);
    }

    // Leaving dims only the bar of the named row, so row 2 keeps its clear frame.
    post("mouseExitedChannelLabel", hover({{"row", 4}, {"col", 2}}));
    EXPECT_EQ(otg->botView()->borderColor(), kDim);
    EXPECT_EQ(mics->botView()->borderColor(), kClear);
}

TEST_F(InputStrip, routeChipsOfASourceFrameItsTagUntilTheLastGoes)
{
    auto mics = makeStrip(1);
    auto otg = makeStrip(3);
    // Hardware handles carry their own colour, as the hardware input panel gives them.
    const QColor hardwareTag(98, 55, 68);
    for (QAVDragView* tag : {otg->topBtn(), otg->botBtn()})
        tag->setLabelColor(hardwareTag);
    const auto micBotBefore = mics->botBtn()->layerBorderColor();

    changeIndexQuote(4, true);
    EXPECT_EQ(otg->botBtn()->layerBorderColor(), kWhite);
    EXPECT_NE(otg->topBtn()->layerBorderColor(), kWhite);
    EXPECT_EQ(mics->botBtn()->layerBorderColor(), micBotBefore);

    // Chips are counted per row: two added and one removed leaves one, so the frame stays white
    // until the second removal.
    changeIndexQuote(4, true);
    changeIndexQuote(4, false);
    EXPECT_EQ(otg->botBtn()->layerBorderColor(), kWhite) << "one chip of row 4 is still on screen";
    changeIndexQuote(4, false);
    EXPECT_EQ(otg->botBtn()->layerBorderColor(), hardwareTag) << "without chips the handle shows its own colour";

    auto playback = makeStrip(5);
    changeIndexQuote(6, true);
    changeIndexQuote(6, false);
    EXPECT_EQ(playback->botBtn()->layerBorderColor(), QColor(31, 101, 47)) << "a playback handle's own green";

    // The row has to be a number: the text 3 is ignored, while 3.0 counts as row 3.
    post("indexQuoteAdditionName", QStringLiteral("3"));
    EXPECT_NE(otg->topBtn()->layerBorderColor(), kWhite);
    post("indexQuoteAdditionName", QVariant(3.0));
    EXPECT_EQ(otg->topBtn()->layerBorderColor(), kWhite);
}

TEST_F(InputStrip, barStyleResetForPlaybackStrips)
{
    auto strip = makeStrip(5);
    EXPECT_EQ(strip->topView()->borderColor(), kClear);
    strip->resetBarStyle();
    for (InputLevelBar* bar : {strip->topView(), strip->botView()}) {
        EXPECT_EQ(bar->borderColor(), kDim);
        EXPECT_EQ(bar->backgroundColor(), kClear);
    }
}

TEST_F(InputStrip, pressOutsideTheNameEndsItsEditAndAPressInsideDoesNot)
{
    QWidget window;
    window.resize(320, 120);
    auto strip = makeStrip(1, &window);
    strip.release();
    auto* field = window.findChild<XQTextField*>();
    auto* other = new QWidget(&window);
    // Starts at 70, below the 60-high strip, so a press here cannot land on the strip or its
    // field.
    other->setGeometry(0, 70, 320, 50);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    EXPECT_TRUE(field->hasFocus());

    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(field->hasFocus());

    field->setFocus();
    QTest::mouseClick(other, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(field->hasFocus()) << "only the left button ends an edit";
}

// Qt hands the focus to a clicked field before any strip sees the press: with several
// strips in the window, no strip may take it away from the field just clicked.
TEST_F(InputStrip, aClickStartsAnEditInAnyNameFieldOfAWindowWithSeveralStrips)
{
    QWidget window;
    window.resize(320, 200);
    // Declared after the window, so both strips are destroyed before it and are not deleted twice.
    auto first = makeStrip(1, &window);
    auto second = makeStrip(3, &window);
    second->move(0, 60);
    auto* otherField = new XQTextField(&window);
    otherField->setFocusPolicy(Qt::ClickFocus);
    otherField->setGeometry(10, 150, 100, 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The first field comes round again at the end, so focus also has to return from a field that
    // belongs to no strip.
    for (QWidget* field : {static_cast<QWidget*>(first->botL()), static_cast<QWidget*>(second->botL()),
                           static_cast<QWidget*>(otherField), static_cast<QWidget*>(first->botL())}) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
        EXPECT_TRUE(field->hasFocus()) << field->mapTo(&window, QPoint(0, 0)).y();
    }

    // This point is below both strips, which end at 120, and to the right of the extra field.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(300, 190));
    EXPECT_FALSE(first->botL()->hasFocus()) << "a click outside every field still ends the edit";
}

TEST_F(InputStrip, returnEndsTheEdit)
{
    QWidget window;
    window.resize(320, 80);
    auto strip = makeStrip(1, &window);
    auto* raw = strip.release();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    raw->botL()->setFocus();
    QTest::keyClick(raw->botL(), Qt::Key_Return);
    EXPECT_FALSE(raw->botL()->hasFocus());
    // Focus goes to the strip itself and not on to another field, so no new edit begins.
    EXPECT_TRUE(raw->hasFocus());
}
