#pragma once
// One device's capture, shared by every engine metering it. The backend runs one
// stream per device on a thread of its own and hands each captured block to
// deliver(); the fan-out gives every attached engine its two mapped channels as a
// post-render notification. Backends open their stream when the first engine
// attaches and close it when the last one leaves (the two hooks).
//
// deliver() takes no lock, allocates nothing and makes no system call: attach() and
// detach() publish a new immutable engine list, which the capture thread picks up with
// an atomic load at its next block. detach() frees the old list, and returns, only
// once the capture thread has left it, so no notification of a detached engine runs
// after detach() has returned. deliver() is called by one capture thread at a time.
#include "platform/audio/InputEngine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::audio {

class FanoutInputEngine;

class CaptureFanout {
public:
    using Hook = std::function<void()>;
    // onFirstAttach / onLastDetach run on the thread that attaches / detaches, outside
    // the lock that orders attach and detach among themselves.
    explicit CaptureFanout(Hook onFirstAttach = {}, Hook onLastDetach = {});
    ~CaptureFanout();

    // Capture thread. Interleaved: frames x channelCount floats. Planar: channelCount
    // pointers of frameCount floats. sampleTime = frames captured before this block.
    void deliverInterleaved(const float* samples, std::uint32_t channelCount,
                            std::uint32_t frameCount, double sampleTime);
    void deliverPlanar(const float* const* channels, std::uint32_t channelCount,
                       std::uint32_t frameCount, double sampleTime);

    void attach(FanoutInputEngine* engine);
    void detach(FanoutInputEngine* engine);
    std::size_t attachedCount() const;

private:
    using EngineList = std::vector<FanoutInputEngine*>;

    template <typename ChannelReader>
    void deliver(std::uint32_t channelCount, std::uint32_t frameCount, double sampleTime,
                 ChannelReader read);
    // Capture thread: the published list, marked as in use until release().
    const EngineList* acquire();
    void release();
    // Under writerMutex_: makes `engines` the list the capture thread reads and frees
    // the previous one once the capture thread no longer reads it.
    void publish(const EngineList& engines);

    Hook onFirstAttach_;
    Hook onLastDetach_;
    mutable std::mutex writerMutex_;  // attach and detach only; the capture thread never takes it
    EngineList engines_;              // the writers' copy
    std::atomic<const EngineList*> published_;
    std::atomic<const EngineList*> inUse_{nullptr};  // what the capture thread reads now, or null
};

// Finds the shared capture of a device id; the backend's AudioSystem implements it.
class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Null when the id names no live device.
    virtual std::shared_ptr<CaptureFanout> captureFor(ObjectId device) = 0;
    virtual std::optional<std::uint32_t> bufferFrameSizeOf(ObjectId device) = 0;
};

// The InputEngine both backends hand out: it keeps its settings, preallocates two
// channels of scratch in prepare() and attaches to the device's CaptureFanout on start().
class FanoutInputEngine final : public InputEngine {
public:
    explicit FanoutInputEngine(std::weak_ptr<CaptureSource> source);
    ~FanoutInputEngine() override;

    Status setCurrentDevice(ObjectId device) override;
    Status setChannelMap(const std::int32_t* map, std::uint32_t count) override;
    bool connect(const StreamFormat& format) override;
    Status addRenderNotify(RenderNotifyProc proc, void* context) override;
    void setOutputVolume(float volume) override { outputVolume_ = volume; }
    float outputVolume() const override { return outputVolume_; }

    bool prepare() override;
    bool start(std::string* errorMessage) override;
    void stop() override;
    bool isRunning() const override { return running_.load(); }

    ObjectId currentDevice() const { return device_; }
    const StreamFormat& format() const { return format_; }

private:
    friend class CaptureFanout;
    // Capture thread, while the engine is in the fan-out's published list.
    template <typename ChannelReader>
    void render(std::uint32_t channelCount, std::uint32_t frameCount, double sampleTime,
                ChannelReader& read);

    std::weak_ptr<CaptureSource> source_;
    ObjectId device_ = 0;
    std::int32_t map_[2] = {-1, -1};
    StreamFormat format_;
    RenderNotifyProc proc_ = nullptr;
    void* context_ = nullptr;
    float outputVolume_ = 1.0f;
    std::vector<float> scratch_;  // 2 x scratchFrames_
    std::uint32_t scratchFrames_ = 0;
    std::shared_ptr<CaptureFanout> capture_;
    std::atomic<bool> running_{false};
};

}  // namespace platform::audio
