/*
 * Checks the listener registry by firing two property addresses and looking at what two recording
 * procedures received. The procedures reach the test's record through one shared pointer, because
 * their client data is itself under test and only serves as an address to match. Calls arrive on a
 * thread other than the test's, so the test drains the registry before it reads the record.
 */
#include "platform/audio/PropertyListeners.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform::audio;

namespace {

struct Calls {
    std::mutex mutex;
    std::vector<std::pair<Selector, void*>> seen;
    std::vector<std::thread::id> threads;
};
// Has to point at a live record before a listener fires; the test sets it first and clears it at
// its end.
Calls* calls = nullptr;

Status listenerA(AudioDevice*, const PropertyAddress* addresses, std::uint32_t count, void* clientData) {
    std::lock_guard lock(calls->mutex);
    EXPECT_EQ(count, 1u);
    calls->seen.emplace_back(addresses->selector, clientData);
    calls->threads.push_back(std::this_thread::get_id());
    return 0;
}

// Forwards to listenerA so that both record alike while their function addresses differ, which the
// removal with the wrong procedure needs.
Status listenerB(AudioDevice* object, const PropertyAddress* addresses, std::uint32_t count, void* clientData) {
    return listenerA(object, addresses, count, clientData);
}

const PropertyAddress rate{Selector::nominalSampleRate, Scope::global, 0};
const PropertyAddress volume{Selector::virtualMainVolume, Scope::output, 0};

}  // namespace

TEST(PropertyListeners, RegistrationsMatchByAddressProcedureAndClientData) {
    Calls record;
    calls = &record;
    int client = 0;
    PropertyListeners listeners(nullptr);
    listeners.add(rate, &listenerA, &client);
    listeners.add(volume, &listenerB, &client);

    EXPECT_NE(listeners.remove(rate, &listenerA, nullptr), kNoError);  // other client data
    EXPECT_NE(listeners.remove(rate, &listenerB, &client), kNoError);  // other procedure
    EXPECT_NE(listeners.remove(volume, &listenerA, &client), kNoError);  // other address
    EXPECT_EQ(listeners.count(), 2u);

    listeners.fire(rate);
    listeners.fire(volume);
    listeners.drain();
    {
        std::lock_guard lock(record.mutex);
        ASSERT_EQ(record.seen.size(), 2u);
        EXPECT_EQ(record.seen[0], std::make_pair(Selector::nominalSampleRate, static_cast<void*>(&client)));
        EXPECT_EQ(record.seen[1].first, Selector::virtualMainVolume);
        for (auto id : record.threads) EXPECT_NE(id, std::this_thread::get_id());
    }

    EXPECT_EQ(listeners.remove(rate, &listenerA, &client), kNoError);
    listeners.fire(rate);
    // A call still made to the removed listener would show up here as a third entry.
    listeners.drain();
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.seen.size(), 2u);
    calls = nullptr;
}
