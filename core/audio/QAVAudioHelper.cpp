#include "core/audio/QAVAudioHelper.h"

#include "core/audio/CrosspointLevels.h"
#include "core/state/QAVShareHelper.h"
#include "core/state/RoutingMap.h"
#include "core/usb/HexPercentageConverter.h"
#include "core/usb/LevelCodes.h"
#include "core/usb/UsbLink.h"
#include "core/usb/UsbRequests.h"
#include "platform/foundation/CheckedNumbers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>

using namespace platform::audio;

namespace {

// The wire matrix has 12 sources and 12 buses; anything beyond comes only from a
// damaged map and is never sent.
constexpr int kMatrixSize = 12;
constexpr double kRateGuardSeconds = 3.0;

// The listeners get the helper as an untyped pointer from the sound system; only a
// helper that is alive is acted on.
std::mutex liveMutex;
std::set<const void*>& liveHelpers() {
    static std::set<const void*> helpers;
    return helpers;
}

bool isLive(const void* helper) {
    std::lock_guard lock(liveMutex);
    return liveHelpers().count(helper) != 0;
}

std::string pointerText(const void* pointer) {
    return platform::log::format("0x%016llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
}

std::string optionalPointerText(const void* pointer) {
    return pointer ? "Optional(" + pointerText(pointer) + ")" : std::string("nil");
}

bool isMatrixCell(int rowIndex, int columnIndex) {
    return rowIndex >= 0 && rowIndex < kMatrixSize && columnIndex >= 0 && columnIndex < kMatrixSize;
}

void sendCrosspoint(int rowIndex, int columnIndex, std::uint8_t level) {
    if (!isMatrixCell(rowIndex, columnIndex)) return;
    setMatrixVolume(matrixChannelForRow(rowIndex), matrixBusForColumn(columnIndex), level);
}

int storedPercent(int rowIndex, int columnIndex) {
    return crosspoint_levels::storedPercent(rowIndex + 1, columnIndex + 1);
}

QVariantList flagList(const std::vector<bool>& flags) {
    QVariantList list;
    for (bool flag : flags) list.append(flag);
    return list;
}

}  // namespace

QAVAudioHelper::QAVAudioHelper(std::shared_ptr<AudioDevice> device)
    : sampleCallBack(&QAVAudioHelper::sampleRateListener), volumeCallBack(&QAVAudioHelper::volumeListener) {
    {
        std::lock_guard lock(liveMutex);
        liveHelpers().insert(this);
    }
    QAVShareHelper& shared = QAVShareHelper::shared();
    shared.hardwareDevice = device;
    const float volume = device ? device->volumeScalar(Scope::output, 0).value_or(0.0f) : 0.0f;
    shared.scalar.store(roundedToHundredths(volume));
    propAddress = {Selector::nominalSampleRate, Scope::global, 0};
    volemAddress = {Selector::virtualMainVolume, Scope::output, 0};
    firstDevice_ = device;
    if (device) {
        device->addPropertyListener(propAddress, sampleCallBack, this);
        device->addPropertyListener(volemAddress, volumeCallBack, this);
    }
    platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("rawDeviceRemoved"), [this](const platform::Notification&) { removeDeviceFunc(); }, this);
    platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("rawDeviceAdded"), [this](const platform::Notification&) { sendOwedRouting(); }, this);
    platform::log::printLine("The  address of the class is ===: " + pointerText(this));
    setDevice(std::move(device), true);
}

QAVAudioHelper::~QAVAudioHelper() {
    {
        std::lock_guard lock(liveMutex);
        liveHelpers().erase(this);
    }
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // The program keeps its helper for good; one that goes away (tests) must not be
    // called back on its first device any more.
    if (auto device = firstDevice_.lock()) {
        device->removePropertyListener(propAddress, sampleCallBack, this);
        device->removePropertyListener(volemAddress, volumeCallBack, this);
    }
    stopEngines();
}

float QAVAudioHelper::roundedToHundredths(float value) {
    if (!std::isfinite(value)) return 0.0f;
    return std::round(value * 100.0f) / 100.0f;  // std::round is half away from zero
}

