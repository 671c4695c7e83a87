#pragma once
// The one capture stream of a sound card. A hardware PCM can be opened once, so every
// engine metering the card shares this stream: a thread of its own reads blocks of
// interleaved frames, converts them to one float array per channel and hands them to
// the card's CaptureFanout, which gives each engine its two mapped channels.
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/alsa/AlsaPcm.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio::alsa {

class AlsaCaptureStream {
public:
    struct Settings {
        std::string pcmName;
        std::shared_ptr<const AlsaConfig> config;  // null: alsa-lib's global configuration
        std::uint32_t channels = 0;
        std::uint32_t periodFrames = 512;
    };

    AlsaCaptureStream(Settings settings, std::weak_ptr<CaptureFanout> fanout);
    ~AlsaCaptureStream();  // stops
    AlsaCaptureStream(const AlsaCaptureStream&) = delete;
    AlsaCaptureStream& operator=(const AlsaCaptureStream&) = delete;

    // Opens the PCM at the rate and starts the capture thread. True when running.
    bool start(std::uint32_t rate, std::string* error = nullptr);
    // Stops the thread and closes the PCM; returns after the last block was delivered.
    void stop();
    // Closes and opens again at another rate, keeping the frame count running so the
    // engines' time stamps never step back. A running stream that cannot take the
    // rate goes back to the old one and reports false.
    bool reopen(std::uint32_t rate, std::string* error = nullptr);

    bool isRunning() const;
    // False once the device went away under a running stream.
    bool deviceLost() const { return lost_.load(); }
    std::uint32_t rate() const { return rate_.load(); }
    std::uint32_t periodFrames() const { return period_.load(); }
    std::uint64_t framesCaptured() const { return frames_.load(); }

private:
    bool openLocked(std::uint32_t rate, std::string* error);
    void stopLocked();
    void run(std::shared_ptr<CaptureFanout> fanout);
    bool recoverFrom(int error);

    Settings settings_;
    std::weak_ptr<CaptureFanout> fanout_;
    mutable std::mutex control_;  // start / stop / reopen
    PcmHandle pcm_;
    SampleFormat format_ = SampleFormat::float32;
    std::vector<unsigned char> raw_;     // one period, interleaved, device format
    std::vector<float> planarStore_;     // channels x period
    std::vector<float*> planar_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> lost_{false};
    std::atomic<std::uint32_t> rate_{0};
    std::atomic<std::uint32_t> period_{0};
    std::atomic<std::uint64_t> frames_{0};
};

}  // namespace platform::audio::alsa
