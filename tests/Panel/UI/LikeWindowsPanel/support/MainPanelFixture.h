/*
 * Lets tests drive a main panel and read back what it sends. The constructor puts a configured
 * device on a simulated bus, attach() starts the monitor, makePanel() builds the view, and
 * takeSent() turns the device's log into text lines. Neither attach() nor makePanel() calls the
 * other, so a test chooses their order.
 */
#pragma once
// The main panel on a simulated interface attached through the USB monitor, with the
// vendor requests it sends readable as short lines: "set <setting> <wValue> <byte>"
// and "get <setting> <wValue>", numbers in hexadecimal.
#include "BuildSettings.h"
#include "Panel/UI/LikeWindowsPanel/QAVMainContainView.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/UsbRequestEncoding.h"
#include "core/usb/USBMonitor.h"
#include "platform/sim/SimulatedInterface.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/SimulatedDevice.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class MainPanelFixture : public ::testing::Test {
protected:
    using Sim = platform::sim::SimulatedInterface;

    MainPanelFixture()
    {
        bus = testing_support::useSimulatedBus();
        hardware = testing_support::addConfiguredDevice(*bus);
    }

    ~MainPanelFixture() override
    {
        // The panel goes first, while the monitor and the share helper are still in use; left to
        // member destruction, it would outlive both resets.
        panel.reset();
        resetUsbMonitorForTesting();
        QAVShareHelper::shared().resetForTesting();
    }

    void attach()
    {
        initMonDevice();
        // Drops whatever attaching logged, so takeSent() starts with the test's own requests.
        hardware->clearRequestLog();
    }

    QAVMainContainView& makePanel()
    {
        // A second call destroys the earlier panel, and references to it end there.
        panel = std::make_unique<QAVMainContainView>();
        return *panel;
    }

    static QString describe(const Sim::Request& request)
    {
        const auto& setup = request.setup;
        const bool out = setup.bmRequestType == usb_wire::kVendorOutType;
        // A write of 0x81 to wIndex 0x1E, wValue 26 reads "set 1e 001a 81".
        QString line = QStringLiteral("%1 %2 %3")
                           .arg(out ? "set" : "get")
                           .arg(setup.wIndex, 2, 16, QLatin1Char('0'))
                           .arg(setup.wValue, 4, 16, QLatin1Char('0'));
        if (out) line += QStringLiteral(" %1").arg(request.data, 2, 16, QLatin1Char('0'));
        return line;
    }

    // Every request since the last call, and the log cleared.
    QStringList takeSent()
    {
        QStringList lines;
        for (const auto& request : hardware->requestLog()) lines << describe(request);
        hardware->clearRequestLog();
        return lines;
    }

    static QStringList only(const QStringList& lines, const QString& prefix)
    {
        QStringList kept;
        for (const QString& line : lines)
            if (line.startsWith(prefix)) kept << line;
        return kept;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    testing_support::CleanState clean;
    testing_support::LogCapture log;
    std::shared_ptr<Sim> hardware;
    std::shared_ptr<platform::usb::SimulatedUsbBus> bus;
    std::unique_ptr<QAVMainContainView> panel;
};
