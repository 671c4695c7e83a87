/*
 * Pulls a node's samples as one float plane per channel at the graph's own rate and passes each
 * block to the fanout with a running sample time. start() and stop() need the loop locked by the
 * caller; format and state events come on the loop thread, blocks on the library's data thread.
 * What the data thread uses is set up before the stream connects and stays in place until stop()
 * has destroyed it, with sampleTime_ atomic because the device reads it from outside.
 */
#include "platform/audio/pipewire/PipeWireCaptureStream.h"

#include "platform/crash/ThreadSignalStack.h"
#include "platform/foundation/Log.h"

#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/type-info.h>
#include <spa/param/props.h>

#include <algorithm>
#include <cstring>

namespace platform::audio::pipewire {

namespace {

constexpr const char* kStreamName = "Plovik_Controller meter";

// The spa position of a port's audio.channel ("AUX3", "FL"); AUX<index> when unknown.
std::uint32_t positionOf(const std::string& channel, std::uint32_t index) {
    // The table ends at a null name. Its names are paths such as "Spa:Enum:AudioChannel:FL", so
    // the part after the last colon is compared with "FL".
    for (const spa_type_info* info = spa_type_audio_channel; info->name; ++info) {
        const char* shortName = std::strrchr(info->name, ':');
        if (shortName && channel == shortName + 1 && info->type != SPA_AUDIO_CHANNEL_UNKNOWN) return info->type;
    }
    return SPA_AUDIO_CHANNEL_AUX0 + index;
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

PipeWireCaptureStream::PipeWireCaptureStream(std::shared_ptr<PipeWireConnection> connection,
                                             std::shared_ptr<CaptureFanout> fanout, RateChanged rateChanged)
    : connection_(std::move(connection)), fanout_(std::move(fanout)), rateChanged_(std::move(rateChanged)) {}

PipeWireCaptureStream::~PipeWireCaptureStream() { stop(); }

bool PipeWireCaptureStream::start(const PipeWireNode& node, double firstSampleTime, std::string* error) {
    // A running stream is ended first, so start() also serves as a restart and the listener hook
    // is free for reuse.
    stop();
    // Capped because info.position below has room for SPA_AUDIO_MAX_CHANNELS entries.
    channelCount_ = static_cast<std::uint32_t>(std::min<std::size_t>(node.channels.size(), SPA_AUDIO_MAX_CHANNELS));
    if (channelCount_ == 0) {
        setError(error, "the node has no channels");
        return false;
    }
    // Sized for the maximum before connecting, so the data thread never meets a reallocation.
    channelPointers_.assign(SPA_AUDIO_MAX_CHANNELS, nullptr);
    sampleTime_.store(firstSampleTime);

    // The serial ties the stream to this very node. Without DONT_RECONNECT it could be moved to
    // another source when the node goes, and without DONT_REMIX its channels could be mixed to
    // another layout. pw_stream_new() takes over the properties.
    pw_properties* props = pw_properties_new(PW_KEY_NODE_NAME, kStreamName, PW_KEY_MEDIA_TYPE, "Audio",
                                             PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_TARGET_OBJECT,
                                             node.serial.c_str(), PW_KEY_NODE_DONT_RECONNECT, "true",
                                             PW_KEY_STREAM_DONT_REMIX, "true", nullptr);
    stream_ = pw_stream_new(connection_->core(), kStreamName, props);
    if (!stream_) {
        setError(error, "cannot make a stream");
        return false;
    }
    // Static because the stream keeps a pointer to this table for as long as the listener is
    // attached.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &PipeWireCaptureStream::onStateChanged;
        e.param_changed = &PipeWireCaptureStream::onParamChanged;
        e.process = &PipeWireCaptureStream::onProcess;
        return e;
    }();
    pw_stream_add_listener(stream_, &listener_, &events, this);

    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32P;
    info.channels = channelCount_;
    info.rate = 0;  // any: the graph's
    for (std::uint32_t c = 0; c < channelCount_; ++c) info.position[c] = positionOf(node.channels[c], c);
    std::uint8_t podBuffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // RT_PROCESS makes onProcess() run on the data thread, and MAP_BUFFERS gives it readable data
    // pointers.
    const int result = pw_stream_connect(
        stream_, PW_DIRECTION_INPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                     PW_STREAM_FLAG_RT_PROCESS),
        params, 1);
    if (result < 0) {
        setError(error, std::string("cannot connect the stream: ") + std::strerror(-result));
        // Clears the half-made stream, so that a failed start leaves the same state as a stopped
        // one.
        stop();
        return false;
    }
    return true;
}

// May be called again without effect. The listener goes first, so that the state change of the
// teardown does not reach onStateChanged().
void PipeWireCaptureStream::stop() {
    if (!stream_) return;
    // Destroying takes the node off the data thread before it returns: no process
    // call runs after this.
    spa_hook_remove(&listener_);
    pw_stream_destroy(stream_);
    stream_ = nullptr;
}

// `channels` must have room for buffer.n_datas pointers, which onProcess() checks. The shortest
// plane sets the block's length: 4096 and 4000 bytes hold 1024 and 1000 floats, so 1000 frames are
// delivered.
std::uint32_t PipeWireCaptureStream::deliverBuffer(const spa_buffer& buffer, const float** channels,
                                                   CaptureFanout& fanout, double sampleTime) {
    if (buffer.n_datas == 0) return 0;
    std::uint32_t frames = UINT32_MAX;
    for (std::uint32_t c = 0; c < buffer.n_datas; ++c) {
        const spa_data& data = buffer.datas[c];
        // One missing plane drops the whole block, as the channels are delivered together.
        if (!data.data || !data.chunk) return 0;
        // Clamping the offset first keeps maxsize - offset from wrapping. With maxsize 8192,
        // offset 4096 and size 8192, the size becomes 4096, or 1024 frames.
        const std::uint32_t offset = std::min(data.chunk->offset, data.maxsize);
        const std::uint32_t size = std::min(data.chunk->size, data.maxsize - offset);
        channels[c] = reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(data.data) + offset);
        frames = std::min<std::uint32_t>(frames, size / sizeof(float));
    }
    if (frames == 0) return 0;
    fanout.deliverPlanar(channels, buffer.n_datas, frames, sampleTime);
    return frames;
}

