#pragma once
// The composition roots: which implementation each service of the shell gets.
#include "Panel/app/ShellServices.h"

#include <memory>

namespace platform::usb {
class UsbBus;
}

namespace shell {

// What both programs share: the audio binding, the login item, the crash-report
// start-up, the launcher notice, the preset dialogs and the main panel.
ShellServices programServices();

// Adds the device side: the audio device wrapper and the USB monitor started on the
// bus, with the monitor's audio UID lookup reading the same wrapper.
ShellServices withDevices(ShellServices services, std::shared_ptr<platform::audio::AudioSystem> audioSystem,
                          std::shared_ptr<platform::usb::UsbBus> usbBus);

// Plovik_Controller: libusb; PipeWire when a PipeWire server answers, else PulseAudio
// when a PulseAudio server does, else ALSA.
ShellServices controllerServices();

}  // namespace shell
