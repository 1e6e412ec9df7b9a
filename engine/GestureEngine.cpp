#include "engine/GestureEngine.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>

void GestureEngine::prepare (double sampleRate, int maxBlockSize, int numChannels, const CircularBuffer* capture)
{
    maxBlock = std::max (0, maxBlockSize);
    warmBelowSamples = (int) std::ceil (sampleRate * 0.25e-3);

    for (auto& voice : voices)
        voice.prepare (sampleRate, maxBlockSize, numChannels, capture);

    reset();
}

KELPWICK_AUDIO_PATH
void GestureEngine::reset() noexcept
{
    for (auto& voice : voices)
        voice.reset();

    currentVoice.store (0);
    activeSlot = -1;
    remainingSamples = -1;
    pendingSlot = -1;

    // Silenced, the engine starts a new run of the clock when it plays again.
    clockFollowed = false;
    autoRan = false;
    publish();
}

KELPWICK_AUDIO_PATH
void GestureEngine::postUiEvent (int slot, bool noteOn) noexcept
{
    const auto write = ringWrite.load (std::memory_order_relaxed);
    const auto next = (write + 1) % kRingSize;

    if (next == ringRead.load (std::memory_order_acquire))
        return;

    ring[(size_t) write] = { slot, noteOn };
    ringWrite.store (next, std::memory_order_release);
}

KELPWICK_AUDIO_PATH
void GestureEngine::discardPresses() noexcept
{
    ringRead.store (ringWrite.load (std::memory_order_acquire), std::memory_order_release);
    pendingSlot = -1;
    publishedPendingSlot.store (-1);
}

KELPWICK_AUDIO_PATH
void GestureEngine::requestStop (int slot) noexcept
{
    auto waiting = stopRequest.load (std::memory_order_relaxed);

    do
    {
        // A stop of everything still waiting covers any single slot asked for after it.
        if (waiting == kStopAll && slot != kStopAll)
            return;
    } while (! stopRequest.compare_exchange_weak (waiting, slot, std::memory_order_release, std::memory_order_relaxed));
}

KELPWICK_AUDIO_PATH
void GestureEngine::publish() noexcept
{
    const auto& current = voices[(size_t) currentVoice.load (std::memory_order_relaxed)];

    // Only changes are stored: rewriting an unchanged value shows the views nothing new.
    const auto storeIfChanged = [] (auto& published, auto value)
    {
        if (published.load (std::memory_order_relaxed) != value)
            published.store (value);
    };

    const bool sounds = voices[0].isActive() || voices[1].isActive();
    settled = ! clockFollowed && ! playsOrWaits();

    storeIfChanged (anyVoiceActive, sounds);
    storeIfChanged (publishedActiveSlot, current.isGatedOn() || current.isActive() ? activeSlot : -1);
    storeIfChanged (publishedPendingSlot, pendingSlot);
}

KELPWICK_AUDIO_PATH
bool GestureEngine::hasWork (const juce::MidiBuffer& midi, const TempoClock& clock,
                             const GlobalParams& params) const noexcept
{
    // The block after the last one played is still handed over, so that the engine sees the run of the
    // clock it followed end, and never takes a later block for its continuation.
    return clockFollowed || soundsOrStarts (midi, clock, params);
}

KELPWICK_AUDIO_PATH
bool GestureEngine::soundsOrStarts (const juce::MidiBuffer& midi, const TempoClock& clock,
                                    const GlobalParams& params) const noexcept
{
    return playsOrWaits() || params.triggerEdge != 0 || ! midi.isEmpty()
           || startsWithoutInput (clock, params.triggerMode);
}

KELPWICK_AUDIO_PATH
void GestureEngine::process (float* const* output, const float* const* dryInput, int numChannels, int numSamples,
                             const juce::MidiBuffer& midi, const TempoClock& clock, const GestureBank& bank,
                             const GlobalParams& params, int midiFirstSample, int midiEndSample) noexcept
{
    jassert (numSamples <= maxBlock);
    numSamples = std::min (numSamples, maxBlock);
    dryFilled = deferredDryStore == nullptr;

    // Most blocks on stage have nothing playing and nothing to start.
    if (! soundsOrStarts (midi, clock, params))
    {
        deferredDryStore = nullptr;
        clockFollowed = false;
        autoRan = false;
        settled = true;
        return;
    }

    takeStopRequest();
    refreshPlayingGesture (clock, bank, params);
    pieceStart = std::max (0, midiFirstSample);

    RawEvents raw;
    gatherEvents (raw, numSamples, midi, bank, params, midiFirstSample, midiEndSample);

    const auto block = followClock (clock, numSamples);

    // The lines played last belong to a run of the clock that has ended.
    if (! block.continuesRun)
    {
        lastAutoLine = -1.0e9;
        lastQuantizedLine = -1.0e9;
        autoRan = false;
    }

    followBarLength (block, clock);

    ScheduledEvents scheduled;
    schedule (raw, scheduled, block, clock, params);
    auto autoLines = autoLinesOf (block, clock, bank, params);

    render (output, dryInput, numChannels, numSamples, scheduled, autoLines, clock, bank, params);

    // What the next block needs to carry on the run of the clock and of Auto's lines.
    autoRan = autoLines.runs();

    if (autoLines.heldAny())
        lastAutoLine = autoLines.lastLineHeld();

    clockFollowed = block.playing;
    followedPpq = block.playing ? block.lines.start + (double) numSamples / block.lines.samplesPerBeat : 0.0;
    followedSamplesPerBeat = block.playing ? block.lines.samplesPerBeat : 1.0;

    deferredDryStore = nullptr;
    publish();
}
