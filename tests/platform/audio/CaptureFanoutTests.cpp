/*
 * Checks how one capture is shared by several input engines, each of which picks two client
 * channels through its own channel map. A FakeSource replaces the device, counts how often the
 * capture opens and closes, and exposes the fanout so that tests can push blocks in. An engine is
 * bound to a device, mapped, given a notify function, prepared and started; delivered blocks then
 * reach that function. Most tests deliver on their own thread, and one uses a separate capture
 * thread while engines come and go.
 */
#include "platform/audio/CaptureFanout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace platform::audio;

namespace {

// A source with one device (id 7) whose blocks the test delivers by hand.
class FakeSource : public CaptureSource {
public:
    // The callbacks count openings and closings. They hold a bare this, so the fanout may call
    // them only while the source lives.
    std::shared_ptr<CaptureFanout> fanout = std::make_shared<CaptureFanout>([this] { ++opened; }, [this] { ++closed; });
    std::uint32_t frameSize = 4;
    int opened = 0, closed = 0;
    std::shared_ptr<CaptureFanout> captureFor(ObjectId id) override { return id == 7 ? fanout : nullptr; }
    std::optional<std::uint32_t> bufferFrameSizeOf(ObjectId id) override {
        return id == 7 ? std::optional<std::uint32_t>(frameSize) : std::nullopt;
    }
};

// One entry per notification in each vector, so the same index describes the same block in all
// four.
struct Received {
    std::vector<std::vector<float>> left, right;
    std::vector<double> sampleTimes;
    std::vector<std::uint32_t> flags;
};

Status record(void* context, std::uint32_t* flags, const AudioTimeStamp* stamp, std::uint32_t,
              std::uint32_t frames, AudioBufferList* list) {
    auto* r = static_cast<Received*>(context);
    const auto* l = static_cast<const float*>(list->buffers[0].data);
    const auto* rt = static_cast<const float*>(list->buffers[1].data);
    EXPECT_EQ(list->numberBuffers, 2u);
    // Each client channel has a buffer of its own, so its size is one 4-byte float per frame.
    EXPECT_EQ(list->buffers[0].dataByteSize, frames * 4);
    r->left.emplace_back(l, l + frames);
    r->right.emplace_back(rt, rt + frames);
    r->sampleTimes.push_back(stamp->sampleTime);
    r->flags.push_back(*flags);
    return 0;
}

class Fanout : public ::testing::Test {
protected:
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();

    // The address of into becomes the notify context, so it must outlive the engine. Tests declare
    // it first, which destroys it last.
    std::unique_ptr<FanoutInputEngine> engine(std::vector<std::int32_t> map, Received& into) {
        auto e = std::make_unique<FanoutInputEngine>(source);
        EXPECT_EQ(e->setCurrentDevice(7), kNoError);
        e->setChannelMap(map.data(), static_cast<std::uint32_t>(map.size()));
        e->addRenderNotify(&record, &into);
        EXPECT_TRUE(e->prepare());
        EXPECT_TRUE(e->start(nullptr));
        return e;
    }
};

}  // namespace

TEST_F(Fanout, EachEngineGetsItsTwoMappedChannelsFromOneCapture) {
    struct Case {
        // Entry k names the device channel for client channel k, and -1 means none. {2, 1} takes
        // channels 2 and 1, which carry 3 and 2, so left is 3 and right is 2.
        std::vector<std::int32_t> map;
        float left, right;  // channel c carries the value c + 1; 0 = silent
    };
    const Case cases[] = {{{0, -1, -1, -1}, 1, 0}, {{-1, 3, -1, -1}, 0, 4}, {{2, 1}, 3, 2}, {{-1, -1}, 0, 0},
                          {{9, -1}, 0, 0} /* beyond the device: silent */, {{1}, 2, 0} /* short map */};
    // Sized up front, because the engines keep the addresses of its elements and growth would move
    // them.
    std::vector<Received> got(std::size(cases));
    std::vector<std::unique_ptr<FanoutInputEngine>> engines;
    for (std::size_t k = 0; k < std::size(cases); ++k) engines.push_back(engine(cases[k].map, got[k]));
    // Six engines are running, yet only the first start had to open the capture.
    EXPECT_EQ(source->opened, 1);

    // 4 channels x 2 frames, interleaved, then the same planar.
    const float interleaved[] = {1, 2, 3, 4, 1, 2, 3, 4};
    source->fanout->deliverInterleaved(interleaved, 4, 2, 0);
    const float c0[] = {1, 1}, c1[] = {2, 2}, c2[] = {3, 3}, c3[] = {4, 4};
    const float* planar[] = {c0, c1, c2, c3};
    source->fanout->deliverPlanar(planar, 4, 2, 2);

    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(got[k].left.size(), 2u);
        // Block 0 came interleaved and block 1 planar; both must give the same samples.
        for (int b = 0; b < 2; ++b) {
            EXPECT_EQ(got[k].left[b], std::vector<float>(2, cases[k].left));
            EXPECT_EQ(got[k].right[b], std::vector<float>(2, cases[k].right));
        }
        EXPECT_EQ(got[k].sampleTimes, (std::vector<double>{0, 2}));
        EXPECT_EQ(got[k].flags, (std::vector<std::uint32_t>{8, 8}));
    }
}

TEST_F(Fanout, BlocksLongerThanTheEngineBufferArriveInPieces) {
    Received got;
    auto e = engine({0, 1}, got);  // prepared for 4 frames
    std::vector<float> samples(2 * 10);
    for (int f = 0; f < 10; ++f) samples[2 * f] = static_cast<float>(f);
    source->fanout->deliverInterleaved(samples.data(), 2, 10, 100);
    // Ten frames through a 4-frame buffer make pieces of 4, 4 and 2, each stamped with the time of
    // its own first frame.
    EXPECT_EQ(got.sampleTimes, (std::vector<double>{100, 104, 108}));
    EXPECT_EQ(got.left[2], (std::vector<float>{8, 9}));
}

