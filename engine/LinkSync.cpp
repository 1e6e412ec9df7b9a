/*
 * Owns one Ableton Link instance, made at 120 BPM and joined or left through setEnabled, while
 * prepare keeps the rate and block size that set how far ahead capture looks. Message-thread calls
 * propose tempos through the app session state; capture reads the audio session state and gives
 * the tempo and the beat one block from now.
 */
#include "engine/LinkSync.h"

#include <ableton/Link.hpp>

#include <algorithm>
#include <chrono>

LinkSync::LinkSync() : basicLink (std::make_unique<ableton::Link> (120.0))
{
    // Peers' transport start and stop are not followed: the program only shares tempo and phase.
    basicLink->enableStartStopSync (false);
}

LinkSync::~LinkSync() = default;

void LinkSync::prepare (double newSampleRate, int newBlockSize) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    if (newBlockSize > 0)
        blockSize = newBlockSize;
}

void LinkSync::setEnabled (bool on)
{
    // exchange answers the previous state, so two calls with true enable Link once.
    if (enabled.exchange (on) != on)
        basicLink->enable (on);
}

void LinkSync::setTempo (double newBpm)
{
    auto state = basicLink->captureAppSessionState();
    // A proposal of 1200 BPM becomes 999.
    state.setTempo (std::clamp (newBpm, kMinTempo, kMaxTempo), basicLink->clock().micros());
    basicLink->commitAppSessionState (state);
}

std::int64_t LinkSync::lookAheadMicros() const noexcept
{
    // 512 samples at 44100 Hz give 512 × 1000000 / 44100 ≈ 11609 microseconds, truncated.
    return (std::int64_t) ((double) blockSize * 1000000.0 / sampleRate);
}

LinkSync::Capture LinkSync::capture() const noexcept
{
    const auto at = basicLink->clock().micros() + std::chrono::microseconds (lookAheadMicros());
    const auto state = basicLink->captureAudioSessionState();
    return { state.tempo(), state.beatAtTime (at, kQuantum) };
}

std::size_t LinkSync::numPeers() const { return basicLink->numPeers(); }
