/*
 * Checks the metering model types: which fields count in equality and hashing, what a new
 * AudioSave holds, how the converter's input callback rewrites a buffer list, and the order in
 * which capture resources are released. The tests set public fields directly, so no audio device
 * is involved. Both controllers are tested through scope: a test fills in their state, lets the
 * destructor run, then examines what outlived it, a counter for one and a RecordingTapSystem for
 * the other.
 */
#include "core/metering/models/AudioCaptureController.h"
#include "core/metering/models/AudioProcess.h"
#include "core/metering/models/AudioProcessController.h"
#include "core/metering/models/AudioSave.h"
#include "core/metering/models/RunningApp.h"
#include "core/metering/models/TextError.h"
#include "platform/audio/convert/StreamDescription.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

TEST(AudioModels, ProcessIdentityIsIdAndObjectId) {
    const AudioProcess a{7, 42, QStringLiteral("org.example.a"), QStringLiteral("A"), std::nullopt, true, true};
    const AudioProcess b{7, 42, std::nullopt, QStringLiteral("other name"), QStringLiteral("/bin/b"), false, false};
    const AudioProcess c{7, 43, QStringLiteral("org.example.a"), QStringLiteral("A"), std::nullopt, true, true};
    EXPECT_EQ(a, b);
    // Objects that compare equal must hash alike, or an unordered container could keep both.
    EXPECT_EQ(std::hash<AudioProcess>()(a), std::hash<AudioProcess>()(b));
    EXPECT_FALSE(a == c);
    std::unordered_set<AudioProcess> set{a, b, c};
    // b collapses into a although its name, path and flags differ; c stays because its second
    // number is 43, so two entries remain.
    EXPECT_EQ(set.size(), 2u);
}

TEST(AudioModels, RunningAppsAreEqualByProcessAndBundle) {
    const AppModels::RunningApp a{QUuid::createUuid(), 100, QStringLiteral("org.example.app"), QStringLiteral("App"), std::nullopt};
    const AppModels::RunningApp b{QUuid::createUuid(), 100, QStringLiteral("org.example.app"), QStringLiteral("Renamed"),
                                  QByteArray("png")};
    // Reusing a.id while changing the process number shows that the id alone does not make two
    // apps equal.
    const AppModels::RunningApp c{a.id, 101, QStringLiteral("org.example.app"), QStringLiteral("App"), std::nullopt};
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<AppModels::RunningApp>()(a), std::hash<AppModels::RunningApp>()(b));
    EXPECT_FALSE(a == c);  // same id, other process
}

TEST(AudioModels, NewAudioSaveIsEmpty) {
    AudioSave save;
    EXPECT_EQ(save.clientFormat, platform::audio::AudioStreamBasicDescription{});
    EXPECT_EQ(save.sourceFormat, platform::audio::AudioStreamBasicDescription{});
    EXPECT_EQ(save.fileId, nullptr);
    // ASSERT rather than EXPECT, because the lines below dereference conver.
    ASSERT_NE(save.conver, nullptr);
    EXPECT_EQ(save.conver->ioData, nullptr);
    EXPECT_EQ(save.conver->aspd, nullptr);
    EXPECT_EQ(save.conver->MyAudioConverterCallback, &AudioConverter::inputCallback);
}

TEST(AudioModels, ConverterCallbackHandsTheHeldListAndClearsTheRest) {
    // The lists point at separate arrays of 16, 8 and 32 bytes, so both the pointer and the byte
    // size show which one an entry came from.
    float held0[4] = {}, held1[2] = {}, stale[8] = {};
    platform::audio::AudioBufferListStorage heldList(2);
    heldList.set(0, held0, sizeof held0);
    heldList.set(1, held1, sizeof held1);
    // The converter keeps the address of this view, so it needs a named variable that outlives
    // every callback call below.
    auto heldView = heldList.list();
    AudioConverter converter;
    converter.ioData = &heldView;

    struct Case {
        const char* name;
        bool withInput;
        std::size_t listBuffers;
    };
    for (const Case c : {Case{"same count", true, 2}, Case{"more than held", true, 3}, Case{"no input", false, 2}}) {
        SCOPED_TRACE(c.name);
        platform::audio::AudioBufferListStorage io(c.listBuffers);
        for (std::size_t i = 0; i < c.listBuffers; ++i) io.set(i, stale, sizeof stale);
        auto ioView = io.list();
        std::uint32_t packets = 5;
        AudioConverter* user = c.withInput ? &converter : nullptr;
        AudioConverter empty;
        // The last argument selects the state the callback reads, not the object it is called
        // through. In the "no input" case the call still goes through converter, which holds a
        // list, yet the empty one decides and both entries are cleared.
        EXPECT_EQ(converter.MyAudioConverterCallback(nullptr, &packets, &ioView, nullptr, user ? user : &empty), 0);
        EXPECT_EQ(packets, 5u);  // the packet count is left as it was
        for (std::size_t i = 0; i < c.listBuffers; ++i) {
            // With three buffers, entries 0 and 1 take the held pointers and sizes, while entry 2
            // must lose its stale pointer and become null with size 0.
            const bool fromHeld = c.withInput && i < 2;
            EXPECT_EQ(io[i].data, fromHeld ? heldList[i].data : nullptr) << i;
            EXPECT_EQ(io[i].dataByteSize, fromHeld ? heldList[i].dataByteSize : 0u) << i;
        }
    }
}

