// Counts heap allocations while render notifications run: this binary replaces the
// global allocation functions.
#include "EngineFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Gate for the counter: allocate() adds to the total only while this is true, so building engines
// and the test framework's own allocations stay out of it.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// A size of zero is raised to 1 because malloc(0) may return null, which would then be reported as
// bad_alloc, while operator new must return a non-null pointer.
void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The function is noexcept, so an escaping bad_alloc would end the program; catching it turns
// failure into the null that nothrow callers test for.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Each replaced delete ends in free because the replaced forms of new get their memory from
// malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST_F(EngineFixture, HundredThousandRenderNotificationsAllocateNothing) {
    auto engine = makeEngine(4);
    Block block(512, 0.25f, 0.0f);
    std::uint32_t flags = 8;
    platform::audio::AudioTimeStamp stamp{0, 0};
    allocations = 0;
    counting = true;
    for (int k = 0; k < 100000; ++k) {
        stamp.sampleTime = 512.0 * k;
        // The callee receives a pointer to this word, so it is set again on every pass.
        flags = 8;
        Engine::renderNotification(engine.get(), &flags, &stamp, 0, 512, &block.list);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(engine->lastSampleTime.load(), 512.0 * 99999);
    EXPECT_GT(engine->level(), 0.0);
}

TEST_F(EngineFixture, TheSharedCaptureAllocatesNothingPerBlock) {
    std::vector<std::unique_ptr<Engine>> engines;
    for (int i = 0; i < 16; ++i) {
        engines.push_back(makeEngine(i));
        ASSERT_TRUE(engines.back()->engine->prepare() && engines.back()->engine->start(nullptr));
    }
    system->device()->renderBlocks(1);  // first block outside the count
    allocations = 0;
    counting = true;
    system->device()->renderBlocks(200);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // One block outside the count plus 200 inside it start at 0, 512 and so on up to 512 * 200 =
    // 102400.
    EXPECT_EQ(engines[0]->lastSampleTime.load(), 512.0 * 200);
}
