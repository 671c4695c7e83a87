#pragma once
// What the server tells about one capture source (monitors of sinks left out).
#include <pulse/pulseaudio.h>

#include <cstdint>
#include <string>

namespace platform::audio::pulse {

struct PulseSource {
    std::uint32_t index = PA_INVALID_INDEX;
    std::string name;         // the source's name: the stream's target, stable across a re-plug
    std::string displayName;  // USB product name, else the description, else the name
    bool isUsb = false;
    std::uint16_t usbVendor = 0;
    std::uint16_t usbProduct = 0;
    std::uint32_t rate = 0;
    pa_channel_map channels{};

    static PulseSource from(const pa_source_info& info);
};

}  // namespace platform::audio::pulse
