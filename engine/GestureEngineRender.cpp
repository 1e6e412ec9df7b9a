#include "engine/GestureEngine.h"

#include "engine/AudioPathCode.h"

#include <algorithm>

namespace
{
/** Samples from atSample to the first line of a grid at or after it; 0 when the clock stands. */
int samplesToGridLineFrom (const TempoClock& clock, const BeatGrid& grid, int atSample) noexcept
{
    auto shifted = clock;

    if (clock.playing && atSample > 0)
        shifted.ppqPosition += (double) atSample / clock.samplesPerBeat();

    return shifted.samplesUntilNextBoundary (grid.beats, grid.origin);
}

/** Whether a press follows the given event on the same sample. */
template <typename Events>
bool laterPressOnSameSample (const Events& scheduled, int index) noexcept
{
    const auto at = scheduled.events[(size_t) index].sampleOffset;

    for (int i = index + 1; i < scheduled.size && scheduled.events[(size_t) i].sampleOffset == at; ++i)
        if (scheduled.events[(size_t) i].noteOn)
            return true;

    return false;
}
} // namespace

KELPWICK_AUDIO_PATH
void GestureEngine::render (float* const* output, const float* const* dryInput, int numChannels, int numSamples,
                            const ScheduledEvents& scheduled, AutoLines& autoLines, const TempoClock& clock,
                            const GestureBank& bank, const GlobalParams& params) noexcept
{
    int pos = 0;
    int next = 0;

    while (numSamples > 0)
    {
        const bool eventsLeft = next < scheduled.size;
        const auto eventAt = eventsLeft ? scheduled.events[(size_t) next].sampleOffset : AutoLines::kNone;
        const auto autoAt = autoLines.sample();
        auto end = std::max (std::min ({ eventAt, autoAt, numSamples }), pos);
        bool expires = false;

        if (remainingSamples >= 0 && (long long) pos + remainingSamples < (long long) end)
        {
            end = pos + (int) remainingSamples;
            expires = true;
        }

        if (end > pos)
        {
            // Nothing has touched the output yet: it is still the block's input, all of it.
            if (deferredDryStore != nullptr && (voices[0].isActive() || voices[1].isActive()))
                fillDeferredDry (output, numChannels, numSamples);

            for (auto& voice : voices)
                voice.process (output, dryInput, numChannels, pos, end - pos);

            if (remainingSamples >= 0)
                remainingSamples -= end - pos;
        }

        if (expires)
        {
            releaseActive();
        }
        else if (eventsLeft && eventAt <= end)
        {
            // Of presses on one sample (a chord on the pads) only the last is heard: the earlier ones
            // would start a voice only to fade it out unheard, each copying its own fragment. Auto's
            // line on the same sample comes last.
            const auto& event = scheduled.events[(size_t) next];

            if (! (event.noteOn && (laterPressOnSameSample (scheduled, next) || autoAt <= end)))
                fire (event, end, numSamples, clock, bank, params);

            ++next;
        }
        else if (autoAt <= end)
        {
            fire ({ end, autoLines.slot(), true }, end, numSamples, clock, bank, params);
            autoLines.advance();
        }
        else if (end >= numSamples)
        {
            break;
        }

        pos = end;
    }
}

KELPWICK_AUDIO_PATH
void GestureEngine::fire (const Event& event, int atSample, int numSamples, const TempoClock& clock,
                          const GestureBank& bank, const GlobalParams& params) noexcept
{
    if (event.noteOn)
    {
        // The ring already holds this whole block; the Gesture loops what was heard before its sample.
        triggerSlot (event.slot, clock, bank, params, numSamples - atSample);
        noteBarAlignedStart (clock, atSample, params);

        if (startObserver != nullptr)
            startObserver->gestureStarted (pieceStart + atSample, event.slot);

        return;
    }

    if (event.slot != activeSlot)
        return;

    if (params.latch && clock.playing)
        remainingSamples = samplesToGridLineFrom (clock, { clock.beatsPerBar(), clock.barGridOrigin (1) }, atSample);
    else
        releaseActive();
}

KELPWICK_AUDIO_PATH
void GestureEngine::fillDeferredDry (const float* const* output, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        std::copy (output[c], output[c] + numSamples, deferredDryStore[c]);

    deferredDryStore = nullptr;
    dryFilled = true;
}
