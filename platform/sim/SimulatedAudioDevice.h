#pragma once
// The audio side of the simulated interface: a USB audio device with 16 input
// channels in meter order (mic 1, mic 2, OTG in 3-4, mixer 1-8, headphone L/R, OTG
// out L/R). Its signals follow the interface's state as the hardware would:
// the mic inputs are test tones shaped by their gain code and mute, each mixer bus is
// the sum of the sources routed to it at their crosspoint levels, and the headphone
// and OTG outputs follow their levels (and the headphone mute).
//
// Rendering: in real time on a thread of the device's own, in blocks of the buffer
// frame size, while at least one engine runs on it; or, with manual pacing, only when
// renderBlocks() is called (tests and benchmarks).
#include "platform/audio/AudioDevice.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/PropertyListeners.h"
#include "platform/sim/SimulatedInterface.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::sim {

enum class Pacing { realTime, manual };

class SimulatedAudioDevice final : public platform::audio::AudioDevice {
public:
    static constexpr std::uint32_t kInputChannels = 16;
    static constexpr std::uint32_t kOutputChannels = 8;  // playback 1-8
    static constexpr std::uint32_t kBufferFrameSize = 512;
    static constexpr double kDefaultRate = 48000.0;
    static constexpr std::array<double, 4> kRates{44100.0, 48000.0, 88200.0, 96000.0};

    static std::shared_ptr<SimulatedAudioDevice> create(SimulatedInterface& hardware, platform::audio::ObjectId id,
                                                        std::weak_ptr<platform::audio::CaptureSource> source,
                                                        Pacing pacing);
    ~SimulatedAudioDevice() override;

    platform::audio::ObjectId id() const override { return id_; }
    QString name() const override;
    std::optional<QString> uid() const override;
    std::optional<QString> modelUid() const override;
    platform::audio::TransportType transportType() const override;
    bool isDefaultOutputDevice() const override { return isDefault_.load(); }

    std::optional<double> nominalSampleRate() const override;
    platform::audio::Status setNominalSampleRate(double rate) override;
    std::optional<std::uint32_t> bufferFrameSize(platform::audio::Scope scope) const override;
    std::uint32_t channelCount(platform::audio::Scope scope) const override;
    std::optional<float> volumeScalar(platform::audio::Scope scope, std::uint32_t element) const override;

    platform::audio::Status addPropertyListener(const platform::audio::PropertyAddress& address,
                                                ListenerProc proc, void* clientData) override;
    platform::audio::Status removePropertyListener(const platform::audio::PropertyAddress& address,
                                                   ListenerProc proc, void* clientData) override;
    std::unique_ptr<platform::audio::InputEngine> makeInputEngine() override;

    // --- simulation controls ------------------------------------------------------
    // The main playback volume as the system mixer would set it; fires the listeners.
    void setVolumeScalar(float volume);
    void setDefaultOutput(bool isDefault) { isDefault_.store(isDefault); }
    // One of kRates that the device will not take (a clock it cannot lock to): setting
    // it fails and the device keeps its rate.
    void setRateRefused(double rate, bool refused);
    // The device was unplugged: its capture stops and engines can no longer start.
    void markGone();
    bool isGone() const { return gone_.load(); }
    // Manual pacing: renders and delivers `blocks` blocks on the calling thread.
    void renderBlocks(int blocks);
    std::shared_ptr<platform::audio::CaptureFanout> capture() const { return capture_; }
    platform::audio::PropertyListeners& listeners() { return listeners_; }

    // One block of the 16 input channels (planar, kBufferFrameSize each) for the
    // interface's current state; the tones continue from the previous block.
    void renderInto(std::array<std::vector<float>, kInputChannels>& channels);

private:
    SimulatedAudioDevice(SimulatedInterface& hardware, platform::audio::ObjectId id,
                         std::weak_ptr<platform::audio::CaptureSource> source, Pacing pacing);
    void startRendering();
    void stopRendering();
    void renderLoop();
    void renderOneBlock();
    float micGain(int lo) const;
    // Fills sources_, buses_ and outputs_, the channels blockPointers_ points at.
    void synthesize();

    SimulatedInterface& hardware_;
    const platform::audio::ObjectId id_;
    const Pacing pacing_;
    std::atomic<double> rate_{kDefaultRate};
    std::atomic<float> volume_{0.75f};
    std::atomic<bool> isDefault_{false};
    std::atomic<unsigned> refusedRates_{0};  // bit i: kRates[i]
    std::atomic<bool> gone_{false};
    platform::audio::PropertyListeners listeners_;
    std::weak_ptr<platform::audio::CaptureSource> source_;
    std::shared_ptr<platform::audio::CaptureFanout> capture_;

    // Render state, touched only by the rendering thread (or the manual caller).
    // A tone runs as kToneLanes phasors, lane j at the phase of sample n + j, each
    // turned by kToneLanes samples per step: the lanes are independent, so the loop
    // vectorises where one phasor turned sample by sample would not.
    static constexpr std::uint32_t kToneLanes = 8;
    struct Tone {
        std::array<float, kToneLanes> c{}, s{};  // the lanes' phases as unit vectors
        float stepC = 1.0f, stepS = 0.0f;
    };
    std::array<float, 19> micGains_{};  // by gain code 0-18
    std::array<Tone, 12> tones_{};
    double toneRate_ = 0;
    double sampleTime_ = 0;
    std::array<std::vector<float>, 4> outputs_;  // headphone L/R, OTG out L/R, scaled
    std::array<std::vector<float>, 12> sources_;
    std::array<std::vector<float>, 12> buses_;
    std::array<const float*, kInputChannels> blockPointers_{};

    std::mutex threadMutex_;  // start/stop of the rendering thread
    std::thread thread_;
    std::atomic<bool> rendering_{false};
    std::atomic<bool> restart_{false};
};

}  // namespace platform::sim
