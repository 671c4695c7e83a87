// The real program's choice of audio layer: PipeWire when a PipeWire server answers,
// else PulseAudio when a PulseAudio server does, the card's raw PCM through ALSA when
// none does. Run against a private PipeWire (with-pipewire.sh) or a private PulseAudio
// (with-pulseaudio.sh); the ALSA case points the clients at an empty runtime folder,
// where no server answers.
#include "Panel/app/CompositionRoot.h"
#include "platform/audio/alsa/AlsaAudioSystem.h"
#include "platform/audio/pipewire/PipeWireAudioSystem.h"
#include "platform/audio/pulse/PulseAudioSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() { qputenv(name_, old_); }

private:
    const char* name_;
    QByteArray old_;
};

TEST(ControllerRoot, MetersThroughPipeWireWhenAServerAnswers) {
    testing_support::ensureCoreApplication();
    const auto system = shell::controllerServices().makeDeviceWrapper();
    EXPECT_TRUE(dynamic_cast<platform::audio::pipewire::PipeWireAudioSystem*>(system.get()));
}

TEST(ControllerRoot, MetersThroughPulseAudioWhenOnlyAPulseAudioServerAnswers) {
    testing_support::ensureCoreApplication();
    const auto system = shell::controllerServices().makeDeviceWrapper();
    EXPECT_TRUE(dynamic_cast<platform::audio::pulse::PulseAudioSystem*>(system.get()));
}

TEST(ControllerRoot, UsesAlsaWhenNoSoundServerAnswers) {
    testing_support::ensureCoreApplication();
    QTemporaryDir empty;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", empty.path().toUtf8());
    const auto system = shell::controllerServices().makeDeviceWrapper();
    EXPECT_TRUE(dynamic_cast<platform::audio::alsa::AlsaAudioSystem*>(system.get()));
}

}  // namespace
