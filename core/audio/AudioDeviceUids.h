#pragma once
// Hands the USB monitor the UIDs and model UIDs of an audio system's devices, in
// system order.
#include "core/usb/IOUSBHelper.h"
#include "platform/audio/AudioSystem.h"

#include <memory>

// The source reads the system while it lives and reports no list once it is gone.
IOUSBHelper::AudioDeviceUidSource audioDeviceUidSource(std::weak_ptr<const platform::audio::AudioSystem> system);
