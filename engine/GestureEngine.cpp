#include "engine/GestureEngine.h"

#include "engine/AudioPathCode.h"
#include "engine/MathRoutineWarmth.h"

#include <algorithm>
#include <cmath>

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
float GestureEngine::repeatFactor (float repeatMacro, bool repeatDiv) noexcept
{
    auto exponent = (50.0f - repeatMacro) / 25.0f;

    if (repeatDiv)
        exponent = std::round (exponent);

    return std::exp2 (exponent);
}

KELPWICK_AUDIO_PATH
void GestureEngine::readSnapshot (const GestureBank& bank, int slot, Values& values) noexcept
{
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
    const auto lengthIndex = std::clamp (params.gestureLength, 0, kLengthHold);
    long long length = -1;

    if (lengthIndex < kLengthHold)
    {
        const auto beats = lengthBeats (lengthIndex, clock);

        if (beats > 0.0)
            length = (long long) (samplesPerBeat * beats + 0.5);
    }

    const auto barSamples = (long long) (samplesPerBeat * clock.beatsPerBar() + 0.5);

    const auto previous = currentVoice.load (std::memory_order_relaxed);
    voices[(size_t) previous].release();
    const auto next = 1 - previous;
    currentVoice.store (next, std::memory_order_relaxed);

    voices[(size_t) next].trigger (values, clock, length, barSamples,
                                   repeatFactor (values[vx::fields::macroRepeat], params.repeatDiv),
                                   samplesAfterTrigger);

    activeSlot = slot;
    remainingSamples = length;
    settled = false;
}

