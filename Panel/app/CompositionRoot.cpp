/*
 * Builds the table of functions through which the shell reaches the rest of the program.
 * programServices fills in the entries that need no particular device layer, and withDevices adds
 * the audio wrapper and the monitor start to a table it is given. Building the table starts
 * nothing: each function does its work when the shell calls it.
 */
#include "Panel/app/CompositionRoot.h"

#include "Panel/UI/LikeWindowsPanel/QAVMainContainView.h"
#include "Panel/preset/QAVExportFilePanels.h"
#include "core/audio/AudioDeviceUids.h"
#include "core/audio/Engine.h"
#include "core/audio/QAVAudioHelper.h"
#include "core/crash/BugReport.h"
#include "core/login/AppAutoStartUtils.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/IOUSBHelper.h"
#include "core/usb/USBMonitor.h"
#include "platform/session/SessionBus.h"

namespace shell {

namespace {

void stopEveryMeterEngine() {
    // The list may not exist yet, and single entries or their engines may be null, so each level
    // is checked.
    auto& units = QAVShareHelper::shared().inputUnits;
    if (!units) return;
    for (const auto& unit : *units) {
        if (!unit) continue;
        unit->setLevel(0.0);
        if (unit->engine) unit->engine->stop();
    }
}

}  // namespace

ShellServices programServices() {
    ShellServices services;
    services.makeAudioHelper = [](const DevicePtr& device) -> QAVAudioHelper* {
        return new QAVAudioHelper(device);  // kept to the end of the process
    };
    services.setAudioDevice = [](QAVAudioHelper* audio, const DevicePtr& device, bool restore) {
        audio->setDevice(device, restore);
    };
    services.stopMeterEngines = stopEveryMeterEngine;
    services.registerLoginItem = [] { AppAutoStartUtils::setLaunchAtLogin(true); };
    services.setupBugReport = [] { setupBugReport(); };
    services.postLauncherNotice = [] { platform::session::postLauncherTerminateNotice(); };
    services.importPreset = [] { QAVExportFilePanels::entranceFile(); };
    services.exportPreset = [] { QAVExportFilePanels::exportFile(); };
    services.makeMainView = [](QWidget* parent) -> QWidget* { return new QAVMainContainView(parent); };
    return services;
}

ShellServices withDevices(ShellServices services, std::shared_ptr<platform::audio::AudioSystem> audioSystem,
                          std::shared_ptr<platform::usb::UsbBus> usbBus) {
    // The lambdas hold shared pointers by value, so the audio system lives as long as any copy of
    // the table.
    services.makeDeviceWrapper = [audioSystem] { return audioSystem; };
    services.startUsbMonitor = [audioSystem, usbBus] {
        // The UID source and the bus are set before the monitor starts, because a plugged-in
        // interface is already handled inside initMonDevice.
        IOUSBHelper::setAudioDeviceUidSource(audioDeviceUidSource(audioSystem));
        setUsbBus(usbBus);
        initMonDevice();
    };
    return services;
}

}  // namespace shell
