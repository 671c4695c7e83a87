// Sound cards found through udev, on a sysfs tree and uevents that umockdev emulates
// (run under umockdev-wrapper); their PCMs are file-plugin stand-ins.
// glib names a struct member "signals": include it before Qt defines that word.
#include <umockdev.h>

#include "platform/audio/alsa/AlsaAudioSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/platform/audio/alsa/AlsaTestPcms.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

using namespace platform::audio;
using namespace platform::audio::alsa;

namespace {

constexpr std::uint32_t kMixerChannels = 16;

// Looks for the preload library that umockdev-wrapper puts into the environment. An unset variable
// counts as not running under it.
bool underUmockdev() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "umockdev-preload");
}

class UdevCards : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from here at once and leaves testbed_ null, and TearDown still runs; it
        // uses that null to tell that no observers were added.
        if (!underUmockdev()) GTEST_SKIP() << "needs umockdev-wrapper";
        testing_support::ensureCoreApplication();
        ASSERT_TRUE(dir_.isValid());
        const std::string in = dir_.filePath("in.raw").toStdString();
        alsa_test::writeSignalFile(in, kMixerChannels, 4096);
        // Kept as a member because the test of shared captures replaces this file with a pipe
        // under the same path.
        mixerInput_ = dir_.filePath("mixer.raw").toStdString();
        alsa_test::writeSignalFile(mixerInput_, kMixerChannels, 4096);
        // Three PCMs in one configuration: 16 channels, stereo, and one that has a playback side
        // but no capture side. options() decides by name which card gets which.
        config_ = AlsaConfig::fromText(
            alsa_test::filePcmConfig("mixer_pcm", kMixerChannels, mixerInput_, dir_.filePath("out16.raw").toStdString()) +
            alsa_test::filePcmConfig("stereo_pcm", 2, in, dir_.filePath("out2.raw").toStdString()) +
            // Plays, but its capture cannot be opened, as a card's whose capture is busy.
            "pcm.capture_busy { type asym playback.pcm \"mixer_pcm\" }\n");
        ASSERT_TRUE(config_);
        testbed_ = umockdev_testbed_new();
        pci_ = umockdev_testbed_add_device(testbed_, "pci", "0000:00:1f.3", nullptr, "vendor", "0x8086\n", nullptr,
                                           nullptr);
        hub_ = umockdev_testbed_add_device(testbed_, "usb", "usb1", nullptr, "idVendor", "1d6b\n", "idProduct",
                                           "0002\n", nullptr, "DEVTYPE", "usb_device", nullptr);
        // The parent in the device tree decides the kind of card: this one hangs below a PCI
        // device and is expected as built-in, the next below a USB interface and is expected as
        // USB.
        builtIn_ = addCard(pci_, "card0", "PCH");
        mixerUsb_ = addUsbDevice("1-1", "1fc9", "8260", "Plovik Mixer");
        mixerCard_ = addCard(usbInterfaceOf(mixerUsb_, "1-1:1.0"), "card1", "Plovik");
        notifications_.clear();
        // Added before a test creates its system, so no announcement can slip by. The callbacks
        // use this fixture, so TearDown has to remove both tokens.
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            kDeviceListChangedNotification, [this](const platform::Notification& n) { record(n); }, nullptr);
        defaultToken_ = platform::NotificationCenter::defaultCenter().addObserver(
            kDefaultOutputChangedNotification, [this](const platform::Notification&) { ++defaultChanges_; },
            nullptr);
    }

    void TearDown() override {
        // The system goes first, while the emulated devices it watches still exist.
        system_.reset();
        if (testbed_) {
            platform::NotificationCenter::defaultCenter().removeObserver(token_);
            platform::NotificationCenter::defaultCenter().removeObserver(defaultToken_);
            g_object_unref(testbed_);
        }
        // After a skipped SetUp these are still null, which g_free accepts.
        for (gchar* path : {pci_, hub_, builtIn_, mixerUsb_, mixerCard_}) g_free(path);
        for (gchar* path : extra_) g_free(path);
    }

    // A card's PCM: card0 plays and records stereo, the USB cards have the 16-channel
    // PCM; a card named "late" has none until lateReady_ is set, and one named "busy"
    // cannot capture until captureFree_ is set.
    AlsaAudioSystem::Options options() {
        AlsaAudioSystem::Options o;
        o.config = config_;
        // Looks at the flags on each call, so a test can change a card's PCM while the system
        // runs. The name "not_yet" is not defined in the configuration, so opening it fails until
        // lateReady_ is set.
        o.pcmNameFor = [this](const SoundCardInfo& card) -> std::string {
            if (card.cardId == "late" && !lateReady_.load()) return "not_yet";
            if (card.cardId == "busy" && !captureFree_.load()) return "capture_busy";
            return card.isUsb ? "mixer_pcm" : "stereo_pcm";
        };
        o.mixerNameFor = [](const SoundCardInfo&) { return std::string(); };
        // Short against the 150 ms for which the tests watch that nothing happens, so a wrong
        // announcement has time to show up.
        o.probeRetryDelaySeconds = 0.05;
        return o;
    }

    gchar* addUsbDevice(const char* name, const char* vendor, const char* product, const char* productName) {
        // The variable arguments form two lists of name and value pairs, first the sysfs
        // attributes and then the udev properties, each closed by a null. Leaving out one of the
        // nulls would make the call read on past its arguments. Attribute values end in a newline,
        // as sysfs files do.
        return umockdev_testbed_add_device(testbed_, "usb", name, hub_, "idVendor", (std::string(vendor) + "\n").c_str(),
                                           "idProduct", (std::string(product) + "\n").c_str(), "product",
                                           (std::string(productName) + "\n").c_str(), nullptr, "DEVTYPE",
                                           "usb_device", nullptr);
    }
    gchar* usbInterfaceOf(const gchar* usbDevice, const char* name) {
        gchar* path = umockdev_testbed_add_device(testbed_, "usb", name, usbDevice, "bInterfaceClass", "01\n",
                                                  nullptr, "DEVTYPE", "usb_interface", nullptr);
        // Remembered for TearDown, so callers may use the path as a parent without freeing it. The
        // paths from addUsbDevice and addCard belong to their callers.
        extra_.push_back(path);
        return path;
    }
    gchar* addCard(const gchar* parent, const char* sysname, const char* id) {
        // Takes the card's number from its name: "card2" gives "2". The name must therefore start
        // with "card".
        const std::string number = std::string(sysname).substr(4) + "\n";
        return umockdev_testbed_add_device(testbed_, "sound", sysname, parent, "id", (std::string(id) + "\n").c_str(),
                                           "number", number.c_str(), nullptr, nullptr);
    }

    // Runs for each list change and checks its sender and thread, so these two rules hold in each
    // test that causes one. An entry is the list of added devices, which is empty for a removal.
    void record(const platform::Notification& n) {
        EXPECT_EQ(AudioSystem::senderOf(n.object), system_.get());
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        notifications_.push_back(AudioSystem::addedDevicesOf(n.userInfo));
    }

    // Runs the event loop while it waits, since notifications are delivered there; a plain sleep
    // would never see them. The limit counts steps of 10 ms, 300 by default, not measured time,
    // and the condition is asked once more after the last step.
    bool spinUntil(const std::function<bool()>& done, int ms = 3000) {
        for (int waited = 0; waited < ms; waited += 10) {
            if (done()) return true;
            testing_support::spinEventLoop(10);
        }
        return done();
    }

    // Returns the first match in list order, so "USB:" finds the mixer from SetUp even when other
    // USB cards come after it. Devices without a UID are passed over.
    std::shared_ptr<AudioDevice> deviceWithUidPrefix(const QString& prefix) {
        for (const auto& d : system_->devices()) {
            if (d->uid() && d->uid()->startsWith(prefix)) return d;
        }
        return nullptr;
    }

    testing_support::CleanState clean_;
    QTemporaryDir dir_;
    std::shared_ptr<AlsaConfig> config_;
    std::string mixerInput_;
    UMockdevTestbed* testbed_ = nullptr;
    gchar* pci_ = nullptr;
    gchar* hub_ = nullptr;
    gchar* builtIn_ = nullptr;
    gchar* mixerUsb_ = nullptr;
    gchar* mixerCard_ = nullptr;
    std::vector<gchar*> extra_;
    // Both flags start as true, so a card is held back just in the tests that clear one of them.
    // They are atomic because the system may ask for a PCM name from another thread.
    std::atomic<bool> lateReady_{true};
    std::atomic<bool> captureFree_{true};
    std::shared_ptr<AlsaAudioSystem> system_;
    std::vector<DeviceList> notifications_;
    int defaultChanges_ = 0;
    platform::NotificationCenter::Token token_{};
    platform::NotificationCenter::Token defaultToken_{};
};

