/*
 * Checks how the audio helper ties together the per-channel engines, the routing records, the
 * stored channel map and the crosspoint requests sent to the device. A typical test stores a map
 * or levels, binds the helper, changes a route or the device, and then compares the logged
 * requests, the records and the store. Stored state must be in place before the bind that reads
 * it, and the request log is cleared where earlier requests would blur the result. Further tests
 * cover the device listeners, engine lifetime, and maps whose size does not fit the device.
 */
#include "AudioBindingFixture.h"

#include "core/audio/AudioDeviceUids.h"
#include "core/audio/CrosspointLevels.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/StubAudioDevice.h"

#include <QDateTime>

using platform::UserDefaults;

namespace {

// Seconds since the epoch with a millisecond fraction, the unit in which the attach time is set
// below.
double now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// The map as it was written, before any reader's cut.
QVariantList storedMap() { return UserDefaults::standard().arrayForKey("N5VorkelchannelMapArray"); }

}  // namespace

TEST_F(AudioBindingFixture, FirstBindRestoresTheStoredMapAndSendsNothing) {
    // Column 0 gets routes from rows 0 and 4; this has to be stored before bind(), which reads it.
    QAVShareHelper::shared().setChannelMapArray(mapWithColumn(0, {0, 4}));
    int rateNotices = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        "changeSampeRate", [&](const platform::Notification&) { ++rateNotices; });

    bind();

    ASSERT_EQ(helper->outputUnits.size(), 16u);
    ASSERT_EQ(helper->inputUnits.size(), 16u);
    EXPECT_TRUE(helper->outputUnits[0]->isStart);
    EXPECT_EQ(helper->outputUnits[0]->enableArray, flagsAt({0, 4}));
    for (int c = 1; c < 16; ++c) {
        EXPECT_FALSE(helper->outputUnits[c]->isStart) << c;
        EXPECT_EQ(helper->outputUnits[c]->enableArray, flagsAt({})) << c;
    }
    // The first bind only fills the records. Crosspoint levels are sent on a later rebuild or on a
    // switch, not here.
    EXPECT_TRUE(crosspointRequests().empty());

    const QAVShareHelper& shared = QAVShareHelper::shared();
    EXPECT_TRUE(shared.isInit.load());
    EXPECT_EQ(shared.hardwareDevice, device());
    EXPECT_EQ(shared.sampleRate, "48000Hz");
    EXPECT_EQ(rateNotices, 1);
    ASSERT_TRUE(shared.inputUnits && shared.outputUnits);
    // The vectors hold pointers, so equality means that the shared state refers to the very same
    // engines and records as the helper.
    EXPECT_EQ(*shared.inputUnits, helper->inputUnits);
    EXPECT_EQ(*shared.outputUnits, helper->outputUnits);
    EXPECT_FLOAT_EQ(shared.scalar.load(), 0.75f);
    for (const auto& engine : helper->inputUnits) EXPECT_TRUE(engine->engine->isRunning());
    const std::string expected = platform::log::format("The  address of the class is ===: 0x%016llx\n",
                                                       static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(helper.get())));
    // Only the start of the output is compared, as more may be printed after the address line.
    EXPECT_EQ(log.standardOutput().rfind(expected, 0), 0u) << log.standardOutput();
}

TEST_F(AudioBindingFixture, FirstBindWithoutStoredMapLeavesEveryRecordFresh) {
    bind();
    for (const auto& record : helper->outputUnits) {
        EXPECT_FALSE(record->isStart);
        EXPECT_EQ(record->enableArray, flagsAt({}));
    }
    EXPECT_TRUE(crosspointRequests().empty());
}

