#pragma once
// The simulated interface seen through both the USB and the audio layer: the demo
// program runs the window on it, and the shell's tests drive plug-ins with it.
#include "Panel/app/ShellServices.h"
#include "platform/sim/SimulatedAudioSystem.h"
#include "platform/sim/SimulatedInterface.h"

#include <memory>

namespace platform::usb {
class SimulatedUsbBus;
}

class SimulatedRig {
public:
    explicit SimulatedRig(platform::sim::Pacing pacing = platform::sim::Pacing::realTime);
    ~SimulatedRig();

    platform::sim::SimulatedInterface& hardware() { return *hardware_; }
    const std::shared_ptr<platform::sim::SimulatedAudioSystem>& audioSystem() const { return audioSystem_; }
    const std::shared_ptr<platform::usb::SimulatedUsbBus>& usbBus() const { return usbBus_; }

    // The services with this rig's audio system as the device wrapper and a USB monitor
    // started on this rig's bus.
    shell::ShellServices wire(shell::ShellServices services) const;

    void plug() { hardware_->plug(); }
    void unplug() { hardware_->unplug(); }

private:
    std::shared_ptr<platform::sim::SimulatedInterface> hardware_;
    std::shared_ptr<platform::sim::SimulatedAudioSystem> audioSystem_;
    std::shared_ptr<platform::usb::SimulatedUsbBus> usbBus_;
};
