#pragma once
// What udev tells about one sound card.
#include <cstdint>
#include <string>

namespace platform::audio::alsa {

struct SoundCardInfo {
    int cardIndex = -1;        // N of /dev/snd/controlCN and "hw:N"
    std::string cardId;        // the card's ALSA id ("id" attribute), e.g. "Plovik"
    std::string name;          // USB product name, else the card id
    std::string syspath;       // the card's sysfs path: the key of udev events
    bool isUsb = false;
    std::uint16_t usbVendor = 0;
    std::uint16_t usbProduct = 0;
};

}  // namespace platform::audio::alsa
