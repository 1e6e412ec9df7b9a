/*
 * Runs allocation and lock patterns of the standard library, the C allocator and JUCE under
 * ScopedCount, and expects each one to be seen together with a recorded stack. A further test
 * checks that an allocation on another thread, or one made after disarm, is not counted.
 */
#include "tests/realtime/RealtimeCounters.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The counters must see what they are meant to catch, or a clean audio-thread run proves nothing.

namespace
{
// Keeps the compiler from removing an allocation whose result is never used.
void* volatile sink = nullptr;
} // namespace

TEST (RealtimeCounters, SeeEveryKindOfAllocation)
{
    struct Case
    {
        const char* what;
        void (*run)();
    };

    // Each case must both allocate and free inside its lambda; the vector, HeapBlock and String
    // free in their destructors at the end of the lambda.
    const Case cases[] = {
        { "operator new",
          []
          {
              auto* value = new int (3);
              sink = value;
              delete value;
          } },
        { "operator new[]",
          []
          {
              auto* values = new float[16];
              sink = values;
              delete[] values;
          } },
        { "std::vector growth",
          []
          {
              std::vector<int> v;
              v.push_back (1);
          } },
        { "malloc",
          []
          {
              sink = std::malloc (32);
              std::free (sink);
          } },
        { "juce::HeapBlock",
          []
          {
              juce::HeapBlock<float> block (64);
              sink = block.get();
          } },
        { "juce::String",
          []
          {
              juce::String text ("a string too long for any small-string buffer");
              text << 42;
          } },
    };

    for (const auto& c : cases)
    {
        rtcheck::ScopedCount count;
        c.run();
        // Counting stops before the EXPECTs because gtest's failure messages allocate and would
        // otherwise be counted.
        const auto seen = count.finish();
        EXPECT_GT (seen.allocations, 0) << c.what;
        EXPECT_GT (seen.frees, 0) << c.what;
        EXPECT_FALSE (rtcheck::firstViolationStack().empty()) << c.what;
    }
}

TEST (RealtimeCounters, SeeEveryKindOfLock)
{
    std::mutex standardMutex;
    juce::CriticalSection criticalSection;

    {
        rtcheck::ScopedCount count;
        const std::lock_guard<std::mutex> guard (standardMutex);
        // The count is read while the guard still holds the lock; only acquisitions are wrapped,
        // so exactly one is expected.
        EXPECT_EQ (count.finish().locks, 1);
    }
    {
        rtcheck::ScopedCount count;
        const juce::ScopedLock guard (criticalSection);
        EXPECT_EQ (count.finish().locks, 1);
    }
    {
        rtcheck::ScopedCount count;
        // A try-lock must reach the trylock wrapper and count once, just as a blocking lock does.
        const juce::ScopedTryLock guard (criticalSection);
        EXPECT_EQ (count.finish().locks, 1);
    }
}

TEST (RealtimeCounters, CountOnlyOnTheArmedThreadAndOnlyWhileArmed)
{
    // Step 1 tells the other thread that this thread is armed, and step 2 reports that it has
    // allocated, so its allocation falls inside the armed window.
    std::atomic<int> step { 0 };
    // The thread is created before arm, so the allocations that start it are not counted.
    std::thread other (
        [&step]
        {
            while (step.load() != 1)
                std::this_thread::yield();

            delete new int (1);
            step.store (2);
        });

    rtcheck::arm();
    step.store (1);

    while (step.load() != 2)
        std::this_thread::yield();

    EXPECT_TRUE (rtcheck::disarm().clean()) << "another thread's allocation was counted";
    other.join();

    // disarm does not reset the counts, so this second disarm returns the totals since arm; they
    // stay clean only if neither allocation was counted.
    delete new int (2);
    EXPECT_TRUE (rtcheck::disarm().clean()) << "a disarmed thread was counted";
}
