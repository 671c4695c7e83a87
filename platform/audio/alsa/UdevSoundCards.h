#pragma once
// Sound cards as udev sees them: enumeration and a hotplug monitor. The monitor's
// socket is watched by the Qt event loop of the thread that made it (the main thread),
// so arrivals and removals are reported there.
#include "platform/audio/alsa/SoundCardInfo.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct udev;
struct udev_device;
struct udev_monitor;
class QSocketNotifier;

namespace platform::audio::alsa {

// Shared libudev context.
class UdevContext {
public:
    static std::shared_ptr<UdevContext> create();  // null when libudev cannot start
    ~UdevContext();
    struct udev* handle() const { return udev_; }

private:
    struct udev* udev_ = nullptr;
};

// The card a "sound" device stands for; absent for the card's children (pcmC1D0c,
// controlC1, ...) and for devices that are not cards.
std::optional<SoundCardInfo> soundCardFromDevice(udev_device* device);

// Every sound card present, by card index.
std::vector<SoundCardInfo> enumerateSoundCards(const UdevContext& context);

// Whether the card has a capture PCM device (a pcmC<N>D<M>c child) in sysfs.
bool hasCaptureNode(const UdevContext& context, const SoundCardInfo& card);

class UdevCardMonitor : public QObject {
    Q_OBJECT
public:
    enum class Action { added, changed, removed };
    using Handler = std::function<void(Action, const SoundCardInfo&)>;

    // Null when the monitor cannot be set up.
    static std::unique_ptr<UdevCardMonitor> create(std::shared_ptr<UdevContext> context, Handler handler);
    ~UdevCardMonitor() override;

private:
    UdevCardMonitor(std::shared_ptr<UdevContext> context, udev_monitor* monitor, Handler handler);
    void readEvents();

    std::shared_ptr<UdevContext> context_;
    udev_monitor* monitor_;
    Handler handler_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform::audio::alsa
