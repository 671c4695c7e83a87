/*
 * Sets up the test source by running pactl for the two server modules and playing into the null
 * sink over its own client connection. The constructor loads the sink first, because both the
 * playback stream and the remapped source name it. The connection runs on a threaded mainloop: the
 * constructing thread sleeps on it until a state callback signals, and after that the write
 * callback refills the stream from the loop's thread. The destructor ends the stream and the loop
 * before it unloads the modules.
 */
#include "tests/platform/audio/pulse/FakePulseInterface.h"

#include <QProcess>
#include <QStringList>

#include <vector>

namespace pulse_test {

namespace {

// Gives "aux0,aux1,...,aux15". The sink, the source and the playback stream all get this string,
// so channels are matched by name and channel n keeps its own constant from end to end.
QString channelMap() {
    QStringList map;
    for (std::uint32_t c = 0; c < FakePulseInterface::kChannels; ++c) map << QStringLiteral("aux%1").arg(c);
    return map.join(',');
}

// Loads a module with pactl; its index, or -1.
int loadModule(const QStringList& arguments) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + arguments);
    // waitForFinished() is also false when pactl could not start, so a missing program gives -1
    // too.
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0) return -1;
    bool ok = false;
    const int index = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? index : -1;
}

// An index of -1 stands for a module that is not loaded, so the destructor can call this however
// far the constructor got.
void unloadModule(int index) {
    if (index >= 0) QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::number(index)});
}

QString hexId(std::uint16_t value) { return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0')); }

}  // namespace

FakePulseInterface::FakePulseInterface(std::uint16_t vendor, std::uint16_t product)
    : vendor_(vendor), product_(product) {
    const QString map = channelMap();
    sinkModule_ = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=test_iface_sink"),
                              QStringLiteral("channels=%1").arg(kChannels), QStringLiteral("channel_map=") + map,
                              QStringLiteral("rate=48000"), QStringLiteral("format=float32le")});
    // Nothing else has been made yet: isReady() stays false and the destructor finds no loop and
    // no module.
    if (sinkModule_ < 0) return;
    feeding_ = startFeeder();
    addSource();
}

FakePulseInterface::~FakePulseInterface() {
    if (loop_) {
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) pa_context_disconnect(context_);
        // Stopping joins the loop's thread, which needs the lock to finish, so the lock has to be
        // released first.
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        if (context_) pa_context_unref(context_);
        pa_threaded_mainloop_free(loop_);
    }
    removeSource();
    unloadModule(sinkModule_);
}

void FakePulseInterface::addSource() {
    // A second call must not load a second source; removeSource() sets the index back to -1, which
    // lets this one load again.
    if (sourceModule_ >= 0) return;
    const QString map = channelMap();
    const QString props = QStringLiteral("source_properties='device.vendor.id=%1 device.product.id=%2 device.bus=usb "
                                         "device.product.name=\"Plovik Test\"'")
                              .arg(hexId(vendor_), hexId(product_));
    sourceModule_ = loadModule({QStringLiteral("module-remap-source"), QStringLiteral("source_name=") + kSourceName,
                                QStringLiteral("master=test_iface_sink.monitor"),
                                QStringLiteral("channels=%1").arg(kChannels), QStringLiteral("channel_map=") + map,
                                QStringLiteral("master_channel_map=") + map, QStringLiteral("remix=no"), props});
}

void FakePulseInterface::removeSource() {
    unloadModule(sourceModule_);
    sourceModule_ = -1;
}

bool FakePulseInterface::startFeeder() {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "fake-interface");
    pa_context_set_state_callback(context_, &FakePulseInterface::onContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    pa_threaded_mainloop_start(loop_);
    pa_threaded_mainloop_lock(loop_);
    // The wait gives up the lock while it sleeps. The state is tested before each wait, so a
    // change that came before the lock was taken is not missed, and a failed connection ends the
    // loop as well.
    while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) && pa_context_get_state(context_) != PA_CONTEXT_READY) {
        pa_threaded_mainloop_wait(loop_);
    }
    bool ready = pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (ready) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, static_cast<std::uint8_t>(kChannels)};
        pa_channel_map map;
        pa_channel_map_parse(&map, channelMap().toUtf8().constData());
        stream_ = pa_stream_new(context_, "fake interface", &spec, &map);
        pa_stream_set_state_callback(stream_, &FakePulseInterface::onStreamState, this);
        pa_stream_set_write_callback(stream_, &FakePulseInterface::onWrite, this);
        pa_stream_connect_playback(stream_, "test_iface_sink", nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr);
        while (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) && pa_stream_get_state(stream_) != PA_STREAM_READY) {
            pa_threaded_mainloop_wait(loop_);
        }
        ready = pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    pa_threaded_mainloop_unlock(loop_);
    return ready;
}

void FakePulseInterface::onContextState(pa_context*, void* data) {
    pa_threaded_mainloop_signal(static_cast<FakePulseInterface*>(data)->loop_, 0);
}

void FakePulseInterface::onStreamState(pa_stream*, void* data) {
    pa_threaded_mainloop_signal(static_cast<FakePulseInterface*>(data)->loop_, 0);
}

void FakePulseInterface::onWrite(pa_stream* stream, std::size_t, void*) {
    // One write moves at most a memory block: keep writing while the server wants more.
    std::size_t bytes = 0;
    // The value (size_t)-1 is libpulse's error return and would otherwise pass as a huge size.
    while ((bytes = pa_stream_writable_size(stream)) > 0 && bytes != static_cast<std::size_t>(-1)) {
        void* buffer = nullptr;
        if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || !buffer) return;
        // Counted after pa_stream_begin_write(), which may lower the byte count. A frame is 16
        // floats, 64 bytes, so 1000 bytes give 15 frames and 960 bytes are written.
        const std::size_t frames = bytes / (sizeof(float) * kChannels);
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        auto* out = static_cast<float*>(buffer);
        for (std::size_t f = 0; f < frames; ++f) {
            for (std::uint32_t c = 0; c < kChannels; ++c) out[f * kChannels + c] = sample(c);
        }
        pa_stream_write(stream, buffer, frames * sizeof(float) * kChannels, nullptr, 0, PA_SEEK_RELATIVE);
    }
}

}  // namespace pulse_test
