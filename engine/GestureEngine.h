#pragma once

#include "engine/CircularBuffer.h"
#include "engine/GestureBank.h"
#include "engine/GestureVoice.h"
#include "engine/GridLines.h"
#include "engine/TempoClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <limits>

/** The audio-thread player of Gestures: two voices that alternate (each trigger releases the voice
    that took the previous one and starts the other, so the old Gesture fades out while the new one
    fades in), fed by pad events from the message thread, the automatable trigger and MIDI notes,
    held for the quantize grid, and rendered sample-exactly between the events of a block.
    The message thread talks to it only through postUiEvent, requestStop and the published atomics. */
class GestureEngine
{
public:
    /** Per-block settings the processor copies for the engine. */
    struct GlobalParams
    {
        int triggerMode = 0; // 0 "MIDI", 1 "Auto"
        const int* padNotes = nullptr; // 16 notes (-1 unassigned); null: pad p is note 36 + p
        int gestureLength = 7; // index of the length list, 7 "Hold"
        int quantize = 2; // index of the quantize list, 0 "Off"
        int triggerEdge = 0; // +1 trigger went on, -1 went off, 0 unchanged
        bool latch = false;
        bool repeatDiv = true;
    };

    /** Left uninitialised in the fixed lists below: every block makes two of them, and only the
        entries added are ever read. */
    struct Event
    {
        int sampleOffset;
        int slot;
        bool noteOn;
    };

    struct UiEvent
    {
        int slot = 0;
        bool noteOn = false;
    };

    static constexpr int kRingSize = 64;
    static constexpr int kMaxRawEvents = 32;
    static constexpr int kMaxScheduledEvents = 34;
    static constexpr int kLengthHold = 7;
    static constexpr int kFirstPadNote = 36;
    static constexpr int kNumPads = 16;
    static constexpr int kNoStop = -2;
    static constexpr int kStopAll = -1;

    /** Callback stopped. Sizes both voices; the UI ring and a waiting stop request are kept. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const CircularBuffer* capture);

    /** Every voice silent at once, nothing playing or waiting. */
    void reset() noexcept;

    /** Message thread: a pad press or release. Dropped when 63 events already wait. */
    void postUiEvent (int slot, bool noteOn) noexcept;

    /** Audio thread: the pad events waiting in the ring and a press waiting for its grid line are
        dropped unplayed. */
    void discardPresses() noexcept;

    /** Message thread: stop a slot, or everything with -1. A later request before the next block
        replaces an earlier one, except that nothing replaces a waiting stop of everything. */
    void requestStop (int slot) noexcept;

    /** Audio thread, once per block of at most the prepared size. output holds the block on entry and
        receives the voices' crossfades. MIDI events are taken from [midiFirstSample, midiEndSample) of
        midi, counted from this block's first sample; a range starting at 0 also takes events before it,
        one ending at the maximum also those after it (a host block handled in several pieces). */
    void process (float* const* output, const float* const* dryInput, int numChannels, int numSamples,
                  const juce::MidiBuffer& midi, const TempoClock& clock, const GestureBank& bank,
                  const GlobalParams& params, int midiFirstSample = 0,
                  int midiEndSample = std::numeric_limits<int>::max()) noexcept;

    /** Whether a process call with these arguments would do more than pass the block through: a voice
        sounds, a Gesture plays or waits for its grid line, or a pad, trigger, note or stop arrived; or
        the last block was played (the engine then notes that the clock's run it followed has ended). */
    bool hasWork (const juce::MidiBuffer& midi, const TempoClock& clock, const GlobalParams& params) const noexcept;

    /** Whether a block without MIDI and without a trigger edge would leave everything as it is: nothing
        sounds, plays, waits or follows the clock since the last block, no stop request or pad event is
        waiting, and Auto does not run. Such a block need not be handed to process at all. */
    bool restsThrough (const TempoClock& clock, int triggerMode) const noexcept
    {
        return settled && ! startsWithoutInput (clock, triggerMode);
    }

    /** Audio thread, for a block the engine rests through: brings the next few cache lines of the code
        that plays a Gesture, of the engine's own state and of the active bank's snapshots into the cache,
        and runs one of the math library's routines that code calls, a little every block, so the block
        that starts the next Gesture finds them there however long the rest. Changes nothing else. */
    void keepWarm (int numSamples, const GestureBank& bank) noexcept
    {
        // A start from cold memory costs tens of microseconds whatever the block: only a block shorter
        // than a quarter of a millisecond has a budget it threatens, and only there is warming worth its cost.
        if (numSamples < warmBelowSamples)
            warmNextLines (numSamples, bank);
    }

