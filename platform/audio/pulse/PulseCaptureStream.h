#pragma once
// The one record stream of a source, shared by every engine metering it; the server
// mixes it like any client's, so other programs keep recording. Its read callback runs
// on the connection's loop thread and hands the interleaved float frames it peeks at
// to the device's CaptureFanout, without a lock or an allocation of its own.
//
// It asks for the source's own channel map (no remixing) and is never moved to
// another source: when its source goes, it fails instead of recording the default one.
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/pulse/PulseConnection.h"
#include "platform/audio/pulse/PulseSource.h"

#include <memory>
#include <string>

namespace platform::audio::pulse {

class PulseCaptureStream {
public:
    PulseCaptureStream(std::shared_ptr<PulseConnection> connection, std::shared_ptr<CaptureFanout> fanout);
    ~PulseCaptureStream();  // call with the loop locked (or from its thread)
    PulseCaptureStream(const PulseCaptureStream&) = delete;
    PulseCaptureStream& operator=(const PulseCaptureStream&) = delete;

    // With the loop locked. firstSampleTime: where the frame count goes on.
    bool start(const PulseSource& source, std::uint32_t rate, double firstSampleTime, std::string* error = nullptr);
    void stop();
    bool isStarted() const { return stream_ != nullptr; }
    double sampleTime() const { return sampleTime_; }

private:
    static void onRead(pa_stream* stream, std::size_t bytes, void* data);
    static void onStateChanged(pa_stream* stream, void* data);

    std::shared_ptr<PulseConnection> connection_;
    std::shared_ptr<CaptureFanout> fanout_;
    pa_stream* stream_ = nullptr;
    std::uint32_t channelCount_ = 0;
    double sampleTime_ = 0;  // loop thread
};

}  // namespace platform::audio::pulse
