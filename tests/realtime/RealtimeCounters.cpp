/*
 * Counts, per thread, heap allocations, frees and mutex or rwlock acquisitions by standing between
 * callers and the real allocator and lock functions. The __wrap_ functions receive C calls that
 * the linker's symbol wrapping redirects, and the replaced global operator new and delete call the
 * __real_ functions directly, so one new counts once rather than also as a malloc. Every hook goes
 * through noteAllocation, noteFree or noteLock, which count only while the thread-local state is
 * armed and record the call stack of the first counted event. arm resets that state; disarm stops
 * counting but keeps the stack, so firstViolationStack can symbolise it afterwards.
 */
#include "tests/realtime/RealtimeCounters.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <new>
#include <pthread.h>
#include <unistd.h>

extern "C"
{
    void* __real_malloc (size_t);
    void* __real_calloc (size_t, size_t);
    void* __real_realloc (void*, size_t);
    void __real_free (void*);
    int __real_posix_memalign (void**, size_t, size_t);
    void* __real_aligned_alloc (size_t, size_t);
    int __real_pthread_mutex_lock (pthread_mutex_t*);
    int __real_pthread_mutex_trylock (pthread_mutex_t*);
    int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
    int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
}

namespace
{
// Size of the saved stack; backtrace keeps the innermost frames and drops the rest of a deeper
// stack.
constexpr int kMaxFrames = 48;

// armed gates all counting, capturing mutes the hooks while a stack is being taken, and a nonzero
// numFrames means the first violation's stack is already held.
struct ThreadState
{
    bool armed = false;
    bool capturing = false;
    rtcheck::Counts counts;
    void* frames[kMaxFrames] {};
    int numFrames = 0;
};

// Thread-local, so each thread counts only its own calls, and a thread that never called arm stays
// unarmed and uncounted.
thread_local ThreadState state;

void captureStackOnce() noexcept
{
    // Only the first violation since arm keeps its stack, because arm resets numFrames to zero; if
    // backtrace returned no frames, the next violation tries again.
    if (state.numFrames != 0 || state.capturing)
        return;

    // The capture may itself call into the allocator; those calls must not count.
    state.capturing = true;
    state.numFrames = backtrace (state.frames, kMaxFrames);
    state.capturing = false;
}

void noteAllocation() noexcept
{
    if (state.armed && ! state.capturing)
    {
        ++state.counts.allocations;
        captureStackOnce();
    }
}

void noteFree (void* pointer) noexcept
{
    // A null free or delete does nothing, so it is not counted as a violation.
    if (pointer != nullptr && state.armed && ! state.capturing)
    {
        ++state.counts.frees;
        captureStackOnce();
    }
}

void noteLock() noexcept
{
    if (state.armed && ! state.capturing)
    {
        ++state.counts.locks;
        captureStackOnce();
    }
}

void* allocateOrThrow (size_t size)
{
    noteAllocation();

    // Size zero becomes one byte so that new still returns a distinct non-null pointer; a null
    // from malloc becomes bad_alloc instead of being returned.
    if (auto* pointer = __real_malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    noteAllocation();
    void* pointer = nullptr;

    // posix_memalign returns 0 on success and fills pointer only then; any other result throws.
    if (__real_posix_memalign (&pointer, static_cast<size_t> (alignment), size == 0 ? 1 : size) == 0)
        return pointer;

    throw std::bad_alloc();
}
} // namespace

extern "C"
{
    // The count comes before the real call, so an allocation that fails is still counted.
    void* __wrap_malloc (size_t size)
    {
        noteAllocation();
        return __real_malloc (size);
    }

    void* __wrap_calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __real_calloc (count, size);
    }

    void* __wrap_realloc (void* pointer, size_t size)
    {
        noteAllocation();
        // realloc always counts as an allocation, even with a null pointer or when it shrinks the
        // block; it is never counted as a free.
        return __real_realloc (pointer, size);
    }

    void __wrap_free (void* pointer)
    {
        noteFree (pointer);
        __real_free (pointer);
    }

