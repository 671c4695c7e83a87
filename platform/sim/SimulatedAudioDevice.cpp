/*
 * Renders test tones through a simulated routing matrix and delivers them as 16-channel blocks.
 * synthesize() turns twelve tone sources into twelve buses and four level-scaled outputs, reading
 * the interface's state anew for each block, and renderOneBlock() passes the result to the
 * capture. With real-time pacing the capture's start and stop hooks run a thread for this; with
 * manual pacing renderBlocks() does it on the caller's thread. Control calls reach the renderer
 * through atomics, but the tones and buffers have no lock, so only one thread at a time may
 * render.
 */
#include "platform/sim/SimulatedAudioDevice.h"

#include "platform/crash/ThreadSignalStack.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

using namespace platform::audio;

namespace platform::sim {
namespace {

// Wire channels of the sources: playback 1-8 are 0-7, mic 1 and 2 are 8 and 9,
// OTG in 3 and 4 are 10 and 11. Buses 0-3 are headphone L/R and OTG out L/R, 4-11
// mixer 1-8.
constexpr int kSources = 12;
constexpr int kBuses = 12;
constexpr int kMic1 = 8;
constexpr int kMic2 = 9;
constexpr int kOtgIn3 = 10;
constexpr int kOtgIn4 = 11;

constexpr float kMicAmplitude = 0.001f;     // -60 dBFS before the preamp
constexpr float kOtgInAmplitude = 0.05f;
constexpr float kPlaybackAmplitude = 0.02f;
constexpr int kBlocksPerWakeUp = 2;

// Playback 1-8 get 220 to 605 Hz in steps of 55; the mics and OTG inputs get 440, 550, 660 and 770
// Hz.
float toneFrequency(int source) {
    if (source < 8) return 220.0f + 55.0f * static_cast<float>(source);
    return 440.0f + 110.0f * static_cast<float>(source - kMic1);
}

QString hex4(std::uint16_t value) { return QString::asprintf("%04X", value); }

// The rate's bit in the refused set; nothing for a rate the device does not know.
std::optional<unsigned> rateBit(double rate) {
    const auto& rates = SimulatedAudioDevice::kRates;
    const auto known = std::find(rates.begin(), rates.end(), rate);
    if (known == rates.end()) return std::nullopt;
    // The bit follows the position in kRates: 48000 is at index 1 and gives 2, 88200 at index 2
    // gives 4.
    return 1u << (known - rates.begin());
}

}  // namespace

std::shared_ptr<SimulatedAudioDevice> SimulatedAudioDevice::create(SimulatedInterface& hardware, ObjectId id,
                                                                   std::weak_ptr<CaptureSource> source,
                                                                   Pacing pacing) {
    std::shared_ptr<SimulatedAudioDevice> device(new SimulatedAudioDevice(hardware, id, std::move(source), pacing));
    // The hooks hold the device weakly: an engine keeps the capture, and may stop after
    // the device object is gone.
    std::weak_ptr<SimulatedAudioDevice> weak = device;
    // The capture can only be made once the shared pointer exists, because its hooks need the weak
    // pointer taken from it.
    device->capture_ = std::make_shared<CaptureFanout>(
        [weak] {
            if (auto d = weak.lock()) d->startRendering();
        },
        [weak] {
            if (auto d = weak.lock()) d->stopRendering();
        });
    return device;
}

SimulatedAudioDevice::SimulatedAudioDevice(SimulatedInterface& hardware, ObjectId id,
                                           std::weak_ptr<CaptureSource> source, Pacing pacing)
    : hardware_(hardware), id_(id), pacing_(pacing), listeners_(this), source_(std::move(source)) {
    for (auto& channel : outputs_) channel.assign(kBufferFrameSize, 0.0f);
    for (auto& channel : sources_) channel.assign(kBufferFrameSize, 0.0f);
    for (auto& channel : buses_) channel.assign(kBufferFrameSize, 0.0f);
    // The channels never move, so the block is pointed at them once. The inputs and
    // mixer buses are delivered as they are; only the outputs are scaled copies.
    blockPointers_[0] = sources_[kMic1].data();
    blockPointers_[1] = sources_[kMic2].data();
    blockPointers_[2] = sources_[kOtgIn3].data();
    blockPointers_[3] = sources_[kOtgIn4].data();
    for (int m = 0; m < 8; ++m) blockPointers_[4 + m] = buses_[4 + m].data();
    for (int k = 0; k < 4; ++k) blockPointers_[12 + k] = outputs_[k].data();
    // Code 0 is unity gain, code 1 is 9 dB and code 18 is 60 dB, a factor of 1000 that lifts the
    // mic tone from 0.001 to full scale.
    for (int code = 0; code < static_cast<int>(micGains_.size()); ++code) {
        const float db = code == 0 ? 0.0f : static_cast<float>(3 * code + 6);
        micGains_[code] = std::pow(10.0f, db / 20.0f);
    }
}

SimulatedAudioDevice::~SimulatedAudioDevice() {
    listeners_.stop();
    // The thread works on this object's members, so it has to be joined before they are destroyed.
    stopRendering();
}

QString SimulatedAudioDevice::name() const { return QString::fromStdString(hardware_.identity().productName); }

std::optional<QString> SimulatedAudioDevice::uid() const {
    const auto& identity = hardware_.identity();
    QString serial;
    for (std::uint8_t byte : identity.serial) serial += QString::asprintf("%02X", byte);
    return QStringLiteral("SimUSB:%1:%2:%3").arg(hex4(identity.vendorId), hex4(identity.productId), serial);
}

// Leaves out the serial number, so two units of one model share this value while their uid()
// differs.
std::optional<QString> SimulatedAudioDevice::modelUid() const {
    const auto& identity = hardware_.identity();
    return QStringLiteral("%1:%2:%3").arg(name(), hex4(identity.vendorId), hex4(identity.productId));
}

TransportType SimulatedAudioDevice::transportType() const { return TransportType::usb; }

std::optional<double> SimulatedAudioDevice::nominalSampleRate() const {
    if (gone_.load()) return std::nullopt;
    return rate_.load();
}

Status SimulatedAudioDevice::setNominalSampleRate(double rate) {
    if (gone_.load()) return kErrorBadObject;
    const std::optional<unsigned> bit = rateBit(rate);
    if (!bit || (refusedRates_.load() & *bit)) return kErrorInvalidArgument;
    // Listeners hear only of real changes; setting the current rate again succeeds silently.
    if (rate_.exchange(rate) != rate) {
        restart_.store(true);  // the capture reopens at the new rate
        listeners_.fire({Selector::nominalSampleRate, Scope::global, 0});
    }
    return kNoError;
}

// Affects later calls of setNominalSampleRate only: refusing the rate in use does not change it.
// Unknown rates are ignored.
void SimulatedAudioDevice::setRateRefused(double rate, bool refused) {
    const std::optional<unsigned> bit = rateBit(rate);
    if (!bit) return;
    if (refused) {
        refusedRates_.fetch_or(*bit);
    } else {
        refusedRates_.fetch_and(~*bit);
    }
}

std::optional<std::uint32_t> SimulatedAudioDevice::bufferFrameSize(Scope) const { return kBufferFrameSize; }

std::uint32_t SimulatedAudioDevice::channelCount(Scope scope) const {
    switch (scope) {
    case Scope::input:
        return kInputChannels;
    case Scope::output:
        return kOutputChannels;
    case Scope::global:
        return 0;
    }
    return 0;
}

std::optional<float> SimulatedAudioDevice::volumeScalar(Scope scope, std::uint32_t element) const {
    if (scope != Scope::output || element != 0 || gone_.load()) return std::nullopt;
    return volume_.load();
}

// Only the reported value changes, as synthesize() does not read it. The listeners fire even when
// the clamped volume equals the old one.
void SimulatedAudioDevice::setVolumeScalar(float volume) {
    volume_.store(std::clamp(volume, 0.0f, 1.0f));
    listeners_.fire({Selector::virtualMainVolume, Scope::output, 0});
}

Status SimulatedAudioDevice::addPropertyListener(const PropertyAddress& address, ListenerProc proc,
                                                 void* clientData) {
    return listeners_.add(address, proc, clientData);
}

Status SimulatedAudioDevice::removePropertyListener(const PropertyAddress& address, ListenerProc proc,
                                                    void* clientData) {
    return listeners_.remove(address, proc, clientData);
}

std::unique_ptr<InputEngine> SimulatedAudioDevice::makeInputEngine() {
    return std::make_unique<FanoutInputEngine>(source_);
}

void SimulatedAudioDevice::markGone() {
    // Set before stopping, so that a start which has already passed its own check still ends:
    // renderLoop() tests the flag too.
    gone_.store(true);
    stopRendering();
}

// --- signals -----------------------------------------------------------------------

float SimulatedAudioDevice::micGain(int lo) const {
    if (hardware_.mute(1, lo)) return 0.0f;
    // The table ends at code 18, so higher level values use its last entry instead of reading past
    // it.
    return micGains_[std::min<int>(hardware_.level(1, lo), 18)];
}

// Advances the tones like a delivered block but leaves sampleTime_ alone and calls no capture.
// Each vector must already hold kBufferFrameSize samples, and the rendering thread must not be
// running.
void SimulatedAudioDevice::renderInto(std::array<std::vector<float>, kInputChannels>& channels) {
    synthesize();
    for (std::uint32_t k = 0; k < kInputChannels; ++k)
        std::copy_n(blockPointers_[k], kBufferFrameSize, channels[k].data());
}

void SimulatedAudioDevice::synthesize() {
    const double rate = rate_.load();
    // toneRate_ starts at 0, so the first block always sets up the phasors. A rate change starts
    // each tone again from phase zero. For mic 1 at 48000 Hz a sample is 3.3 degrees: lane 1
    // starts there, and each step turns a lane by 26.4 degrees.
    if (rate != toneRate_) {
        for (int s = 0; s < kSources; ++s) {
            const double step = 2.0 * M_PI * toneFrequency(s) / rate;
            Tone& tone = tones_[s];
            for (std::uint32_t j = 0; j < kToneLanes; ++j) {
                tone.c[j] = static_cast<float>(std::cos(step * j));
                tone.s[j] = static_cast<float>(std::sin(step * j));
            }
            tone.stepC = static_cast<float>(std::cos(step * kToneLanes));
            tone.stepS = static_cast<float>(std::sin(step * kToneLanes));
        }
        toneRate_ = rate;
    }
    std::array<float, kSources> amplitude{};
    for (int s = 0; s < 8; ++s) amplitude[s] = kPlaybackAmplitude;
    amplitude[kMic1] = kMicAmplitude * micGain(1);
    amplitude[kMic2] = kMicAmplitude * micGain(2);
    amplitude[kOtgIn3] = kOtgInAmplitude;
    amplitude[kOtgIn4] = kOtgInAmplitude;

    const std::uint32_t n = kBufferFrameSize;
    // The loop below writes whole groups of lanes, 64 for a block of 512; a remainder would run
    // past the end of the buffer.
    static_assert(kBufferFrameSize % kToneLanes == 0);
    for (int s = 0; s < kSources; ++s) {
        Tone& tone = tones_[s];
        float* out = sources_[s].data();
        const float a = amplitude[s];
        const float stepC = tone.stepC, stepS = tone.stepS;
        float c[kToneLanes], sn[kToneLanes];  // locals, so the lanes stay in registers
        std::copy(tone.c.begin(), tone.c.end(), c);
        std::copy(tone.s.begin(), tone.s.end(), sn);
        for (std::uint32_t f = 0; f < n; f += kToneLanes) {
            for (std::uint32_t j = 0; j < kToneLanes; ++j) {
                out[f + j] = a * sn[j];
                // Held in a temporary because the sine update on the next line still needs the old
                // cosine.
                const float turned = c[j] * stepC - sn[j] * stepS;
                sn[j] = sn[j] * stepC + c[j] * stepS;
                c[j] = turned;
            }
        }
        // Rounding in the turns slowly changes the vectors' length, and as the next block
        // continues from these values, the tone's level would drift. The lanes now stand at the
        // block's end, so the next one joins on without a jump.
        for (std::uint32_t j = 0; j < kToneLanes; ++j) {  // keep the phases on the circle
            const float norm = 1.0f / std::sqrt(c[j] * c[j] + sn[j] * sn[j]);
            tone.c[j] = c[j] * norm;
            tone.s[j] = sn[j] * norm;
        }
    }
    for (int b = 0; b < kBuses; ++b) {
        float* bus = buses_[b].data();
        // The buses are summed into, so the previous block has to be cleared first.
        std::fill_n(bus, n, 0.0f);
        for (int s = 0; s < kSources; ++s) {
            // Crosspoints are numbered bus by bus with twelve sources each: mic 2 (source 9) into
            // mixer 1 (bus 4) is 9 + 48 = 57.
            const float gain = SimulatedInterface::crosspointGain(hardware_.crosspoint(s + 12 * b));
            if (gain == 0.0f) continue;
            const float* in = sources_[s].data();
            for (std::uint32_t f = 0; f < n; ++f) bus[f] += gain * in[f];
        }
    }
    auto copyScaled = [n](std::vector<float>& to, const std::vector<float>& from, float gain) {
        for (std::uint32_t f = 0; f < n; ++f) to[f] = gain * from[f];
    };
    // Headphone and OTG out: the output level bytes (0..255) scale the bus linearly.
    for (int side = 0; side < 2; ++side) {
        // Only the headphone pair has a mute here. A level of 51 gives a gain of 0.2.
        const float hp = hardware_.mute(0, 1 + side) ? 0.0f : hardware_.level(0, 1 + side) / 255.0f;
        const float otg = hardware_.level(0, 3 + side) / 255.0f;
        copyScaled(outputs_[side], buses_[side], hp);
        copyScaled(outputs_[2 + side], buses_[2 + side], otg);
    }
}

void SimulatedAudioDevice::renderOneBlock() {
    // Clearing the flag and the time together makes the first block after a rate change carry time
    // 0; later ones carry 512, 1024 and so on. Stopping and starting the thread alone does not
    // reset the time.
    if (restart_.exchange(false)) sampleTime_ = 0;
    synthesize();
    capture_->deliverPlanar(blockPointers_.data(), kInputChannels, kBufferFrameSize, sampleTime_);
    sampleTime_ += kBufferFrameSize;
}

// Does not check the pacing: it uses the same render state as renderLoop(), so it must not be
// called while that thread runs.
void SimulatedAudioDevice::renderBlocks(int blocks) {
    if (gone_.load()) return;
    for (int k = 0; k < blocks; ++k) renderOneBlock();
}

// --- real-time rendering -------------------------------------------------------------

void SimulatedAudioDevice::startRendering() {
    if (pacing_ != Pacing::realTime || gone_.load()) return;
    std::lock_guard lock(threadMutex_);
    if (rendering_.load()) return;
    // Set before the thread starts, or renderLoop() could read false and return at once.
    rendering_.store(true);
    thread_ = platform::crash::startThread([this] { renderLoop(); });
}

// Harmless when nothing runs. The lock is held through the join, so a start cannot replace thread_
// while it is still joinable. The rendering thread must not call this, as it cannot join itself.
void SimulatedAudioDevice::stopRendering() {
    std::lock_guard lock(threadMutex_);
    rendering_.store(false);
    if (thread_.joinable()) thread_.join();
}

void SimulatedAudioDevice::renderLoop() {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now();
    double rate = rate_.load();
    while (rendering_.load() && !gone_.load()) {
        // The old deadline was counted in blocks of the former rate, so timing begins afresh.
        if (rate_.load() != rate) {
            rate = rate_.load();
            deadline = clock::now();
        }
        // Two blocks per wake-up: half the thread switches, still well inside the
        // meters' 50 ms.
        for (int k = 0; k < kBlocksPerWakeUp; ++k) renderOneBlock();
        // Two blocks last 1024 / 48000 s, about 21.3 ms. Adding to the previous deadline rather
        // than to the current time keeps rendering time and late wake-ups from accumulating.
        deadline += std::chrono::duration_cast<clock::duration>(
            std::chrono::duration<double>(kBlocksPerWakeUp * kBufferFrameSize / rate));
        const auto now = clock::now();
        if (deadline < now - std::chrono::milliseconds(100)) deadline = now;  // fell far behind: drop the debt
        // A deadline already past returns at once, so delays under 100 ms are caught up by
        // rendering without a pause. A stop may have to wait for this sleep to end.
        std::this_thread::sleep_until(deadline);
    }
}

}  // namespace platform::sim
