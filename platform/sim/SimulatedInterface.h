#pragma once
// The simulated audio interface: one object modelling the hardware as its wire
// protocol describes it. The USB side answers control transfers byte for byte as the
// device would; the audio side (the simulated audio device) reads the same state to
// shape its signals. State reads are lock-free so the audio render thread can take
// them while the main thread sends requests.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::sim {

struct SetupPacket {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
};

class SimulatedInterface {
public:
    struct Identity {
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        std::uint16_t bcdDevice = 0x0672;
        std::string productName = "Plovik Mixer";
        std::array<std::uint8_t, 4> serial{0x0A, 0x1B, 0x2C, 0x3D};
    };

    enum class Fault { none, stall, timeout, unplugDuringTransfer };

    // Transfer status: 0 on success; otherwise a non-zero error code.
    static constexpr int kSuccess = 0;
    static constexpr int kStall = -9;     // the device refused the request
    static constexpr int kTimeout = -7;   // the device did not answer in time
    static constexpr int kNoDevice = -4;  // the device is gone

    explicit SimulatedInterface(Identity identity);
    const Identity& identity() const { return identity_; }

    // --- plugging ---------------------------------------------------------------
    // The interface is bus-powered: unplugging it loses every setting that requests
    // wrote (levels, switches, the matrix), and it comes back in its power-on state.
    bool isPlugged() const { return plugged_.load(); }
    void plug();
    void unplug();
    using PlugListener = std::function<void(bool plugged)>;
    int addPlugListener(PlugListener listener);  // called on the thread that plugs
    void removePlugListener(int id);

    // --- the wire -----------------------------------------------------------------
    // Answers one control transfer on endpoint 0; data holds wLength bytes (filled for IN).
    int controlTransfer(const SetupPacket& setup, std::uint8_t* data);
    // Every setup packet answered so far, with the OUT data byte (0 for IN), for tests.
    struct Request {
        SetupPacket setup;
        std::uint8_t data;
    };
    std::vector<Request> requestLog() const;
    void clearRequestLog();
    // The next `count` transfers fail with the fault (count < 0: until cleared).
    void injectFault(Fault fault, int count = 1);
    // The same, for the transfers of one setting (wIndex) and unit (wValue) only.
    void injectFaultFor(std::uint16_t wIndex, std::uint16_t wValue, Fault fault, int count = 1);

    // --- hardware state, as the device keeps it ----------------------------------
    // Volume of unit (hi, lo) as stored on the wire (inverted), and as a level.
    std::uint8_t storedVolumeByte(int hi, int lo) const;
    std::uint8_t level(int hi, int lo) const { return static_cast<std::uint8_t>(~storedVolumeByte(hi, lo)); }
    bool mute(int hi, int lo) const;
    bool phantom48V() const { return phantom48V_.load(); }
    bool hiz() const { return hiz_.load(); }
    bool hiMode() const { return hiMode_.load(); }
    bool otgVaroConnected() const { return otgVaro_.load(); }
    void setOtgVaroConnected(bool connected) { otgVaro_.store(connected); }
    // Crosspoint level byte at wValue = channel + 12 x bus (0..143): 0xFF off,
    // 0x80 full, 0x81..0xFE 100 %..1 %.
    std::uint8_t crosspoint(int wValue) const;
    // Linear gain of a crosspoint byte (0 off, 1 at 0x80/0x81, falling to 0.01 at 0xFE).
    static float crosspointGain(std::uint8_t levelByte);
    // Front-panel switches change state without a request (the poll reads them).
    void pressFrontPanelSwitch(int wIndex, int wValue, bool on);
    // The 24 bytes the 0x1F read returns.
    void setBlock1F(const std::array<std::uint8_t, 24>& bytes);
    std::uint8_t byte66() const { return byte66_.load(); }
    // The 18-byte device descriptor the GET_DESCRIPTOR request returns.
    std::array<std::uint8_t, 18> deviceDescriptor() const;
    // String descriptors: index 0 lists the languages, index 2 is the product name
    // (language 0x0409); any other is absent (empty).
    std::vector<std::uint8_t> stringDescriptor(int index, std::uint16_t language) const;

private:
    bool answer(const SetupPacket& setup, std::uint8_t* data);
    bool answerOut(const SetupPacket& setup, std::uint8_t value);
    bool answerIn(const SetupPacket& setup, std::uint8_t* data);
    Fault takeFault(const SetupPacket& setup, const std::uint8_t* data);
    void setFault(Fault fault, int count, std::optional<std::pair<std::uint16_t, std::uint16_t>> target);
    void notifyPlug(bool plugged);
    void powerOn();

    Identity identity_;
    std::atomic<bool> plugged_{false};
    std::array<std::atomic<std::uint8_t>, 2 * 5> volumes_{};  // (hi 0..1) x (lo 0..4), inverted
    std::array<std::atomic<bool>, 2 * 5> mutes_{};
    std::atomic<bool> phantom48V_{false};
    std::atomic<bool> hiz_{false};
    std::atomic<bool> hiMode_{false};
    std::atomic<bool> otgVaro_{false};
    std::array<std::atomic<std::uint8_t>, 144> crosspoints_{};
    std::array<std::uint8_t, 24> block1F_{};
    std::atomic<std::uint8_t> byte66_{0};

    mutable std::mutex mutex_;  // request log, faults, listeners (never on the render path)
    static constexpr std::size_t kRequestLogLimit = 1 << 16;
    std::vector<Request> log_;
    Fault fault_ = Fault::none;
    int faultCount_ = 0;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> faultTarget_;  // (wIndex, wValue)
    std::vector<std::pair<int, PlugListener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace platform::sim
