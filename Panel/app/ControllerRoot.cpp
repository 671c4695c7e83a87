#include "Panel/app/CompositionRoot.h"

#include "platform/audio/alsa/AlsaAudioSystem.h"
#include "platform/audio/pipewire/PipeWireAudioSystem.h"
#include "platform/audio/pulse/PulseAudioSystem.h"
#include "platform/usb/LibusbBus.h"

namespace shell {

namespace {

// The sound server owns the interface on a desktop: meter through it when one
// answers (PipeWire natively, else a PulseAudio server), and open the card's raw PCM
// only when none does.
std::shared_ptr<platform::audio::AudioSystem> sharedAudioSystem() {
    if (auto pipewire = platform::audio::pipewire::PipeWireAudioSystem::create()) return pipewire;
    if (auto pulse = platform::audio::pulse::PulseAudioSystem::create()) return pulse;
    return platform::audio::alsa::AlsaAudioSystem::create();
}

}  // namespace

ShellServices controllerServices() {
    return withDevices(programServices(), sharedAudioSystem(), std::make_shared<platform::usb::LibusbBus>());
}

}  // namespace shell
