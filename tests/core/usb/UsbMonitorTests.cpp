/*
 * Drives the USB monitor through start, arrival, removal and stop on a simulated bus, and checks
 * what it announces, prints and writes to the shared state. Faults set on a bus or device steer
 * the start or the attach into one failing step. A start handles devices that are already plugged
 * in before it returns, while later arrivals and removals are handled when the event loop turns,
 * so tests spin the loop after plug and unplug. The fixture records the notifications, and
 * handleReaches shows which device the kept handle talks to.
 */
#include "core/state/QAVShareHelper.h"
#include "core/usb/UsbLink.h"
#include "core/usb/UsbRequests.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/core/usb/SimulatedLink.h"

#include <QStringList>

namespace {

using testing_support::spinEventLoop;

// Pads to four digits and upper-cases, so 0x46D becomes 046D, the form the UID lookup compares
// with.
QString hex4(std::uint32_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

// Builds the three colon-separated parts the UID lookup expects: a name, then the vendor id and
// the product id.
QString interfaceModelUid() {
    return QStringLiteral("Plovik Mixer:%1:%2").arg(hex4(build::usbVendorId), hex4(build::usbProductId));
}

class UsbMonitor : public SimulatedLink {
protected:
    // Observers are registered before a test starts the monitor, because a start can announce a
    // device before it returns. They also check the shape of each notification: an arrival carries
    // the uid alone, a removal carries nothing.
    void SetUp() override {
        SimulatedLink::SetUp();
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(QStringLiteral("rawDeviceAdded"), [this](const platform::Notification& n) {
            added.append(n.userInfo.value(QStringLiteral("uid")).toString());
            EXPECT_EQ(n.userInfo.size(), 1);
            EXPECT_FALSE(n.object.isValid());
        });
        center.addObserver(QStringLiteral("rawDeviceRemoved"), [this](const platform::Notification& n) {
            ++removed;
            EXPECT_TRUE(n.userInfo.isEmpty());
            EXPECT_FALSE(n.object.isValid());
        });
    }

    // True when a request reaches this device through the kept handle.
    static bool handleReaches(Sim& device) {
        // Clearing first makes the count cover this one write, so a test must look at earlier
        // requests before it calls this. A write that goes to another device, or that is dropped
        // for lack of a handle, leaves this log empty.
        device.clearRequestLog();
        setDevice66(1);
        return device.requestLog().size() == 1;
    }

    QAVShareHelper& shared = QAVShareHelper::shared();
    QStringList added;
    int removed = 0;
    // Printed for one service that attaches: the first line when the service is taken up, the
    // second once its interface iterator exists.
    const std::string attachLines = "while .....1\ncreate interface iterator\n";
};

TEST_F(UsbMonitor, StartWithoutTheInterfaceHoldsNoHandleAndAnnouncesNothing) {
    auto device = addDevice(identity(), false);
    initMonDevice();
    spinEventLoop(20);
    EXPECT_TRUE(shared.isInitMonDevice);
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(removed, 0);
    // The text 4 means that there is no handle; a read that fails on a held handle gives empty
    // text instead.
    EXPECT_EQ(getDeviceVersionString(), "4");
    EXPECT_EQ(log.standardOutput(), "");
    EXPECT_TRUE(bus->notificationPortCreated());
    // The master port is given back once the start is done, while the notification port stays for
    // later arrivals and removals.
    EXPECT_FALSE(bus->masterPortHeld());
}

TEST_F(UsbMonitor, StartWithTheInterfaceAttachesBeforeReturning) {
    IOUSBHelper::setAudioDeviceUidSource([] {
        // The first entry has no model UID and must be passed over, so the announced uid comes
        // from the second.
        return std::vector<IOUSBHelper::AudioDeviceEntry>{{"BuiltIn:0", std::nullopt},
                                                          {"USB:Plovik:1", interfaceModelUid()}};
    });
    Sim::Identity id = identity(0x0672);
    id.productName = "Plovik Mixer";
    id.serial = {0x0A, 0x1B, 0x2C, 0x3D};
    auto device = addDevice(id, true);
    initMonDevice();

    // The event loop has not turned yet, so the announcement came from within the start.
    EXPECT_EQ(added, QStringList{"USB:Plovik:1"});
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(log.standardOutput(), attachLines);
    EXPECT_EQ(shared.deviceName, "Plovik Mixer");
    EXPECT_EQ(shared.deviceVersion, "6.72");
    // The hex digits of bcdDevice are read as decimal ones: 0x0672 gives 6.72 and 672.
    EXPECT_EQ(shared.firmware, 672);
    EXPECT_TRUE(shared.isShowMic2);
    EXPECT_TRUE(shared.isHasOTGVaro);
    EXPECT_EQ(shared.deviceSn, "0A1B2C3D");
    EXPECT_TRUE(shared.isInitMonDevice);
    // The attach read the descriptor and the serial, nothing else.
    const auto sent = device->requestLog();
    ASSERT_EQ(sent.size(), 2u);
    // 0x06 is the standard GET_DESCRIPTOR request; wIndex 3 in the next packet marks the serial
    // read.
    EXPECT_EQ(sent[0].setup.bRequest, 0x06);
    EXPECT_EQ(sent[1].setup.wIndex, 3);

    // A second start does nothing at all.
    log.clear();
    device->clearRequestLog();
    initMonDevice();
    spinEventLoop(20);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(log.standardOutput(), "");
    EXPECT_TRUE(device->requestLog().empty());
}

TEST_F(UsbMonitor, UnplugAnnouncesOnceRequestsThenFailAndReplugAttachesAgain) {
    auto device = attachDevice();
    EXPECT_TRUE(usb_link::isInterfaceAttached());
    // attachDevice clears the two logs but not this list, which still holds the first arrival.
    added.clear();
    device->unplug();
    spinEventLoop(20);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(usb_link::isInterfaceAttached());
    EXPECT_TRUE(added.isEmpty());
    // The handle stays: every request goes out on it and fails.
    std::uint8_t mute = 7;
    getDeviceMute(0, 1, mute);
    setDeviceVolume(0, 1, 5);
    // The failed read leaves the 7 in place. Read and write each print the error text once,
    // without a line break between them.
    EXPECT_EQ(mute, 7);
    EXPECT_EQ(log.standardOutput(), "do request errordo request error");
    EXPECT_TRUE(shared.isInitMonDevice);
    EXPECT_EQ(shared.deviceVersion, "6.72");  // identity is kept

    log.clear();
    device->plug();
    spinEventLoop(20);
    EXPECT_EQ(added.size(), 1);
    // The replug gives a working handle again and announces no further removal.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(log.standardOutput(), attachLines);
    EXPECT_TRUE(handleReaches(*device));
    EXPECT_TRUE(usb_link::isInterfaceAttached());

    device->unplug();
    spinEventLoop(20);
    EXPECT_EQ(removed, 2);
}

TEST_F(UsbMonitor, UnplugDuringATransferFailsItAndAnnouncesTheRemoval) {
    auto device = attachDevice();
    // The device goes away inside the control transfer, so the caller gets its failure before the
    // monitor has handled the removal.
    device->injectFault(Sim::Fault::unplugDuringTransfer);
    std::uint8_t phantom = 3;
    getDevice48V(1, phantom);
    EXPECT_EQ(phantom, 3);
    EXPECT_EQ(log.standardOutput(), "do request error");
    EXPECT_EQ(removed, 0);  // announced from the event loop, not inside the request
    spinEventLoop(20);
    EXPECT_EQ(removed, 1);
}

TEST_F(UsbMonitor, TwoMatchingDevicesInOneBatchAttachOnlyTheFirst) {
    Sim::Identity secondId = identity(0x0700);
    secondId.serial = {1, 2, 3, 4};
    platform::usb::SimulatedDeviceFaults secondFaults;
    secondFaults.objectRelease = 0x2C1;  // shows when the second service is released
    auto first = addDevice(identity(0x0672), false);
    auto second = addDevice(secondId, false, secondFaults);
    initMonDevice();

    first->plug();
    second->plug();  // both arrive before the event loop turns: one batch
    spinEventLoop(20);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(log.standardOutput(), attachLines);
    // This is the first device's serial; the second would have given 01020304.
    EXPECT_EQ(shared.deviceSn, "0A1B2C3D");
    EXPECT_TRUE(handleReaches(*first));
    EXPECT_TRUE(second->requestLog().empty());

    // The second service waits in the iterator until the next removal releases it.
    log.clear();
    first->unplug();
    spinEventLoop(20);
    EXPECT_EQ(removed, 1);
    // No attach lines appear, so the waiting service is released without being attached.
    EXPECT_EQ(log.standardOutput(), "Couldn\u2019t release raw device object: 000002c1\n");
}

// An attach on arrival leaves the first-match iterator unread to the end, so a device
// plugged in afterwards waits there, unattached, until the next removal drains it. (The
// start drains it at once, so after an attach at start a later arrival attaches.)
TEST_F(UsbMonitor, ADeviceArrivingAfterAnArrivalAttachWaitsForTheNextRemoval) {
    auto first = addDevice(identity(), false);
    initMonDevice();
    first->plug();
    spinEventLoop(20);
    ASSERT_EQ(added.size(), 1);
    log.clear();
    auto second = addDevice(identity(0x0700), true);
    spinEventLoop(20);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(log.standardOutput(), "");
    EXPECT_TRUE(handleReaches(*first));

    first->unplug();
    spinEventLoop(20);
    EXPECT_EQ(removed, 1);
    first->plug();  // the drained iterator is armed again
    spinEventLoop(20);
    EXPECT_EQ(added.size(), 2);
    EXPECT_TRUE(handleReaches(*first));
    // The second device is still plugged in, but its service was drained unattached, so replugging
    // the first does not bring it in.
    EXPECT_TRUE(second->requestLog().empty());
}

TEST_F(UsbMonitor, UnpluggingTwoDevicesAtOnceAnnouncesOneRemoval) {
    auto first = addDevice(identity(), true);
    auto second = addDevice(identity(), true);
    initMonDevice();
    // The loop does not turn between the two unplugs, so both fall into one batch. The
    // announcement is made per batch, not per device.
    first->unplug();
    second->unplug();
    spinEventLoop(20);
    EXPECT_EQ(removed, 1);
}

TEST_F(UsbMonitor, OtgFlagIsClearedByOldFirmwareAndNeverSetBack) {
    // Release 6.70 turns the flag off and 6.72 leaves it as it is, so the old device must come
    // first to show that the flag stays off.
    auto old = attachDevice(0x0670);
    EXPECT_FALSE(shared.isHasOTGVaro);
    EXPECT_EQ(shared.deviceVersion, "6.70");
    old->unplug();
    spinEventLoop(20);

    auto newer = addDevice(identity(0x0672), true);
    spinEventLoop(20);
    EXPECT_EQ(added.size(), 2);
    EXPECT_EQ(shared.deviceVersion, "6.72");
    // Unlike the OTG flag, this one follows the firmware both ways.
    EXPECT_TRUE(shared.isShowMic2);
    EXPECT_FALSE(shared.isHasOTGVaro);
}

TEST_F(UsbMonitor, EachAttachFailureIsPrintedAndTheNextServiceIsTried) {
    using Faults = platform::usb::SimulatedDeviceFaults;
    struct Case {
        const char* name;
        Faults faults;
        std::string printed;  // after "while .....1"
    };
    // Starts from a fault set without faults and changes one field, so each row breaks a single
    // step.
    auto with = [](auto set) {
        Faults f;
        set(f);
        return f;
    };
    // 4660 is 0x1234, the vendor reported in that row, and 1616 is 0x0650, the release of the
    // broken device. The comma is the full-width character U+FF0C.
    const std::string unwanted = "Found unwanted device (vendor = 4660, product = " +
                                 std::to_string(build::usbProductId) + " \uFF0Crelease = 1616)\n";
    // Rows follow the order of the attach steps, so the text "create interface iterator" appears
    // from the row where that step succeeds. Codes print as the eight hex digits of a 32-bit
    // value: -5 becomes fffffffb.
    const std::vector<Case> cases = {
        {"device plug-in", with([](Faults& f) { f.devicePlugIn = -5; }), "Unable to create a plug-in (fffffffb)\n"},
        {"device interface", with([](Faults& f) { f.deviceInterface = 0x2c7; }),
         "Couldn\u2019t create a device interface (000002c7)\n"},
        {"other vendor", with([](Faults& f) { f.reportedVendor = 0x1234; }), unwanted},
        {"interface iterator", with([](Faults& f) { f.interfaceIterator = 0x2bc; }),
         "Unable to create interface iterator: 000002bc\n"},
        {"no interface", with([](Faults& f) { f.noInterface = true; }), "create interface iterator\n"},
        {"interface plug-in", with([](Faults& f) { f.interfacePlugIn = 0x2be; }),
         "create interface iterator\nUnable to create plugin (000002be)\n"},
        {"interface interface", with([](Faults& f) { f.interfaceInterface = 0x2c0; }),
         "create interface iterator\nCouldn't create interface interface: (000002c0)\n"},
        {"interface number", with([](Faults& f) { f.interfaceNumber = 0x2cd; }),
         "create interface iterator\nCould not retriev interface #: (000002cd)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A running monitor ignores a start, so each round resets it and puts in a new bus. The
        // fixture's bus and the monitor's bus must be the same one, or addDevice would add to a
        // bus that nobody watches.
        resetUsbMonitorForTesting();
        bus = std::make_shared<platform::usb::SimulatedUsbBus>();
        setUsbBus(bus);
        added.clear();
        log.clear();
        // The broken device is added first, so the monitor has to get past it to reach the good
        // one. The releases differ, 6.50 against 6.72, to show whose identity was stored.
        auto broken = addDevice(identity(0x0650), true, c.faults);
        auto good = addDevice(identity(0x0672), true);
        initMonDevice();
        EXPECT_EQ(log.standardOutput(), "while .....1\n" + c.printed + attachLines);
        EXPECT_EQ(added.size(), 1);
        EXPECT_EQ(shared.deviceVersion, "6.72");
        EXPECT_TRUE(handleReaches(*good));
        EXPECT_TRUE(broken->requestLog().empty());
    }
}

TEST_F(UsbMonitor, WhenNoServiceAttachesNothingIsWrittenOrPosted) {
    platform::usb::SimulatedDeviceFaults faults;
    // Breaks the last step in the table of attach failures, so all the earlier steps succeed and
    // their results have to be undone.
    faults.interfaceNumber = 0x2cd;
    auto device = addDevice(identity(), true, faults);
    initMonDevice();
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(shared.deviceVersion, "");
    EXPECT_EQ(shared.deviceSn, "");
    EXPECT_EQ(getDeviceVersionString(), "4");  // the handle was dropped
    EXPECT_TRUE(device->requestLog().empty());
}

TEST_F(UsbMonitor, StartFailuresArePrintedAndLeaveTheMonitorFlagSet) {
    struct Case {
        const char* name;
        platform::usb::SimulatedStartFaults faults;
        const char* printed;
    };
    // The second row has status 0 but no port, so the start has to check the port as well as the
    // status; the printed code is then 00000000.
    const std::vector<Case> cases = {
        {"master port status", {0x2c5, false, false, false}, "ERR: Couldn\u2019t create a master I/O Kit port(000002c5)\n"},
        {"no master port", {0, true, false, false}, "ERR: Couldn\u2019t create a master I/O Kit port(00000000)\n"},
        {"no matching dictionary", {0, false, true, false}, "Couldn\u2019t create a USB matching dictionary\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetUsbMonitorForTesting();
        // Clears the started flag, so that finding it set below shows that this failed start set
        // it.
        shared.resetForTesting();
        bus = std::make_shared<platform::usb::SimulatedUsbBus>();
        setUsbBus(bus);
        bus->startFaults() = c.faults;
        // Plugged in, so that a missing announcement comes from the failed start and not from an
        // empty bus.
        auto device = addDevice(identity(), true);
        log.clear();
        initMonDevice();
        EXPECT_EQ(log.standardOutput(), c.printed);
        EXPECT_TRUE(shared.isInitMonDevice);
        // A start that fails at the matching dictionary must not keep the master port either, and
        // none of the failures gets as far as a notification port.
        EXPECT_FALSE(bus->masterPortHeld());
        EXPECT_FALSE(bus->notificationPortCreated());
        EXPECT_TRUE(added.isEmpty());
    }
}

TEST_F(UsbMonitor, ASecondStartBeforeAnyAttachDoesNotDoubleTheAnnouncements) {
    auto device = addDevice(identity(), false);
    initMonDevice();
    // The first start set the flag although nothing attached, so this one is ignored. A second
    // registration would announce the arrival twice.
    initMonDevice();
    device->plug();
    spinEventLoop(20);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(log.standardOutput(), attachLines);
}

TEST_F(UsbMonitor, StopForgetsTheHandles) {
    auto device = attachDevice();
    deinitMonDevice();
    EXPECT_FALSE(shared.isInitMonDevice);
    // Without a handle the write is dropped silently, whereas a kept handle to an unplugged device
    // would print the error text.
    setDevice66(1);
    EXPECT_EQ(getDeviceVersionString(), "4");
    EXPECT_TRUE(device->requestLog().empty());
    EXPECT_EQ(log.standardOutput(), "");
}

// An unread descriptor once read as the oldest firmware and switched the OTG VARO poll off
// for the rest of the process.
TEST_F(UsbMonitor, AnUnreadVersionChangesNoIdentityAndTheNextAttachAppliesIt) {
    struct Case {
        Sim::Fault fault;
        std::size_t requestsSent;  // a hung device is not asked for the serial as well
    };
    // A stall is an answer, so the attach goes on to the serial read and sends two requests; a
    // timeout ends it after one.
    for (const Case c : {Case{Sim::Fault::stall, 2}, Case{Sim::Fault::timeout, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        resetUsbMonitorForTesting();
        bus = std::make_shared<platform::usb::SimulatedUsbBus>();
        setUsbBus(bus);
        shared.deviceVersion = QStringLiteral("6.72");  // from an earlier attach
        shared.firmware = 672;
        shared.isShowMic2 = true;
        shared.isHasOTGVaro = true;
        auto device = addDevice(identity(0x0670), true);  // its version would clear the OTG flag
        // The fault is tied to wIndex 0 and wValue 0x0100, so the serial read, with wIndex 3, does
        // not meet it.
        device->injectFaultFor(0, 0x0100, c.fault);        // the device-descriptor read
        initMonDevice();
        EXPECT_EQ(device->requestLog().size(), c.requestsSent);
        EXPECT_EQ(shared.deviceVersion, "6.72");
        EXPECT_EQ(shared.firmware, 672);
        EXPECT_TRUE(shared.isShowMic2);
        EXPECT_TRUE(shared.isHasOTGVaro);

        // The fault is spent, so the replug reads 0x0670 and applies it: 6.70, 670 and both flags
        // off. In the timeout round, too, this read goes out and is not held back by the earlier
        // timeout.
        device->unplug();
        spinEventLoop(20);
        device->plug();
        spinEventLoop(20);
        EXPECT_EQ(shared.deviceVersion, "6.70");
        EXPECT_EQ(shared.firmware, 670);
        EXPECT_FALSE(shared.isShowMic2);
        EXPECT_FALSE(shared.isHasOTGVaro);
    }
}

TEST_F(UsbMonitor, AnUnreadSerialGivesZeros) {
    auto device = addDevice(identity(0x0672), true);
    // wIndex 3 with wValue 0 picks out the serial read; the descriptor read before it still
    // succeeds.
    device->injectFaultFor(3, 0, Sim::Fault::stall);
    initMonDevice();
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(shared.deviceVersion, "6.72");
    // Four zero bytes give eight zeros, not empty text, even though the serial was not read.
    EXPECT_EQ(shared.deviceSn, "00000000");
    EXPECT_EQ(log.standardOutput(), attachLines + "do request error");  // only the serial read prints
}

// The name is read first: a device that does not answer it is asked nothing more, so the
// attach holds the event loop for one timeout. What it could not read stays as it was.
TEST_F(UsbMonitor, AnAttachAsksAHungDeviceNothingAfterItsFirstTimeout) {
    shared.deviceName = QStringLiteral("Plovik Mixer");
    shared.deviceVersion = QStringLiteral("6.72");
    platform::usb::SimulatedDeviceFaults faults;
    faults.productNameTimesOut = true;
    // Release 6.70 would clear the OTG flag if it were read, so the flag still being set shows
    // that the attach stopped before the descriptor.
    auto device = addDevice(identity(0x0670), true, faults);
    initMonDevice();
    EXPECT_EQ(added.size(), 1) << "the handle is there: the attach is announced";
    // The name lookup does not show in the request log, so an empty log means that neither the
    // descriptor nor the serial was asked for.
    EXPECT_TRUE(device->requestLog().empty());
    EXPECT_EQ(shared.deviceName, "Plovik Mixer");
    EXPECT_EQ(shared.deviceVersion, "6.72");
    EXPECT_TRUE(shared.isHasOTGVaro);
}

TEST_F(UsbMonitor, ProductNameLookup) {
    Sim::Identity named = identity();
    named.productName = "First";
    Sim::Identity later = identity();
    later.productName = std::string(300, 'x');
    Sim::Identity other = identity();
    other.vendorId = 0x1234;
    other.productName = "Other";
    platform::usb::SimulatedDeviceFaults unreadable;
    unreadable.propertiesUnreadable = true;
    platform::usb::SimulatedDeviceFaults unnamed;
    unnamed.noProductName = true;
    // The order matters: the last matching device with a name wins, so "First" gives way to the
    // 300 x characters, which are cut to 255.
    addDevice(named, true);
    addDevice(other, true, unreadable);
    addDevice(later, true);
    addDevice(identity(), true, unnamed);  // no name: does not replace the last one found

    const auto vendor = static_cast<std::int32_t>(build::usbVendorId);
    const auto product = static_cast<std::int32_t>(build::usbProductId);
    EXPECT_EQ(IOUSBHelper::getpNameWitKidVendor(vendor, product), QString(255, QLatin1Char('x')));
    // The device with unreadable properties is logged and skipped, and the search goes on to the
    // devices after it.
    EXPECT_EQ(log.systemLog(), "Failed to get properties for USB device");
    EXPECT_EQ(IOUSBHelper::getpNameWitKidVendor(vendor, product + 1), "");

    log.clear();
    bus->startFaults().registryUnreadable = true;
    // A failed listing gives the same empty text as a search without a match; the log line is what
    // tells them apart.
    EXPECT_EQ(IOUSBHelper::getpNameWitKidVendor(vendor, product), "");
    EXPECT_EQ(log.systemLog(), "Failed to get USB devices");
    EXPECT_EQ(log.standardOutput(), "");
}

TEST_F(UsbMonitor, NameWithoutAProductNamePropertyIsEmpty) {
    platform::usb::SimulatedDeviceFaults unnamed;
    unnamed.noProductName = true;
    addDevice(identity(), true, unnamed);
    initMonDevice();
    // A missing name does not stop the attach or its announcement.
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(shared.deviceName, "");
}

TEST_F(UsbMonitor, NameIsCutOnACharacterBoundary) {
    Sim::Identity id = identity();
    id.productName = std::string(254, 'a') + "\u00e9";  // the two-byte character would end at byte 256
    addDevice(id, true);
    // The limit is 255 bytes, which would keep just the first half of the last character, so that
    // character is dropped whole and 254 letters stay.
    EXPECT_EQ(IOUSBHelper::getpNameWitKidVendor(static_cast<std::int32_t>(build::usbVendorId),
                                                static_cast<std::int32_t>(build::usbProductId)),
              QString(254, QLatin1Char('a')));
}

TEST_F(UsbMonitor, UidIsThatOfTheDeviceWithTheConfiguredUsbIds) {
    using Entry = IOUSBHelper::AudioDeviceEntry;
    const QString ours = interfaceModelUid();
    const QString vid = hex4(build::usbVendorId);
    const QString pid = hex4(build::usbProductId);
    struct Case {
        const char* what;
        std::optional<std::vector<Entry>> list;
        QString uid;
    };
    // A match needs three colon-separated parts, the last two equal to the ids in upper-case hex.
    // The entry's own uid is what comes back and plays no part in the match. The lower-case row
    // needs a letter among the digits of the configured ids, since ids made of 0 to 9 alone read
    // the same in both cases.
    const std::vector<Case> cases = {
        {"another USB card listed first",
         std::vector<Entry>{{"ALSA:PCH", std::nullopt}, {"USB:C920:046D:0825", "HD Pro Webcam C920:046D:0825"},
                            {"USB:Plovik:1", ours}},
         "USB:Plovik:1"},
        {"the interface's UID need not say USB", std::vector<Entry>{{"sim-card-7", ours}}, "sim-card-7"},
        {"same vendor, other product",
         std::vector<Entry>{{"USB:Other", "Other:" + vid + ":" + hex4(build::usbProductId + 1)}}, ""},
        {"lower-case digits", std::vector<Entry>{{"USB:lower", "Plovik:" + vid.toLower() + ":" + pid.toLower()}}, ""},
        {"four parts", std::vector<Entry>{{"USB:four", "Plo:vik:" + vid + ":" + pid}}, ""},
        {"no model UID", std::vector<Entry>{{"USB:none", std::nullopt}}, ""},
        {"empty list", std::vector<Entry>{}, ""},
        {"list unreadable", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        IOUSBHelper::setAudioDeviceUidSource([&c] { return c.list; });
        EXPECT_EQ(IOUSBHelper::getUSBDeviceUidWitKidVendor(static_cast<std::int32_t>(build::usbVendorId),
                                                           static_cast<std::int32_t>(build::usbProductId)),
                  c.uid)
            << c.what;
    }
    // The last source refers to a row of the local table, so it must be removed before this test
    // returns.
    IOUSBHelper::setAudioDeviceUidSource({});
    EXPECT_EQ(IOUSBHelper::getUSBDeviceUidWitKidVendor(0, 0), "");
}

}  // namespace
