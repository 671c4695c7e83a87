/*
 * Captures from one PCM on a thread of its own, converts each block from interleaved samples to
 * planar float, and hands it to the fanout with its frame position. start(), stop() and reopen()
 * take control_, which the methods ending in Locked expect to be held already. The thread uses
 * pcm_ and the buffers without a lock, so they may be replaced only after stopLocked() has joined
 * it. When the device fails for good, run() sets lost_ and ends; isRunning() then reports false
 * although the thread has yet to be joined.
 */
#include "platform/audio/alsa/AlsaCaptureStream.h"

#include "platform/crash/ThreadSignalStack.h"

#include <cerrno>

namespace platform::audio::alsa {

namespace {

// The first format the hardware accepts is used, so a device offering both int32 and int16 is read
// as int32.
constexpr SampleFormat kFormatPreference[] = {SampleFormat::float32, SampleFormat::int32,
                                              SampleFormat::int24Packed, SampleFormat::int16};
constexpr int kWaitMilliseconds = 100;  // how long stop() may wait for the thread
// A period of 512 frames asks for a buffer of 2048, about 43 ms at 48 kHz, which is how far the
// thread may fall behind before an overrun.
constexpr unsigned int kPeriodsPerBuffer = 4;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

AlsaCaptureStream::AlsaCaptureStream(Settings settings, std::weak_ptr<CaptureFanout> fanout)
    : settings_(std::move(settings)), fanout_(std::move(fanout)) {}

AlsaCaptureStream::~AlsaCaptureStream() { stop(); }

bool AlsaCaptureStream::isRunning() const {
    std::lock_guard lock(control_);
    return thread_.joinable() && !lost_.load();
}

bool AlsaCaptureStream::start(std::uint32_t rate, std::string* error) {
    std::lock_guard lock(control_);
    if (thread_.joinable() && !lost_.load()) return true;
    // After a loss the ended thread is still joinable and has to be joined before thread_ can take
    // a new one.
    stopLocked();
    // Only start() resets the count. Across a reopen() the positions given to the fanout keep
    // rising.
    frames_.store(0);
    return openLocked(rate, error);
}

void AlsaCaptureStream::stop() {
    std::lock_guard lock(control_);
    stopLocked();
}

bool AlsaCaptureStream::reopen(std::uint32_t rate, std::string* error) {
    std::lock_guard lock(control_);
    if (!thread_.joinable() || lost_.load()) {
        rate_.store(rate);
        return true;
    }
    const std::uint32_t oldRate = rate_.load();
    stopLocked();
    if (openLocked(rate, error)) return true;
    // Passing null keeps the first failure's text in error. If the old rate fails too, the stream
    // is left stopped.
    openLocked(oldRate, nullptr);
    return false;
}

void AlsaCaptureStream::stopLocked() {
    quit_.store(true);
    // The loop looks at quit_ between waits, hence a delay of up to kWaitMilliseconds. The PCM may
    // be closed only after this, since run() holds its raw pointer.
    if (thread_.joinable()) thread_.join();
    quit_.store(false);
    pcm_.reset();
}

bool AlsaCaptureStream::openLocked(std::uint32_t rate, std::string* error) {
    // The strong reference taken here moves into the thread and keeps the fanout alive for as long
    // as run() uses it.
    auto fanout = fanout_.lock();
    if (!fanout) {
        setError(error, "the capture has no consumers");
        return false;
    }
    if (settings_.channels == 0) {
        setError(error, "the device has no input channels");
        return false;
    }
    PcmHandle pcm;
    int result = openPcm(settings_.pcmName, SND_PCM_STREAM_CAPTURE, settings_.config.get(), pcm);
    if (result < 0) {
        setError(error, std::string("cannot open ") + settings_.pcmName + ": " + snd_strerror(result));
        return false;
    }
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    snd_pcm_hw_params_any(pcm.get(), params);
    bool formatFound = false;
    for (SampleFormat candidate : kFormatPreference) {
        if (snd_pcm_hw_params_test_format(pcm.get(), params, alsaFormat(candidate)) == 0) {
            format_ = candidate;
            formatFound = true;
            break;
        }
    }
    snd_pcm_uframes_t period = settings_.periodFrames;
    snd_pcm_uframes_t bufferFrames = period * kPeriodsPerBuffer;
    int dir = 0;
    // The rate must match exactly, because consumers are told the requested one, while period and
    // buffer may settle on the nearest sizes the hardware has.
    if (!formatFound ||
        snd_pcm_hw_params_set_access(pcm.get(), params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm.get(), params, alsaFormat(format_)) < 0 ||
        snd_pcm_hw_params_set_channels(pcm.get(), params, settings_.channels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm.get(), params, rate, 0) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm.get(), params, &period, &dir) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(pcm.get(), params, &bufferFrames) < 0 ||
        (result = snd_pcm_hw_params(pcm.get(), params)) < 0) {
        setError(error, std::string("the device refuses ") + std::to_string(rate) + " Hz with " +
                            std::to_string(settings_.channels) + " channels");
        return false;
    }
    snd_pcm_hw_params_get_period_size(params, &period, &dir);
    if (period == 0) period = settings_.periodFrames;

