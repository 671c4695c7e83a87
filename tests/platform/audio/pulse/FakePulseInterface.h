#pragma once
// A stand-in for the interface's capture source on a running PulseAudio server: a
// 16-channel null sink that a playback stream of this fixture keeps fed with a
// constant per channel, 0.05 x (channel + 1), and a source remapped from its monitor
// that carries the interface's USB ids, as the server's udev detection gives a card's
// source. removeSource() and addSource() unplug and re-plug the source.
#include <pulse/pulseaudio.h>

#include <cstdint>
#include <string>

namespace pulse_test {

class FakePulseInterface {
public:
    FakePulseInterface(std::uint16_t vendor, std::uint16_t product);
    ~FakePulseInterface();
    FakePulseInterface(const FakePulseInterface&) = delete;
    FakePulseInterface& operator=(const FakePulseInterface&) = delete;

    static constexpr std::uint32_t kChannels = 16;
    static constexpr const char* kSourceName = "test_iface";
    static float sample(std::uint32_t channel) { return 0.05f * static_cast<float>(channel + 1); }

    bool isReady() const { return sinkModule_ >= 0 && sourceModule_ >= 0 && feeding_; }
    void removeSource();
    void addSource();

private:
    static void onContextState(pa_context* context, void* data);
    static void onStreamState(pa_stream* stream, void* data);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* data);
    bool startFeeder();

    std::uint16_t vendor_, product_;
    int sinkModule_ = -1;
    int sourceModule_ = -1;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool feeding_ = false;
};

}  // namespace pulse_test