void PipeWireCaptureStream::onProcess(void* data) {
    // The graph's data thread is the library's; it gets its signal stack at the first
    // block (a thread-local check after that).
    platform::crash::keepThreadSignalStack();
    auto* self = static_cast<PipeWireCaptureStream*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
    if (!b) return;
    if (b->buffer->n_datas <= self->channelPointers_.size()) {
        // Relaxed order is enough, as no other thread writes the time while the stream runs. A
        // block of 1024 frames at 480000 moves it to 481024; an empty one leaves it.
        const double at = self->sampleTime_.load(std::memory_order_relaxed);
        const std::uint32_t frames = deliverBuffer(*b->buffer, self->channelPointers_.data(), *self->fanout_, at);
        self->sampleTime_.store(at + frames, std::memory_order_relaxed);
    }
    // Given back even when the block was skipped, otherwise the stream would run out of buffers.
    pw_stream_queue_buffer(self->stream_, b);
}

void PipeWireCaptureStream::onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* self = static_cast<PipeWireCaptureStream*>(data);
    // Done at each entry into streaming, so a volume restored before it is overridden.
    if (state == PW_STREAM_STATE_STREAMING) self->resetVolume();
    // Unconnected without an error text is an ordinary end and is not logged.
    if (state == PW_STREAM_STATE_ERROR || (state == PW_STREAM_STATE_UNCONNECTED && error)) {
        log::printLine(std::string("Error: the meter stream stopped: ") + (error ? error : "unknown"));
    }
}

void PipeWireCaptureStream::resetVolume() {
    // The session manager restores a volume and mute saved for streams of this kind;
    // a meter wants the samples as they come.
    float ones[SPA_AUDIO_MAX_CHANNELS];
    std::fill(std::begin(ones), std::end(ones), 1.0f);
    float off = 0.0f;
    // The arguments are groups of control id, value count and values; the final 0 ends the list.
    pw_stream_set_control(stream_, SPA_PROP_channelVolumes, channelCount_, ones, SPA_PROP_mute, 1, &off, 0);
}

void PipeWireCaptureStream::onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    auto* self = static_cast<PipeWireCaptureStream*>(data);
    // Other parameters arrive here too, and a null one when the format is cleared; neither carries
    // a rate.
    if (id != SPA_PARAM_Format || !param) return;
    spa_audio_info_raw info{};
    if (spa_format_audio_raw_parse(param, &info) < 0 || info.rate == 0) return;
    if (self->rateChanged_) self->rateChanged_(info.rate);
}

}  // namespace platform::audio::pipewire