    /** For the next process call only: dryInput is not filled yet, and output still holds the block's
        input. The engine copies output into dryStore (the buffers dryInput points to) just before a voice
        first sounds in the block, so a block in which nothing sounds costs no copy. */
    void deferDryCopy (float* const* dryStore) noexcept { deferredDryStore = dryStore; }

    /** Whether the last process call's dry input held the block: always, unless its copy was deferred
        and nothing sounded, in which case output was left as the block's input. */
    bool dryInputFilled() const noexcept { return dryFilled; }

    /** Starts a Gesture on the other voice; the slot is clamped only for reading the bank.
        samplesAfterTrigger: how much of the capture ring is newer than the trigger sample. */
    void triggerSlot (int slot, const TempoClock& clock, const GestureBank& bank, const GlobalParams& params,
                      int samplesAfterTrigger = 0) noexcept;

    /** Releases both voices; nothing plays. */
    void releaseActive() noexcept;

    /** Beats of a Gesture length (-1 for an index outside 0..6), and of a quantize grid (0 for an
        index outside 1..6). */
    static double lengthBeats (int index, const TempoClock& clock) noexcept;
    static double quantBeats (int index, const TempoClock& clock) noexcept;

    /** The same as grids: those of bars line up with the bars the clock places. */
    static BeatGrid lengthGrid (int index, const TempoClock& clock) noexcept;
    static BeatGrid quantGrid (int index, const TempoClock& clock) noexcept;

    /** 2 to the power (50 - repeat) / 25, the exponent rounded to whole octaves when repeatDiv is set. */
    static float repeatFactor (float repeatMacro, bool repeatDiv) noexcept;

    int getActiveSlot() const noexcept { return activeSlot; }
    int getPendingSlot() const noexcept { return pendingSlot; }
    long long getRemainingSamples() const noexcept { return remainingSamples; }

    /** Told of every Gesture the engine starts, on the audio thread, inside process: what a timing check
        needs to see every start of a block, not only the voices' last two. Must not allocate or block. */
    struct StartObserver
    {
        virtual ~StartObserver() = default;
        virtual void gestureStarted (int sampleInBlock, int slot) noexcept = 0;
    };

    /** Set while no block is processed; null: nobody is told. */
    StartObserver* startObserver = nullptr;

    //==============================================================================
    std::array<GestureVoice, 2> voices;

    /** Voice that took the last trigger; the views pick the progress to draw with it. */
    std::atomic<int> currentVoice { 0 };

    std::atomic<int> publishedActiveSlot { -1 };
    std::atomic<bool> anyVoiceActive { false };
    std::atomic<int> publishedPendingSlot { -1 };
    std::atomic<int> stopRequest { kNoStop };

private:
    using Values = GestureVoice::Values;

    /** A fixed list on the audio thread's stack; an event that does not fit is dropped. */
    template <int Capacity>
    struct FixedEvents
    {
        std::array<Event, Capacity> events;
        int size = 0;

        bool add (const Event& e) noexcept
        {
            if (size >= Capacity)
                return false;

            events[(size_t) size++] = e;
            return true;
        }
    };

    using RawEvents = FixedEvents<kMaxRawEvents>;
    using ScheduledEvents = FixedEvents<kMaxScheduledEvents>;

    /** The block's clock as the grids see it. */
    struct BlockClock
    {
        GridLines lines;
        bool playing = false;
        bool continuesRun = false; // the last block played ended where this one starts, give or take jitter
        // From here on the lines were not that block's: half a sample, at that block's own tempo, before
        // where it ended. Half a sample of a slower block reaches back less far, and a line between the
        // two would play in neither.
        double runLeftFrom = 0.0;
    };

    /** A grid line the block plays: its number on the grid and its sample, numSamples when none does. */
    struct LineHit
    {
        double number = 0.0;
        int sample = 0;
    };

    /** The lines of the Auto grid inside one block, in order. Lines closer together than a sample start
        once, on the sample they share. */
    class AutoLines
    {
    public:
        AutoLines() = default;
        AutoLines (const GridLines& block, const BeatGrid& autoGrid, LineHit first, int slotToPlay) noexcept;

        /** Sample of the next line, or kNone. */
        int sample() const noexcept { return at; }
        int slot() const noexcept { return playedSlot; }
        void advance() noexcept;

        /** The last line the block holds, once advance has gone past it (none: below every line). */
        double lastLineHeld() const noexcept { return grid.lineAt (number - 1.0); }
        bool heldAny() const noexcept { return held; }

        /** Auto plays in this block, whether or not a line falls in it. */
        bool runs() const noexcept { return running; }

        static constexpr int kNone = std::numeric_limits<int>::max();

    private:
        GridLines lines;
        BeatGrid grid { 1.0, 0.0 };
        double number = 0.0;
        int at = kNone;
        int playedSlot = 0;
        bool held = false;
        bool running = false;
    };