TEST_F(UdevCards, PresentCardsAreListedInCardOrderWithTheirIdentity) {
    system_ = AlsaAudioSystem::create(options());
    // Without a working watch the list could still be right here, while the arrival and removal
    // tests would wait in vain.
    ASSERT_TRUE(system_->isWatchingHotplug());
    const DeviceList devices = system_->devices();
    ASSERT_EQ(devices.size(), 2);

    const auto& builtIn = devices[0];
    EXPECT_EQ(builtIn->transportType(), TransportType::builtIn);
    // A built-in card is named by its card id alone and has no model UID.
    EXPECT_EQ(builtIn->uid(), std::optional<QString>("ALSA:PCH"));
    EXPECT_FALSE(builtIn->modelUid().has_value());
    EXPECT_EQ(builtIn->channelCount(Scope::input), 2u);

    const auto& mixer = devices[1];
    EXPECT_EQ(mixer->transportType(), TransportType::usb);
    // The UID joins the card id with the USB ids, the model UID the product name with the same
    // ids. sysfs gives "1fc9" in lower case and both UIDs show it in upper case.
    EXPECT_EQ(mixer->uid(), std::optional<QString>("USB:Plovik:1FC9:8260"));
    EXPECT_EQ(mixer->modelUid(), std::optional<QString>("Plovik Mixer:1FC9:8260"));
    EXPECT_EQ(mixer->name(), "Plovik Mixer");
    EXPECT_EQ(mixer->channelCount(Scope::input), kMixerChannels);
    EXPECT_EQ(mixer->channelCount(Scope::output), kMixerChannels);
    EXPECT_EQ(mixer->nominalSampleRate(), std::optional<double>(48000));
    EXPECT_EQ(mixer->bufferFrameSize(Scope::output), std::optional<std::uint32_t>(512));
    EXPECT_NE(builtIn->id(), mixer->id());
    EXPECT_NE(mixer->id(), 0u);

    // Asking again must give the same cards in the same order; the list is not used up by reading
    // it.
    const DeviceList listedAgain = system_->devices();
    ASSERT_EQ(listedAgain.size(), 2);
    ASSERT_TRUE(listedAgain[0] && listedAgain[1]);
    EXPECT_EQ(listedAgain[0]->uid(), std::optional<QString>("ALSA:PCH"));
    EXPECT_EQ(listedAgain[1]->uid(), std::optional<QString>("USB:Plovik:1FC9:8260"));
    // No "default" PCM in this configuration: the first card that plays.
    EXPECT_TRUE(builtIn->isDefaultOutputDevice());
    EXPECT_FALSE(mixer->isDefaultOutputDevice());
    EXPECT_EQ(system_->defaultOutputDevice(), builtIn);
}

