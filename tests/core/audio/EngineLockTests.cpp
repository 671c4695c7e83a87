// Counts the locks taken on the capture path: this binary interposes the pthread lock
// functions, so it stays out of the ThreadSanitizer build (which intercepts them too).
#include "EngineFixture.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {
thread_local bool countingHere = false;  // only the thread that renders is counted
std::atomic<long> locks{0};

template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

using MutexFunction = int(pthread_mutex_t*);
using RwlockFunction = int(pthread_rwlock_t*);
// Looked up before main, so no lookup runs while counting.
MutexFunction* const realMutexLock = next<MutexFunction>("pthread_mutex_lock");
MutexFunction* const realMutexTrylock = next<MutexFunction>("pthread_mutex_trylock");
RwlockFunction* const realReadLock = next<RwlockFunction>("pthread_rwlock_rdlock");
RwlockFunction* const realWriteLock = next<RwlockFunction>("pthread_rwlock_wrlock");

void count() {
    if (countingHere) locks.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    count();
    return realMutexLock(mutex);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    count();
    return realMutexTrylock(mutex);
}
extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    count();
    return realReadLock(lock);
}
extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    count();
    return realWriteLock(lock);
}

TEST_F(EngineFixture, TheSharedCaptureTakesNoLockPerBlock) {
    std::vector<std::unique_ptr<Engine>> engines;
    for (int i = 0; i < 16; ++i) {
        engines.push_back(makeEngine(i));
        ASSERT_TRUE(engines.back()->engine->prepare() && engines.back()->engine->start(nullptr));
    }
    // The interposition itself is live: a mutex taken here is counted.
    countingHere = true;
    std::mutex probe;
    probe.lock();
    probe.unlock();
    countingHere = false;
    ASSERT_EQ(locks.exchange(0), 1);

    const auto device = system->device();  // the lookup locks; the rendering must not
    device->renderBlocks(1);                // first block outside the count
    countingHere = true;
    device->renderBlocks(200);
    countingHere = false;
    EXPECT_EQ(locks.load(), 0);
    EXPECT_EQ(engines[0]->lastSampleTime.load(), 512.0 * 200);
    EXPECT_GT(engines[0]->level(), 0.0);
}
