// The routing matrix on the simulated interface: its buttons and their tags, clicks on
// and off with the chips and requests they cause, the drop and removal notices, preset
// reloads and the hover path.
#include "Panel/UI/LikeWindowsPanel/QAVGridView.h"
#include "Panel/UI/LikeWindowsPanel/QAVIOView.h"
#include "Panel/utiles/HoverButton.h"
#include "Panel/utiles/HoverView.h"
#include "Panel/utiles/XQLabel.h"
#include "core/usb/HexPercentageConverter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Panel/UI/LikeWindowsPanel/support/CrosspointFixture.h"
#include "tests/Panel/utiles/WidgetEvents.h"

#include <QCoreApplication>

#include <memory>
#include <set>

namespace {

// The number of titles sets the number of sources: 4 and 8 titles over 12 destinations make 48 and
// 96 buttons. O3 and O4 occur in both lists, so a title does not identify a row.
const QStringList kHardwareTitles{"M1", "M2", "O3", "O4"};
const QStringList kPlaybackTitles{"O1", "O2", "O3", "O4", "O5", "O6", "O7", "O8"};
// Values of a crosspoint request as the tests expect them: kOn and kOff switch the route, while
// kFull is the level request for 100.
constexpr int kOn = 0x80;
constexpr int kFull = 0x81;
constexpr int kOff = 0xFF;

class GridViewTest : public CrosspointFixture {
protected:
    ~GridViewTest() override
    {
        // The matrices go first, while the cells they can reach through the shared helper still
        // exist. The cells have no parent and must be deleted here; their chips are children and
        // go with them.
        hardwareGrid.reset();
        playbackGrid.reset();
        qDeleteAll(cells);
    }

    void makeGrids()
    {
        hardwareGrid = std::make_unique<QAVGridView>(kHardwareTitles);
        // Buttons are 25 x 20, so 125 x 260 holds four sources and the title edge across, and
        // twelve destinations and the top row down. The playback matrix needs 9 * 25 = 225.
        hardwareGrid->resize(125, 260);
        playbackGrid = std::make_unique<QAVGridView>(kPlaybackTitles);
        playbackGrid->resize(225, 260);
    }

    // The twelve destination cells, as the middle panels register them.
    void makeCells()
    {
        QList<QObject*> list;
        // A column's cell must sit at index column - 1 of the registered list, which is how
        // addChip and the tests find it too.
        for (int column = 1; column <= 12; ++column) {
            auto* cell = new HoverView();
            cell->actColIndex = column;
            cells << cell;
            list << cell;
        }
        QAVShareHelper::shared().channelViewArray = list;
    }

    // Adds the chip and lines up the cell but does not count the row; a test that needs the count
    // calls changeIndexQuote itself.
    XQLabel* addChip(int row, int column)
    {
        QWidget* cell = cells.at(column - 1);
        auto* chip = new XQLabel(cell);
        chip->actRowIndex = row;
        chip->actColIndex = column;
        layoutSubviewsInRow(cell);
        return chip;
    }

    // Takes 1-based rows and columns, with playback rows starting at 5. The result is null when
    // the matrix has no such button, for instance row 5 in the hardware matrix.
    static HoverButton* find(const QAVGridView& grid, int row, int col)
    {
        for (HoverButton* button : grid.buttonArray)
            if (button->row() == row && button->col() == col)
                return button;
        return nullptr;
    }

    static std::set<std::pair<int, int>> onButtons(const QAVGridView& grid)
    {
        std::set<std::pair<int, int>> on;
        for (HoverButton* button : grid.buttonArray)
            if (button->isChecked())
                on.emplace(int(*button->row()), int(*button->col()));
        return on;
    }

    static bool routedInStoredMap(int row, int col)
    {
        // The outer list is indexed by column and the inner one by row. A column or row beyond the
        // end of its list reads as not routed.
        const QVariantList map = QAVShareHelper::shared().channelMapArray();
        return col <= map.size() && map.at(col - 1).toList().value(row - 1).toBool();
    }

    // Level keys join row and column without a separator: volume73 is row 7, column 3, and
    // volume412 is row 4, column 12.
    static float storedLevel(const QString& key) { return platform::UserDefaults::standard().floatForKey(key); }

    static void post(const QString& name, const QVariant& object = {})
    {
        platform::NotificationCenter::defaultCenter().post(name, object);
    }

