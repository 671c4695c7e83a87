/*
 * Runs a PipeWire client on its own loop thread and publishes a source whose channels each hold a
 * constant. The constructor takes the loop lock, exports a Device first when the ids belong there,
 * and hands the global id that comes back to the stream's properties. Both steps block until a
 * callback on the loop thread records its result and signals. From then on onProcess fills buffers
 * whenever the graph asks. A failed step leaves registered_ false rather than throwing, so callers
 * check isRegistered(), and the destructor copes with whatever part was built.
 */
#include "tests/platform/audio/pipewire/FakeInterfaceNode.h"

#include <spa/monitor/device.h>
#include <spa/param/audio/format-utils.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace pipewire_test {

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr int kWaitSeconds = 5;

// Formats four lower-case hex digits with a prefix, so 0x46d becomes "0x046d": six characters and
// the terminator, which fit the eight bytes.
std::string hexId(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// The exported Device: it only has to announce its properties.
struct FakeDevice {
    // The pointers form a chain: dict points into items, and items point into the three strings.
    // Changing a string or growing items means rebuilding what follows it.
    spa_device device{};
    std::vector<spa_dict_item> items;
    spa_dict dict{};
    std::string vendor, product, productName;
};

// Delivers the properties from inside the call that adds the listener. The hook is not kept, so
// nothing is announced later. The change mask tells the receiver that props is the part to read.
int deviceAddListener(void* object, spa_hook*, const spa_device_events* events, void* data) {
    auto* fake = static_cast<FakeDevice*>(object);
    spa_device_info info = SPA_DEVICE_INFO_INIT();
    info.change_mask = SPA_DEVICE_CHANGE_MASK_PROPS;
    info.props = &fake->dict;
    if (events->info) events->info(data, &info);
    return 0;
}
int deviceSync(void*, int) { return 0; }
int deviceEnumParams(void*, int, std::uint32_t, std::uint32_t, std::uint32_t, const spa_pod*) { return 0; }
int deviceSetParam(void*, std::uint32_t, std::uint32_t, const spa_pod*) { return -ENOTSUP; }

// Filled by position, so the order must match the fields of spa_device_methods.
const spa_device_methods kDeviceMethods = {SPA_VERSION_DEVICE_METHODS, deviceAddListener, deviceSync,
                                           deviceEnumParams, deviceSetParam};

FakeDevice& fakeDeviceFor(const FakeInterfaceNode::Options& options) {
    // One per process is enough: the tests export one Device at a time, and the
    // server reads the properties while it is exported.
    static FakeDevice fake;
    // The strings are set before items takes their c_str() pointers, and items is complete before
    // dict takes its address and size.
    fake.vendor = hexId(options.vendor);
    fake.product = hexId(options.product);
    fake.productName = options.productName;
    fake.items = {SPA_DICT_ITEM_INIT("device.name", "test-card"),
                  SPA_DICT_ITEM_INIT("media.class", "Audio/Device"),
                  SPA_DICT_ITEM_INIT("device.api", "test"),
                  SPA_DICT_ITEM_INIT("device.bus", "usb"),
                  SPA_DICT_ITEM_INIT("device.vendor.id", fake.vendor.c_str()),
                  SPA_DICT_ITEM_INIT("device.product.id", fake.product.c_str()),
                  SPA_DICT_ITEM_INIT("device.product.name", fake.productName.c_str())};
    fake.dict = SPA_DICT_INIT(fake.items.data(), static_cast<std::uint32_t>(fake.items.size()));
    fake.device.iface = SPA_INTERFACE_INIT(SPA_TYPE_INTERFACE_Device, SPA_VERSION_DEVICE, &kDeviceMethods, &fake);
    return fake;
}

}  // namespace

FakeInterfaceNode::FakeInterfaceNode(Options options) : options_(std::move(options)) {
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("fake-interface", nullptr);
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    core_ = pw_context_connect(context_, nullptr, 0);
    // With no server the loop thread is never started, and core_ stays null, which is how the
    // destructor knows to skip the locked teardown.
    if (!core_) return;
    pw_thread_loop_start(loop_);
    pw_thread_loop_lock(loop_);
    // For the other two placements the export is skipped and deviceId_ stays SPA_ID_INVALID, which
    // makeStream then does not read. If the export fails, no stream is made.
    if (options_.ids != Ids::onDevice || exportDevice()) makeStream(deviceId_);
    pw_thread_loop_unlock(loop_);
}

FakeInterfaceNode::~FakeInterfaceNode() {
    if (core_) {
        pw_thread_loop_lock(loop_);
        if (stream_) {
            // The hook goes before its object, so that destroying the stream cannot call back into
            // this half-destroyed node. The Device below follows the same order.
            spa_hook_remove(&streamListener_);
            pw_stream_destroy(stream_);
        }
        if (device_) {
            spa_hook_remove(&deviceListener_);
            pw_proxy_destroy(device_);
        }
        pw_thread_loop_unlock(loop_);
        // Stopping joins the loop thread, which needs the lock to finish, so the lock must be
        // released first. The core, context and loop then go in reverse order of creation.
        pw_thread_loop_stop(loop_);
        pw_core_disconnect(core_);
    }
    pw_context_destroy(context_);
    pw_thread_loop_destroy(loop_);
}