TEST_F(AudioBindingFixture, RebuildCarriesStartedRecordsOverAndResendsTheirLevelsInOrder) {
    bind();
    // Three kinds of record: started with stored levels, started without one, and flagged but not
    // started. Only started records survive the rebuild.
    helper->outputUnits[2]->isStart = true;
    helper->outputUnits[2]->enableArray = flagsAt({0, 6});
    helper->outputUnits[5]->isStart = true;
    helper->outputUnits[5]->enableArray = flagsAt({3});  // no stored level: sent as off
    helper->outputUnits[7]->enableArray = flagsAt({1});  // never started: not carried
    // Keys count from 1: row 0 and column 2 become 13, row 6 and column 2 become 73. A higher
    // stored level gives a lower code: 50 becomes 129 + (126 * 50 + 50) / 100 = 192, or 0xC0, and
    // 100 becomes 129, or 0x81.
    UserDefaults::standard().setValue("volume13", 50.0);
    UserDefaults::standard().setValue("volume73", 100.0);
    // A copy of the vector keeps the old engines alive, so no new engine can reuse an old address
    // and their stopped state can still be read.
    const auto oldEngines = helper->inputUnits;

    helper->setDevice(device(), false);

    // (channel 8, bus 2, 0xC0), (channel 2, bus 2, 0x81), (channel 11, bus 5, 0xFF)
    const std::vector<std::pair<int, int>> expected{{8 + 12 * 2, 0xC0}, {2 + 12 * 2, 0x81}, {11 + 12 * 5, 0xFF}};
    // The first number of a pair is channel + 12 * bus. Rows 0 to 3 use channels 8 to 11 and row 4
    // starts again at 0, so row 6 is channel 2. The comparison includes the order: by column, then
    // by row.
    EXPECT_EQ(crosspointRequests(), expected);
    EXPECT_TRUE(helper->outputUnits[2]->isStart);
    EXPECT_EQ(helper->outputUnits[2]->enableArray, flagsAt({0, 6}));
    EXPECT_FALSE(helper->outputUnits[7]->isStart);
    EXPECT_EQ(helper->outputUnits[7]->enableArray, flagsAt({}));
    EXPECT_NE(helper->inputUnits[0], oldEngines[0]);
    for (const auto& engine : oldEngines) EXPECT_FALSE(engine->engine->isRunning());
}

TEST_F(AudioBindingFixture, RoutingSurvivesUnplugAndReplugOnTheNewDeviceObject) {
    bind();
    helper->setStartAndStop(2, 4, 1);
    const auto firstDevice = device();
    for (const auto& engine : helper->inputUnits) engine->engine->stop();  // as a detach does
    hardware->unplug();
    // The event loop has to run after the unplug and again after the plug, so that each change is
    // handled before the next step.
    testing_support::spinEventLoop(10);
    hardware->plug();
    testing_support::spinEventLoop(10);
    ASSERT_NE(device(), firstDevice);
    // Row 2 and column 4, counted from 1, make the key 35.
    UserDefaults::standard().setValue("volume35", 40.0);
    // Drops the request sent by the switch above, so that only those of the rebuild are compared.
    hardware->clearRequestLog();

    helper->setDevice(device(), false);

    EXPECT_TRUE(helper->outputUnits[4]->isStart);
    EXPECT_EQ(helper->outputUnits[4]->enableArray, flagsAt({2}));
    // Channel 10 on bus 4 is 10 + 48 = 58. A stored level of 40 leaves 60 of 100, so the code is
    // 129 + 7610 / 100 = 129 + 76 = 205 in integer arithmetic.
    const std::vector<std::pair<int, int>> expected{{10 + 12 * 4, 129 + (126 * 60 + 50) / 100}};
    EXPECT_EQ(crosspointRequests(), expected);
    EXPECT_EQ(helper->inputUnits[0]->device, device());
}

TEST_F(AudioBindingFixture, SetStartAndStopSendsPrintsAndStoresTheWholeMap) {
    bind();
    log.clear();
    helper->setStartAndStop(0, 0, 1);
    helper->setStartAndStop(4, 11, 0);

    EXPECT_EQ(log.standardOutput(),
              "setStartAndStop  row ==0 col ===0 state ===1\n"
              "setStartAndStop  row ==4 col ===11 state ===0\n");
    // Switching on sends 0x80 and switching off sends 0xFF. The off request goes out even though
    // the record of column 11 was never started.
    const std::vector<std::pair<int, int>> expected{{8, 0x80}, {0 + 12 * 11, 0xFF}};
    EXPECT_EQ(crosspointRequests(), expected);
    EXPECT_TRUE(helper->outputUnits[0]->isStart);
    EXPECT_EQ(helper->outputUnits[0]->enableArray, flagsAt({0}));
    EXPECT_FALSE(helper->outputUnits[11]->isStart);  // off on a record never started: unchanged
    EXPECT_EQ(storedMap(), mapWithColumn(0, {0}));

    // Switching the last route off clears its flag but not isStart, so a record with no routes
    // still counts as started.
    helper->setStartAndStop(0, 0, 0);
    EXPECT_TRUE(helper->outputUnits[0]->isStart);  // stays started
    EXPECT_EQ(helper->outputUnits[0]->enableArray, flagsAt({}));
    EXPECT_EQ(storedMap(), mapWithColumn(0, {}));
}

TEST_F(AudioBindingFixture, SetStartAndStopOnlyCountsStateOneAsOn) {
    bind();
    // State 2 is treated as off: the request carries 0xFF and the record is not started.
    helper->setStartAndStop(1, 3, 2);
    EXPECT_EQ(crosspointRequests(), (std::vector<std::pair<int, int>>{{9 + 12 * 3, 0xFF}}));
    EXPECT_FALSE(helper->outputUnits[3]->isStart);
}

