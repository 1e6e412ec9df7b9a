#pragma once

// Counts every operator new and every mutex lock made while countingThisThread is set on the calling
// thread. Included by exactly one source of each benchmark program: it replaces the global operators.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

//==============================================================================
namespace
{
thread_local bool countingThisThread = false;
std::atomic<long> countedAllocations { 0 };
std::atomic<long> countedLocks { 0 };

void* allocate (std::size_t size)
{
    if (countingThisThread)
        countedAllocations.fetch_add (1, std::memory_order_relaxed);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// Every std::mutex and juce::CriticalSection ends up here.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    static const auto realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (countingThisThread)
        countedLocks.fetch_add (1, std::memory_order_relaxed);

    return realLock (mutex);
}

/** Resolves the lock hook before anything is counted: its first call looks the real function up. */
inline void resolveLockHook()
{
    pthread_mutex_t probe = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock (&probe);
    pthread_mutex_unlock (&probe);
}

/** Prints what was counted inside processBlock after an optional verdict, and gives the program's exit
    code: any allocation or lock on the audio thread fails the benchmark, whatever its timings. */
inline int reportAudioThreadCounts (const char* verdict = nullptr)
{
    const auto allocations = countedAllocations.load();
    const auto locks = countedLocks.load();

    if (verdict != nullptr)
        std::printf ("\n%s; ", verdict);

    std::printf ("inside processBlock: %ld operator new calls, %ld mutex locks\n", allocations, locks);
    return allocations == 0 && locks == 0 ? 0 : 1;
}
