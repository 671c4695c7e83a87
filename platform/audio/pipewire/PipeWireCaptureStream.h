#pragma once
// The one capture stream of a PipeWire node, shared by every engine metering it. It is
// an ordinary client stream, so other programs keep recording from the node. Its
// process callback runs on the context's data thread: it hands each block, one float
// array per channel as the graph delivers them, to the device's CaptureFanout,
// without a lock or an allocation of its own.
//
// The stream asks for the node's own channel positions, so device channel c is the
// node's c-th port, and for any rate, so it follows the graph's rate. It targets the
// node by object.serial and never reconnects elsewhere: the session manager would
// otherwise fall back to the default source when the node is gone.
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/pipewire/PipeWireConnection.h"
#include "platform/audio/pipewire/PipeWireNode.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct spa_buffer;

namespace platform::audio::pipewire {

class PipeWireCaptureStream {
public:
    // Called on the loop thread when the stream's format (and so the graph's rate)
    // is settled.
    using RateChanged = std::function<void(std::uint32_t rate)>;

    PipeWireCaptureStream(std::shared_ptr<PipeWireConnection> connection, std::shared_ptr<CaptureFanout> fanout,
                          RateChanged rateChanged);
    ~PipeWireCaptureStream();  // call with the loop locked (or from its thread)
    PipeWireCaptureStream(const PipeWireCaptureStream&) = delete;
    PipeWireCaptureStream& operator=(const PipeWireCaptureStream&) = delete;

    // With the loop locked. firstSampleTime: where the frame count goes on, so the
    // engines' time stamps never step back when the stream is made again.
    bool start(const PipeWireNode& node, double firstSampleTime, std::string* error = nullptr);
    void stop();
    double sampleTime() const { return sampleTime_.load(); }

    // The work of one block: the channels' arrays of the buffer to the fan-out.
    // `channels` has room for the buffer's data count. Returns the frames delivered.
    static std::uint32_t deliverBuffer(const spa_buffer& buffer, const float** channels, CaptureFanout& fanout,
                                       double sampleTime);

private:
    static void onProcess(void* data);
    static void onStateChanged(void* data, pw_stream_state oldState, pw_stream_state state, const char* error);
    static void onParamChanged(void* data, std::uint32_t id, const struct spa_pod* param);
    void resetVolume();

    std::shared_ptr<PipeWireConnection> connection_;
    std::shared_ptr<CaptureFanout> fanout_;
    RateChanged rateChanged_;
    pw_stream* stream_ = nullptr;
    spa_hook listener_{};
    std::uint32_t channelCount_ = 0;
    std::vector<const float*> channelPointers_;  // preallocated for the data thread
    std::atomic<double> sampleTime_{0};
};

}  // namespace platform::audio::pipewire