    // Routes are given as (row, column), but the map is built column by column. It is 16 x 16,
    // larger than the 12 x 12 that the two matrices cover together.
    static QVariantList mapWithRoutes(std::set<std::pair<int, int>> routes)
    {
        QVariantList map;
        for (int col = 1; col <= 16; ++col) {
            QVariantList flags;
            for (int row = 1; row <= 16; ++row)
                flags << QVariant(routes.count({row, col}) != 0);
            map << QVariant(flags);
        }
        return map;
    }

    std::unique_ptr<QAVGridView> hardwareGrid;
    std::unique_ptr<QAVGridView> playbackGrid;
    QList<QWidget*> cells;
};

TEST_F(GridViewTest, ButtonsRunDestinationByDestinationWithTheirGroupsRows)
{
    makeGrids();
    ASSERT_EQ(hardwareGrid->buttonArray.size(), 48);
    ASSERT_EQ(playbackGrid->buttonArray.size(), 96);
    // Index 18 is 18 / 8 + 1 = column 3 and 18 % 8 + 5 = row 7: the sources of one destination lie
    // next to each other in the array.
    for (int index = 0; index < 96; ++index) {
        const HoverButton* playback = playbackGrid->buttonArray.at(index);
        EXPECT_EQ(playback->col(), index / 8 + 1);
        EXPECT_EQ(playback->row(), index % 8 + 5);
        EXPECT_EQ(playback->alternateImage(), "software");
    }
    for (int index = 0; index < 48; ++index) {
        const HoverButton* hardware = hardwareGrid->buttonArray.at(index);
        EXPECT_EQ(hardware->col(), index / 4 + 1);
        EXPECT_EQ(hardware->row(), index % 4 + 1);
        EXPECT_EQ(hardware->alternateImage(), "hardware");
    }
    hardwareGrid->show();  // a hidden widget hears of its size when it is shown
    playbackGrid->show();
    // Turned on screen: source 2 (row 2) is the second column, destination 5 the fifth row;
    // the titles run down the right edge beside the corner cell.
    EXPECT_EQ(find(*hardwareGrid, 2, 5)->geometry(), QRect(25, 100, 25, 20));
    // Row 12 is the eighth playback source, so x = 7 * 25 = 175; column 1 lies at y = 20, below
    // the top row.
    EXPECT_EQ(find(*playbackGrid, 12, 1)->geometry(), QRect(175, 20, 25, 20));
    EXPECT_EQ(hardwareGrid->ioView()->geometry(), QRect(100, 0, 25, 20));
    EXPECT_TRUE(takeCrosspoints().empty());
}

TEST_F(GridViewTest, StartsFromTheStoredMapReadingAnythingMalformedAsOff)
{
    // The changes below overwrite whole columns, so the route (1, 4) survives only because the new
    // column 4 lists row 1 again.
    QVariantList map = mapWithRoutes({{2, 1}, {6, 1}, {1, 4}, {12, 12}});
    map[1] = QStringLiteral("not a list");                           // column 2
    map[2] = QVariantList{true, 1, true};                            // column 3: not all Booleans
    map[3] = QVariantList{true};                                     // column 4: only row 1 listed
    map[4] = QVariantList{true, true, true, true, true, true, true}; // column 5: rows 1-7
    QAVShareHelper::shared().setChannelMapArray(map.mid(0, 12));
    platform::UserDefaults::standard().setValue("volume61", 30.0f);
    makeGrids();
    // Column 3 stays off entirely, since one entry that is not a Boolean spoils the whole column.
    // A short column counts as far as it reaches: rows 1-7 of column 5 light four hardware and
    // three playback buttons.
    EXPECT_EQ(onButtons(*hardwareGrid), (std::set<std::pair<int, int>>{{2, 1}, {1, 4}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
    EXPECT_EQ(onButtons(*playbackGrid), (std::set<std::pair<int, int>>{{6, 1}, {5, 5}, {6, 5}, {7, 5}, {12, 12}}));
    EXPECT_TRUE(takeCrosspoints().empty());
    // Switched on from the map, a button takes the level the interface is sent for it:
    // the stored one, or 0 when none is stored; the others keep their 100.
    EXPECT_FLOAT_EQ(find(*playbackGrid, 6, 1)->volume, 30);
    EXPECT_EQ(find(*playbackGrid, 6, 1)->label->text(), "30");
    EXPECT_FLOAT_EQ(find(*playbackGrid, 12, 12)->volume, 0);
    EXPECT_FLOAT_EQ(find(*playbackGrid, 8, 1)->volume, 100);

    // Cutting the map to four columns has to switch off everything in columns 5 and 12.
    QAVShareHelper::shared().setChannelMapArray(map.mid(0, 4));  // shorter than most columns
    // Button (2, 1) is already on, and the reload must still fetch its newly stored level.
    platform::UserDefaults::standard().setValue("volume21", 45.0f);
    post("entranceFileSuccesName");
    EXPECT_EQ(onButtons(*hardwareGrid), (std::set<std::pair<int, int>>{{2, 1}, {1, 4}}));
    EXPECT_EQ(onButtons(*playbackGrid), (std::set<std::pair<int, int>>{{6, 1}}));
    EXPECT_FLOAT_EQ(find(*hardwareGrid, 2, 1)->volume, 45);
    EXPECT_TRUE(takeCrosspoints().empty());
}

TEST_F(GridViewTest, ClickOnSendsTheLevelPostsThenSwitchesTheRouteAndStoresBoth)
{
    bindAudio();
    makeCells();
    makeGrids();
    record({"gridViewBtnIsOnName"});
    std::size_t requestsWhenPosted = 0;
    // Notes how many requests had gone out when the notice arrived, which the lists of requests
    // and notices cannot show on their own.
    platform::NotificationCenter::defaultCenter().addObserver(
        "gridViewBtnIsOnName", [&](const platform::Notification&) { requestsWhenPosted = hardware->requestLog().size(); },
        this);

    HoverButton* button = find(*playbackGrid, 7, 3);
    button->click();

    EXPECT_TRUE(button->isChecked());
    // Requests are 0-based: playback row 7 is source 2 and column 3 is destination 2. The level
    // goes out before the route opens.
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{2, 2, kFull}, {2, 2, kOn}}));
    EXPECT_EQ(requestsWhenPosted, 1u);  // between the level and the route
    EXPECT_EQ(posted, QStringList{"gridViewBtnIsOnName"});
    EXPECT_EQ(postedObjects.value(0), QVariant(rowCol(qint64(7), qint64(3))));
    EXPECT_FLOAT_EQ(storedLevel("volume73"), 100);
    EXPECT_TRUE(routedInStoredMap(7, 3));
    EXPECT_EQ(button->labelAlpha(), 1);
    EXPECT_EQ(button->label->text(), "100");
    // The hardware matrix keeps its own buttons.
    EXPECT_TRUE(onButtons(*hardwareGrid).empty());
}

TEST_F(GridViewTest, ClickOffRemovesTheMatchingChipSendsOffAndKeepsTheLevel)
{
    bindAudio();
    makeCells();
    makeGrids();
    HoverButton* button = find(*hardwareGrid, 2, 5);
    button->click();
    // Replaces the 100 set by the click, so that a kept level can be told from a reset one.
    button->volume = 40;
    button->applyVolume();
    // Three chips with the matching one in the middle, to show that the right one is taken and the
    // gap is closed.
    XQLabel* other = addChip(1, 5);
    addChip(2, 5);
    XQLabel* last = addChip(3, 5);
    // addChip leaves the count alone, so it is raised by hand; removing the chip must bring it
    // back to 0.
    changeIndexQuote(2, true);
    takeCrosspoints();
    record({"gridViewBtnIsOnName", "dropZoneRemoveDragName", "mouseExitedChannelLabel"});

    button->click();

    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{9, 4, kOff}}));
    // Switching off by click posts none of the recorded notices, not even the one for a removed
    // route.
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(routedInStoredMap(2, 5));
    EXPECT_FLOAT_EQ(storedLevel("volume25"), 40);
    EXPECT_EQ(button->labelAlpha(), 0);
    EXPECT_EQ(QAVShareHelper::shared().indexQuoteArray.at(2 - 1), 0);
    QList<XQLabel*> left = cells.at(4)->findChildren<XQLabel*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(left, (QList<XQLabel*>{other, last}));
    // The third chip moves from x = 36 to x = 18, into the place of the one that was taken.
    EXPECT_EQ(last->geometry().topLeft(), QPoint(18, 1));
}

