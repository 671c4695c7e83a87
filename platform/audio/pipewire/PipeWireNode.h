#pragma once
// What the registry tells about one capture node, once its info, its ports and its
// Device's info have arrived.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio::pipewire {

struct PipeWireNode {
    std::uint32_t globalId = 0;
    std::string serial;        // object.serial: the stream's target
    std::string nodeName;      // node.name: stable across a re-plug
    std::string displayName;   // USB product name, else the description, else node.name
    bool isUsb = false;
    std::uint16_t usbVendor = 0;
    std::uint16_t usbProduct = 0;
    std::vector<std::string> channels;  // audio.channel of each output port, in port order
};

}  // namespace platform::audio::pipewire
