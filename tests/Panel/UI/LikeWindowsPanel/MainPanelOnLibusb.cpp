// The main panel on the libusb bus against an emulated kernel device that stops
// answering: how long, and how much of the time, the event loop is held. Runs under
// umockdev-wrapper; the measured figures are recorded as test properties.
#include "BuildSettings.h"
#include "Panel/UI/LikeWindowsPanel/QAVMainContainView.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/USBMonitor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/usb/LibusbBus.h"
#include "tests/platform/usb/EmulatedUsbDevice.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

using Sim = platform::sim::SimulatedInterface;
constexpr qint64 kTimeoutMs = platform::usb::LibusbBus::kTransferTimeoutMs;

// A beat every 5 ms on the event loop: a gap of more than 50 ms between two beats is
// time the loop was held, counted whole.
class EventLoopWatch {
public:
    EventLoopWatch()
    {
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(5);
        QObject::connect(&beat_, &QTimer::timeout, [this] { onBeat(); });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        beat_.start();
    }
    void stop()
    {
        onBeat();
        beat_.stop();
        total_ = clock_.elapsed();
    }
    qint64 longestMs() const { return longest_; }
    double heldShare() const { return total_ > 0 ? static_cast<double>(held_) / static_cast<double>(total_) : 0; }

private:
    void onBeat()
    {
        const qint64 now = clock_.elapsed();
        const qint64 gap = now - last_;
        last_ = now;
        if (gap <= 50) return;
        held_ += gap;
        longest_ = std::max(longest_, gap);
    }

    QTimer beat_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 held_ = 0;
    qint64 total_ = 0;
};

Sim::Identity configuredIdentity()
{
    Sim::Identity id;
    id.vendorId = static_cast<std::uint16_t>(build::usbVendorId);
    id.productId = static_cast<std::uint16_t>(build::usbProductId);
    return id;
}

class MainPanelOnLibusb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!EmulatedUsbDevice::inMockEnvironment()) GTEST_SKIP() << "needs umockdev-wrapper";
        resetUsbMonitorForTesting();
        emulated = std::make_unique<EmulatedUsbDevice>(configuredIdentity());
        setUsbBus(std::make_shared<platform::usb::LibusbBus>());
        platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("rawDeviceAdded"), [this](const platform::Notification&) { ++added; });
    }
    void TearDown() override
    {
        panel.reset();
        resetUsbMonitorForTesting();
        emulated.reset();
        QAVShareHelper::shared().resetForTesting();
    }

    void showPanel()
    {
        panel = std::make_unique<QAVMainContainView>();
        panel->show();
    }

    // Runs the event loop with the device hung for long enough to see several poll retries.
    void measureWhileHung(const char* name)
    {
        watch.start();
        testing_support::spinEventLoop(9000);
        watch.stop();
        RecordProperty(std::string(name) + "LongestBlockMs", static_cast<int>(watch.longestMs()));
        RecordProperty(std::string(name) + "BlockedPercent", static_cast<int>(watch.heldShare() * 100));
        std::cout << name << ": longest block " << watch.longestMs() << " ms, blocked "
                  << static_cast<int>(watch.heldShare() * 100) << " % of the time\n";
    }

    // The poll's 48 V reads among the requests after the first `from`.
    std::size_t pollReadsSince(std::size_t from) const
    {
        const auto sent = emulated->device().requestLog();
        std::size_t reads = 0;
        for (std::size_t i = from; i < sent.size(); ++i)
            reads += sent[i].setup.bmRequestType == 0xC0 && sent[i].setup.wIndex == 0x02;
        return reads;
    }

    testing_support::CleanState clean;
    testing_support::LogCapture log;
    std::unique_ptr<EmulatedUsbDevice> emulated;
    std::unique_ptr<QAVMainContainView> panel;
    EventLoopWatch watch;
    int added = 0;
};

// Before, each poll tick waited out seven timeouts: the loop was held 7 s at a time.
TEST_F(MainPanelOnLibusb, AnInterfaceThatStopsAnsweringHoldsTheLoopOneTimeoutAtATime)
{
    emulated->plugIn();
    initMonDevice();
    ASSERT_EQ(added, 1);
    showPanel();
    testing_support::spinEventLoop(1500);  // the panels have sent their saved settings
    emulated->device().injectFault(Sim::Fault::timeout, -1);
    measureWhileHung("hung");
    EXPECT_LT(watch.longestMs(), 2 * kTimeoutMs);
    EXPECT_LT(watch.heldShare(), 0.6);

    // Answering again: within a retry interval or so the poll is back to every tick.
    emulated->device().injectFault(Sim::Fault::none, 0);
    const std::size_t from = emulated->device().requestLog().size();
    EXPECT_TRUE(testing_support::waitUntil([&] { return pollReadsSince(from) >= 6; }, 5000));
}

// Before, the attach waited out three timeouts, and the panels' saved settings one each.
TEST_F(MainPanelOnLibusb, AttachingAnInterfaceThatDoesNotAnswerHoldsTheLoopOneTimeoutAtATime)
{
    initMonDevice();  // nothing plugged in yet
    showPanel();
    testing_support::spinEventLoop(1200);  // the panels' first restore, with no handle
    emulated->device().injectFault(Sim::Fault::timeout, -1);
    emulated->plugIn();
    measureWhileHung("attach");
    EXPECT_EQ(added, 1);
    EXPECT_LT(watch.longestMs(), 2 * kTimeoutMs);
    EXPECT_LT(watch.heldShare(), 0.6);
}

}  // namespace
