#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ableton
{
class Link;
}

/** A thin wrapper around an Ableton Link session: switch it on or off, read its tempo and beat on the
    audio thread, propose a tempo, count the peers. The library's headers stay inside LinkSync.cpp so
    that the rest of the program does not compile its networking code. */
class LinkSync
{
public:
    static constexpr double kMinTempo = 20.0;
    static constexpr double kMaxTempo = 999.0;
    static constexpr double kQuantum = 4.0;

    struct Capture
    {
        double bpm = 120.0;
        double beat = 0.0;
    };

    /** The session starts at 120 BPM, switched off, without start/stop synchronisation. */
    LinkSync();
    ~LinkSync();

    /** Message thread. Values of 0 or less keep the previous rate or block size. */
    void prepare (double newSampleRate, int newBlockSize) noexcept;

    /** Message thread. Joins or leaves the session only when the state changes. */
    void setEnabled (bool on);

    /** Message thread. Proposes a session tempo, clamped to 20..999 BPM, without a jump of the beat. */
    void setTempo (double newBpm);

    /** Audio thread, real-time safe: the session tempo and its beat one block ahead of now. It does not
        look at enabled; the caller decides whether the session is the tempo source. */
    Capture capture() const noexcept;

    /** Microseconds of one block, the look-ahead of capture. */
    std::int64_t lookAheadMicros() const noexcept;

    /** Peers connected to the session (0 while switched off). */
    std::size_t numPeers() const;

    std::unique_ptr<ableton::Link> basicLink;
    std::atomic<bool> enabled { false };
    double sampleRate = 44100.0;
    int blockSize = 512;

private:
    LinkSync (const LinkSync&) = delete;
    LinkSync& operator= (const LinkSync&) = delete;
};
