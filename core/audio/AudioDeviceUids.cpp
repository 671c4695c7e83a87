/*
 * Builds a callable that lists the system's devices afresh on each call, skipping null devices and
 * those without a UID, and owns no share in the system.
 */
#include "core/audio/AudioDeviceUids.h"

IOUSBHelper::AudioDeviceUidSource audioDeviceUidSource(std::weak_ptr<const platform::audio::AudioSystem> system) {
    return [system]() -> std::optional<std::vector<IOUSBHelper::AudioDeviceEntry>> {
        const auto live = system.lock();
        if (!live) return std::nullopt;
        std::vector<IOUSBHelper::AudioDeviceEntry> entries;
        for (const auto& device : live->devices()) {
            if (!device) continue;
            if (auto uid = device->uid()) entries.push_back({*uid, device->modelUid()});
        }
        return entries;
    };
}