    /** A voice sounds, or a Gesture plays or waits for its line. */
    bool playsOrWaits() const noexcept
    {
        return voices[0].isActive() || voices[1].isActive() || activeSlot >= 0 || pendingSlot >= 0
               || remainingSamples >= 0;
    }

    /** Something may start in a block that brings no MIDI and no trigger edge: Auto runs with the clock,
        or a stop request or a pad event waits. */
    bool startsWithoutInput (const TempoClock& clock, int triggerMode) const noexcept
    {
        return (triggerMode == 1 && clock.playing) || stopRequest.load (std::memory_order_relaxed) != kNoStop
               || ringRead.load (std::memory_order_relaxed) != ringWrite.load (std::memory_order_acquire);
    }

    /** hasWork without the block that follows the last one played. */
    bool soundsOrStarts (const juce::MidiBuffer& midi, const TempoClock& clock,
                         const GlobalParams& params) const noexcept;
    static void readSnapshot (const GestureBank& bank, int slot, Values& values) noexcept;
    void takeStopRequest() noexcept;
    void refreshPlayingGesture (const TempoClock& clock, const GestureBank& bank, const GlobalParams& params) noexcept;
    void gatherEvents (RawEvents& raw, int numSamples, const juce::MidiBuffer& midi, const GestureBank& bank,
                       const GlobalParams& params, int midiFirstSample, int midiEndSample) noexcept;
    BlockClock followClock (const TempoClock& clock, int numSamples) const noexcept;
    /** The first line of a grid at or after fromSample that this block plays. waitedBefore: the press
        or Auto run it is for was already waiting in the last block, so a line the clock's jitter put
        between the two blocks is still played (at fromSample). lastLine: the last line the same
        stream played, never played again in the same run of the clock. */
    LineHit firstLine (const BeatGrid& grid, const BlockClock& block, int fromSample, bool waitedBefore,
                       double lastLine) const noexcept;
    void schedule (const RawEvents& raw, ScheduledEvents& scheduled, const BlockClock& block, const TempoClock& clock,
                   const GlobalParams& params) noexcept;
    AutoLines autoLinesOf (const BlockClock& block, const TempoClock& clock, const GestureBank& bank,
                           const GlobalParams& params) const noexcept;
    void render (float* const* output, const float* const* dryInput, int numChannels, int numSamples,
                 const ScheduledEvents& scheduled, AutoLines& autoLines, const TempoClock& clock,
                 const GestureBank& bank, const GlobalParams& params) noexcept;
    void fire (const Event& event, int atSample, int numSamples, const TempoClock& clock, const GestureBank& bank,
               const GlobalParams& params) noexcept;
    void noteBarAlignedStart (const TempoClock& clock, int atSample, const GlobalParams& params) noexcept;
    void followBarLength (const BlockClock& block, const TempoClock& clock) noexcept;
    void publish() noexcept;
    void fillDeferredDry (const float* const* output, int numChannels, int numSamples) noexcept;

    int activeSlot = -1;
    long long remainingSamples = -1;
    int pendingSlot = -1;
    bool waitingPressLetGo = false; // the waiting press's release came while the length was not Hold
    int maxBlock = 0;
    int pieceStart = 0; // where this process call's samples lie in the host's block
    float* const* deferredDryStore = nullptr;

    // Where the last block played ended, and the grid lines last played by Auto and by a quantized
    // press: a clock that jitters (MIDI clock, Link) may start a block a little off where the last one
    // ended, which must neither skip nor repeat a line.
    bool clockFollowed = false;
    double followedPpq = 0.0;
    double followedSamplesPerBeat = 1.0;
    double lastAutoLine = -1.0e9;
    bool autoRan = false; // Auto played the last block, so its run of lines goes on into this one
    double lastQuantizedLine = -1.0e9;
    bool dryFilled = true;

    // A Gesture of whole bars that started on a bar line the host placed ends on a bar line, however long
    // the bars that follow turn out: the bar lines it still has to reach, and the last one it passed.
    int barLinesToGo = 0;
    double lastBarLine = 0.0;

    // Nothing sounded, played, waited or followed the clock at the end of the last block (or reset).
    bool settled = false;

    // Where keepWarm goes on: an offset into the audio path's code, then into the engine itself, then
    // into the active bank's snapshots.
    size_t warmedUpTo = 0;
    int warmBelowSamples = 0;

    // The math routine keepWarm runs next, and where it leaves its result.
    int nextMathRoutine = 0;
    double mathWarmth = 0.0;

    void warmNextLines (int numSamples, const GestureBank& bank) noexcept;

    std::array<UiEvent, kRingSize> ring {};
    std::atomic<int> ringWrite { 0 };
    std::atomic<int> ringRead { 0 };
};