TEST_F(GridViewTest, ClickOffWithoutAChipToTakeStillSwitchesTheRouteOff)
{
    bindAudio();
    makeCells();
    makeGrids();
    HoverButton* button = find(*hardwareGrid, 1, 2);
    button->click();
    addChip(1, 3);  // the right row in another column
    addChip(3, 2);  // another row in the right column
    // With no matching chip in the cell, this count of 1 must still be 1 after the click.
    changeIndexQuote(1, true);
    takeCrosspoints();

    button->click();
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{8, 1, kOff}}));
    EXPECT_EQ(QAVShareHelper::shared().indexQuoteArray.at(0), 1);
    EXPECT_EQ(cells.at(1)->findChildren<XQLabel*>().size(), 1);

    QAVShareHelper::shared().channelViewArray = QList<QObject*>{cells.at(0)};  // too short for column 2
    // The button is off at this point, so it is switched on and the requests are drained first;
    // the second click is the one under test. The same pattern follows for a list that is not set
    // at all.
    button->click();
    takeCrosspoints();
    button->click();
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{8, 1, kOff}}));
    QAVShareHelper::shared().channelViewArray.reset();
    button->click();
    takeCrosspoints();
    button->click();
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{8, 1, kOff}}));
}

TEST_F(GridViewTest, WithoutABoundDeviceAClickOnlySendsTheLevelAndStillPosts)
{
    makeGrids();
    record({"gridViewBtnIsOnName"});
    find(*playbackGrid, 5, 1)->click();
    // The level request does not depend on the bound audio object, but the route request and the
    // stored map do.
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{0, 0, kFull}}));
    EXPECT_EQ(posted, QStringList{"gridViewBtnIsOnName"});
    EXPECT_TRUE(QAVShareHelper::shared().channelMapArray().isEmpty());
}