// Called on the loop thread once the server has given the Device its global id; wakes the wait in
// exportDevice.
void FakeInterfaceNode::onDeviceBound(void* data, std::uint32_t globalId) {
    auto* self = static_cast<FakeInterfaceNode*>(data);
    self->deviceId_ = globalId;
    pw_thread_loop_signal(self->loop_, false);
}

bool FakeInterfaceNode::exportDevice() {
    FakeDevice& fake = fakeDeviceFor(options_);
    device_ = static_cast<pw_proxy*>(pw_core_export(core_, SPA_TYPE_INTERFACE_Device, &fake.dict, &fake.device, 0));
    if (!device_) return false;
    static const pw_proxy_events events = [] {
        pw_proxy_events e{};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.bound = &FakeInterfaceNode::onDeviceBound;
        return e;
    }();
    pw_proxy_add_listener(device_, &deviceListener_, &events, this);
    // The wait releases the loop lock so that onDeviceBound can run. The id is tested again after
    // each wake-up, and a wait that times out gives up.
    while (deviceId_ == SPA_ID_INVALID) {
        if (pw_thread_loop_timed_wait(loop_, kWaitSeconds) != 0) return false;
    }
    return true;
}

bool FakeInterfaceNode::makeStream(std::uint32_t deviceId) {
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_CLASS, "Audio/Source", PW_KEY_NODE_NAME,
                                             options_.nodeName.c_str(), PW_KEY_NODE_DESCRIPTION,
                                             options_.description.c_str(), nullptr);
    // This link is what lets a client get from the node to the Device's USB ids; the node itself
    // carries none in this case.
    if (options_.ids == Ids::onDevice) pw_properties_setf(props, PW_KEY_DEVICE_ID, "%u", deviceId);
    if (options_.ids == Ids::onNode) {
        pw_properties_set(props, "device.vendor.id", hexId(options_.vendor).c_str());
        pw_properties_set(props, "device.product.id", hexId(options_.product).c_str());
        pw_properties_set(props, "device.bus", "usb");
    }
    // The stream takes ownership of props, even on failure, so they are not freed here.
    stream_ = pw_stream_new(core_, options_.nodeName.c_str(), props);
    if (!stream_) return false;
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &FakeInterfaceNode::onStateChanged;
        e.process = &FakeInterfaceNode::onProcess;
        return e;
    }();
    // Added before connecting, so that no state change is missed.
    pw_stream_add_listener(stream_, &streamListener_, &events, this);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.channels = options_.channels;
    info.rate = kRate;
    // Channel 3 is labelled AUX3. The auxiliary positions give the channels distinct places
    // without implying a speaker layout.
    for (std::uint32_t c = 0; c < options_.channels; ++c) info.position[c] = SPA_AUDIO_CHANNEL_AUX0 + c;
    // The format pod lives in this stack buffer, so it must stay in scope until pw_stream_connect
    // returns.
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // No autoconnect flag: the source waits for others to link to it. MAP_BUFFERS provides the
    // data pointer that onProcess writes through, and RT_PROCESS runs onProcess on the realtime
    // data thread instead of the loop thread.
    if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS),
                          params, 1) < 0) {
        return false;
    }
    while (!registered_) {
        if (pw_thread_loop_timed_wait(loop_, kWaitSeconds) != 0) return false;
    }
    return true;
}

void FakeInterfaceNode::onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
    auto* self = static_cast<FakeInterfaceNode*>(data);
    // Either state shows that the node exists on the server. Others, errors included, are ignored,
    // so a failed connection ends as a timeout in makeStream.
    if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
        self->registered_ = true;
        pw_thread_loop_signal(self->loop_, false);
    }
}

void FakeInterfaceNode::onProcess(void* data) {
    auto* self = static_cast<FakeInterfaceNode*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
    if (!b) return;
    spa_data& d = b->buffer->datas[0];
    if (d.data) {
        const std::uint32_t channels = self->options_.channels;
        const std::uint32_t stride = channels * sizeof(float);
        std::uint32_t frames = d.maxsize / stride;
        // A request of 0 means no hint, so the whole buffer is filled. With 16 channels a frame
        // takes 64 bytes: 8192 bytes hold 128 frames, and a request for 100 cuts that to 100.
        if (b->requested > 0 && b->requested < frames) frames = static_cast<std::uint32_t>(b->requested);
        auto* out = static_cast<float*>(d.data);
        for (std::uint32_t f = 0; f < frames; ++f) {
            for (std::uint32_t c = 0; c < channels; ++c) out[f * channels + c] = sample(c);
        }
        d.chunk->offset = 0;
        d.chunk->stride = static_cast<std::int32_t>(stride);
        d.chunk->size = frames * stride;
    }
    // Handed back even when it had no mapped data, or the stream would run out of buffers.
    pw_stream_queue_buffer(self->stream_, b);
}

}  // namespace pipewire_test