TEST_F(UdevCards, ArrivalIsAnnouncedOnTheMainThreadWithTheAddedDevice) {
    system_ = AlsaAudioSystem::create(options());
    gchar* usb = addUsbDevice("1-2", "1fc9", "8261", "Mix:Pro");
    gchar* card = addCard(usbInterfaceOf(usb, "1-2:1.0"), "card2", "MixPro");
    // A card's children are not cards.
    gchar* child = umockdev_testbed_add_device(testbed_, "sound", "pcmC2D0c", card, "pcm_class", "generic\n",
                                               nullptr, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !notifications_.empty(); }));
    // Waits on after the first announcement, so that a surplus one would arrive before the count
    // is checked.
    testing_support::spinEventLoop(100);

    ASSERT_EQ(notifications_.size(), 1u);
    ASSERT_EQ(notifications_[0].size(), 1);
    const auto added = notifications_[0][0];
    // ':' in the product name would break the three-part model UID.
    EXPECT_EQ(added->modelUid(), std::optional<QString>("Mix_Pro:1FC9:8261"));
    const DeviceList devices = system_->devices();
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices.back(), added) << "a new device goes to the end";
    g_free(child);
    g_free(card);
    g_free(usb);
}

TEST_F(UdevCards, RemovalDropsTheDeviceEndsItsCaptureAndMovesTheDefault) {
    system_ = AlsaAudioSystem::create(options());
    // These references keep both objects alive after their cards are gone, so the test can still
    // ask them about their state.
    auto mixer = deviceWithUidPrefix("USB:");
    auto builtIn = deviceWithUidPrefix("ALSA:");
    ASSERT_TRUE(mixer && builtIn);
    auto engine = mixer->makeInputEngine();
    ASSERT_EQ(engine->setCurrentDevice(mixer->id()), kNoError);
    // A running engine keeps the capture open, so the removal below has something to end.
    ASSERT_TRUE(engine->start(nullptr));
    auto* alsaMixer = static_cast<AlsaAudioDevice*>(mixer.get());
    EXPECT_TRUE(alsaMixer->isCaptureRunning());

    // The event is sent while the card is still in the tree, and the node goes afterwards.
    umockdev_testbed_uevent(testbed_, mixerCard_, "remove");
    umockdev_testbed_remove_device(testbed_, mixerCard_);
    ASSERT_TRUE(spinUntil([&] { return system_->devices().size() == 1; }));
    // The list may shrink before the notification has been delivered, so the event loop gets time
    // before the count is read.
    testing_support::spinEventLoop(50);
    ASSERT_EQ(notifications_.size(), 1u);
    EXPECT_TRUE(notifications_[0].isEmpty());
    EXPECT_FALSE(alsaMixer->isCaptureRunning());
    EXPECT_EQ(system_->captureFor(mixer->id()), nullptr);
    // The old object can still make an engine, but its id no longer leads to a capture, so the
    // engine refuses it.
    EXPECT_EQ(mixer->makeInputEngine()->setCurrentDevice(mixer->id()), kErrorBadObject);
    // The built-in card was the default output and is still there, so losing the mixer must not
    // announce a new default.
    EXPECT_EQ(defaultChanges_, 0);

    // Now the default itself goes. No card is left to take over, so the default becomes null and
    // that change is announced once.
    umockdev_testbed_uevent(testbed_, builtIn_, "remove");
    umockdev_testbed_remove_device(testbed_, builtIn_);
    ASSERT_TRUE(spinUntil([&] { return defaultChanges_ == 1; }));
    EXPECT_TRUE(system_->devices().isEmpty());
    EXPECT_EQ(system_->defaultOutputDevice(), nullptr);
    // Stopped when its card is long gone, which must work without a device behind it.
    engine->stop();
}