TEST_F(GridViewTest, ADropSwitchesOnlyTheMatchingButtonOnAtFullLevel)
{
    makeGrids();
    // 2 * 8 + 2 = 18 is row 7 in column 3.
    HoverButton* target = playbackGrid->buttonArray.at(2 * 8 + 2);  // third screen row and column
    // Leaves the button off with a level of 30, so that the reset to 100 by the drop can be seen.
    target->setChecked(true);
    target->volume = 30;
    target->setChecked(false);

    post("dropZoneAddDragName", rowCol(qint64(7), qint64(3)));

    EXPECT_TRUE(onButtons(*hardwareGrid).empty());
    EXPECT_EQ(onButtons(*playbackGrid), (std::set<std::pair<int, int>>{{7, 3}}));
    EXPECT_FLOAT_EQ(target->volume, 100);
    EXPECT_EQ(target->label->text(), "100");
    EXPECT_FLOAT_EQ(storedLevel("volume73"), 100);
    // The drop switches the route itself; the matrix only sends the level.
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{2, 2, kFull}}));
}

TEST_F(GridViewTest, NoticesWithoutTwoIntegersMatchNoButton)
{
    makeGrids();
    // Both entries must be present and be integers. The text "1" and the floating-point 1.0 are
    // not converted, and row 13 is well formed but lies past the last playback row.
    const QVariant objects[] = {
        QVariant(),
        QVariant(QStringLiteral("row 1 col 1")),
        QVariant(QVariantMap{{"row", qint64(1)}}),
        QVariant(QVariantMap{{"col", qint64(1)}}),
        QVariant(rowCol(QStringLiteral("1"), qint64(1))),
        QVariant(rowCol(qint64(1), 1.0)),
        QVariant(rowCol(qint64(13), qint64(1))),
    };
    for (const QVariant& object : objects)
        post("dropZoneAddDragName", object);
    EXPECT_TRUE(onButtons(*hardwareGrid).empty());
    EXPECT_TRUE(onButtons(*playbackGrid).empty());
    EXPECT_TRUE(takeCrosspoints().empty());
}

TEST_F(GridViewTest, ARemovalSwitchesOffAndKeepsTheLevelUntilTheNextClickOn)
{
    bindAudio();
    makeGrids();
    HoverButton* button = find(*hardwareGrid, 4, 12);
    post("dropZoneAddDragName", rowCol(qint64(4), qint64(12)));
    widget_events::wheel(button, {}, QPoint(0, -50));  // scroll the level down to 99
    takeCrosspoints();

    post("dropZoneRemoveDragName", rowCol(qint64(4), qint64(12)));
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->label->text(), "99");
    EXPECT_FLOAT_EQ(storedLevel("volume412"), 99);
    // A removal notice just updates the button; no request follows from the matrix.
    EXPECT_TRUE(takeCrosspoints().empty());

    button->click();
    // The level of 99 survives being switched off but not the next click on, which starts again at
    // full level.
    EXPECT_FLOAT_EQ(button->volume, 100);
    EXPECT_FLOAT_EQ(storedLevel("volume412"), 100);
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{11, 11, kFull}, {11, 11, kOn}}));
}

