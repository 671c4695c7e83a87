#pragma once
// What the window shell asks of the rest of the program. The composition roots fill
// it in: Plovik_Controller with libusb and ALSA, Plovik_Demo and the tests with the
// simulated interface. The shell itself never chooses an implementation.
#include <QString>

#include <functional>
#include <memory>

class QAVAudioHelper;
class QWidget;
namespace platform::audio {
class AudioDevice;
class AudioSystem;
}  // namespace platform::audio

namespace shell {

using DevicePtr = std::shared_ptr<platform::audio::AudioDevice>;

struct ShellServices {
    // The audio device wrapper's root object; the window controller holds it for the
    // whole process.
    std::function<std::shared_ptr<platform::audio::AudioSystem>()> makeDeviceWrapper;

    // Starts the USB device monitor; a plugged-in interface is announced inside.
    std::function<void()> startUsbMonitor;

    // The audio binding: created at the first bind, handed every later device.
    std::function<QAVAudioHelper*(const DevicePtr&)> makeAudioHelper;
    std::function<void(QAVAudioHelper*, const DevicePtr&, bool restore)> setAudioDevice;
    // Sets every meter engine's level to 0 and stops its audio engine.
    std::function<void()> stopMeterEngines;

    std::function<void()> registerLoginItem;
    std::function<void()> setupBugReport;
    // Tells a running login launcher to quit.
    std::function<void()> postLauncherNotice;

    std::function<void()> importPreset;
    std::function<void()> exportPreset;

    // The main panel; the shell adds it to its view and pins it to the edges.
    std::function<QWidget*(QWidget* parent)> makeMainView;
};

}  // namespace shell
