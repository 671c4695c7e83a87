/*
 * Answers USB control transfers from stored settings, as the hardware would. A transfer passes the
 * plugged check, then the log and the injected fault, then answer, which sorts it by request type
 * into writes, reads and descriptors; a request that no branch accepts becomes a stall. Writes,
 * front-panel presses and reads meet in the same atomics, so a change made on one path shows on
 * the others. mutex_ covers the log, the fault, the listeners and the 24-byte block, and is
 * released before listeners run.
 */
#include "platform/sim/SimulatedInterface.h"

#include <algorithm>

namespace platform::sim {
namespace {

// In the request type, bit 7 is the direction (set: device to host) and bits 5 and 6 are the kind
// (0 standard, 2 vendor). answer compares the whole byte, so the same request addressed to an
// interface instead of the device stalls.
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kStandardIn = 0x80;
constexpr std::uint8_t kSetRequest = 0x03;
constexpr std::uint8_t kGetRequest = 0x00;
constexpr std::uint8_t kGetDescriptor = 0x06;
constexpr std::uint16_t kDeviceDescriptor = 0x0100;

// Settings addressed by wIndex.
constexpr std::uint16_t kVolume = 0x00;
constexpr std::uint16_t kMute = 0x01;
constexpr std::uint16_t k48V = 0x02;
constexpr std::uint16_t kSerial = 0x03;
constexpr std::uint16_t kHiMode = 0x04;
constexpr std::uint16_t kMatrix = 0x1E;
constexpr std::uint16_t kBlock1F = 0x1F;
constexpr std::uint16_t kByte66 = 0x66;
constexpr std::uint16_t kOtgVaro = 0x67;
constexpr std::uint16_t kHiz = 0x6B;

// Bounds the wValue that indexes crosspoints_, whose size of 144 is written out separately in the
// header: the two must change together.
constexpr int kCrosspoints = 144;
constexpr std::uint8_t kStringDescriptorType = 0x03;
constexpr int kProductStringIndex = 2;

// UTF-8 to UTF-16 for the string descriptors (the product name is plain text).
std::u16string utf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        // The lead byte gives the number of continuation bytes, and the mask drops its length
        // bits. C3 A9 has one extra byte: 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9. A sequence
        // cut off by the end of the text keeps the bits read so far.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
        i += 1 + extra;
        // Beyond 16 bits a code point takes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Units (hi, lo) the volume and mute settings keep: hi 0..1, lo 0..4.
int unitIndex(int hi, int lo) {
    // Callers must check for -1 before indexing. hi 1, lo 2 (wValue 0x0102) is 7; without the
    // range check hi 0, lo 5 would land on the slot of hi 1, lo 0.
    if (hi < 0 || hi > 1 || lo < 0 || lo > 4) return -1;
    return hi * 5 + lo;
}

int unitIndex(std::uint16_t wValue) { return unitIndex(wValue >> 8, wValue & 0xFF); }

bool isIn(const SetupPacket& setup) { return (setup.bmRequestType & 0x80) != 0; }

}  // namespace

SimulatedInterface::SimulatedInterface(Identity identity) : identity_(std::move(identity)) { powerOn(); }

// The constructor needs this too: the zeros the arrays start with would mean level 255 for the
// volumes, because the bytes are inverted. otgVaro_ and block1F_ keep their values, as no request
// writes them.
void SimulatedInterface::powerOn() {
    for (auto& v : volumes_) v.store(0xFF);  // level 0, stored inverted
    for (auto& m : mutes_) m.store(false);
    phantom48V_.store(false);
    hiz_.store(false);
    hiMode_.store(false);
    for (auto& c : crosspoints_) c.store(0xFF);  // every crosspoint off
    byte66_.store(0);
}

void SimulatedInterface::plug() {
    if (plugged_.exchange(true)) return;
    notifyPlug(true);
}

void SimulatedInterface::unplug() {
    if (!plugged_.exchange(false)) return;
    powerOn();  // bus-powered: what requests set is gone with the power
    // Comes last, so that listeners reading the state find it already reset.
    notifyPlug(false);
}

void SimulatedInterface::notifyPlug(bool plugged) {
    // A copy, called after the lock is released: a listener may add or remove listeners, and
    // mutex_ is not recursive.
    std::vector<PlugListener> listeners;
    {
        std::lock_guard lock(mutex_);
        for (auto& entry : listeners_) listeners.push_back(entry.second);
    }
    for (auto& listener : listeners) listener(plugged);
}

int SimulatedInterface::addPlugListener(PlugListener listener) {
    std::lock_guard lock(mutex_);
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void SimulatedInterface::removePlugListener(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

int SimulatedInterface::controlTransfer(const SetupPacket& setup, std::uint8_t* data) {
    if (!plugged_.load()) return kNoDevice;
    // takeFault logs the request before it picks a fault, so failed transfers appear in the log as
    // well, while those made unplugged do not. It has released mutex_ by the time unplug runs,
    // whose notifyPlug locks it again.
    switch (takeFault(setup, data)) {
    case Fault::stall:
        return kStall;
    case Fault::timeout:
        return kTimeout;
    case Fault::unplugDuringTransfer:
        unplug();
        return kNoDevice;
    case Fault::none:
        break;
    }
    return answer(setup, data) ? kSuccess : kStall;
}

SimulatedInterface::Fault SimulatedInterface::takeFault(const SetupPacket& setup, const std::uint8_t* data) {
    std::lock_guard lock(mutex_);
    const bool carriesByte = !isIn(setup) && setup.wLength >= 1 && data;
    // The demo polls six times a second for as long as it runs: keep only the newest
    // requests, far more than any test looks at.
    if (log_.size() >= kRequestLogLimit) log_.erase(log_.begin(), log_.begin() + kRequestLogLimit / 2);
    log_.push_back({setup, carriesByte ? data[0] : std::uint8_t{0}});
    if (fault_ == Fault::none || faultCount_ == 0) return Fault::none;
    // Transfers that miss the target pass through without using up the count.
    if (faultTarget_ && *faultTarget_ != std::pair(setup.wIndex, setup.wValue)) return Fault::none;
    const Fault fault = fault_;
    // A count of 2 goes to 1, then to 0, which clears the fault; a negative count is not
    // decremented and lasts until setFault replaces it.
    if (faultCount_ > 0 && --faultCount_ == 0) fault_ = Fault::none;
    return fault;
}

bool SimulatedInterface::answer(const SetupPacket& setup, std::uint8_t* data) {
    if (!data && setup.wLength > 0) return false;
    if (setup.bmRequestType == kVendorOut && setup.bRequest == kSetRequest && setup.wLength == 1)
        return answerOut(setup, data[0]);
    if (setup.bmRequestType == kVendorIn && setup.bRequest == kGetRequest) return answerIn(setup, data);
    if (setup.bmRequestType == kStandardIn && setup.bRequest == kGetDescriptor && setup.wLength > 0) {
        std::vector<std::uint8_t> descriptor;
        if (setup.wValue == kDeviceDescriptor && setup.wIndex == 0) {
            const auto device = deviceDescriptor();
            descriptor.assign(device.begin(), device.end());
        } else if (setup.wValue >> 8 == kStringDescriptorType) {
            // wValue carries the descriptor type in its high byte and the index in its low one:
            // 0x0302 asks for string 2.
            descriptor = stringDescriptor(setup.wValue & 0xFF, setup.wIndex);
        }
        if (descriptor.empty()) return false;
        // A host may ask for less or more than there is: wLength 8 gets the first 8 of the 18
        // device bytes, wLength 255 gets the 18 and leaves the rest of data untouched.
        std::copy_n(descriptor.begin(), std::min<std::size_t>(setup.wLength, descriptor.size()), data);
        return true;
    }
    return false;
}

std::vector<std::uint8_t> SimulatedInterface::stringDescriptor(int index, std::uint16_t language) const {
    if (index == 0) return {4, kStringDescriptorType, 0x09, 0x04};  // US English only
    if (index != kProductStringIndex || language != 0x0409) return {};
    // The product name in UTF-16LE; the descriptor holds at most 126 code units.
    std::vector<std::uint8_t> descriptor{0, kStringDescriptorType};
    const std::u16string name = utf16(identity_.productName);
    // Two header bytes and 126 units of two bytes make 254, which still fits the length byte; a
    // 12-unit name gives 26.
    for (std::size_t i = 0; i < name.size() && descriptor.size() + 2 <= 254; ++i) {
        descriptor.push_back(static_cast<std::uint8_t>(name[i] & 0xFF));
        descriptor.push_back(static_cast<std::uint8_t>(name[i] >> 8));
    }
    descriptor[0] = static_cast<std::uint8_t>(descriptor.size());
    return descriptor;
}

bool SimulatedInterface::answerOut(const SetupPacket& setup, std::uint8_t value) {
    const bool on = value != 0;
    // Each case checks wValue before it stores, so a refused request changes nothing. Volumes,
    // crosspoints and byte66_ keep the raw byte, while the switches keep just whether it was
    // non-zero. Settings without a case, such as the serial number, are read-only on the wire and
    // stall.
    switch (setup.wIndex) {
    case kVolume: {
        const int unit = unitIndex(setup.wValue);
        if (unit < 0) return false;
        volumes_[unit].store(value);
        return true;
    }
    case kMute: {
        const int unit = unitIndex(setup.wValue);
        if (unit < 0) return false;
        mutes_[unit].store(on);
        return true;
    }
    case k48V:
        if (setup.wValue != 1) return false;
        phantom48V_.store(on);
        return true;
    case kHiz:
        if (setup.wValue != 1) return false;
        hiz_.store(on);
        return true;
    case kHiMode:
        if (setup.wValue != 1) return false;
        hiMode_.store(on);
        return true;
    case kMatrix:
        if (setup.wValue >= kCrosspoints) return false;
        crosspoints_[setup.wValue].store(value);
        return true;
    case kByte66:
        if (setup.wValue != 1) return false;
        byte66_.store(value);
        return true;
    default:
        return false;
    }
}

bool SimulatedInterface::answerIn(const SetupPacket& setup, std::uint8_t* data) {
    auto oneByte = [&](std::uint8_t value) {
        if (setup.wLength != 1) return false;
        data[0] = value;
        return true;
    };
    switch (setup.wIndex) {
    case kSerial:
        if (setup.wValue != 0 || setup.wLength != 4) return false;
        std::copy(identity_.serial.begin(), identity_.serial.end(), data);
        return true;
    case kVolume: {
        const int unit = unitIndex(setup.wValue);
        return unit >= 0 && oneByte(volumes_[unit].load());
    }
    case kMute: {
        const int unit = unitIndex(setup.wValue);
        return unit >= 0 && oneByte(mutes_[unit].load() ? 1 : 0);
    }
    case k48V:
        return setup.wValue == 1 && oneByte(phantom48V_.load() ? 1 : 0);
    case kOtgVaro:
        return setup.wValue == 1 && oneByte(otgVaro_.load() ? 1 : 0);
    case kHiz:
        return setup.wValue == 1 && oneByte(hiz_.load() ? 1 : 0);
    case kHiMode:
        return setup.wValue == 1 && oneByte(hiMode_.load() ? 1 : 0);
    case kMatrix:
        return setup.wValue < kCrosspoints && oneByte(crosspoints_[setup.wValue].load());
    case kBlock1F: {
        if (setup.wValue != 0 || setup.wLength != block1F_.size()) return false;
        // The block is a plain array, so it needs the lock that keeps setBlock1F from changing it
        // halfway through the copy.
        std::lock_guard lock(mutex_);
        std::copy(block1F_.begin(), block1F_.end(), data);
        return true;
    }
    case kByte66:
        return setup.wValue == 0 && oneByte(byte66_.load());
    default:
        return false;
    }
}

std::array<std::uint8_t, 18> SimulatedInterface::deviceDescriptor() const {
    const auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    const auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    return {18,   0x01,                      // bLength, bDescriptorType
            0x00, 0x02,                      // bcdUSB 2.00
            0xEF, 0x02, 0x01,                // class, subclass, protocol (interface association)
            64,                              // bMaxPacketSize0
            lo(identity_.vendorId), hi(identity_.vendorId),
            lo(identity_.productId), hi(identity_.productId),
            lo(identity_.bcdDevice), hi(identity_.bcdDevice),
            0, kProductStringIndex, 0,       // manufacturer, product, serial strings
            1};                              // bNumConfigurations
}

std::vector<SimulatedInterface::Request> SimulatedInterface::requestLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void SimulatedInterface::clearRequestLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

void SimulatedInterface::injectFault(Fault fault, int count) { setFault(fault, count, std::nullopt); }

void SimulatedInterface::injectFaultFor(std::uint16_t wIndex, std::uint16_t wValue, Fault fault, int count) {
    setFault(fault, count, std::pair(wIndex, wValue));
}

// There is one fault slot: a new fault replaces the earlier one together with its count and
// target, and a count of 0 clears it.
void SimulatedInterface::setFault(Fault fault, int count, std::optional<std::pair<std::uint16_t, std::uint16_t>> target) {
    std::lock_guard lock(mutex_);
    fault_ = count == 0 ? Fault::none : fault;
    faultCount_ = count;
    faultTarget_ = target;
}

std::uint8_t SimulatedInterface::storedVolumeByte(int hi, int lo) const {
    const int unit = unitIndex(hi, lo);
    return unit < 0 ? 0xFF : volumes_[unit].load();
}

bool SimulatedInterface::mute(int hi, int lo) const {
    const int unit = unitIndex(hi, lo);
    return unit >= 0 && mutes_[unit].load();
}

std::uint8_t SimulatedInterface::crosspoint(int wValue) const {
    if (wValue < 0 || wValue >= kCrosspoints) return 0xFF;
    return crosspoints_[wValue].load();
}

float SimulatedInterface::crosspointGain(std::uint8_t levelByte) {
    if (levelByte == 0x80) return 1.0f;
    if (levelByte < 0x81 || levelByte == 0xFF) return 0.0f;
    // 0x81 is 100 %, 0xFE is 1 %: linear in between.
    return 1.0f - static_cast<float>(levelByte - 0x81) * (0.99f / 125.0f);
}

void SimulatedInterface::pressFrontPanelSwitch(int wIndex, int wValue, bool on) {
    // Writes the atomics directly, so a press is not logged, meets no injected fault and works
    // while unplugged. wValue matters for the mutes alone.
    switch (wIndex) {
    case kMute:
        if (const int unit = unitIndex(static_cast<std::uint16_t>(wValue)); unit >= 0) mutes_[unit].store(on);
        break;
    case k48V:
        phantom48V_.store(on);
        break;
    case kHiMode:
        hiMode_.store(on);
        break;
    case kHiz:
        hiz_.store(on);
        break;
    case kOtgVaro:
        otgVaro_.store(on);
        break;
    default:
        break;
    }
}

void SimulatedInterface::setBlock1F(const std::array<std::uint8_t, 24>& bytes) {
    std::lock_guard lock(mutex_);
    block1F_ = bytes;
}

}  // namespace platform::sim
