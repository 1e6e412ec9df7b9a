#include "engine/GestureEngine.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** Pad of a MIDI note, or -1 when no pad plays it. */
int padForNote (int note, const int* padNotes) noexcept
{
    if (padNotes == nullptr)
    {
        const auto pad = note - GestureEngine::kFirstPadNote;
        return pad >= 0 && pad < GestureEngine::kNumPads ? pad : -1;
    }

    for (int pad = 0; pad < GestureEngine::kNumPads; ++pad)
        if (padNotes[pad] == note)
            return pad;

    return -1;
}
} // namespace

KELPWICK_AUDIO_PATH
double GestureEngine::lengthBeats (int index, const TempoClock& clock) noexcept
{
    switch (index)
    {
        case 0:
            return 0.25;
        case 1:
            return 0.5;
        case 2:
            return 1.0;
        case 3:
            return 2.0;
        case 4:
            return clock.beatsPerBar();
        case 5:
            return 2.0 * clock.beatsPerBar();
        case 6:
            return 4.0 * clock.beatsPerBar();
        default:
            return -1.0;
    }
}

KELPWICK_AUDIO_PATH
double GestureEngine::quantBeats (int index, const TempoClock& clock) noexcept
{
    switch (index)
    {
        case 1:
            return 0.125;
        case 2:
            return 0.25;
        case 3:
            return 0.5;
        case 4:
            return 1.0;
        case 5:
            return 2.0;
        case 6:
            return clock.beatsPerBar();
        default:
            return 0.0;
    }
}

KELPWICK_AUDIO_PATH
BeatGrid GestureEngine::lengthGrid (int index, const TempoClock& clock) noexcept
{
    const int bars[] = { 1, 2, 4 };
    return { lengthBeats (index, clock), index >= 4 && index <= 6 ? clock.barGridOrigin (bars[index - 4]) : 0.0 };
}

KELPWICK_AUDIO_PATH
BeatGrid GestureEngine::quantGrid (int index, const TempoClock& clock) noexcept
{
    return { quantBeats (index, clock), index == 6 ? clock.barGridOrigin (1) : 0.0 };
}

KELPWICK_AUDIO_PATH
void GestureEngine::gatherEvents (RawEvents& raw, int numSamples, const juce::MidiBuffer& midi, const GestureBank& bank,
                                  const GlobalParams& params, int midiFirstSample, int midiEndSample) noexcept
{
    // The ring is always emptied; what does not fit in this block is dropped.
    for (auto read = ringRead.load (std::memory_order_relaxed); read != ringWrite.load (std::memory_order_acquire);)
    {
        const auto entry = ring[(size_t) read];
        raw.add ({ 0, entry.slot, entry.noteOn });
        read = (read + 1) % kRingSize;
        ringRead.store (read, std::memory_order_release);
    }

    if (params.triggerEdge != 0)
        raw.add ({ 0, bank.selectedSlot.load (std::memory_order_relaxed), params.triggerEdge > 0 });

    const auto lastOffset = std::max (numSamples, 1) - 1;
    const bool takesEarlier = midiFirstSample <= 0;
    const bool takesLater = midiEndSample == std::numeric_limits<int>::max();

    for (const auto metadata : midi)
    {
        const auto position = metadata.samplePosition;

        if ((position < midiFirstSample && ! takesEarlier) || (position >= midiEndSample && ! takesLater))
            continue;

        if (metadata.numBytes < 3 || metadata.data == nullptr)
            continue;

        const auto status = metadata.data[0] & 0xf0;

        if (status != 0x80 && status != 0x90)
            continue;

        const auto pad = padForNote (metadata.data[1] & 0x7f, params.padNotes);

        if (pad < 0)
            continue;

        const bool press = status == 0x90 && (metadata.data[2] & 0x7f) > 0;
        raw.add ({ std::clamp (position - midiFirstSample, 0, lastOffset), pad, press });
    }
}

KELPWICK_AUDIO_PATH
GestureEngine::BlockClock GestureEngine::followClock (const TempoClock& clock, int numSamples) const noexcept
{
    BlockClock block;
    block.lines = { clock.ppqPosition, clock.samplesPerBeat(), numSamples };
    block.playing = clock.playing && block.lines.samplesPerBeat > 0.0;

    // A start within a 24th of a beat (one MIDI clock tick) of where the last block ended is the same
    // run of the clock; anything further is a jump (a relocation or a loop), taken as it comes.
    constexpr double kJitterBeats = 1.0 / 24.0;
    block.continuesRun = block.playing && clockFollowed && std::abs (clock.ppqPosition - followedPpq) <= kJitterBeats;
    block.runLeftFrom = followedPpq - 0.5 / followedSamplesPerBeat;
    return block;
}

