#pragma once

#include <cstddef>

#if defined(__GNUC__) && defined(__ELF__) && (defined(__x86_64__) || defined(__i386__))
    #include <xmmintrin.h>

    /** Marks a function the audio thread runs while a Gesture plays. They are kept together in one section
        of the program, so the engine can keep all of them in the cache while nothing plays: the block that
        starts a Gesture after seconds of rest would otherwise wait for dozens of functions to come from
        memory one after the other, which costs more than everything it computes. */
    #define KELPWICK_AUDIO_PATH __attribute__ ((section ("kelpwick_audio_path")))

extern "C" const char __start_kelpwick_audio_path[] __attribute__ ((weak));
extern "C" const char __stop_kelpwick_audio_path[] __attribute__ ((weak));

namespace vx::audiopath
{
/** The marked functions' code, as one stretch of bytes (empty when none are marked). */
inline const char* codeBegin() noexcept { return __start_kelpwick_audio_path; }
inline size_t codeSize() noexcept
{
    return __start_kelpwick_audio_path != nullptr && __stop_kelpwick_audio_path != nullptr
               ? (size_t) (__stop_kelpwick_audio_path - __start_kelpwick_audio_path)
               : 0;
}

/** Asks for the cache line at the address to be brought into the cache, without waiting for it. */
inline void prefetch (const char* address) noexcept { _mm_prefetch (address, _MM_HINT_T1); }
} // namespace vx::audiopath
#else
    #define KELPWICK_AUDIO_PATH

namespace vx::audiopath
{
inline const char* codeBegin() noexcept { return nullptr; }
inline size_t codeSize() noexcept { return 0; }
inline void prefetch (const char*) noexcept {}
} // namespace vx::audiopath
#endif
