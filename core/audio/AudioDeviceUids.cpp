#include "core/audio/AudioDeviceUids.h"

IOUSBHelper::AudioDeviceUidSource audioDeviceUidSource(std::weak_ptr<const platform::audio::AudioSystem> system) {
    return [system]() -> std::optional<std::vector<QString>> {
        const auto live = system.lock();
        if (!live) return std::nullopt;
        const QStringList uids = platform::audio::audioDeviceUids(*live);
        return std::vector<QString>(uids.begin(), uids.end());
    };
}
