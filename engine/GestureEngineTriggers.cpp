/*
 * Starts a chosen Gesture slot and keeps the playing one in step with stop requests and edits.
 * triggerSlot reads the slot's values, turns the length setting into samples, releases the voice
 * in use and triggers the other of two. takeStopRequest and refreshPlayingGesture then act on
 * activeSlot, which the scheduler also reads.
 */
#include "engine/GestureEngine.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>

KELPWICK_AUDIO_PATH
float GestureEngine::repeatFactor (float repeatMacro, bool repeatDiv) noexcept
{
    // The exponent runs from 2 at macro 0 down to -2 at macro 100: 50 gives factor 1, 0 gives 4,
    // 75 gives 0.5.
    auto exponent = (50.0f - repeatMacro) / 25.0f;

    // Rounding makes the factor a power of two: macro 60 gives exponent -0.4, rounded to 0, so
    // factor 1.
    if (repeatDiv)
        exponent = std::round (exponent);

    return std::exp2 (exponent);
}

KELPWICK_AUDIO_PATH
void GestureEngine::readSnapshot (const GestureBank& bank, int slot, Values& values) noexcept
{
    // Both bank and slot are clamped, so a stray slot reads the nearest slot of the active bank,
    // never one of another bank.
    const auto activeBank =
        std::clamp (bank.activeBank.load (std::memory_order_relaxed), 0, GestureBank::kNumBanks - 1);
    const auto absolute =
        activeBank * GestureBank::kSlotsPerBank + std::clamp (slot, 0, GestureBank::kSlotsPerBank - 1);
    const auto& snapshot = bank.snapshots[(size_t) absolute];

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = snapshot[i].load (std::memory_order_relaxed);
}

KELPWICK_AUDIO_PATH
void GestureEngine::releaseActive() noexcept
{
    for (auto& voice : voices)
        voice.release();

    activeSlot = -1;
    remainingSamples = -1;
}

KELPWICK_AUDIO_PATH
void GestureEngine::triggerSlot (int slot, const TempoClock& clock, const GestureBank& bank, const GlobalParams& params,
                                 int samplesAfterTrigger) noexcept
{
    Values values;
    readSnapshot (bank, slot, values);

    const auto samplesPerBeat = clock.samplesPerBeat();
    // Hold, or a length whose beats are not positive, leaves -1, an open end. Otherwise beats
    // round to whole samples: at 24000 samples per beat, index 1 gives 12000.
    const auto lengthIndex = std::clamp (params.gestureLength, 0, kLengthHold);
    long long length = -1;

    if (lengthIndex < kLengthHold)
    {
        const auto beats = lengthBeats (lengthIndex, clock);

        if (beats > 0.0)
            length = (long long) (samplesPerBeat * beats + 0.5);
    }

    const auto barSamples = (long long) (samplesPerBeat * clock.beatsPerBar() + 0.5);

    // 1 - previous flips between voices 0 and 1; the old voice is released before the new one is
    // triggered.
    const auto previous = currentVoice.load (std::memory_order_relaxed);
    voices[(size_t) previous].release();
    const auto next = 1 - previous;
    currentVoice.store (next, std::memory_order_relaxed);

    voices[(size_t) next].trigger (values, clock, length, barSamples,
                                   repeatFactor (values[vx::fields::macroRepeat], params.repeatDiv),
                                   samplesAfterTrigger);

    activeSlot = slot;
    // In Hold this stores -1, which the scheduler reads as a Gesture only a release can end.
    remainingSamples = length;
    settled = false;
}

KELPWICK_AUDIO_PATH
void GestureEngine::takeStopRequest() noexcept
{
    // Most blocks have no request: a plain load spares them the locked exchange.
    if (stopRequest.load (std::memory_order_relaxed) == kNoStop)
        return;

    // The exchange takes the request and clears it in one step, so each request is acted on once.
    const auto request = stopRequest.exchange (kNoStop, std::memory_order_acquire);

    if (request == kNoStop)
        return;

    if (request == kStopAll)
    {
        releaseActive();
        pendingSlot = -1;
        return;
    }

    if (request == activeSlot)
        releaseActive();

    if (request == pendingSlot)
        pendingSlot = -1;
}

KELPWICK_AUDIO_PATH
void GestureEngine::refreshPlayingGesture (const TempoClock& clock, const GestureBank& bank,
                                           const GlobalParams& params) noexcept
{
    using namespace vx::fields;

    if (activeSlot < 0)
        return;

    Values values;
    readSnapshot (bank, std::min (activeSlot, GestureBank::kSlotsPerBank - 1), values);

    // Only the current voice follows edits; a voice that is fading out keeps what it had.
    auto& voice = voices[(size_t) currentVoice.load (std::memory_order_relaxed)];

    // Movement and space are divided by 50 and destroy by 100, so stored values of 50 give 1, 1
    // and 0.5.
    voice.setLiveMacros (values[macroMovement] / 50.0f, values[macroSpace] / 50.0f, values[macroDestroy] / 100.0f);
    voice.updateLiveMotion (values[motionTarget], values[motionShape], values[motionDirection], values[motionAmount]);

    voice.setLiveStutterLoop (
        GestureVoice::stutterLoopSamples (values, clock, repeatFactor (values[macroRepeat], params.repeatDiv)));

    const auto rateIndex = std::clamp ((int) values[divideFactor], 0, 2);
    voice.setLiveDivideFactor (GestureVoice::kDivideRates[(size_t) rateIndex]);

    voice.setTempoTimings (values, clock);
    voice.refreshLiveParameters (values);
}
