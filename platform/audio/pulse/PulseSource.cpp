#include "platform/audio/pulse/PulseSource.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::audio::pulse {

namespace {

std::string property(const pa_proplist* list, const char* key) {
    const char* value = list ? pa_proplist_gets(list, key) : nullptr;
    return value ? value : "";
}

// "1fc9" (as udev gives it to the server) or "0x1fc9"; false when unreadable.
bool parseUsbId(const std::string& text, std::uint16_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (errno != 0 || !end || *end != '\0' || value > 0xFFFF) return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

PulseSource PulseSource::from(const pa_source_info& info) {
    PulseSource source;
    source.index = info.index;
    source.name = info.name ? info.name : "";
    const std::string bus = property(info.proplist, PA_PROP_DEVICE_BUS);
    source.isUsb = parseUsbId(property(info.proplist, PA_PROP_DEVICE_VENDOR_ID), source.usbVendor) &&
                   parseUsbId(property(info.proplist, PA_PROP_DEVICE_PRODUCT_ID), source.usbProduct) &&
                   (bus.empty() || bus == "usb");
    if (!source.isUsb) source.usbVendor = source.usbProduct = 0;
    source.displayName = property(info.proplist, PA_PROP_DEVICE_PRODUCT_NAME);
    if (source.displayName.empty() && info.description) source.displayName = info.description;
    if (source.displayName.empty()) source.displayName = source.name;
    source.rate = info.sample_spec.rate;
    source.channels = info.channel_map;
    return source;
}

}  // namespace platform::audio::pulse