TEST_F(UdevCards, CardWhosePcmIsNotReadyYetIsProbedAgain) {
    system_ = AlsaAudioSystem::create(options());
    // Cleared before the card appears, so that its first probe is bound to fail.
    lateReady_ = false;
    gchar* usb = addUsbDevice("1-3", "1fc9", "8262", "Late");
    gchar* card = addCard(usbInterfaceOf(usb, "1-3:1.0"), "card3", "late");
    // Three retry delays of 50 ms pass while the PCM is missing, and the card must stay
    // unannounced.
    testing_support::spinEventLoop(150);
    EXPECT_TRUE(notifications_.empty());
    lateReady_ = true;
    ASSERT_TRUE(spinUntil([&] { return notifications_.size() == 1; }));
    // The two cards from SetUp and the late one.
    EXPECT_EQ(system_->devices().size(), 3);
    g_free(card);
    g_free(usb);
}

// A USB card whose capture cannot be opened when it arrives is listed without inputs.
// Once its capture opens, found by the periodic probe of an existing capture node or at
// a udev "change", a new device object with the inputs takes its place and is
// announced as added. A card without a capture node is not polled.
TEST_F(UdevCards, ACardWhoseCaptureOpensLaterGetsItsInputs) {
    // The three rows separate the two ways to find a capture: the periodic probe needs a capture
    // node, the change event does not, and with neither of them the device must stay as it is.
    struct Case {
        const char* what;
        bool captureNode;  // pcmC<N>D0c is in sysfs, but busy
        bool changeEvent;
        bool getsInputs;
        const char* usbName;
        const char* cardName;
    };
    const Case cases[] = {
        {"busy capture node, periodic probe", true, false, true, "1-4", "card4"},
        {"no capture node yet, udev change", false, true, true, "1-5", "card5"},
        {"no capture node, no event", false, false, false, "1-6", "card6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back for each row, since the row before left it true. It has to happen before the
        // card is added.
        captureFree_ = false;
        AlsaAudioSystem::Options o = options();
        o.probeRetries = 0;  // only the capture probe and the change event may find it
        o.captureRetrySeconds = 0.05;
        // Each row has its own system, created before its card is added, so the card comes as an
        // arrival.
        system_ = AlsaAudioSystem::create(o);
        notifications_.clear();
        gchar* usb = addUsbDevice(c.usbName, "1fc9", "8263", "Busy");
        gchar* card = addCard(usbInterfaceOf(usb, (std::string(c.usbName) + ":1.0").c_str()), c.cardName, "busy");
        if (c.captureNode) {
            // Builds the node name from the card number: "card4" gives "pcmC4D0c", where C is the
            // card, D the device and the final c stands for capture.
            const std::string node = "pcmC" + std::string(c.cardName).substr(4) + "D0c";
            extra_.push_back(umockdev_testbed_add_device(testbed_, "sound", node.c_str(), card, nullptr, nullptr));
        }
        // The card is announced without waiting for its capture, because its playback already
        // works.
        ASSERT_TRUE(spinUntil([&] { return notifications_.size() == 1; }));
        const auto first = deviceWithUidPrefix("USB:busy:");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->channelCount(Scope::input), 0u);
        EXPECT_EQ(first->channelCount(Scope::output), kMixerChannels);
        // Covers three probe periods of 50 ms. Probes that fail must not announce the card again
        // or replace its object.
        testing_support::spinEventLoop(150);
        EXPECT_EQ(notifications_.size(), 1u) << "nothing new while the capture stays busy";

        captureFree_ = true;
        if (c.changeEvent) umockdev_testbed_uevent(testbed_, card, "change");
        if (!c.getsInputs) {
            // Six probe periods without a result show that a card with neither node nor event is
            // left alone, although its capture could now be opened.
            testing_support::spinEventLoop(300);
            EXPECT_EQ(notifications_.size(), 1u);
            // Compares the pointers, so a replacement with the same UID would fail as well.
            EXPECT_EQ(deviceWithUidPrefix("USB:busy:"), first);
        } else {
            ASSERT_TRUE(spinUntil([&] { return notifications_.size() == 2; }));
            ASSERT_EQ(notifications_[1].size(), 1);
            const auto second = notifications_[1][0];
            // The UID stays because it is the same card, while the id changes because a new object
            // has taken its place. A user who keeps the UID finds the card again; one who keeps
            // the id gets an error.
            EXPECT_EQ(second->uid(), first->uid());
            EXPECT_NE(second->id(), first->id());
            EXPECT_EQ(second->channelCount(Scope::input), kMixerChannels);
            EXPECT_EQ(deviceWithUidPrefix("USB:busy:"), second);
            EXPECT_EQ(system_->devices().size(), 3) << "the old object left the list";
            EXPECT_EQ(first->makeInputEngine()->setCurrentDevice(first->id()), kErrorBadObject);
            EXPECT_EQ(second->makeInputEngine()->setCurrentDevice(second->id()), kNoError);
            testing_support::spinEventLoop(150);
            EXPECT_EQ(notifications_.size(), 2u) << "probed no more once it captures";
        }

        // Ends the watch before the card is taken away, so the removal is not announced and cannot
        // disturb the next row.
        system_.reset();
        umockdev_testbed_remove_device(testbed_, card);
        g_free(card);
        g_free(usb);
    }
}