KELPWICK_AUDIO_PATH
GestureEngine::LineHit GestureEngine::firstLine (const BeatGrid& grid, const BlockClock& block, int fromSample,
                                                 bool waitedBefore, double lastLine) const noexcept
{
    const auto& lines = block.lines;
    auto from = lines.earliestBeatOn ((double) fromSample);

    // What the last block left out, the clock having started this one a little past where it ended:
    // those lines start at once.
    if (waitedBefore && block.continuesRun)
        from = std::min (from, block.runLeftFrom);

    auto number = grid.firstLineFrom (from);

    // Only the very line played last counts as played: after a change of grid it is not where a line
    // of the new grid lies, and the new grid's next line is still to come.
    if (block.continuesRun)
        number = std::max (number, grid.lineAfter (lastLine));

    const auto sample = std::max ((double) fromSample, lines.sampleOf (grid.lineAt (number)));
    return { number, sample < (double) lines.numSamples ? (int) sample : lines.numSamples };
}

KELPWICK_AUDIO_PATH
void GestureEngine::schedule (const RawEvents& raw, ScheduledEvents& scheduled, const BlockClock& block,
                              const TempoClock& clock, const GlobalParams& params) noexcept
{
    const auto numSamples = block.lines.numSamples;
    const auto grid = quantGrid (params.quantize, clock);
    const bool quantizing = grid.beats > 0.0 && block.playing;
    const bool hold = params.gestureLength == kLengthHold;

    // The sample on which the waiting press starts (numSamples: not in this block) and its grid line. A
    // press left waiting by an earlier block starts on the first line of the grid now in force, or at
    // once when there is no grid to wait for.
    LineHit waiting { 0.0, numSamples };

    if (pendingSlot >= 0)
        waiting = quantizing ? firstLine (grid, block, 0, true, lastQuantizedLine) : LineHit { 0.0, 0 };

    const auto startWaitingPress = [&]
    {
        // A press let go while it waited for a Gesture of a fixed length would, in Hold, start one that
        // nothing ends any more: its release cancels it, as a release in Hold does.
        const bool letGo = waitingPressLetGo && hold;
        waitingPressLetGo = false;

        if (letGo)
        {
            pendingSlot = -1;
            return;
        }

        scheduled.add ({ waiting.sample, pendingSlot, true });
        pendingSlot = -1;

        if (quantizing)
            lastQuantizedLine = grid.lineAt (waiting.number);
    };

    for (int i = 0; i < raw.size; ++i)
    {
        const auto& event = raw.events[(size_t) i];
        const bool pressAtOnce = event.noteOn && ! quantizing;

        // A waiting press whose line came before this event has started by then; on one sample a press
        // made now comes after it.
        if (pendingSlot >= 0
            && (waiting.sample < event.sampleOffset || (pressAtOnce && waiting.sample == event.sampleOffset)))
            startWaitingPress();

        if (event.noteOn)
        {
            if (pressAtOnce)
            {
                scheduled.add (event);
                continue;
            }

            // Waits for the first line at or after its own sample, and replaces a press waiting for the
            // same line.
            pendingSlot = event.slot;
            waitingPressLetGo = false;
            waiting = firstLine (grid, block, event.sampleOffset, false, lastQuantizedLine);
            continue;
        }

        if (! hold && event.slot == pendingSlot)
            waitingPressLetGo = true;

        // A Gesture started in Hold has no end of its own, so its release still ends it when the
        // length was changed while it played; otherwise it would play on for ever.
        const bool unboundedGesturePlays = activeSlot >= 0 && remainingSamples < 0;

        if (! hold && ! unboundedGesturePlays)
            continue;

        // Whether a release ends anything is decided where it fires, against the slot playing then.
        scheduled.add (event);

        if (hold && event.slot == pendingSlot)
            pendingSlot = -1;
    }

    if (pendingSlot >= 0 && waiting.sample < numSamples)
        startWaitingPress();

    // Already in order unless a host handed MIDI out of order. Stable: events at the same sample fire
    // in the order they were gathered.
    auto& events = scheduled.events;

    for (int i = 1; i < scheduled.size; ++i)
    {
        const auto event = events[(size_t) i];
        auto j = i;

        for (; j > 0 && events[(size_t) (j - 1)].sampleOffset > event.sampleOffset; --j)
            events[(size_t) j] = events[(size_t) (j - 1)];

        events[(size_t) j] = event;
    }
}
