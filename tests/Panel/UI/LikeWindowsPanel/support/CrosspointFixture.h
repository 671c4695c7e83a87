#pragma once
// A simulated interface attached through the USB monitor, so crosspoint requests reach
// it, optionally bound to the audio helper in the shared state; the crosspoint
// requests it received can be read as (channel, bus, level byte).
#include "BuildSettings.h"
#include "core/audio/QAVAudioHelper.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/USBMonitor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/SimulatedAudioSystem.h"
#include "platform/sim/SimulatedInterface.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/SimulatedDevice.h"

#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

class CrosspointFixture : public ::testing::Test {
protected:
    using Sim = platform::sim::SimulatedInterface;
    // (device channel, bus, level byte)
    using Crosspoint = std::tuple<int, int, int>;

    CrosspointFixture()
    {
        bus = testing_support::useSimulatedBus();
        hardware = testing_support::addConfiguredDevice(*bus);
        initMonDevice();
        hardware->clearRequestLog();
    }

    ~CrosspointFixture() override
    {
        platform::NotificationCenter::defaultCenter().removeObserversOf(this);
        QAVShareHelper::shared().audio = nullptr;
        helper.reset();
        system.reset();
        resetUsbMonitorForTesting();
        QAVShareHelper::shared().resetForTesting();
    }

    // Binds the audio helper, as the first device bind does, and forgets what it sent.
    void bindAudio()
    {
        system = platform::sim::SimulatedAudioSystem::create(*hardware, platform::sim::Pacing::manual);
        helper = std::make_unique<QAVAudioHelper>(system->device());
        QAVShareHelper::shared().audio = helper.get();
        hardware->clearRequestLog();
    }

    // The crosspoint requests since the last call; the request log is cleared.
    std::vector<Crosspoint> takeCrosspoints()
    {
        std::vector<Crosspoint> sent;
        for (const auto& request : hardware->requestLog()) {
            if (request.setup.wIndex == 0x1E && request.setup.bmRequestType == 0x40)
                sent.emplace_back(request.setup.wValue % 12, request.setup.wValue / 12, request.data);
        }
        hardware->clearRequestLog();
        return sent;
    }

    // Records the names (and objects) of the given notifications in posting order.
    void record(const QStringList& names)
    {
        for (const QString& name : names) {
            platform::NotificationCenter::defaultCenter().addObserver(
                name,
                [this](const platform::Notification& note) {
                    posted << note.name;
                    postedObjects << note.object;
                },
                this);
        }
    }

    static QVariantMap rowCol(QVariant row, QVariant col)
    {
        return {{QStringLiteral("row"), row}, {QStringLiteral("col"), col}};
    }

    testing_support::CleanState clean;
    testing_support::LogCapture log;
    std::shared_ptr<Sim> hardware;
    std::shared_ptr<platform::usb::SimulatedUsbBus> bus;
    std::shared_ptr<platform::sim::SimulatedAudioSystem> system;
    std::unique_ptr<QAVAudioHelper> helper;
    QStringList posted;
    QVariantList postedObjects;
};