TEST(AudioModels, ProcessControllerStopsObservingWhenDestroyed) {
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    int cancelled = 0;
    QTimer* timer = nullptr;
    {
        AudioProcessController controller;
        controller.isObserving = true;
        controller.refreshTimer = std::make_unique<QTimer>();
        // QTimer needs an event dispatcher in this thread to become active, hence the application
        // object. No event loop runs here, so the timer never fires.
        controller.refreshTimer->start(1000);
        // This raw pointer is good only until stopObserving resets refreshTimer, so it is read
        // before that call.
        timer = controller.refreshTimer.get();
        EXPECT_TRUE(timer->isActive());
        controller.cancellables.insert(std::make_shared<Cancellable>([&] { ++cancelled; }));
        controller.cancellables.insert(std::make_shared<Cancellable>([&] { ++cancelled; }));
        controller.stopObserving();
        EXPECT_FALSE(controller.isObserving);
        EXPECT_EQ(controller.refreshTimer, nullptr);
        EXPECT_TRUE(controller.cancellables.empty());
        EXPECT_EQ(cancelled, 2);
        // isObserving is already false here, so the third cancellation shows that destruction
        // cancels what is held whatever that flag says.
        controller.cancellables.insert(std::make_shared<Cancellable>([&] { ++cancelled; }));
    }
    EXPECT_EQ(cancelled, 3);  // destruction ends observation too
}

// Logs each release call with the object id it was given, so a whole teardown can be compared as a
// list of strings.
class RecordingTapSystem : public ProcessTapSystem {
public:
    std::vector<std::string> calls;
    audio_models::Status stopDevice(audio_models::ObjectId d, audio_models::DeviceIOProcId) override { return note("stop " + std::to_string(d)); }
    audio_models::Status destroyIOProcId(audio_models::ObjectId d, audio_models::DeviceIOProcId) override { return note("destroyIOProc " + std::to_string(d)); }
    audio_models::Status destroyAggregateDevice(audio_models::ObjectId d) override { return note("destroyAggregate " + std::to_string(d)); }
    audio_models::Status destroyProcessTap(audio_models::ObjectId t) override { return note("destroyTap " + std::to_string(t)); }

private:
    // Every call reports status 0, so the expected lists describe a teardown in which no step
    // fails.
    audio_models::Status note(std::string call) {
        calls.push_back(std::move(call));
        return 0;
    }
};

TEST(AudioModels, CaptureControllerTearsDownInReverseOrder) {
    // A non-null marker that is never called; the cases only need to tell a present procedure from
    // a missing one.
    auto* proc = reinterpret_cast<audio_models::DeviceIOProcId>(0x1);
    struct Case {
        const char* name;
        std::optional<audio_models::ObjectId> tap, aggregate;
        audio_models::DeviceIOProcId proc;
        bool running;
        std::vector<std::string> calls;
    };
    // Stopping and destroying the procedure need both an aggregate device and a procedure, and
    // stopping also needs the running flag. With only tap 5 and a procedure, the single call is
    // therefore "destroyTap 5".
    const Case cases[] = {
        {"running", 5, 9, proc, true, {"stop 9", "destroyIOProc 9", "destroyAggregate 9", "destroyTap 5"}},
        {"stopped", 5, 9, proc, false, {"destroyIOProc 9", "destroyAggregate 9", "destroyTap 5"}},
        {"no IO procedure", 5, 9, nullptr, true, {"destroyAggregate 9", "destroyTap 5"}},
        {"no aggregate device", 5, std::nullopt, proc, true, {"destroyTap 5"}},
        {"nothing made", std::nullopt, std::nullopt, nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the controller, so the log can still be read once the controller is gone.
        auto system = std::make_shared<RecordingTapSystem>();
        {
            AudioCaptureController controller(system, c.tap);
            controller.aggregateDeviceID = c.aggregate;
            controller.deviceProcID = c.proc;
            controller.isRunning = c.running;
        }
        EXPECT_EQ(system->calls, c.calls);
    }
}

TEST(AudioModels, TextErrorDescribesItselfOnly) {
    const TextError error(QStringLiteral("设备未找到"));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("设备未找到"));
    // The three optional texts are joined with ||, so a value in a single one of them fails the
    // check.
    EXPECT_FALSE(error.failureReason() || error.recoverySuggestion() || error.helpAnchor());
}

}  // namespace