TEST_F(GridViewTest, APresetLoadFollowsTheNewMapWithoutTouchingLevelsOrTheInterface)
{
    bindAudio();
    makeGrids();
    find(*hardwareGrid, 1, 1)->click();
    find(*playbackGrid, 9, 9)->click();
    find(*playbackGrid, 9, 9)->volume = 20;
    takeCrosspoints();

    // The new map contains neither of the clicked routes, so both have to go off as the two new
    // ones come on.
    QAVShareHelper::shared().setChannelMapArray(mapWithRoutes({{3, 2}, {10, 7}}));
    post("entranceFileSuccesName");
    EXPECT_EQ(onButtons(*hardwareGrid), (std::set<std::pair<int, int>>{{3, 2}}));
    EXPECT_EQ(onButtons(*playbackGrid), (std::set<std::pair<int, int>>{{10, 7}}));
    // Switched off by the reload, the button keeps its 20, because levels are read for the buttons
    // that the map turns on.
    EXPECT_FLOAT_EQ(find(*playbackGrid, 9, 9)->volume, 20);

    // An empty list names no column, so every button goes off.
    platform::UserDefaults::standard().setValue("N5VorkelchannelMapArray", QVariantList{});
    post("entranceFileSuccesName");
    EXPECT_TRUE(onButtons(*hardwareGrid).empty());
    EXPECT_TRUE(onButtons(*playbackGrid).empty());
    EXPECT_TRUE(takeCrosspoints().empty());
}

TEST_F(GridViewTest, HoverShadesTheSourceColumnDownToTheButtonAndTheRowToItsTitle)
{
    makeGrids();
    record({"mouseEnteredChannelLabel", "mouseExitedChannelLabel"});
    HoverButton* hovered = find(*hardwareGrid, 2, 5);
    widget_events::enter(hovered);

    std::set<std::pair<int, int>> shaded;
    for (HoverButton* button : hardwareGrid->buttonArray) {
        if (const auto shade = button->layerBackgroundColor()) {
            EXPECT_NEAR(shade->alphaF(), 0.3, 0.01);
            shaded.emplace(int(*button->row()), int(*button->col()));
        }
    }
    // Source 2 is shaded from destination 1 to the hovered 5, then destination 5 on through
    // sources 3 and 4 towards the title at the right edge. Destinations below 5 and source 1 stay
    // clear.
    EXPECT_EQ(shaded, (std::set<std::pair<int, int>>{{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 5}, {4, 5}}));
    for (HoverButton* button : playbackGrid->buttonArray)
        EXPECT_FALSE(button->layerBackgroundColor());

    widget_events::leave(hovered);
    for (HoverButton* button : hardwareGrid->buttonArray)
        EXPECT_FALSE(button->layerBackgroundColor());
    EXPECT_EQ(posted, (QStringList{"mouseEnteredChannelLabel", "mouseExitedChannelLabel"}));
    EXPECT_EQ(postedObjects.value(0), QVariant(rowCol(qint64(2), qint64(5))));
    // Leaving reports the same route as entering, so a listener can undo exactly what it
    // highlighted.
    EXPECT_EQ(postedObjects.value(1), postedObjects.value(0));
}

TEST_F(GridViewTest, AMatrixMadeWithoutTitlesHasNoButtonsAndIgnoresNotices)
{
    QVariantList map = mapWithRoutes({{1, 1}});
    QAVShareHelper::shared().setChannelMapArray(map);
    // The stored map and both notices name a route that a titled hardware matrix would show;
    // without titles there is no button for it to reach.
    QAVGridView plain;
    EXPECT_TRUE(plain.buttonArray.isEmpty());
    EXPECT_EQ(plain.ioView(), nullptr);
    post("dropZoneAddDragName", rowCol(qint64(1), qint64(1)));
    post("entranceFileSuccesName");
    EXPECT_TRUE(plain.children().isEmpty());
    EXPECT_TRUE(takeCrosspoints().empty());
}

TEST_F(GridViewTest, DestroyingAMatrixStopsItsObserversAndNamesItself)
{
    makeGrids();
    HoverButton* survivor = find(*playbackGrid, 5, 5);
    hardwareGrid.reset();
    // The address differs from run to run, so just the fixed beginning of the line is matched.
    EXPECT_NE(log.standardOutput().find("<QAVGridView: 0x"), std::string::npos);
    post("dropZoneAddDragName", rowCol(qint64(1), qint64(1)));  // would reach a dead matrix
    post("dropZoneAddDragName", rowCol(qint64(5), qint64(5)));
    // The second matrix still reacts, so destroying the first removed its own observers and no
    // others.
    EXPECT_TRUE(survivor->isChecked());
}

}  // namespace