TEST_F(UdevCards, EnginesOfOneCardShareItsCaptureAndGetTheirChannels) {
    // The mixer card reads from a pipe, so every engine is attached before the first
    // frame arrives.
    const std::string pipePath = mixerInput_;
    // The path must stay the same, because the configuration already names it. The system is
    // created after the swap, so it sees the pipe from the start.
    ASSERT_EQ(::unlink(pipePath.c_str()), 0);
    ASSERT_EQ(::mkfifo(pipePath.c_str(), 0600), 0);
    const int writer = ::open(pipePath.c_str(), O_RDWR);  // a writer, so opening for reading never blocks
    ASSERT_GE(writer, 0);
    system_ = AlsaAudioSystem::create(options());
    auto mixer = deviceWithUidPrefix("USB:");
    ASSERT_TRUE(mixer);
    auto* alsaMixer = static_cast<AlsaAudioDevice*>(mixer.get());

    constexpr std::uint32_t kFrames = 4096;
    // Checks the samples inside the notification instead of storing them. An engine on channel 5
    // expects 600010 at frame 10 on its own side and 0 on the other.
    struct Sink {
        std::uint32_t channel = 0;
        int side = 0;
        std::atomic<std::uint32_t> framesChecked{0};
        std::atomic<bool> wrong{false};
        static Status notify(void* context, std::uint32_t*, const AudioTimeStamp* stamp, std::uint32_t,
                             std::uint32_t frames, AudioBufferList* list) {
            auto* self = static_cast<Sink*>(context);
            const auto first = static_cast<std::uint32_t>(stamp->sampleTime);
            // The signal is 8 blocks of 512 frames, so no block lies across its end, and what
            // arrives later is not compared.
            if (first + frames > kFrames) return kNoError;  // past the signal
            const auto* mapped = static_cast<const float*>(list->buffers[self->side].data);
            const auto* silent = static_cast<const float*>(list->buffers[1 - self->side].data);
            for (std::uint32_t f = 0; f < frames; ++f) {
                if (mapped[f] != alsa_test::signalSample(self->channel, first + f) || silent[f] != 0.0f) self->wrong = true;
            }
            // Counts frames after they were checked, so once the count reaches kFrames, wrong
            // already covers the whole signal.
            self->framesChecked.fetch_add(frames);
            return kNoError;
        }
    } sinks[3];
    const std::uint32_t channels[3] = {0, 5, 14};
    std::vector<std::unique_ptr<InputEngine>> engines;
    for (int i = 0; i < 3; ++i) {
        sinks[i].channel = channels[i];
        // Even channels go to the left side and odd ones to the right: 0 and 14 to side 0, 5 to
        // side 1. The map entry below uses the same rule.
        sinks[i].side = static_cast<int>(channels[i] % 2);
        auto engine = mixer->makeInputEngine();
        ASSERT_EQ(engine->setCurrentDevice(mixer->id()), kNoError);
        std::vector<std::int32_t> map(kMixerChannels, -1);
        map[channels[i] % 2] = static_cast<std::int32_t>(channels[i]);
        engine->setChannelMap(map.data(), kMixerChannels);
        ASSERT_TRUE(engine->connect({*mixer->nominalSampleRate(), 2, false}));
        engine->addRenderNotify(&Sink::notify, &sinks[i]);
        ASSERT_TRUE(engine->prepare());
        ASSERT_TRUE(engine->start(nullptr));
        // The engines are kept until the end of the test, because their number decides whether the
        // capture stays open.
        engines.push_back(std::move(engine));
    }
    EXPECT_TRUE(alsaMixer->isCaptureRunning());
    // Three engines on one capture show that the card is opened once and not once per engine.
    EXPECT_EQ(system_->captureFor(mixer->id())->attachedCount(), 3u);

    // A thread of its own, because the signal has 4096 * 16 * 4 = 262144 bytes, more than a pipe
    // holds by default, so write() blocks until the capture has read some of it.
    std::thread feed([&] {
        const std::string signal = dir_.filePath("signal.raw").toStdString();
        alsa_test::writeSignalFile(signal, kMixerChannels, kFrames);
        std::ifstream in(signal, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t done = 0; done < bytes.size();) {
            // A pipe may take fewer bytes than offered, so the loop goes on from where the last
            // write ended. A failed write ends the loop, and the wait for the sinks then fails
            // instead.
            const ssize_t n = ::write(writer, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(writer);
    });
    // Can be joined without running the event loop, since the capture empties the pipe on its own
    // thread.
    feed.join();
    ASSERT_TRUE(spinUntil([&] {
        for (auto& s : sinks) {
            if (s.framesChecked.load() < kFrames) return false;
        }
        return true;
    }));
    for (auto& s : sinks) EXPECT_FALSE(s.wrong.load()) << "channel " << s.channel;

    // The engines leave one after another: two are still attached after the first stop, so the
    // stream has to stay, and it closes when the last one goes.
    engines[0]->stop();
    EXPECT_TRUE(alsaMixer->isCaptureRunning()) << "the stream stays while engines use it";
    engines[1]->stop();
    engines[2]->stop();
    EXPECT_FALSE(alsaMixer->isCaptureRunning()) << "the last engine closes the stream";
}

struct RateListener {
    static Status proc(AudioDevice* device, const PropertyAddress* addresses, std::uint32_t count, void* client) {
        auto* self = static_cast<RateListener*>(client);
        self->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        self->selector = addresses[0].selector;
        self->addressCount = count;
        // Asks the device from inside the call, so the new rate must already be in place when
        // listeners are called.
        self->rateSeen = device->nominalSampleRate().value_or(0);
        // Comes last, after the fields that are not atomic. The test reads those after draining
        // the listeners, when no call is running any more.
        self->calls.fetch_add(1);
        return kNoError;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> onMainThread{true};
    // Starts with another selector than the one expected, and onMainThread starts as true, so a
    // listener that was never called cannot pass for a correct one.
    Selector selector = Selector::virtualMainVolume;
    std::uint32_t addressCount = 0;
    double rateSeen = 0;
};

TEST_F(UdevCards, SettingTheRateReopensTheCaptureAndFiresTheListener) {
    system_ = AlsaAudioSystem::create(options());
    auto mixer = deviceWithUidPrefix("USB:");
    ASSERT_TRUE(mixer);
    auto* alsaMixer = static_cast<AlsaAudioDevice*>(mixer.get());
    RateListener listener;
    const PropertyAddress rate{Selector::nominalSampleRate, Scope::global, 0};
    ASSERT_EQ(mixer->addPropertyListener(rate, &RateListener::proc, &listener), kNoError);
    auto engine = mixer->makeInputEngine();
    ASSERT_EQ(engine->setCurrentDevice(mixer->id()), kNoError);
    // With the engine running, the change of rate meets an open capture, which has to be closed
    // and opened again.
    ASSERT_TRUE(engine->start(nullptr));

    ASSERT_EQ(mixer->setNominalSampleRate(96000), kNoError);
    // Waits for the call to finish, so that the count and the fields can be read.
    alsaMixer->drainListeners();
    EXPECT_EQ(listener.calls.load(), 1);
    EXPECT_FALSE(listener.onMainThread.load());
    EXPECT_EQ(listener.selector, Selector::nominalSampleRate);
    EXPECT_EQ(listener.rateSeen, 96000);
    EXPECT_EQ(mixer->nominalSampleRate(), std::optional<double>(96000));
    EXPECT_TRUE(alsaMixer->isCaptureRunning());

    // The same rate again, or one that is no rate, changes and fires nothing.
    EXPECT_EQ(mixer->setNominalSampleRate(96000), kNoError);
    // Refused like the fractional rate after it. Neither may touch the present rate, which is read
    // again below.
    EXPECT_EQ(mixer->setNominalSampleRate(0), kErrorInvalidArgument);
    EXPECT_EQ(mixer->setNominalSampleRate(44100.5), kErrorInvalidArgument);
    // Drained again before the count is compared, so that a call wrongly made for one of the three
    // attempts would be seen.
    alsaMixer->drainListeners();
    EXPECT_EQ(listener.calls.load(), 1);
    EXPECT_EQ(mixer->nominalSampleRate(), std::optional<double>(96000));

    // Removal matches the client data exactly.
    EXPECT_NE(mixer->removePropertyListener(rate, &RateListener::proc, nullptr), kNoError);
    // The failed removal must have left the listener registered, and the second call proves it.
    // Removing by procedure alone would leave the count at 1.
    EXPECT_EQ(mixer->setNominalSampleRate(44100), kNoError);
    alsaMixer->drainListeners();
    EXPECT_EQ(listener.calls.load(), 2);
    engine->stop();
}

}  // namespace