void QAVAudioHelper::setDevice(std::shared_ptr<AudioDevice> device, bool restore) {
    hardwareDevice = std::move(device);
    QAVShareHelper::shared().hardwareDevice = hardwareDevice;
    if (hardwareDevice) {
        if (const auto rate = hardwareDevice->nominalSampleRate()) {
            // A rate no long long holds is no rate: it reads as 0.
            const long long whole =
                platform::truncatedInRange(*rate, 0, std::numeric_limits<long long>::max()).value_or(0);
            QAVShareHelper::shared().sampleRate = QString::number(whole) + QStringLiteral("Hz");
            platform::NotificationCenter::defaultCenter().post(QStringLiteral("changeSampeRate"));
        }
    }
    buildUnit(restore);
}

void QAVAudioHelper::applySampleRateChange() { setDevice(hardwareDevice, false); }

void QAVAudioHelper::removeDeviceFunc() {
    // Passes no client data, so the registrations (made with this helper) stay: the
    // listeners keep watching the first device for the life of the process.
    if (!hardwareDevice) return;
    hardwareDevice->removePropertyListener(propAddress, sampleCallBack, nullptr);
    hardwareDevice->removePropertyListener(volemAddress, volumeCallBack, nullptr);
}

bool QAVAudioHelper::buildUnit(bool restore) {
    QAVShareHelper& shared = QAVShareHelper::shared();
    const QVariantList storedMap = shared.channelMapArray();

    stopEngines();
    const std::vector<std::shared_ptr<Output>> old = std::move(outputUnits);
    inputUnits.clear();
    outputUnits.clear();
    if (shared.inputUnits) shared.inputUnits->clear();

    const int n = hardwareDevice ? static_cast<int>(hardwareDevice->channelCount(Scope::input)) : 0;
    for (int i = 0; i < n; ++i) inputUnits.push_back(std::make_shared<Engine>(hardwareDevice, i));
    for (int i = 0; i < n; ++i) outputUnits.push_back(std::make_shared<Output>());
    startEngines();

    // A column the last build had no record for (a device that now lists more inputs)
    // has nothing to carry over: it takes the stored map, as the first bind does.
    for (int c = 0; c < n; ++c) {
        Output& record = *outputUnits[c];
        const bool hadRecord = c < static_cast<int>(old.size()) && old[c];
        if (hadRecord) carryOver(*old[c], record, c);
        if ((restore || !hadRecord) && c < storedMap.size()) restoreFromMap(storedMap[c], record);
    }

    // Built while the USB link is down (the audio device came back before the USB
    // attach): the routing goes out when the interface is attached.
    routingOwed_ = !usb_link::isInterfaceAttached() && anyRouted();

    shared.inputUnits = inputUnits;
    shared.outputUnits = outputUnits;
    shared.isInit.store(true);
    return true;
}

bool QAVAudioHelper::anyRouted() const {
    return std::any_of(outputUnits.begin(), outputUnits.end(), [](const auto& record) {
        return record && std::find(record->enableArray.begin(), record->enableArray.end(), true) !=
                             record->enableArray.end();
    });
}

void QAVAudioHelper::sendRoutedLevels(const Output& record, int column) {
    for (std::size_t i = 0; i < record.enableArray.size(); ++i) {
        if (!record.enableArray[i]) continue;
        const int row = static_cast<int>(i);
        sendCrosspoint(row, column, HexPercentageConverter::percentToLevelCode(storedPercent(row, column)));
    }
}

void QAVAudioHelper::sendOwedRouting() {
    if (!routingOwed_ || !usb_link::isInterfaceAttached()) return;
    routingOwed_ = false;
    for (std::size_t c = 0; c < outputUnits.size(); ++c) {
        if (outputUnits[c]) sendRoutedLevels(*outputUnits[c], static_cast<int>(c));
    }
}

void QAVAudioHelper::stopEngines() {
    for (const auto& engine : inputUnits) {
        engine->setLevel(0);
        if (engine->engine) engine->engine->stop();
    }
}