TEST_F(AudioBindingFixture, IndicesOutsideTheRecordsAndTheMatrixAreSkipped) {
    bind();
    struct Case {
        int row, col;
    };
    // Two limits are at work: records and flags run from 0 to 15, the matrix from 0 to 11. An
    // index of 12 therefore changes a record without sending a request, while -1, 16 and larger
    // values do neither.
    for (const Case c : {Case{-1, 0}, Case{0, -1}, Case{16, 0}, Case{0, 16}, Case{40, 200}, Case{12, 0}, Case{0, 12}}) {
        helper->setStartAndStop(c.row, c.col, 1);
    }
    EXPECT_TRUE(crosspointRequests().empty());  // none of them is a cell of the 12 x 12 matrix
    EXPECT_EQ(helper->outputUnits[12]->enableArray, flagsAt({0}));  // a record exists for column 13
    EXPECT_EQ(helper->outputUnits[0]->enableArray, flagsAt({12}));
    EXPECT_EQ(storedMap().size(), 16);
}

TEST_F(AudioBindingFixture, DamagedStoredMapsRestoreWhatFitsAndNeverCrash) {
    QVariantList shortInner;
    shortInner << true << false << true;  // three rows only
    QVariantList oddEntries;
    oddEntries << true << 1 << true;  // not all Booleans: as the matrix reads it, no route
    QVariantList map;
    // One column is too short, one is a string, one mixes types and one is a number; the remaining
    // twelve are absent. Only the first yields routes.
    map << QVariant(shortInner) << QString("not a list") << QVariant(oddEntries) << 7;  // 4 of 16 columns
    QAVShareHelper::shared().setChannelMapArray(map);

    bind();

    ASSERT_EQ(helper->outputUnits.size(), 16u);
    EXPECT_TRUE(helper->outputUnits[0]->isStart);
    EXPECT_EQ(helper->outputUnits[0]->enableArray, flagsAt({0, 2}));  // padded to 16 rows
    for (int c = 1; c < 16; ++c) {
        EXPECT_FALSE(helper->outputUnits[c]->isStart) << c;
        EXPECT_EQ(helper->outputUnits[c]->enableArray, flagsAt({})) << c;
    }
    EXPECT_TRUE(QAVShareHelper::shared().isInit.load());
    // A later bind carries over, and so sends, only what the window shows.
    hardware->clearRequestLog();
    // Rows 0 and 2 of column 0 become channels 8 and 10 on bus 0. No level is stored for them, so
    // both are sent as 0xFF.
    helper->setDevice(device(), false);
    EXPECT_EQ(crosspointRequests(), (std::vector<std::pair<int, int>>{{8, 0xFF}, {10, 0xFF}}));
}

