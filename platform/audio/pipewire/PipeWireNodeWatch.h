#pragma once
// Watches the PipeWire registry for capture nodes (media.class Audio/Source...) and
// reports each one once everything about it is known: registry globals leave the
// USB ids out, so every node and Device is bound and its info read; the channel
// layout comes from the node's output ports. Also binds the "settings" metadata,
// which carries the graph's clock settings.
//
// Everything here runs on the connection's loop thread (or under its lock); the
// callbacks are called there too.
#include "platform/audio/pipewire/PipeWireConnection.h"
#include "platform/audio/pipewire/PipeWireNode.h"

#include <pipewire/extensions/metadata.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio::pipewire {

class PipeWireNodeWatch {
public:
    struct Callbacks {
        std::function<void(const PipeWireNode&)> nodeReady;
        std::function<void(std::uint32_t globalId)> nodeRemoved;
        // A "settings" metadata key of subject 0 changed; value empty when removed.
        std::function<void(const std::string& key, const std::string& value)> setting;
        // The server went away: no more events will come.
        std::function<void()> disconnected;
    };

    // Call with the loop locked. Enumeration runs in the background: isSettled()
    // turns true once the globals present at start and their info have arrived.
    PipeWireNodeWatch(std::shared_ptr<PipeWireConnection> connection, Callbacks callbacks);
    ~PipeWireNodeWatch();  // call with the loop locked
    PipeWireNodeWatch(const PipeWireNodeWatch&) = delete;
    PipeWireNodeWatch& operator=(const PipeWireNodeWatch&) = delete;

    bool isSettled() const { return settled_; }
    // Sets a key of subject 0 in the "settings" metadata; false when there is none.
    bool setSetting(const char* key, const char* type, const char* value);
private:
    struct Bound;
    struct Port {
        std::uint32_t node = 0;
        std::uint32_t index = 0;
        std::string channel;
    };

    static void onGlobal(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                         std::uint32_t version, const spa_dict* props);
    static void onGlobalRemove(void* data, std::uint32_t id);
    static void onDone(void* data, std::uint32_t id, int seq);
    static void onError(void* data, std::uint32_t id, int seq, int res, const char* message);
    static void onNodeInfo(void* data, const pw_node_info* info);
    static void onDeviceInfo(void* data, const pw_device_info* info);
    static int onMetadataProperty(void* data, std::uint32_t subject, const char* key, const char* type,
                                  const char* value);

    void addNode(std::uint32_t id);
    void addDevice(std::uint32_t id);
    // Binds the global `id` with its info events; null when the server refuses.
    std::unique_ptr<Bound> bind(std::uint32_t id, const char* type, std::uint32_t version, const void* events);
    void addPort(std::uint32_t id, const spa_dict* props);
    void bindSettings(std::uint32_t id);
    // Runs `then` on the loop thread once the server has handled every request so far.
    void whenSynced(std::function<void()> then);
    void evaluate(Bound& node);
    void evaluateAll();
    PipeWireNode describe(const Bound& node, const Bound* device) const;

    std::shared_ptr<PipeWireConnection> connection_;
    Callbacks callbacks_;
    pw_registry* registry_ = nullptr;
    spa_hook registryListener_{};
    spa_hook coreListener_{};
    pw_metadata* settings_ = nullptr;
    std::uint32_t settingsId_ = 0;
    spa_hook settingsListener_{};
    std::map<std::uint32_t, std::unique_ptr<Bound>> nodes_;
    std::map<std::uint32_t, std::unique_ptr<Bound>> devices_;
    std::map<std::uint32_t, Port> ports_;
    std::vector<std::pair<int, std::function<void()>>> pendingSyncs_;
    bool settled_ = false;
};

}  // namespace platform::audio::pipewire
