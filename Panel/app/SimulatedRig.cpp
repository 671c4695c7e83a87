/*
 * Joins one simulated interface to both a simulated audio system and a simulated USB bus, so that
 * the two layers see the same hardware. wire puts both into a service table.
 */
#include "Panel/app/SimulatedRig.h"

#include "BuildSettings.h"
#include "Panel/app/CompositionRoot.h"
#include "platform/usb/SimulatedUsbBus.h"

namespace {
platform::sim::SimulatedInterface::Identity configuredIdentity() {
    platform::sim::SimulatedInterface::Identity identity;
    identity.vendorId = static_cast<std::uint16_t>(build::usbVendorId);
    identity.productId = static_cast<std::uint16_t>(build::usbProductId);
    return identity;
}
}  // namespace

// The members are initialised in their declared order; hardware_ has to come first because the
// audio system is created from it.
SimulatedRig::SimulatedRig(platform::sim::Pacing pacing)
    : hardware_(std::make_shared<platform::sim::SimulatedInterface>(configuredIdentity())),
      audioSystem_(platform::sim::SimulatedAudioSystem::create(*hardware_, pacing)),
      usbBus_(std::make_shared<platform::usb::SimulatedUsbBus>()) {
    usbBus_->addDevice(hardware_);
}

SimulatedRig::~SimulatedRig() = default;

shell::ShellServices SimulatedRig::wire(shell::ShellServices services) const {
    return shell::withDevices(std::move(services), audioSystem_, usbBus_);
}