TEST_F(AudioBindingFixture, RateListenerRebuildsOnlyOutsideTheGuardAndWhileBuilt) {
    bind();
    QAVShareHelper& shared = QAVShareHelper::shared();
    struct Case {
        const char* name;
        std::optional<double> secondsSinceAttach;
        bool built;
        double rate;
        bool rebuilds;
    };
    // Each rate differs from the one before, starting from 48000, so each case is a real change.
    // The first two lie on either side of the guard time after an attach; the third shows that a
    // cleared built flag blocks the rebuild even long after the attach.
    const Case cases[] = {
        {"2.5 s after an attach", 2.5, true, 96000, false},
        {"3.5 s after an attach", 3.5, true, 44100, true},
        {"while detached", 10.0, false, 88200, false},
        {"no attach recorded", std::nullopt, true, 48000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared.setTimestamp(c.secondsSinceAttach ? std::optional<double>(now() - *c.secondsSinceAttach) : std::nullopt);
        // The flag is forced by hand; the engines of the previous case still exist, which allows
        // the same comparison in the detached case.
        shared.isInit.store(c.built);
        // A copy, so the old engines stay alive and a rebuilt one cannot appear at the same
        // address.
        const auto engines = helper->inputUnits;
        const QString textBefore = shared.sampleRate;
        log.clear();

        ASSERT_EQ(device()->setNominalSampleRate(c.rate), platform::audio::kNoError);
        // Both steps are needed before checking: pending listener calls are drained first, then
        // the event loop gets time for work handed on to it.
        device()->listeners().drain();
        testing_support::spinEventLoop(20);

        const std::string out = log.standardOutput();
        // The callback prints its two lines in all four cases; only the line for the actual rate
        // change depends on the guard.
        EXPECT_EQ(out.rfind("执行了sampleCallBack\nThe  address of the class is ---: Optional(0x", 0), 0u) << out;
        EXPECT_EQ(out.find("执行了changeSampleRate") != std::string::npos, c.rebuilds) << out;
        EXPECT_EQ(helper->inputUnits[0] != engines[0], c.rebuilds);
        if (c.rebuilds) {
            EXPECT_EQ(shared.sampleRate, QString::number(static_cast<int>(c.rate)) + "Hz");
            EXPECT_DOUBLE_EQ(helper->inputUnits[0]->format.sampleRate, c.rate);
        } else {
            EXPECT_EQ(shared.sampleRate, textBefore);
        }
    }
}

TEST_F(AudioBindingFixture, VolumeListenerStoresTheScalarRoundedToHundredths) {
    bind();
    // 0.125 is exact in binary and lies halfway between two hundredths, so it pins the rounding:
    // halves go up to 0.13, not to the even 0.12.
    for (const auto& [set, stored] : std::vector<std::pair<float, float>>{{0.456f, 0.46f}, {0.004f, 0.0f}, {1.0f, 1.0f}, {0.125f, 0.13f}}) {
        device()->setVolumeScalar(set);
        device()->listeners().drain();
        EXPECT_FLOAT_EQ(QAVShareHelper::shared().scalar.load(), stored) << set;
    }
}

TEST_F(AudioBindingFixture, RemovingWithoutClientDataLeavesBothListenersRegistered) {
    bind();
    ASSERT_EQ(device()->listeners().count(), 2u);
    // Neither the removal notice nor the direct call lowers the count; the listeners go only when
    // the helper is destroyed.
    platform::NotificationCenter::defaultCenter().post("rawDeviceRemoved");
    helper->removeDeviceFunc();
    EXPECT_EQ(device()->listeners().count(), 2u);
    helper.reset();  // a helper that goes away unregisters for real
    EXPECT_EQ(device()->listeners().count(), 0u);
}

TEST_F(AudioBindingFixture, EnginesThatCannotStartStillMakeAFullBuild) {
    bind();
    // The device object stays but counts as gone, so the engines are built and then fail to start.
    // The build must still finish with sixteen units and the built flag set.
    device()->markGone();
    log.clear();
    helper->buildUnit(false);
    EXPECT_EQ(helper->inputUnits.size(), 16u);
    EXPECT_TRUE(QAVShareHelper::shared().isInit.load());
    for (const auto& engine : helper->inputUnits) EXPECT_FALSE(engine->engine->isRunning());
    EXPECT_NE(log.systemLog().find("did not start"), std::string::npos);
}

TEST_F(AudioBindingFixture, ReleasedEnginesPrintTheirMarker) {
    bind();
    log.clear();
    helper->buildUnit(false);
    std::string expected;
    // The output is compared as a whole, so the rebuild must release all sixteen old engines and
    // print nothing else.
    for (int i = 0; i < 16; ++i) expected += "11111111111\n";
    EXPECT_EQ(log.standardOutput(), expected);
}

TEST_F(AudioBindingFixture, CrosspointLevelKeysJoinRowAndColumnWithoutSeparator) {
    EXPECT_EQ(crosspoint_levels::joinedKey(3, 5), "volume35");
    EXPECT_EQ(crosspoint_levels::joinedKey(12, 1), "volume121");
    // Both pairs join to volume111, and the next two both to volume112, so such crosspoints share
    // one stored level.
    EXPECT_EQ(crosspoint_levels::joinedKey(1, 11), crosspoint_levels::joinedKey(11, 1));
    EXPECT_EQ(crosspoint_levels::joinedKey(1, 12), crosspoint_levels::joinedKey(11, 2));
}

TEST_F(AudioBindingFixture, SwitchingARouteOnMovesTheMixerMeter) {
    bind();
    // This refers to an element of the helper's vector, so it is good only while no rebuild
    // replaces the units; the switches below keep them.
    const auto& mixer1 = helper->inputUnits[4];
    device()->renderBlocks(2);
    EXPECT_EQ(mixer1->level(), 0.0);

    helper->setStartAndStop(2, 4, 1);  // OTG in 3 to mixer 1
    // The level changes only when blocks are rendered, so each switch is followed by rendering
    // before the meter is read.
    device()->renderBlocks(2);
    EXPECT_GT(mixer1->level(), 0.1);
    EXPECT_EQ(helper->inputUnits[5]->level(), 0.0);  // mixer 2 stays silent

    helper->setStartAndStop(2, 4, 0);
    device()->renderBlocks(2);
    EXPECT_EQ(mixer1->level(), 0.0);
}

TEST_F(AudioBindingFixture, UsbMonitorFindsTheDeviceUidThroughTheAudioSystem) {
    // The source gets only a weak pointer, so it does not keep the audio system alive. Once the
    // fixture drops its own reference below, the source has to answer with no value.
    std::weak_ptr<const platform::audio::AudioSystem> weak = system;
    IOUSBHelper::setAudioDeviceUidSource(audioDeviceUidSource(weak));
    EXPECT_EQ(IOUSBHelper::getUSBDeviceUidWitKidVendor(static_cast<std::int32_t>(build::usbVendorId),
                                                       static_cast<std::int32_t>(build::usbProductId)),
              *device()->uid());
    auto source = audioDeviceUidSource(weak);
    system.reset();
    EXPECT_EQ(source(), std::nullopt);
    // The source is set through a static function and would outlive this test, so it is cleared
    // again.
    IOUSBHelper::setAudioDeviceUidSource({});
}

// --- the stored map against devices of other sizes and against a damaged store ---

namespace {

// A device the simulated interface cannot be: a given number of inputs, no meters.
std::shared_ptr<testing_support::StubAudioDevice> fewInputsDevice(std::uint32_t inputs) {
    auto device = std::make_shared<testing_support::StubAudioDevice>();
    device->objectId = 700;
    device->deviceName = QStringLiteral("late card");
    device->deviceUid = QStringLiteral("late-USB");
    device->inputs = inputs;
    return device;
}

// A map of `columns` entries of `rows` flags, each column c routed from row c % rows.
QVariantList diagonalMap(int columns, int rows) {
    QVariantList map;
    for (int c = 0; c < columns; ++c) {
        QVariantList flags;
        // The remainder binds tighter than the comparison, so one flag per column is true: with 16
        // rows, column 3 has row 3 and column 17 would have row 1.
        for (int r = 0; r < rows; ++r) flags.append(r == c % rows);
        map.append(QVariant(flags));
    }
    return map;
}

}  // namespace

TEST_F(AudioBindingFixture, ADeviceWithFewerChannelsLeavesTheRestOfTheStoredMapAsStored) {
    const QVariantList stored = diagonalMap(12, 16);
    // With no inputs there is no record at all; with two, only columns 0 and 1 have one.
    for (std::uint32_t inputs : {0u, 2u}) {
        SCOPED_TRACE(inputs);
        // Stored afresh on each pass, because the switches of the previous pass may have changed
        // the map.
        UserDefaults::standard().setValue("N5VorkelchannelMapArray", stored);
        helper = std::make_unique<QAVAudioHelper>(fewInputsDevice(inputs));
        ASSERT_EQ(helper->outputUnits.size(), inputs);

        helper->setStartAndStop(5, 0, 1);  // column 1: a record when the device has one
        helper->setStartAndStop(3, 6, 1);  // column 7: never a record here

        QVariantList expected = stored;
        // The new flag joins the one already there, so column 0 ends with rows 0 and 5. Columns
        // without a record keep their stored entries, and the switch at column 6 leaves no trace.
        if (inputs > 0) {
            QVariantList first = stored[0].toList();
            first[5] = true;
            expected[0] = first;
        }
        EXPECT_EQ(storedMap(), expected);
        helper.reset();
    }
}

TEST_F(AudioBindingFixture, AnOverLongStoredMapIsReadCutAndWrittenBackAtItsBounds) {
    // The value goes straight into the defaults, past the shared helper's setter, so the store
    // really holds 200 columns of 300 rows. Reading cuts that to 12 columns of 16 rows, and the
    // kept part is still a diagonal.
    UserDefaults::standard().setValue("N5VorkelchannelMapArray", diagonalMap(200, 300));
    EXPECT_EQ(QAVShareHelper::shared().channelMapArray(), diagonalMap(12, 16));

    bind();
    EXPECT_EQ(helper->outputUnits[3]->enableArray, flagsAt({3}));
    EXPECT_EQ(helper->outputUnits[12]->enableArray, flagsAt({}));  // past the matrix's twelve columns

    helper->setStartAndStop(5, 0, 1);  // the next write heals the store
    QVariantList healed;
    for (int c = 0; c < 16; ++c) {
        std::vector<int> rows;
        // The rewritten map has 16 columns: the first twelve keep their diagonal route, column 0
        // gains row 5, and columns 12 to 15 are empty because their stored entries were cut on
        // reading.
        if (c < 12) rows.push_back(c);
        if (c == 0) rows.push_back(5);
        healed.append(mapWithColumn(0, rows, 1)[0]);
    }
    EXPECT_EQ(storedMap(), healed);
}