TEST_F(Fanout, PrepareOnARunningEngineKeepsTheBuffersTheCaptureUses) {
    Received got;
    auto e = engine({0, 1}, got);  // prepared for 4 frames, running
    source->frameSize = 16;
    EXPECT_TRUE(e->prepare());  // the capture thread may be inside a notification now
    std::vector<float> samples(2 * 10);
    source->fanout->deliverInterleaved(samples.data(), 2, 10, 100);
    // Still three pieces: although the device now reports 16 frames, the running engine kept its
    // 4-frame buffers.
    EXPECT_EQ(got.sampleTimes, (std::vector<double>{100, 104, 108}));
    e->stop();
    EXPECT_TRUE(e->prepare());  // stopped: free to size for the device again
    ASSERT_TRUE(e->start(nullptr));
    source->fanout->deliverInterleaved(samples.data(), 2, 10, 200);
    // Ten frames now fit into one 16-frame buffer, so the last stamp is the block's own 200;
    // 4-frame buffers would have ended at 208.
    EXPECT_EQ(got.sampleTimes.back(), 200);
}

TEST_F(Fanout, StoppedEnginesGetNothingAndTheLastOneClosesTheCapture) {
    Received a, b;
    auto first = engine({0, 1}, a);
    auto second = engine({0, 1}, b);
    const float block[] = {1, 1, 1, 1};
    first->stop();
    source->fanout->deliverInterleaved(block, 2, 2, 0);
    EXPECT_TRUE(a.left.empty());
    EXPECT_EQ(b.left.size(), 1u);
    EXPECT_EQ(source->closed, 0);
    second.reset();  // the destructor stops
    EXPECT_EQ(source->closed, 1);
    EXPECT_EQ(source->fanout->attachedCount(), 0u);
}

// What one engine of the threaded test sees; it is freed right after the engine stops.
struct Watched {
    std::atomic<int> blocks{0};
    std::atomic<bool> stopped{false};
    // Points at a counter owned by the test, because each round's Watched is gone before the total
    // is checked.
    std::atomic<int>* lateNotifications = nullptr;
};

Status countBlock(void* context, std::uint32_t*, const AudioTimeStamp*, std::uint32_t, std::uint32_t,
                  AudioBufferList*) {
    auto* watched = static_cast<Watched*>(context);
    // The flag is set only after stop() has returned, so seeing it here means the notification
    // came too late.
    if (watched->stopped.load()) watched->lateNotifications->fetch_add(1);
    watched->blocks.fetch_add(1);
    return 0;
}

TEST_F(Fanout, EnginesComeAndGoWhileTheCaptureThreadDelivers) {
    std::atomic<bool> capturing{true};
    std::atomic<int> lateNotifications{0};
    Watched keeperSees;
    keeperSees.lateNotifications = &lateNotifications;
    FanoutInputEngine keeper(source);  // keeps the capture open throughout
    ASSERT_EQ(keeper.setCurrentDevice(7), kNoError);
    keeper.addRenderNotify(&countBlock, &keeperSees);
    ASSERT_TRUE(keeper.prepare() && keeper.start(nullptr));
    std::thread capture([&] {
        const float block[8] = {};
        while (capturing.load()) source->fanout->deliverInterleaved(block, 2, 4, 0);
    });
    for (int round = 0; round < 200; ++round) {
        auto watched = std::make_unique<Watched>();
        watched->lateNotifications = &lateNotifications;
        auto e = std::make_unique<FanoutInputEngine>(source);
        ASSERT_EQ(e->setCurrentDevice(7), kNoError);
        const std::int32_t map[] = {0, 1};
        e->setChannelMap(map, 2);
        e->addRenderNotify(&countBlock, watched.get());
        ASSERT_TRUE(e->prepare() && e->start(nullptr));
        while (watched->blocks.load() == 0) std::this_thread::yield();
        // After stop() returns no notification may be running or still to come for this engine;
        // the flag and the frees below depend on it.
        e->stop();
        watched->stopped.store(true);
        // Gives the capture thread a chance to run while the flag is set and watched still exists,
        // so a late call is counted.
        std::this_thread::yield();
        e.reset();
        watched.reset();  // a notification still running for it would touch freed memory
    }
    capturing.store(false);
    capture.join();
    EXPECT_EQ(lateNotifications.load(), 0);
    // Only the keeper is left, so all 200 short-lived engines have detached.
    EXPECT_EQ(source->fanout->attachedCount(), 1u);
}

TEST_F(Fanout, StartFailsWithoutADeviceThatTheSourceKnows) {
    FanoutInputEngine unbound(source);
    std::string message;
    EXPECT_FALSE(unbound.start(&message));
    EXPECT_FALSE(message.empty());
    // FakeSource knows only id 7, so 8 is refused.
    EXPECT_EQ(unbound.setCurrentDevice(8), kErrorBadObject);
    // A zero sample rate is refused, and so is the next format, which differs from the accepted
    // one only in its third field.
    EXPECT_FALSE(unbound.connect(StreamFormat{0, 2, false}));
    EXPECT_FALSE(unbound.connect(StreamFormat{48000, 2, true}));
    EXPECT_TRUE(unbound.connect(StreamFormat{48000, 2, false}));
    // An empty weak_ptr locks to null just as one whose source has been destroyed, so start() must
    // fail here.
    std::weak_ptr<CaptureSource> gone;
    FanoutInputEngine orphan(gone);
    EXPECT_FALSE(orphan.start(nullptr));
}
