// Arms the crash reporter as the program's start-up does, then ends the way its
// argument says, so the test's next start finds the report it left.
#include "core/crash/BugReport.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/PropertyListeners.h"
#include "platform/audio/alsa/AlsaCaptureStream.h"
#include "platform/sim/SimulatedAudioSystem.h"
#include "tests/platform/audio/alsa/AlsaTestPcms.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Sanitizer instrumentation is switched off here so that the store itself raises SIGSEGV at
// address 0. With it on, the sanitizer could stop the program with its own message first.
__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) void writeThroughNull() {
    // Volatile on the pointer and on what it points to makes the compiler reload the address and
    // carry out the store. Otherwise it could use the known null to drop the write as undefined
    // behaviour.
    volatile int* volatile target = nullptr;
    *target = 42;
}

// Each frame keeps a buffer alive across the call, so the recursion cannot become a loop.
volatile int g_depthLimit = -1;  // never reached

__attribute__((noinline)) int overflowStack(int depth) {
    // The limit is volatile, so it is reloaded at each depth and the compiler cannot prove that
    // the recursion has no end.
    if (depth == g_depthLimit) return 0;
    // With at least 1 KiB per frame, a stack of 8 MiB is used up within 8192 calls.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return overflowStack(depth + 1) + frame[0];
}

// Several threads fault at the same moment, as when one crash brings down its neighbours.
[[noreturn]] void crashManyThreads() {
    std::atomic<int> ready{0};
    constexpr int count = 8;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&ready] {
            ready.fetch_add(1);
            // A busy wait lets all eight threads leave the loop almost together; a blocking wait
            // would wake them one after the other.
            while (ready.load() < count) {
            }
            writeThroughNull();
        });
    }
    // Joining keeps `ready` alive for the workers that hold a reference to it until a fault ends
    // the process.
    for (std::thread& thread : threads) thread.join();
    std::abort();  // not reached
}

// The workers overflow inside the code they run for us: a listener, a render notification.
platform::audio::Status overflowingListener(platform::audio::AudioDevice*, const platform::audio::PropertyAddress*,
                                            std::uint32_t, void*) {
    return overflowStack(0);
}

platform::audio::Status overflowingRender(void*, std::uint32_t*, const platform::audio::AudioTimeStamp*,
                                          std::uint32_t, std::uint32_t, platform::audio::AudioBufferList*) {
    return overflowStack(0);
}

// The main thread only has to stay alive, since the worker's signal ends the whole process. The 20
// seconds stay below the 30 that crashChild() waits, so a missing crash shows as exit code 3 and
// not as a timeout.
[[noreturn]] void waitForTheCrash() {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::exit(3);  // the worker never crashed
}

[[noreturn]] void overflowOnTheListenerThread() {
    platform::audio::PropertyListeners listeners(nullptr);
    const platform::audio::PropertyAddress address;
    listeners.add(address, &overflowingListener, nullptr);
    listeners.fire(address);
    waitForTheCrash();
}

// The notification is registered before start(), so it is in place when the first block is
// rendered. Exit code 4 tells a failed start from a crash that did not come.
[[noreturn]] void startEngine(platform::audio::InputEngine& engine, platform::audio::ObjectId device) {
    engine.setCurrentDevice(device);
    const std::int32_t map[] = {0, 1};
    engine.setChannelMap(map, 2);
    engine.addRenderNotify(&overflowingRender, nullptr);
    if (!engine.prepare() || !engine.start(nullptr)) std::exit(4);
    waitForTheCrash();
}

[[noreturn]] void overflowOnTheSimulatedDevicesThread() {
    platform::sim::SimulatedInterface::Identity identity;
    identity.vendorId = 0x1A2B;
    identity.productId = 0x00C4;
    identity.productName = "Plovik Mixer";
    // The device thread may use these locals until the end: startEngine() does not return, and
    // std::exit() does not destroy automatic objects.
    platform::sim::SimulatedInterface hardware(identity);
    hardware.plug();
    auto system = platform::sim::SimulatedAudioSystem::create(hardware, platform::sim::Pacing::realTime);
    auto device = system->device();
    auto engine = device->makeInputEngine();
    startEngine(*engine, device->id());
}

// One sound card's capture thread, reading a file through alsa-lib's file plugin.
[[noreturn]] void overflowOnTheCaptureThread() {
    using namespace platform::audio;
    // Answers every device id with the same fanout, so the id 7 set below is arbitrary. The 512
    // frames match the size given to the stream.
    struct Source : CaptureSource {
        std::shared_ptr<CaptureFanout> fanout = std::make_shared<CaptureFanout>();
        std::shared_ptr<CaptureFanout> captureFor(ObjectId) override { return fanout; }
        std::optional<std::uint32_t> bufferFrameSizeOf(ObjectId) override { return 512; }
    };
    QTemporaryDir dir;
    const std::string in = dir.filePath("in.raw").toStdString();
    alsa_test::writeSignalFile(in, 2, 48000);
    auto config = alsa::AlsaConfig::fromText(
        alsa_test::filePcmConfig("crash_in", 2, in, dir.filePath("out.raw").toStdString()));
    if (!config) std::exit(5);
    auto source = std::make_shared<Source>();
    FanoutInputEngine engine(source);
    engine.connect({48000, 2, false});
    // The stream and the engine share one fanout, which is how the engine's render notification
    // comes to run on the capture thread.
    alsa::AlsaCaptureStream stream({"crash_in", config, 2, 512}, source->fanout);
    engine.setCurrentDevice(7);
    const std::int32_t map[] = {0, 1};
    engine.setChannelMap(map, 2);
    engine.addRenderNotify(&overflowingRender, nullptr);
    // The engine starts before the stream, so it is ready when the first captured block arrives.
    if (!engine.prepare() || !engine.start(nullptr) || !stream.start(48000)) std::exit(4);
    waitForTheCrash();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The fixture in UploadTests.cpp sets the same two names. Qt builds the program's data folder
    // from them, so both places must change together.
    QCoreApplication::setOrganizationName(QStringLiteral("QAV"));
    QCoreApplication::setApplicationName(QStringLiteral("Plovik_Controller"));
    // A null address arms the reporter without uploading. It must come before the mode is acted
    // on, or the crash would leave no report.
    setupBugReport(QString());
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "null-write") == 0) writeThroughNull();
    if (std::strcmp(mode, "stack-overflow") == 0) return overflowStack(0);
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "threads") == 0) crashManyThreads();
    // Nothing catches this, so std::terminate() runs and ends in SIGABRT.
    if (std::strcmp(mode, "exception") == 0) throw std::runtime_error("mixer state lost");
    if (std::strcmp(mode, "listener-overflow") == 0) overflowOnTheListenerThread();
    if (std::strcmp(mode, "render-overflow") == 0) overflowOnTheSimulatedDevicesThread();
    if (std::strcmp(mode, "capture-overflow") == 0) overflowOnTheCaptureThread();
    return 0;
}
