/*
 * Shares one device's captured blocks among several metering engines without making the capture
 * thread wait for a lock. attach() and detach() edit a list under a mutex and publish a copy of
 * it; the deliver calls take the published copy, mark it in use, and let each engine in it render
 * the block. A small reader callback hides whether samples arrive interleaved or planar. An engine
 * is bound to a device and given its map and notification first, then start() sizes the scratch if
 * needed and attaches it, and stop() detaches it.
 */
#include "platform/audio/CaptureFanout.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace platform::audio {

CaptureFanout::CaptureFanout(Hook onFirstAttach, Hook onLastDetach)
    : onFirstAttach_(std::move(onFirstAttach)),
      onLastDetach_(std::move(onLastDetach)),
      published_(new EngineList()) {}

// Frees only the list, not the engines it points at. Delivery must have ended by now, since
// acquire() would read the freed list.
CaptureFanout::~CaptureFanout() { delete published_.load(); }

void CaptureFanout::attach(FanoutInputEngine* engine) {
    bool first = false;
    {
        std::lock_guard lock(writerMutex_);
        // A second entry would render the engine twice per block, and one detach() would leave the
        // other pointer behind.
        if (std::find(engines_.begin(), engines_.end(), engine) != engines_.end()) return;
        first = engines_.empty();
        engines_.push_back(engine);
        publish(engines_);
    }
    // Runs after the engine is published, so the first block of a newly opened stream already
    // finds it. With the mutex released, the hook may call attachedCount() without deadlock.
    if (first && onFirstAttach_) onFirstAttach_();
}

void CaptureFanout::detach(FanoutInputEngine* engine) {
    bool last = false;
    {
        std::lock_guard lock(writerMutex_);
        auto it = std::find(engines_.begin(), engines_.end(), engine);
        if (it == engines_.end()) return;
        engines_.erase(it);
        last = engines_.empty();
        publish(engines_);
    }
    // By now publish() has waited for the capture thread to leave the old list, so no render of
    // this engine is under way when the hook runs.
    if (last && onLastDetach_) onLastDetach_();
}

std::size_t CaptureFanout::attachedCount() const {
    std::lock_guard lock(writerMutex_);
    return engines_.size();
}

// Must not be reached from a render notification: the capture thread would then wait for its own
// release(). The new list is allocated while the old one still exists, so their addresses differ
// and the comparison below is unambiguous.
void CaptureFanout::publish(const EngineList& engines) {
    const EngineList* old = published_.exchange(new EngineList(engines));
    // The capture thread marks a list in use before it checks that the list is still
    // the published one, so once it is seen elsewhere it will not come back to `old`.
    while (inUse_.load() == old) std::this_thread::yield();
    delete old;
}

// A writer may swap lists between the load and the store, find the old one unmarked and free it.
// Reading published_ again catches that: if A was loaded, B published and then A marked, the check
// sees B, marks B and checks once more. A list is dereferenced only after a check that matched.
const CaptureFanout::EngineList* CaptureFanout::acquire() {
    const EngineList* list = published_.load();
    for (;;) {
        inUse_.store(list);
        const EngineList* now = published_.load();
        if (now == list) return list;
        list = now;
    }
}

void CaptureFanout::release() { inUse_.store(nullptr); }

template <typename ChannelReader>
void CaptureFanout::deliver(std::uint32_t channelCount, std::uint32_t frameCount,
                            double sampleTime, ChannelReader read) {
    const EngineList* engines = acquire();
    for (FanoutInputEngine* engine : *engines) engine->render(channelCount, frameCount, sampleTime, read);
    release();
}

void CaptureFanout::deliverInterleaved(const float* samples, std::uint32_t channelCount,
                                       std::uint32_t frameCount, double sampleTime) {
    auto read = [samples, channelCount](std::uint32_t channel, std::uint32_t firstFrame,
                                        std::uint32_t frames, float* out) {
        // With 4 channels, channel 1 from frame 512 starts at sample 512 * 4 + 1 = 2049, and the
        // next frame's sample is at 2053.
        const float* in = samples + static_cast<std::size_t>(firstFrame) * channelCount + channel;
        for (std::uint32_t f = 0; f < frames; ++f) out[f] = in[static_cast<std::size_t>(f) * channelCount];
    };
    deliver(channelCount, frameCount, sampleTime, read);
}

void CaptureFanout::deliverPlanar(const float* const* channels, std::uint32_t channelCount,
                                  std::uint32_t frameCount, double sampleTime) {
    auto read = [channels](std::uint32_t channel, std::uint32_t firstFrame, std::uint32_t frames,
                           float* out) {
        std::memcpy(out, channels[channel] + firstFrame, frames * sizeof(float));
    };
    deliver(channelCount, frameCount, sampleTime, read);
}

FanoutInputEngine::FanoutInputEngine(std::weak_ptr<CaptureSource> source)
    : source_(std::move(source)) {}

