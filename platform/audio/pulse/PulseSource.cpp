/*
 * Copies what the server tells about a source into a PulseSource, so that the result outlives the
 * callback whose library pointers it was read from.
 */
#include "platform/audio/pulse/PulseSource.h"

#include "platform/audio/UsbIdentity.h"

namespace platform::audio::pulse {

namespace {

std::string property(const pa_proplist* list, const char* key) {
    // Building a std::string from null is undefined, so a missing list or key becomes an empty
    // text.
    const char* value = list ? pa_proplist_gets(list, key) : nullptr;
    return value ? value : "";
}

}  // namespace

PulseSource PulseSource::from(const pa_source_info& info) {
    PulseSource source;
    source.index = info.index;
    source.name = info.name ? info.name : "";
    const std::string bus = property(info.proplist, PA_PROP_DEVICE_BUS);
    // "1fc9" as udev gives it to the server, or "0x1fc9": both read in base 16.
    const UsbIds ids = usbIdsFrom(property(info.proplist, PA_PROP_DEVICE_VENDOR_ID),
                                  property(info.proplist, PA_PROP_DEVICE_PRODUCT_ID), bus, 16);
    source.isUsb = ids.isUsb;
    source.usbVendor = ids.vendor;
    source.usbProduct = ids.product;
    source.displayName = property(info.proplist, PA_PROP_DEVICE_PRODUCT_NAME);
    if (source.displayName.empty() && info.description) source.displayName = info.description;
    // With neither product name nor description the source's name is shown, so this is empty only
    // if that is too.
    if (source.displayName.empty()) source.displayName = source.name;
    source.rate = info.sample_spec.rate;
    source.channels = info.channel_map;
    return source;
}

}  // namespace platform::audio::pulse
