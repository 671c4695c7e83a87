#pragma once
// What the tests of the sound-server backends start from: a core application, every
// device-list notification collected in order, engines that meter every channel, and
// the interface's device found by the model UID the configured USB ids give it.
#include "BuildSettings.h"
#include "platform/audio/AudioSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/platform/audio/EveryChannelMeter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace testing_support {

template <class System>
class SoundServerFixture : public ::testing::Test {
protected:
    static constexpr auto kVendor = static_cast<std::uint16_t>(build::usbVendorId);
    static constexpr auto kProduct = static_cast<std::uint16_t>(build::usbProductId);

    void SetUp() override {
        ensureCoreApplication();
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            platform::audio::kDeviceListChangedNotification, [this](const platform::Notification& n) {
                lists_.push_back(platform::audio::AudioSystem::addedDevicesOf(n.userInfo));
            });
    }
    void TearDown() override {
        meter_.stop();
        system_.reset();
        platform::NotificationCenter::defaultCenter().removeObserver(token_);
    }

    // ":VVVV:PPPP", how the configured ids end the interface's UIDs.
    static QString usbIdsSuffix() {
        const auto hex4 = [](std::uint16_t value) {
            return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
        };
        return ':' + hex4(kVendor) + ':' + hex4(kProduct);
    }
    static QString interfaceModelUid(const QString& name = QStringLiteral("Plovik Test")) {
        return name + usbIdsSuffix();
    }
    // The listed device of that model UID; null when there is none.
    std::shared_ptr<platform::audio::AudioDevice> deviceNamed(const QString& modelUid) const {
        for (const auto& d : system_->devices()) {
            if (d->modelUid() == modelUid) return d;
        }
        return nullptr;
    }
    std::shared_ptr<platform::audio::AudioDevice> interfaceDevice() const { return deviceNamed(interfaceModelUid()); }

    std::shared_ptr<System> system_;
    EveryChannelMeter meter_;
    std::vector<platform::audio::DeviceList> lists_;
    platform::NotificationCenter::Token token_{};
};

}  // namespace testing_support
