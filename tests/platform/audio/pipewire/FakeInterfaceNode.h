#pragma once
// A stand-in for the interface's capture node on a running PipeWire server: a client
// stream that declares itself an Audio/Source, carries USB vendor/product ids (on the
// node itself or on a Device it exports, as the ALSA monitor lays them out) and plays
// a constant on every channel, 0.05 x (channel + 1), whenever something captures
// from it. Destroying it removes the node, as an unplug does.
#include <pipewire/pipewire.h>

#include <cstdint>
#include <string>

namespace pipewire_test {

class FakeInterfaceNode {
public:
    enum class Ids { none, onNode, onDevice };
    struct Options {
        std::string nodeName = "test-iface-in";
        std::string description = "Test interface";
        std::string productName = "Plovik Test";  // the Device's device.product.name
        Ids ids = Ids::onDevice;
        std::uint16_t vendor = 0;
        std::uint16_t product = 0;
        std::uint32_t channels = 16;
    };

    explicit FakeInterfaceNode(Options options);  // returns once the node is registered
    ~FakeInterfaceNode();
    FakeInterfaceNode(const FakeInterfaceNode&) = delete;
    FakeInterfaceNode& operator=(const FakeInterfaceNode&) = delete;

    bool isRegistered() const { return registered_; }
    static float sample(std::uint32_t channel) { return 0.05f * static_cast<float>(channel + 1); }

private:
    static void onProcess(void* data);
    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
    static void onDeviceBound(void* data, std::uint32_t globalId);
    bool exportDevice();
    bool makeStream(std::uint32_t deviceId);

    Options options_;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_proxy* device_ = nullptr;
    spa_hook deviceListener_{};
    std::uint32_t deviceId_ = SPA_ID_INVALID;
    pw_stream* stream_ = nullptr;
    spa_hook streamListener_{};
    bool registered_ = false;
};

}  // namespace pipewire_test