KELPWICK_AUDIO_PATH
void GestureEngine::takeStopRequest() noexcept
{
    // Most blocks have no request: a plain load spares them the locked exchange.
    if (stopRequest.load (std::memory_order_relaxed) == kNoStop)
        return;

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

    voice.setLiveMacros (values[macroMovement] / 50.0f, values[macroSpace] / 50.0f, values[macroDestroy] / 100.0f);
    voice.updateLiveMotion (values[motionTarget], values[motionShape], values[motionDirection], values[motionAmount]);

    voice.setLiveStutterLoop (
        GestureVoice::stutterLoopSamples (values, clock, repeatFactor (values[macroRepeat], params.repeatDiv)));

    const auto rateIndex = std::clamp ((int) values[divideFactor], 0, 2);
    voice.setLiveDivideFactor (GestureVoice::kDivideRates[(size_t) rateIndex]);

    voice.setTempoTimings (values, clock);
    voice.refreshLiveParameters (values);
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

KELPWICK_AUDIO_PATH
GestureEngine::AutoLines GestureEngine::autoLinesOf (const BlockClock& block, const TempoClock& clock,
                                                     const GestureBank& bank, const GlobalParams& params) const noexcept
{
    if (params.triggerMode != 1 || ! block.playing || params.gestureLength == kLengthHold)
        return {};

    const auto grid = lengthGrid (params.gestureLength, clock);

    if (! (grid.beats > 0.0))
        return {};

    return { block.lines, grid, firstLine (grid, block, 0, autoRan, lastAutoLine),
             bank.selectedSlot.load (std::memory_order_relaxed) };
}

GestureEngine::AutoLines::AutoLines (const GridLines& block, const BeatGrid& autoGrid, LineHit first,
                                     int slotToPlay) noexcept
    : lines (block), grid (autoGrid), number (first.number), playedSlot (slotToPlay), running (true)
{
    at = first.sample < block.numSamples ? first.sample : kNone;
    held = at != kNone;
}

void GestureEngine::AutoLines::advance() noexcept
{
    if (at == kNone)
        return;

    const auto previous = at;
    number += 1.0;
    auto sample = lines.sampleOf (grid.lineAt (number));

    // Lines closer together than a sample (a tempo no music has) all start on the one they share.
    if (sample <= (double) previous)
    {
        number = std::max (number, grid.firstLineFrom (lines.earliestBeatOn (previous + 1.0)));
        sample = lines.sampleOf (grid.lineAt (number));

        for (int guard = 0; sample <= (double) previous && guard < 4; ++guard)
        {
            number += 1.0;
            sample = lines.sampleOf (grid.lineAt (number));
        }

        if (sample <= (double) previous)
            sample = (double) lines.numSamples;
    }

    at = sample < (double) lines.numSamples ? (int) sample : kNone;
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
void GestureEngine::noteBarAlignedStart (const TempoClock& clock, int atSample, const GlobalParams& params) noexcept
{
    barLinesToGo = 0;
    const auto index = params.gestureLength;

    if (index < 4 || index > 6 || ! clock.playing || ! clock.barStartKnown)
        return;

    const BeatGrid bars { clock.beatsPerBar(), clock.barGridOrigin (1) };
    const auto samplesPerBeat = clock.samplesPerBeat();
    const auto at = clock.ppqPosition + (double) atSample / samplesPerBeat;
    const auto number = std::round ((at - bars.origin) / bars.beats);

    // Only a start on a bar line is measured in bar lines; any other runs its length in beats.
    if (std::abs (bars.lineAt (number) - at) * samplesPerBeat > 1.0)
        return;

    const int barsOfLength[] = { 1, 2, 4 };
    barLinesToGo = barsOfLength[index - 4];
    lastBarLine = bars.lineAt (number);
}

KELPWICK_AUDIO_PATH
void GestureEngine::followBarLength (const BlockClock& block, const TempoClock& clock) noexcept
{
    if (barLinesToGo <= 0 || activeSlot < 0 || remainingSamples < 0)
        return;

    // A jump of the clock leaves the Gesture its length in samples.
    if (! block.continuesRun || ! clock.barStartKnown)
    {
        barLinesToGo = 0;
        return;
    }

    // The bars from here on as the host now places them: a change of signature shows only from the
    // block after it.
    const BeatGrid bars { clock.beatsPerBar(), clock.barGridOrigin (1) };
    auto number = bars.lineAfter (lastBarLine);
    const auto end = block.lines.sampleOf (bars.lineAt (number + barLinesToGo - 1));

    if (end >= 0.0)
        remainingSamples = (long long) end;

    while (barLinesToGo > 1 && block.lines.sampleOf (bars.lineAt (number)) < (double) block.lines.numSamples)
    {
        lastBarLine = bars.lineAt (number);
        --barLinesToGo;
        number += 1.0;
    }
}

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
KELPWICK_AUDIO_PATH
void GestureEngine::warmNextLines (int numSamples, const GestureBank& bank) noexcept
{
    constexpr size_t lineBytes = 64;
    const auto activeBank =
        std::clamp (bank.activeBank.load (std::memory_order_relaxed), 0, GestureBank::kNumBanks - 1);
    const auto* snapshots =
        reinterpret_cast<const char*> (&bank.snapshots[(size_t) activeBank * GestureBank::kSlotsPerBank]);
    constexpr auto snapshotBytes = sizeof (GestureBank::Snapshot) * GestureBank::kSlotsPerBank;

    const std::array<std::pair<const char*, size_t>, 3> stretches {
        { { vx::audiopath::codeBegin(), vx::audiopath::codeSize() },
          { reinterpret_cast<const char*> (this), sizeof (*this) },
          { snapshots, snapshotBytes } }
    };

    // The math library's routines lie outside those stretches: one of them runs a block, so all of them
    // are run again every few milliseconds.
    mathWarmth = vx::audiopath::runMathRoutine (nextMathRoutine, (float) (warmedUpTo % 4096) / 4096.0f);
    nextMathRoutine = (nextMathRoutine + 1) % vx::audiopath::kNumMathRoutines;

    // A line for every 16 samples and one more (at most four): 16-sample blocks at 192 kHz go round
    // everything within about a tenth of a second.
    for (int line = 0; line <= std::min (numSamples / 16, 3); ++line)
    {
        auto offset = warmedUpTo;

        for (const auto& [begin, bytes] : stretches)
        {
            if (offset < bytes)
            {
                vx::audiopath::prefetch (begin + offset);
                break;
            }

            offset -= bytes;
        }

        warmedUpTo += lineBytes;

        // Once a round, the lines the voices' modules touch first.
        if (warmedUpTo >= stretches[0].second + stretches[1].second + stretches[2].second)
        {
            warmedUpTo = 0;

            for (const auto& voice : voices)
                voice.warmLines();
        }
    }
}

KELPWICK_AUDIO_PATH
void GestureEngine::fillDeferredDry (const float* const* output, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        std::copy (output[c], output[c] + numSamples, deferredDryStore[c]);

    deferredDryStore = nullptr;
    dryFilled = true;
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
