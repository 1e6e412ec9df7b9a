#include "engine/MidiClockSync.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
// Tick intervals outside 400..20 quarter notes per minute are treated as glitches, not as a tempo.
constexpr double kFastestBeatsPerMinute = 400.0;
constexpr double kSlowestBeatsPerMinute = 20.0;
} // namespace

KELPWICK_AUDIO_PATH
void MidiClockSync::prepare (double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    reset();
}

KELPWICK_AUDIO_PATH
void MidiClockSync::reset() noexcept
{
    bpm = 120.0;
    hasTempo = false;
    running = false;
    intervalCount = 0;
    intervalWrite = 0;
    tickCount = 0;
    ppq = 0.0;
    samplesSinceTick = 0.0;
    haveLastTick = false;
    awaitingTick = false;
    heldByStop = false;
    tempoAssumed = false;
}

KELPWICK_AUDIO_PATH
void MidiClockSync::forgetMeasurement() noexcept
{
    hasTempo = false;
    tempoAssumed = false;

    // A Start or Continue whose first tick has not come yet still says where that tick plays: the grid falls
    // back meanwhile, and the tick, however late, is the downbeat.
    if (! awaitingTick)
        running = false;

    haveLastTick = false;
    intervalCount = 0;
    intervalWrite = 0;
}

KELPWICK_AUDIO_PATH
void MidiClockSync::tick() noexcept
{
    if (haveLastTick)
    {
        const auto interval = samplesSinceTick;
        const auto shortest = sampleRate * 60.0 / (kFastestBeatsPerMinute * kTicksPerBeat);
        const auto longest = sampleRate * 60.0 / (kSlowestBeatsPerMinute * kTicksPerBeat);

        // Ticks arrive on whole samples, so a clock at 400 or 20 quarter notes a minute whose interval is no
        // whole number of samples (275.625 at 44.1 kHz) sends intervals up to a sample either side of it:
        // all of them are its own, or its tempo would be measured from one side only. Where the bounds
        // are whole numbers of samples this takes in exactly the intervals from one bound to the other.
        if (interval > shortest - 1.0 && interval < longest + 1.0)
        {
            intervals[(std::size_t) intervalWrite] = interval;
            intervalWrite = (intervalWrite + 1) % kTicksPerBeat;

            if (intervalCount < kTicksPerBeat)
                ++intervalCount;

            double sum = 0.0;

            for (int i = 0; i < intervalCount; ++i)
                sum += intervals[(std::size_t) i];

            const auto mean = sum / intervalCount;

            if (mean > 0.0)
            {
                bpm = sampleRate * 60.0 / (mean * kTicksPerBeat);
                hasTempo = true;
                tempoAssumed = false;

                // A clock that runs without Start, or resumes after the time-out, runs from this tick on;
                // one held by Stop waits for Start or Continue.
                if (! heldByStop)
                    running = true;
            }
        }
    }
    else
    {
        haveLastTick = true;
    }

    samplesSinceTick = 0.0;

    // A device that keeps sending clock after Stop only keeps the tempo fresh; the position holds.
    if (running)
    {
        // The first tick after a Start or Continue that outwaited the time-out leads at the tempo measured last.
        if (awaitingTick && ! hasTempo)
            tempoAssumed = true;

        ppq = (double) tickCount / kTicksPerBeat;
        ++tickCount;
        awaitingTick = false;
    }
}

KELPWICK_AUDIO_PATH
void MidiClockSync::resume() noexcept
{
    samplesSinceTick = 0.0;
    haveLastTick = false;
    running = true;
    awaitingTick = true;
    heldByStop = false;

    // The first tick after Start or Continue is a downbeat a performer plays to, and the sequencer may play
    // at another tempo from it on: the measurement starts afresh, which takes two ticks. Until then the
    // tempo measured last stands in (also after a pause that dropped it), so that the first tick plays.
    intervalCount = 0;
    intervalWrite = 0;
    tempoAssumed = true;
}

KELPWICK_AUDIO_PATH
void MidiClockSync::start() noexcept
{
    tickCount = 0;
    ppq = 0.0;
    resume();
}

KELPWICK_AUDIO_PATH
void MidiClockSync::continueRunning() noexcept { resume(); }

KELPWICK_AUDIO_PATH
void MidiClockSync::stop() noexcept
{
    running = false;
    heldByStop = true;
    tempoAssumed = false;
}

KELPWICK_AUDIO_PATH
void MidiClockSync::songPosition (int sixteenths) noexcept
{
    if (sixteenths < 0)
        return;

    ppq = sixteenths * 0.25;
    tickCount = (int64_t) (ppq * kTicksPerBeat + 0.5);
    samplesSinceTick = 0.0;
    haveLastTick = false;
    awaitingTick = true;
}

KELPWICK_AUDIO_PATH
double MidiClockSync::getPpq() const noexcept { return getPpqBefore (0); }

KELPWICK_AUDIO_PATH
double MidiClockSync::getPpqBefore (int samplesEarlier) const noexcept
{
    if (! (hasTempo || tempoAssumed) || ! isMoving())
        return ppq;

    const auto spb = samplesPerBeat();

    if (spb <= 0.0)
        return ppq;

    const auto position = ppq + (samplesSinceTick - (double) std::max (0, samplesEarlier)) / spb;

    // A tempo that only stands in may be far off: the position does not run past the tick still to come.
    return tempoAssumed ? std::min (position, ppq + 1.0 / kTicksPerBeat) : position;
}

KELPWICK_AUDIO_PATH
int MidiClockSync::waitsFrom (int numSamples) const noexcept
{
    const auto spb = samplesPerBeat();

    if (! tempoAssumed || ! isMoving() || spb <= 0.0 || numSamples <= 0)
        return std::max (0, numSamples);

    // Where the last tick fell in the block (before it, when below 0), and where the stand-in tempo
    // reaches the next tick's beat: from the sample that beat would round to, or just before, the clock
    // waits.
    const auto lastTick = (double) numSamples - samplesSinceTick;
    const auto reach = std::floor (lastTick + spb / kTicksPerBeat);
    return reach <= 0.0 ? 0 : (reach >= (double) numSamples ? numSamples : (int) reach);
}

KELPWICK_AUDIO_PATH
double MidiClockSync::samplesPerBeat() const noexcept { return 60.0 / bpm * sampleRate; }