    int __wrap_posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        return __real_posix_memalign (result, alignment, size);
    }

    void* __wrap_aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __real_aligned_alloc (alignment, size);
    }

    int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // An acquisition counts whether or not it would block, and a trylock counts even when it
        // fails.
        noteLock();
        return __real_pthread_mutex_lock (mutex);
    }

    int __wrap_pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        noteLock();
        return __real_pthread_mutex_trylock (mutex);
    }

    int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        noteLock();
        return __real_pthread_rwlock_rdlock (lock);
    }

    int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        noteLock();
        return __real_pthread_rwlock_wrlock (lock);
    }
}

// The replaced global allocation functions: every operator new and delete of the process ends
// up here, the framework's and the standard library's included.
void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

// Same as plain new, but a failed malloc returns null instead of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __real_malloc (size == 0 ? 1 : size);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __real_malloc (size == 0 ? 1 : size);
}

// Every delete form goes to __real_free, because every new form allocates with malloc or
// posix_memalign, both of which free releases; the size and alignment arguments are not needed.
void operator delete (void* pointer) noexcept
{
    noteFree (pointer);
    __real_free (pointer);
}

void operator delete[] (void* pointer) noexcept
{
    noteFree (pointer);
    __real_free (pointer);
}

void operator delete (void* pointer, size_t) noexcept
{
    noteFree (pointer);
    __real_free (pointer);
}

void operator delete[] (void* pointer, size_t) noexcept
{
    noteFree (pointer);
    __real_free (pointer);
}

void operator delete (void* pointer, std::align_val_t) noexcept
{
    noteFree (pointer);
    __real_free (pointer);
}

void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    noteFree (pointer);
    __real_free (pointer);
}

void operator delete (void* pointer, size_t, std::align_val_t) noexcept
{
    noteFree (pointer);
    __real_free (pointer);
}

void operator delete[] (void* pointer, size_t, std::align_val_t) noexcept
{
    noteFree (pointer);
    __real_free (pointer);
}

namespace
{
// backtrace_symbols writes "binary(mangled+offset) [address]"; the mangled part is made readable.
std::string demangledFrame (const char* frame)
{
    // For "prog(_Z3foov+0x1a) [0x4005d0]", open points at '(' and plus at '+', so "_Z3foov" is
    // demangled and the result is "prog(foo()+0x1a) [0x4005d0]".
    std::string text (frame);
    const auto open = text.find ('(');
    const auto plus = text.find ('+', open);

    // Frames with no name between '(' and '+', such as "prog(+0x1a) [0x4005d0]", are returned
    // unchanged.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1)
        return text;

    int status = 0;
    char* readable = abi::__cxa_demangle (text.substr (open + 1, plus - open - 1).c_str(), nullptr, nullptr, &status);

    // A name that is not mangled, such as "main", gives a nonzero status and the frame keeps its
    // text.
    if (status == 0 && readable != nullptr)
        text = text.substr (0, open + 1) + readable + text.substr (plus);

    std::free (readable);
    return text;
}
} // namespace

namespace rtcheck
{
void arm() noexcept
{
    // The stack is cleared along with the counts, so the reported stack always belongs to this
    // arming.
    state.counts = {};
    state.numFrames = 0;
    state.armed = true;
}

Counts disarm() noexcept
{
    // Counts and frames are left in place, so a second disarm returns the same counts and
    // firstViolationStack still works after this.
    state.armed = false;
    return state.counts;
}

std::string firstViolationStack()
{
    if (state.numFrames == 0)
        return {};

    std::string text;
    // backtrace_symbols mallocs one block, freed with one free below; called while armed, that
    // malloc would itself be counted.
    char** symbols = backtrace_symbols (state.frames, state.numFrames);

    for (int i = 0; i < state.numFrames; ++i)
    {
        text += "    ";
        // If symbolising fails, each frame prints "?", so the line count still matches the frame
        // count.
        text += symbols != nullptr ? demangledFrame (symbols[i]) : std::string ("?");
        text += '\n';
    }

    std::free (symbols);
    return text;
}

void warmUp()
{
    // The first backtrace call may set up the unwinder, which can allocate; running it here keeps
    // that work out of the first capture on the armed thread.
    void* frames[4];
    backtrace (frames, 4);
}
} // namespace rtcheck