    // Everything the thread touches per block is allocated here, once per open.
    raw_.assign(static_cast<std::size_t>(period) * settings_.channels * bytesPerSample(format_), 0);
    planarStore_.assign(static_cast<std::size_t>(period) * settings_.channels, 0.0f);
    planar_.resize(settings_.channels);
    // Channel c begins c * period floats into the store: with 2 channels and 512 frames, at 0 and
    // 512. The store must not be resized after this, or the pointers would dangle.
    for (std::uint32_t c = 0; c < settings_.channels; ++c) planar_[c] = planarStore_.data() + c * period;

    // run() waits before its first read, so the capture has to be running already for that wait to
    // end with data.
    if ((result = snd_pcm_start(pcm.get())) < 0) {
        setError(error, std::string("cannot start the capture: ") + snd_strerror(result));
        return false;
    }
    // These members are set before the thread starts. run() reads the handle and the period at
    // once, and clearing lost_ any later could wipe out a loss it had just reported.
    pcm_ = std::move(pcm);
    rate_.store(rate);
    period_.store(static_cast<std::uint32_t>(period));
    lost_.store(false);
    thread_ = platform::crash::startThread([this, fanout = std::move(fanout)]() mutable { run(std::move(fanout)); });
    return true;
}

// Returns true when the loop may carry on. A missing device or a PCM in a bad state is final,
// while an overrun is repaired by snd_pcm_recover().
bool AlsaCaptureStream::recoverFrom(int error) {
    if (error == -EAGAIN) return true;
    if (error == -ENODEV || error == -EBADFD || error == -ENXIO) return false;
    if (snd_pcm_recover(pcm_.get(), error, 1) < 0) return false;
    // Recovery from an overrun leaves the PCM prepared but not started. After a mere interruption
    // it may still be running, where a start fails, so that state counts as success.
    return snd_pcm_start(pcm_.get()) >= 0 || snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING;
}

void AlsaCaptureStream::run(std::shared_ptr<CaptureFanout> fanout) {
    snd_pcm_t* pcm = pcm_.get();
    const std::uint32_t channels = settings_.channels;
    const auto period = static_cast<snd_pcm_uframes_t>(period_.load());
    while (!quit_.load(std::memory_order_relaxed)) {
        const int ready = snd_pcm_wait(pcm, kWaitMilliseconds);
        if (ready == 0) continue;
        if (ready < 0 && !recoverFrom(ready)) break;
        const snd_pcm_sframes_t got = snd_pcm_readi(pcm, raw_.data(), period);
        if (got < 0) {
            if (!recoverFrom(static_cast<int>(got))) break;
            continue;
        }
        if (got == 0) continue;
        const auto frames = static_cast<std::uint32_t>(got);
        deinterleaveToFloat(format_, raw_.data(), channels, frames, planar_.data());
        // This is the position of the block's first frame: 0 for the first block, 512 for the next
        // if 512 were read. Relaxed order is enough because only this thread writes the count
        // while it runs.
        const std::uint64_t before = frames_.load(std::memory_order_relaxed);
        fanout->deliverPlanar(planar_.data(), channels, frames, static_cast<double>(before));
        frames_.store(before + frames, std::memory_order_relaxed);
    }
    // Leaving the loop without a request to quit means the device was lost, and the next start()
    // will open it afresh.
    if (!quit_.load()) lost_.store(true);
}

}  // namespace platform::audio::alsa