FanoutInputEngine::~FanoutInputEngine() { stop(); }

Status FanoutInputEngine::setCurrentDevice(ObjectId device) {
    auto source = source_.lock();
    if (!source || !source->captureFor(device)) return kErrorBadObject;
    device_ = device;
    return kNoError;
}

Status FanoutInputEngine::setChannelMap(const std::int32_t* map, std::uint32_t count) {
    if (!map && count > 0) return kErrorInvalidArgument;
    // Entries the caller leaves out become -1, which render() turns into silence. A null map with
    // count 0 therefore mutes both channels.
    map_[0] = count > 0 ? map[0] : -1;
    map_[1] = count > 1 ? map[1] : -1;
    return kNoError;
}

bool FanoutInputEngine::connect(const StreamFormat& format) {
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!(format.sampleRate > 0) || format.channelCount != 2 || format.interleaved) return false;
    format_ = format;
    return true;
}

Status FanoutInputEngine::addRenderNotify(RenderNotifyProc proc, void* context) {
    if (!proc) return kErrorInvalidArgument;
    proc_ = proc;
    context_ = context;
    return kNoError;
}

bool FanoutInputEngine::prepare() {
    // The capture thread renders into the scratch of a running engine without a lock
    // of ours: it is sized again only while the engine is stopped.
    if (running_.load()) return true;
    auto source = source_.lock();
    std::uint32_t frames = 512;
    if (source) {
        // A size of 0 is raised to 1 because scratchFrames_ == 0 means "not prepared" to start()
        // and render(). If the source is gone or reports no size, 512 stays.
        if (auto size = source->bufferFrameSizeOf(device_)) frames = std::max<std::uint32_t>(*size, 1);
    }
    if (frames != scratchFrames_) {
        // Both client channels share one allocation: the first half is channel 0, the second half
        // channel 1.
        scratch_.assign(2 * static_cast<std::size_t>(frames), 0.0f);
        scratchFrames_ = frames;
    }
    return true;
}

bool FanoutInputEngine::start(std::string* errorMessage) {
    if (running_.load()) return true;
    auto fail = [errorMessage](const char* text) {
        if (errorMessage) *errorMessage = text;
        return false;
    };
    auto source = source_.lock();
    if (!source) return fail("the audio system is gone");
    if (device_ == 0) return fail("no input device is bound");
    auto capture = source->captureFor(device_);
    if (!capture) return fail("the input device is gone");
    if (scratchFrames_ == 0) prepare();
    // The engine shares ownership of the fan-out until stop(), so the fan-out outlives the
    // attachment. running_ is set before attaching so that prepare() leaves the scratch alone once
    // the capture thread may write to it.
    capture_ = std::move(capture);
    running_.store(true);
    capture_->attach(this);
    return true;
}

void FanoutInputEngine::stop() {
    // The exchange lets just one caller go on to detach, and makes stopping an idle engine
    // harmless. detach() returns only after the capture thread has left the old list, so the
    // destructor can then free the scratch.
    if (!running_.exchange(false)) return;
    if (capture_) capture_->detach(this);
    capture_.reset();
}

template <typename ChannelReader>
void FanoutInputEngine::render(std::uint32_t channelCount, std::uint32_t frameCount,
                               double sampleTime, ChannelReader& read) {
    if (!proc_ || scratchFrames_ == 0) return;
    float* client[2] = {scratch_.data(), scratch_.data() + scratchFrames_};
    // A block longer than the scratch arrives as several notifications.
    for (std::uint32_t done = 0; done < frameCount;) {
        // With a scratch of 512, a block of 1200 frames goes out as 512, 512 and 176 frames,
        // stamped sampleTime + 0, + 512 and + 1024.
        const std::uint32_t frames = std::min(scratchFrames_, frameCount - done);
        AudioBuffer buffers[2];
        for (int k = 0; k < 2; ++k) {
            const std::int32_t source = map_[k];
            // A map entry can exceed what this block carries, such as channel 3 of a 2-channel
            // block. It is zeroed, as otherwise the scratch would still hold older samples.
            if (source >= 0 && static_cast<std::uint32_t>(source) < channelCount) {
                read(static_cast<std::uint32_t>(source), done, frames, client[k]);
            } else {
                std::memset(client[k], 0, frames * sizeof(float));
            }
            buffers[k] = {1, frames * static_cast<std::uint32_t>(sizeof(float)), client[k]};
        }
        AudioBufferList list{2, buffers};
        AudioTimeStamp stamp{sampleTime + done, 0};
        // Set anew for each piece, because the notification gets a pointer and may change the
        // word.
        std::uint32_t flags = kRenderActionPostRender;
        proc_(context_, &flags, &stamp, 0, frames, &list);
        done += frames;
    }
}

}  // namespace platform::audio
