/*
 * Records one source as float samples and passes each fragment to a CaptureFanout with a running
 * frame count. start() builds and connects the stream; after that onRead() delivers what arrives
 * and onStateChanged() sets the volume once the server has accepted the stream. stop() undoes
 * start() but keeps the frame count, so a later start() can be given it to go on from.
 */
#include "platform/audio/pulse/PulseCaptureStream.h"

#include "platform/foundation/Log.h"

namespace platform::audio::pulse {

namespace {

constexpr const char* kStreamName = "Plovik_Controller meter";
constexpr std::uint32_t kFragmentFrames = 512;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

void release(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
}

}  // namespace

PulseCaptureStream::PulseCaptureStream(std::shared_ptr<PulseConnection> connection,
                                       std::shared_ptr<CaptureFanout> fanout)
    : connection_(std::move(connection)), fanout_(std::move(fanout)) {}

PulseCaptureStream::~PulseCaptureStream() { stop(); }

bool PulseCaptureStream::start(const PulseSource& source, std::uint32_t rate, double firstSampleTime,
                               std::string* error) {
    stop();
    channelCount_ = source.channels.channels;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, static_cast<std::uint8_t>(channelCount_)};
    // Zero channels or a rate outside the library's limits is refused here, before a stream exists
    // to clean up.
    if (channelCount_ == 0 || !pa_sample_spec_valid(&spec)) {
        setError(error, "the source has no usable format");
        return false;
    }
    stream_ = pa_stream_new(connection_->context(), kStreamName, &spec, &source.channels);
    if (!stream_) {
        setError(error, pa_strerror(pa_context_errno(connection_->context())));
        return false;
    }
    sampleTime_ = firstSampleTime;
    // Callbacks are in place before connecting, so no state change is missed.
    pa_stream_set_read_callback(stream_, &PulseCaptureStream::onRead, this);
    pa_stream_set_state_callback(stream_, &PulseCaptureStream::onStateChanged, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // Sizes are in bytes: 512 stereo float frames are 512 * 8 = 4096, about 10.7 ms at 48000 Hz.
    attr.fragsize = static_cast<std::uint32_t>(kFragmentFrames * pa_frame_size(&spec));
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED);
    // Success means just that the request went out; a refusal by the server shows up later in
    // onStateChanged().
    if (pa_stream_connect_record(stream_, source.name.c_str(), &attr, flags) < 0) {
        setError(error, pa_strerror(pa_context_errno(connection_->context())));
        // Comes after the error text is read, because the library calls in stop() can replace the
        // context's last error.
        stop();
        return false;
    }
    return true;
}

void PulseCaptureStream::stop() {
    if (!stream_) return;
    // Under the loop's lock no callback runs: none comes after this.
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseCaptureStream::onRead(pa_stream* stream, std::size_t, void* data) {
    auto* self = static_cast<PulseCaptureStream*>(data);
    const std::size_t frameBytes = sizeof(float) * self->channelCount_;
    const void* samples = nullptr;
    std::size_t bytes = 0;
    // An empty peek must not be followed by a drop, so zero bytes ends the loop.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &samples, &bytes) == 0 && bytes > 0) {
        const auto frames = static_cast<std::uint32_t>(bytes / frameBytes);
        if (samples && frames > 0) {  // no data with bytes: a hole in the stream
            self->fanout_->deliverInterleaved(static_cast<const float*>(samples), self->channelCount_, frames,
                                              self->sampleTime_);
        }
        // Holes count too, so time stays in step with the source: a 4096-byte stereo hole moves it
        // on by 512 frames.
        self->sampleTime_ += frames;
        pa_stream_drop(stream);
    }
}

void PulseCaptureStream::onStateChanged(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseCaptureStream*>(data);
    if (pa_stream_get_state(stream) == PA_STREAM_READY) {
        // The server restores a volume saved for streams of this kind; a meter wants
        // the samples as they come.
        pa_cvolume unity;
        pa_cvolume_reset(&unity, self->channelCount_);
        // The index is assigned by the server, so it is known only once the stream is ready.
        const std::uint32_t index = pa_stream_get_index(stream);
        release(pa_context_set_source_output_volume(self->connection_->context(), index, &unity, nullptr, nullptr));
        release(pa_context_set_source_output_mute(self->connection_->context(), index, 0, nullptr, nullptr));
    } else if (pa_stream_get_state(stream) == PA_STREAM_FAILED) {
        // A source that goes away kills its streams; the removal event tells the rest.
        const int error = pa_context_errno(self->connection_->context());
        if (error != PA_ERR_KILLED) log::printLine(std::string("Error: the meter stream stopped: ") + pa_strerror(error));
    }
}

}  // namespace platform::audio::pulse
