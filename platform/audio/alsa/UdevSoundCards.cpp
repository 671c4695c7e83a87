/*
 * Turns udev devices into SoundCardInfo records, for a scan of the cards present and for hotplug
 * events alike. soundCardFromDevice() is the filter on both paths, so the scan and the monitor
 * agree on what counts as a card. The monitor's netlink socket is watched by a QSocketNotifier,
 * and the handler runs inside readEvents() on that event loop.
 */
#include "platform/audio/alsa/UdevSoundCards.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::audio::alsa {

std::shared_ptr<UdevContext> UdevContext::create() {
    struct udev* handle = udev_new();
    if (!handle) return nullptr;
    auto context = std::shared_ptr<UdevContext>(new UdevContext);
    context->udev_ = handle;
    return context;
}

UdevContext::~UdevContext() {
    if (udev_) udev_unref(udev_);
}

namespace {

// A missing attribute reads as an empty string, which the callers use as their sign to fall back.
// The copy outlives the device.
std::string attribute(udev_device* device, const char* name) {
    const char* value = udev_device_get_sysattr_value(device, name);
    return value ? std::string(value) : std::string();
}

// sysfs ids are four hexadecimal digits; anything else reads as 0.
std::uint16_t hexId(const std::string& text) {
    if (text.empty() || text.size() > 4) return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // The whole text must parse: "00ff" gives 255, while "12g4" stops at the g and gives 0.
    return (end && *end == '\0') ? static_cast<std::uint16_t>(value) : 0;
}

// "card" followed by digits only.
int cardIndexOfSysname(const char* sysname) {
    if (!sysname || std::strncmp(sysname, "card", 4) != 0) return -1;
    const char* digits = sysname + 4;
    // Four digits at most keep the number well within int for atoi. "card12" gives 12, a bare
    // "card" gives -1, and "controlC1" already failed on the prefix.
    if (*digits == '\0' || std::strlen(digits) > 4) return -1;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
    }
    return std::atoi(digits);
}

}  // namespace

std::optional<SoundCardInfo> soundCardFromDevice(udev_device* device) {
    if (!device) return std::nullopt;
    const char* subsystem = udev_device_get_subsystem(device);
    if (!subsystem || std::strcmp(subsystem, "sound") != 0) return std::nullopt;
    const int index = cardIndexOfSysname(udev_device_get_sysname(device));
    if (index < 0) return std::nullopt;

    SoundCardInfo info;
    info.cardIndex = index;
    info.syspath = udev_device_get_syspath(device);
    info.cardId = attribute(device, "id");
    // Walks up to the USB device and not just to its interface, because the ids and the product
    // name belong to the device. The parent is borrowed from the child device and must not be
    // unreferenced.
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
        info.isUsb = true;
        info.usbVendor = hexId(attribute(usb, "idVendor"));
        info.usbProduct = hexId(attribute(usb, "idProduct"));
        info.name = attribute(usb, "product");
    }
    // The name is never empty: USB product, then card id, then for example "card2".
    if (info.name.empty()) info.name = info.cardId;
    if (info.name.empty()) info.name = "card" + std::to_string(index);
    return info;
}

std::vector<SoundCardInfo> enumerateSoundCards(const UdevContext& context) {
    std::vector<SoundCardInfo> cards;
    udev_enumerate* enumerate = udev_enumerate_new(context.handle());
    if (!enumerate) return cards;
    // This also matches the PCM and control nodes of each card; soundCardFromDevice() drops them
    // below.
    udev_enumerate_add_match_subsystem(enumerate, "sound");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        // Null when the device vanished after the scan. soundCardFromDevice() accepts that, but
        // the unref is guarded.
        udev_device* device = udev_device_new_from_syspath(context.handle(), udev_list_entry_get_name(entry));
        if (auto card = soundCardFromDevice(device)) cards.push_back(std::move(*card));
        if (device) udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    // The scan's order does not follow the card index, hence the sort.
    std::sort(cards.begin(), cards.end(),
              [](const SoundCardInfo& a, const SoundCardInfo& b) { return a.cardIndex < b.cardIndex; });
    return cards;
}

bool hasCaptureNode(const UdevContext& context, const SoundCardInfo& card) {
    // A card that has been unplugged since it was listed has no device at this path and counts as
    // having no capture.
    udev_device* parent = udev_device_new_from_syspath(context.handle(), card.syspath.c_str());
    if (!parent) return false;
    bool found = false;
    if (udev_enumerate* enumerate = udev_enumerate_new(context.handle())) {
        udev_enumerate_add_match_subsystem(enumerate, "sound");
        // Limits the scan to the card's own subtree, so another card's capture node cannot match.
        udev_enumerate_add_match_parent(enumerate, parent);
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            const std::string path = udev_list_entry_get_name(entry);
            const std::string name = path.substr(path.find_last_of('/') + 1);
            // The last letter gives the direction: pcmC1D0c is capture, pcmC1D0p playback. back()
            // is only reached once the prefix matched, so the name is not empty there.
            if (name.rfind("pcmC", 0) == 0 && name.back() == 'c') found = true;
        }
        udev_enumerate_unref(enumerate);
    }
    udev_device_unref(parent);
    return found;
}

std::unique_ptr<UdevCardMonitor> UdevCardMonitor::create(std::shared_ptr<UdevContext> context,
                                                         Handler handler) {
    if (!context) return nullptr;
    // The "udev" source delivers events after the udev rules were applied; "kernel" would deliver
    // them before.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context->handle(), "udev");
    if (!monitor) return nullptr;
    // The filter is set before receiving starts, so events of other subsystems do not queue up.
    // The null devtype matches any device type.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        // No UdevCardMonitor owns the monitor yet, so it is released by hand.
        udev_monitor_unref(monitor);
        return nullptr;
    }
    return std::unique_ptr<UdevCardMonitor>(new UdevCardMonitor(std::move(context), monitor, std::move(handler)));
}

UdevCardMonitor::UdevCardMonitor(std::shared_ptr<UdevContext> context, udev_monitor* monitor, Handler handler)
    : context_(std::move(context)), monitor_(monitor), handler_(std::move(handler)) {
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

UdevCardMonitor::~UdevCardMonitor() {
    // The notifier goes first, because releasing the monitor closes the socket it watches. Left to
    // QObject's child cleanup, it would be deleted only after that.
    delete notifier_;
    udev_monitor_unref(monitor_);
}

// Runs when the socket becomes readable. On a removal the sysfs attributes are usually gone, so
// the card's id and name may be fallbacks; syspath and cardIndex are what identify it.
void UdevCardMonitor::readEvents() {
    // The socket is non-blocking: drain every queued event.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        std::optional<SoundCardInfo> card = soundCardFromDevice(device);
        udev_device_unref(device);
        if (!card || !action || !handler_) continue;
        if (std::strcmp(action, "add") == 0) {
            handler_(Action::added, *card);
        } else if (std::strcmp(action, "remove") == 0) {
            handler_(Action::removed, *card);
        } else if (std::strcmp(action, "change") == 0) {
            handler_(Action::changed, *card);
        }
    }
}

}  // namespace platform::audio::alsa