void QAVAudioHelper::startEngines() {
    for (std::size_t i = 0; i < inputUnits.size(); ++i) {
        InputEngine* engine = inputUnits[i]->engine.get();
        std::string message = "no input engine";
        // A meter that cannot start stays in the list at level 0: the panels expect
        // one engine per channel.
        if (engine && engine->prepare() && engine->start(&message)) continue;
        platform::log::systemLog(platform::log::format("meter engine %zu did not start: %s", i, message.c_str()));
    }
}

void QAVAudioHelper::carryOver(const Output& old, Output& record, int column) {
    if (old.isStart) {
        record.isStart = true;
        record.enableArray = old.enableArray;
    }
    // Requests into the handle of an interface that was unplugged are lost; the build
    // owes them to the next attach instead.
    if (usb_link::isInterfaceAttached()) sendRoutedLevels(record, column);
}

void QAVAudioHelper::restoreFromMap(const QVariant& stored, Output& record) {
    // A column that is not a list of Booleans holds no route (the matrix reads it the
    // same way); a short list is padded with false so that every source row has a flag.
    std::optional<std::vector<bool>> enabled = routing_map::columnFlags(stored);
    if (!enabled || std::find(enabled->begin(), enabled->end(), true) == enabled->end()) return;
    if (enabled->size() < static_cast<std::size_t>(Output::kSourceRows)) enabled->resize(Output::kSourceRows, false);
    record.isStart = true;
    record.enableArray = std::move(*enabled);
}

void QAVAudioHelper::setStartAndStop(int row, int col, int state) {
    platform::log::printLine(platform::log::format("setStartAndStop  row ==%d col ===%d state ===%d", row, col, state));
    const bool on = state == 1;
    sendCrosspoint(row, col, on ? kCrosspointFull : kCrosspointOff);
    if (col >= 0 && col < static_cast<int>(outputUnits.size()) && outputUnits[col]) {
        Output& record = *outputUnits[col];
        if (row >= 0 && row < static_cast<int>(record.enableArray.size())) {
            if (record.isStart) {
                record.enableArray[row] = on;
            } else if (on) {
                record.isStart = true;
                record.enableArray[row] = true;
            }
        }
    }
    storeChannelMap();
}

void QAVAudioHelper::storeChannelMap() const {
    // The records replace their own columns only: a device with fewer channels than
    // the stored map has columns leaves the rest of the map as it was.
    QVariantList map = QAVShareHelper::shared().channelMapArray();
    for (std::size_t c = 0; c < outputUnits.size(); ++c) {
        const QVariant flags = outputUnits[c] ? flagList(outputUnits[c]->enableArray) : QVariant(QVariantList());
        if (c < static_cast<std::size_t>(map.size()))
            map[static_cast<qsizetype>(c)] = flags;
        else
            map.append(flags);
    }
    QAVShareHelper::shared().setChannelMapArray(map);
}

Status QAVAudioHelper::sampleRateListener(AudioDevice*, const PropertyAddress*, std::uint32_t, void* clientData) {
    platform::log::printLine("执行了sampleCallBack");
    platform::log::printLine("The  address of the class is ---: " + optionalPointerText(clientData));
    const QAVShareHelper& shared = QAVShareHelper::shared();
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // No attach or detach recorded yet counts as long ago: a device bound from the
    // device list still follows its rate.
    const std::optional<double> since = shared.timestamp();
    const bool outsideGuard = !since || now - *since > kRateGuardSeconds;
    if (!outsideGuard || !clientData || !shared.isInit.load() || !isLive(clientData)) return kNoError;
    platform::log::printLine("执行了changeSampleRate");
    platform::log::printLine("The  address of the class is ++: " + optionalPointerText(clientData));
    platform::runOnMain([clientData] {
        if (isLive(clientData)) static_cast<QAVAudioHelper*>(clientData)->applySampleRateChange();
    });
    return kNoError;
}

Status QAVAudioHelper::volumeListener(AudioDevice* object, const PropertyAddress*, std::uint32_t, void*) {
    const float volume = object ? object->volumeScalar(Scope::output, 0).value_or(0.0f) : 0.0f;
    QAVShareHelper::shared().scalar.store(roundedToHundredths(volume));
    return kNoError;
}
