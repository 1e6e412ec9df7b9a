#pragma once

#include <cstdint>
#include <string>

/** Counts what the calling thread does that an audio callback must never do: heap allocations
    and frees (operator new/delete and the C allocator) and mutex or rwlock acquisitions. Counting
    happens only on a thread that armed it, so other threads of the process (the message thread,
    the framework's timers) go unnoticed.

    The executable that links this file must be linked with the wrapping options set up in
    tests/realtime/CMakeLists.txt, which route the C allocator and the pthread lock calls of every
    statically linked object (ours and the framework's) through the counters. */
namespace rtcheck
{
struct Counts
{
    std::int64_t allocations = 0;
    std::int64_t frees = 0;
    std::int64_t locks = 0;

    bool clean() const noexcept { return allocations == 0 && frees == 0 && locks == 0; }
};

/** Starts counting on this thread from zero. */
void arm() noexcept;

/** Stops counting on this thread and returns what was seen since arm(). */
Counts disarm() noexcept;

/** The call stack of the first violation since arm(), symbolised; empty when there was none. */
std::string firstViolationStack();

/** Makes the first stack capture happen now, while allocating is harmless. */
void warmUp();

/** Counts for the lifetime of the object. */
class ScopedCount
{
public:
    ScopedCount() noexcept { arm(); }
    ~ScopedCount()
    {
        if (! finished)
            disarm();
    }

    Counts finish() noexcept
    {
        finished = true;
        return disarm();
    }

private:
    bool finished = false;
};
} // namespace rtcheck
