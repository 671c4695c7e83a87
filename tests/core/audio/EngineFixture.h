/*
 * Gives the engine tests a plugged simulated interface with an audio system on top of it, and two
 * ways to drive an engine. A test either starts the engine and lets the device render blocks, or
 * builds a Block and passes it straight to the render notification. Pacing is manual, so blocks
 * are rendered when a test asks for them.
 */
#pragma once
// One meter engine on a manually paced simulated device, and buffer lists to feed
// its render notification directly.
#include "core/audio/Engine.h"
#include "platform/sim/SimulatedAudioSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class EngineFixture : public ::testing::Test {
protected:
    using Sim = platform::sim::SimulatedInterface;

    EngineFixture() : hardware(Sim::Identity{}) {
        hardware.plug();
        system = platform::sim::SimulatedAudioSystem::create(hardware, platform::sim::Pacing::manual);
    }

    std::unique_ptr<Engine> makeEngine(int channel = 0) { return std::make_unique<Engine>(system->device(), channel); }

    // Two non-interleaved channels of `frames` samples.
    struct Block {
        // The parameters hide the members of the same name, hence this->. The buffers point into
        // the vectors and the list points at the buffers, so a copied Block would still refer to
        // the original's storage.
        explicit Block(std::uint32_t frames, float left = 0, float right = 0)
            : left(frames, left), right(frames, right) {
            buffers[0] = {1, frames * 4u, this->left.data()};
            buffers[1] = {1, frames * 4u, this->right.data()};
            list = {2, buffers};
        }
        std::vector<float> left, right;
        platform::audio::AudioBuffer buffers[2];
        platform::audio::AudioBufferList list;
    };

    // Flags come by value, so the notification gets the address of a local copy; the frame count
    // is the length of the left channel.
    static platform::audio::Status render(Engine& engine, std::uint32_t flags, double sampleTime, Block& block) {
        platform::audio::AudioTimeStamp stamp{sampleTime, 0};
        return Engine::renderNotification(&engine, &flags, &stamp, 0, static_cast<std::uint32_t>(block.left.size()),
                                          &block.list);
    }

    testing_support::CleanState clean;
    testing_support::LogCapture log;
    Sim hardware;
    std::shared_ptr<platform::sim::SimulatedAudioSystem> system;
};
