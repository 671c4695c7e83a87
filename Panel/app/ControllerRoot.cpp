#include "Panel/app/CompositionRoot.h"

#include "platform/audio/alsa/AlsaAudioSystem.h"
#include "platform/usb/LibusbBus.h"

namespace shell {

ShellServices controllerServices() {
    return withDevices(programServices(), platform::audio::alsa::AlsaAudioSystem::create(),
                       std::make_shared<platform::usb::LibusbBus>());
}

}  // namespace shell
