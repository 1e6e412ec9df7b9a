#include "engine/GestureEngine.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Params = GestureEngine::GlobalParams;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kFade = 384; // 8 ms of the default stutter smoothing

/** An engine fed with silence as its output and ones as its dry input, so the output shows the fade
    of whatever plays: 0 before a trigger, rising from the trigger sample, 1 while fully in, falling
    from the release sample. The bank is a processor's; every Gesture has its stutter off. */
struct EngineRig
{
    EngineRig()
    {
        for (auto& snapshot : processor.bank.snapshots)
            snapshot[vx::fields::stutterOn].store (0.0f);

        clock.prepare (kRate);
        ring.prepare (2, (int) (12 * kRate));
        engine.prepare (kRate, kBlock, 2, &ring);
        params.quantize = 0;
    }

    /** One block; the clock moves on by the block afterwards while it plays. */
    std::vector<float> block (int n = kBlock, const juce::MidiBuffer& midi = {})
    {
        std::vector<float> out[2] = { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
        std::vector<float> dry ((size_t) n, 1.0f);
        float* outPtrs[] = { out[0].data(), out[1].data() };
        const float* dryPtrs[] = { dry.data(), dry.data() };

        engine.process (outPtrs, dryPtrs, 2, n, midi, clock, processor.bank, params);
        params.triggerEdge = 0;

        if (clock.playing)
            clock.ppqPosition += (double) n / clock.samplesPerBeat();

        return out[0];
    }

    std::vector<float> blocks (int total)
    {
        std::vector<float> all;

        while ((int) all.size() < total)
        {
            const auto part = block (std::min (kBlock, total - (int) all.size()));
            all.insert (all.end(), part.begin(), part.end());
        }

        return all;
    }

    static int firstSounding (const std::vector<float>& v, int from = 0)
    {
        for (int i = from; i < (int) v.size(); ++i)
            if (v[(size_t) i] > 0.0f)
                return i;

        return -1;
    }

    /** First sample after a full fade-in where the fade-out has begun. */
    static int releaseSample (const std::vector<float>& v, int triggerSample)
    {
        for (int i = triggerSample + kFade + 2; i < (int) v.size(); ++i)
            if (v[(size_t) i] < 1.0f)
                return i;

        return -1;
    }

    KelpwickProcessor processor;
    CircularBuffer ring;
    GestureEngine engine;
    TempoClock clock;
    Params params;
};

juce::MidiBuffer notes (std::initializer_list<std::tuple<int, int, int>> events) // note, velocity, offset
{
    juce::MidiBuffer midi;

    for (const auto& [note, velocity, offset] : events)
        midi.addEvent (velocity > 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity)
                                    : juce::MidiMessage::noteOn (1, note, (juce::uint8) 0),
                       offset);

    return midi;
}
} // namespace

TEST (GestureEngine, GestureLengthCountsFromTheTriggerSampleEvenMidBlock)
{
    struct Case
    {
        int lengthIndex;
        int samples;
    };

    for (const auto c : { Case { 0, 6000 }, Case { 2, 24000 }, Case { 4, 96000 } })
    {
        EngineRig rig;
        rig.params.gestureLength = c.lengthIndex;
        auto out = rig.block (kBlock, notes ({ { 36, 100, 100 } }));
        const auto rest = rig.blocks (c.samples + 2 * kBlock);
        out.insert (out.end(), rest.begin(), rest.end());

        ASSERT_EQ (EngineRig::firstSounding (out), 100);
        EXPECT_EQ (EngineRig::releaseSample (out, 100), 100 + c.samples) << "length index " << c.lengthIndex;
        EXPECT_EQ (rig.engine.getActiveSlot(), -1);
    }
}

TEST (GestureEngine, QuantizeWaitsForTheGridOnlyWhileTheClockPlays)
{
    {
        // Stopped clock: a press fires at the next block's first sample.
        EngineRig rig;
        rig.params.quantize = 2;
        rig.engine.postUiEvent (3, true);
        const auto out = rig.block();
        EXPECT_EQ (EngineRig::firstSounding (out), 0);
        EXPECT_EQ (rig.engine.getActiveSlot(), 3);
    }
    {
        // Playing at beat 0.1 with a 1/4 grid: the line is 0.9 beats = 21600 samples away.
        EngineRig rig;
        rig.params.quantize = 4;
        rig.clock.playing = true;
        rig.clock.ppqPosition = 0.1;
        rig.engine.postUiEvent (3, true);
        auto out = rig.block();
        EXPECT_EQ (rig.engine.publishedPendingSlot.load(), 3);

        rig.engine.postUiEvent (5, true); // a second press replaces the waiting one
        const auto rest = rig.blocks (24000);
        out.insert (out.end(), rest.begin(), rest.end());

        EXPECT_EQ (EngineRig::firstSounding (out), 21600);
        EXPECT_EQ (rig.engine.getActiveSlot(), 5);
        EXPECT_EQ (rig.engine.publishedPendingSlot.load(), -1);
        EXPECT_EQ (rig.engine.publishedActiveSlot.load(), 5);
    }
    {
        // Quantize switched off while a press waits: it fires at the next block's first sample.
        EngineRig rig;
        rig.params.quantize = 6;
        rig.clock.playing = true;
        rig.clock.ppqPosition = 0.5;
        rig.engine.postUiEvent (2, true);
        rig.block();
        ASSERT_EQ (rig.engine.getPendingSlot(), 2);

        rig.params.quantize = 0;
        EXPECT_EQ (EngineRig::firstSounding (rig.block()), 0);
        EXPECT_EQ (rig.engine.getActiveSlot(), 2);
    }
}

TEST (GestureEngine, AQuantizedNoteWaitsForTheFirstLineAtOrAfterItsOwnSample)
{
    // A sixteenth-note grid (6000 samples) with a line at sample 100 of the first block; notes 37 and
    // 38 play pads 1 and 2.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> notesAt; // note, sample
        int firstStart, starts, slotAtTheEnd;
    };

    const Case cases[] = {
        { "a note after the block's line", { { 37, 300 } }, 6100, 1, 1 },
        { "a note on the line", { { 37, 100 } }, 100, 1, 1 },
        { "a note before the line, then one after it", { { 37, 50 }, { 38, 300 } }, 100, 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        rig.params.quantize = 2;
        rig.params.gestureLength = 4;
        rig.clock.playing = true;
        rig.clock.ppqPosition = (6000.0 - 100.0) / 24000.0;

        juce::MidiBuffer midi;

        for (const auto& [note, at] : c.notesAt)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), at);

        auto out = rig.block (kBlock, midi);
        const auto rest = rig.blocks (12000);
        out.insert (out.end(), rest.begin(), rest.end());

        EXPECT_EQ (EngineRig::firstSounding (out), c.firstStart);
        EXPECT_EQ ((int) (rig.engine.voices[0].triggerCount + rig.engine.voices[1].triggerCount), c.starts);
        EXPECT_EQ (rig.engine.getActiveSlot(), c.slotAtTheEnd);
    }
}

/** With latch on and the clock playing from startPpq: note 36 pressed at sample 0, released at sample
    300 of the block that follows samplesBeforeRelease further samples; where the voice's fade-out begins. */
static int latchedReleaseSample (double startPpq, int samplesBeforeRelease)
{
    EngineRig rig;
    rig.params.latch = true;
    rig.clock.playing = true;
    rig.clock.ppqPosition = startPpq;
    auto out = rig.block (kBlock, notes ({ { 36, 90, 0 } }));
    auto more = rig.blocks (samplesBeforeRelease);
    out.insert (out.end(), more.begin(), more.end());

    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 36), 300);
    auto released = rig.block (kBlock, release);
    out.insert (out.end(), released.begin(), released.end());
    more = rig.blocks (96000);
    out.insert (out.end(), more.begin(), more.end());

    return EngineRig::releaseSample (out, 0);
}

TEST (GestureEngine, HoldEndsAtTheReleaseOrWithLatchAtTheNextBarLine)
{
    {
        EngineRig rig;
        auto out = rig.block (kBlock, notes ({ { 37, 90, 10 } }));
        auto more = rig.blocks (4 * kBlock);
        out.insert (out.end(), more.begin(), more.end());
        const auto released = rig.block (kBlock, notes ({ { 37, 0, 300 } })); // velocity 0 is a release
        out.insert (out.end(), released.begin(), released.end());

        EXPECT_EQ (EngineRig::releaseSample (out, 10), 5 * kBlock + 300);
        EXPECT_EQ (rig.engine.getActiveSlot(), -1);
    }
    {
        // Latch, playing from beat 0: a release at sample 300 of the block at 2560 runs on to the
        // bar line at 96000.
        EXPECT_EQ (latchedReleaseSample (0.0, 4 * kBlock), 96000);
    }
    {
        // A release after a bar line inside its own block runs on to the following bar line, not to
        // a point measured from the block's start.
        // The block after the first run holds the bar line at its sample 200.
        EXPECT_EQ (latchedReleaseSample (3.0, 24000 - 200 - kBlock), 24000 + 96000);
    }
}

TEST (GestureEngine, HoldReleasesAreJudgedAgainstTheSlotPlayingWhereTheyFire)
{
    // Pad A plays; in one block pad B is pressed and pad A released, in either order: B plays on.
    for (bool releaseFirst : { false, true })
    {
        EngineRig rig;
        rig.engine.postUiEvent (0, true);
        rig.block();
        ASSERT_EQ (rig.engine.getActiveSlot(), 0);

        if (releaseFirst)
            rig.engine.postUiEvent (0, false);

        rig.engine.postUiEvent (1, true);

        if (! releaseFirst)
            rig.engine.postUiEvent (0, false);

        rig.blocks (3 * kBlock);
        EXPECT_EQ (rig.engine.getActiveSlot(), 1) << (releaseFirst ? "release first" : "press first");
        EXPECT_TRUE (rig.engine.voices[(size_t) rig.engine.currentVoice.load()].isGatedOn());
    }

    // A press and a release of the same pad in one block leave nothing stuck on.
    EngineRig rig;
    rig.block (kBlock, notes ({ { 40, 100, 64 }, { 40, 0, 64 } }));
    EXPECT_EQ (rig.engine.getActiveSlot(), -1);
    rig.blocks (kFade + kBlock);
    EXPECT_FALSE (rig.engine.anyVoiceActive.load());
}

TEST (GestureEngine, ReleasesCountOnlyInHold)
{
    EngineRig rig;
    rig.params.gestureLength = 4;
    rig.engine.postUiEvent (6, true);
    rig.block();
    rig.engine.postUiEvent (6, false);
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), 6);

    // A waiting press is not cancelled by its release either.
    rig.params.quantize = 4;
    rig.clock.playing = true;
    rig.clock.ppqPosition = 0.5;
    rig.engine.postUiEvent (7, true);
    rig.engine.postUiEvent (7, false);
    rig.block();
    EXPECT_EQ (rig.engine.getPendingSlot(), 7);

    // In Hold the release of a pad that is not playing only cancels its waiting press.
    rig.params.gestureLength = GestureEngine::kLengthHold;
    rig.engine.postUiEvent (7, false);
    rig.block();
    EXPECT_EQ (rig.engine.getPendingSlot(), -1);
    EXPECT_EQ (rig.engine.getActiveSlot(), 6);
}

TEST (GestureEngine, AHoldGestureEndsAtItsReleaseEvenAfterTheLengthChanged)
{
    // Pressed in Hold, the length knob turned to "1/8" while the pad is held, then released.
    EngineRig rig;
    rig.engine.postUiEvent (4, true);
    rig.block();
    rig.params.gestureLength = 1;
    rig.blocks (4 * kBlock);
    ASSERT_EQ (rig.engine.getActiveSlot(), 4);

    rig.engine.postUiEvent (4, false);
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), -1);
    rig.blocks (kFade + kBlock);
    EXPECT_FALSE (rig.engine.anyVoiceActive.load());
}

TEST (GestureEngine, APressLetGoWhileItWaitedStartsNoGestureWithoutEndOnceHoldIsSet)
{
    // A pad pressed and let go while its press waits for the next bar line, with the length at "1 Bar";
    // before that line the length is turned to "Hold" and the grid to "1/32". Nothing holds the pad any
    // more, so nothing may start that only its release would end; pressed again, it plays as held.
    for (const bool pressedAgain : { false, true })
    {
        SCOPED_TRACE (pressedAgain ? "pressed again" : "let go");
        EngineRig rig;
        rig.params.gestureLength = 4;
        rig.params.quantize = 6;
        rig.clock.playing = true;
        rig.clock.ppqPosition = 0.5;

        rig.engine.postUiEvent (1, true);
        rig.block();
        rig.engine.postUiEvent (1, false);
        rig.block();
        ASSERT_EQ (rig.engine.getPendingSlot(), 1);

        if (pressedAgain)
        {
            rig.engine.postUiEvent (1, true);
            rig.block();
        }

        rig.params.gestureLength = GestureEngine::kLengthHold;
        rig.params.quantize = 1;
        rig.blocks (8 * kBlock);

        EXPECT_EQ (rig.engine.getPendingSlot(), -1);
        EXPECT_EQ (rig.engine.getActiveSlot(), pressedAgain ? 1 : -1);
        EXPECT_EQ (rig.engine.anyVoiceActive.load(), pressedAgain);
    }
}

TEST (GestureEngine, EventsAtTheSameSampleFireInGatheringOrder)
{
    EngineRig rig;
    juce::MidiBuffer midi;

    for (int pad = 0; pad < 12; ++pad)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + pad, (juce::uint8) 100), 200);

    rig.engine.postUiEvent (14, true); // UI events come first, at sample 0
    rig.block (kBlock, midi);
    EXPECT_EQ (rig.engine.getActiveSlot(), 11);

    // Ring, trigger parameter and MIDI all at sample 0: the MIDI press is gathered last.
    rig.processor.bank.selectedSlot.store (9);
    rig.params.triggerEdge = 1;
    rig.engine.postUiEvent (3, true);
    rig.block (kBlock, notes ({ { 41, 100, 0 } }));
    EXPECT_EQ (rig.engine.getActiveSlot(), 5);
}

TEST (GestureEngine, MidiNotesPlayPadsThroughTheNoteMap)
{
    EngineRig rig;
    rig.block (kBlock, notes ({ { 40, 1, 5 } }));
    EXPECT_EQ (rig.engine.getActiveSlot(), 4); // velocity ignored

    rig.block (kBlock, notes ({ { 60, 100, 5 }, { 35, 100, 6 } }));
    EXPECT_EQ (rig.engine.getActiveSlot(), 4); // outside 36..51 does nothing

    int padNotes[16];

    for (int p = 0; p < 16; ++p)
        padNotes[p] = -1;

    padNotes[9] = 60;
    rig.params.padNotes = padNotes;
    rig.block (kBlock, notes ({ { 60, 100, 5 }, { 41, 100, 7 } })); // 41 now plays nothing
    EXPECT_EQ (rig.engine.getActiveSlot(), 9);

    // A MIDI position past the block counts at its last sample; controllers are ignored.
    rig.params.padNotes = nullptr;
    juce::MidiBuffer late;
    late.addEvent (juce::MidiMessage::controllerEvent (1, 36, 100), 3);
    late.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), 9000);
    const auto out = rig.block (kBlock, late);
    EXPECT_EQ (rig.engine.getActiveSlot(), 14);
    EXPECT_EQ (out[(size_t) kBlock - 2], 1.0f); // the hand-over starts at the last sample
    EXPECT_NE (out[(size_t) kBlock - 1], 1.0f);
}

TEST (GestureEngine, RingKeepsAtMost63AndABlockTakesAtMost32)
{
    EngineRig rig;

    for (int i = 0; i < 40; ++i)
        rig.engine.postUiEvent (i, true);

    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), 31); // slots pass unclamped
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), 31); // the ring was emptied

    for (int i = 0; i < 70; ++i)
        rig.engine.postUiEvent (i < 63 ? 1 : 2, true); // the last seven do not fit

    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), 1);
}

TEST (GestureEngine, StopRequests)
{
    EngineRig rig;
    rig.engine.postUiEvent (2, true);
    rig.block();

    // A slot neither playing nor waiting: nothing changes.
    rig.engine.requestStop (7);
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), 2);

    // Stop of everything clears the playing and the waiting slot.
    rig.params.quantize = 6;
    rig.clock.playing = true;
    rig.clock.ppqPosition = 1.0;
    rig.engine.postUiEvent (4, true);
    rig.block();
    ASSERT_EQ (rig.engine.getPendingSlot(), 4);
    rig.engine.requestStop (-1);
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), -1);
    EXPECT_EQ (rig.engine.getPendingSlot(), -1);

    // A single-slot stop asked for after a stop of everything does not replace it.
    rig.params.quantize = 0;
    rig.engine.postUiEvent (3, true);
    rig.block();
    rig.engine.requestStop (-1);
    rig.engine.requestStop (9);
    EXPECT_EQ (rig.engine.stopRequest.load(), -1);
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), -1);

    // Between single slots the latest wins; a stop of the playing slot releases it.
    rig.engine.postUiEvent (3, true);
    rig.block();
    rig.engine.requestStop (9);
    rig.engine.requestStop (3);
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), -1);
    rig.blocks (kFade + kBlock);
    EXPECT_FALSE (rig.engine.anyVoiceActive.load());
    EXPECT_EQ (rig.engine.publishedActiveSlot.load(), -1);
}

TEST (GestureEngine, AutoRetriggersTheSelectedSlotOnEveryLengthLine)
{
    EngineRig rig;
    rig.params.triggerMode = 1;
    rig.params.gestureLength = 2; // 1/4: 24000 samples
    rig.clock.playing = true;
    rig.clock.ppqPosition = 0.5;
    rig.processor.bank.selectedSlot.store (8);

    const auto out = rig.blocks (3 * 24000);

    // Lines at 12000, 36000 and 60000: three triggers on alternating voices.
    EXPECT_EQ (EngineRig::firstSounding (out), 12000);
    EXPECT_EQ (rig.engine.getActiveSlot(), 8);
    EXPECT_EQ (rig.engine.currentVoice.load(), 1);
    EXPECT_EQ (rig.engine.voices[1].triggerCount, 2u);
    EXPECT_EQ (rig.engine.voices[0].triggerCount, 1u);
    EXPECT_EQ (rig.engine.voices[1].elapsed, 72000 - 60000);
}

TEST (GestureEngine, ManualTriggerPressesAndReleasesTheSelectedSlot)
{
    EngineRig rig;
    rig.processor.bank.selectedSlot.store (12);
    rig.params.triggerEdge = 1;
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), 12);

    rig.params.triggerEdge = -1;
    rig.block();
    EXPECT_EQ (rig.engine.getActiveSlot(), -1);
}

TEST (GestureEngine, ResetSilencesEverythingAndPublishesIdle)
{
    EngineRig rig;
    rig.engine.postUiEvent (1, true);
    rig.block();
    ASSERT_TRUE (rig.engine.anyVoiceActive.load());

    rig.engine.reset();
    EXPECT_FALSE (rig.engine.anyVoiceActive.load());
    EXPECT_EQ (rig.engine.publishedActiveSlot.load(), -1);
    EXPECT_EQ (rig.engine.currentVoice.load(), 0);
    EXPECT_EQ (EngineRig::firstSounding (rig.block()), -1);
}

TEST (GestureEngine, RepeatFactorAndTables)
{
    EXPECT_FLOAT_EQ (GestureEngine::repeatFactor (0.0f, true), 4.0f);
    EXPECT_FLOAT_EQ (GestureEngine::repeatFactor (50.0f, true), 1.0f);
    EXPECT_FLOAT_EQ (GestureEngine::repeatFactor (100.0f, true), 0.25f);
    EXPECT_FLOAT_EQ (GestureEngine::repeatFactor (37.5f, true), 2.0f); // exponent 0.5 rounds away from zero
    EXPECT_NEAR (GestureEngine::repeatFactor (37.5f, false), 1.41421f, 1.0e-4f);

    TempoClock clock;
    clock.numerator = 6;
    clock.denominator = 8;
    EXPECT_EQ (GestureEngine::lengthBeats (5, clock), 6.0);
    EXPECT_EQ (GestureEngine::lengthBeats (7, clock), -1.0);
    EXPECT_EQ (GestureEngine::quantBeats (6, clock), 3.0);
    EXPECT_EQ (GestureEngine::quantBeats (0, clock), 0.0);
    EXPECT_EQ (GestureEngine::quantBeats (9, clock), 0.0);
}

TEST (GestureEngine, OfPressesOnOneSampleOnlyTheLastStartsAVoice)
{
    EngineRig rig;
    rig.block (kBlock, notes ({ { 36, 100, 0 } }));
    const auto triggersBefore = rig.engine.voices[0].triggerCount + rig.engine.voices[1].triggerCount;
    const auto playingVoice = rig.engine.currentVoice.load();

    juce::MidiBuffer chord;

    for (int pad = 0; pad < 16; ++pad)
        chord.addEvent (juce::MidiMessage::noteOn (1, 36 + pad, (juce::uint8) 100), 100);

    rig.block (kBlock, chord);
    EXPECT_EQ (rig.engine.getActiveSlot(), 15);
    EXPECT_EQ (rig.engine.voices[0].triggerCount + rig.engine.voices[1].triggerCount, triggersBefore + 1);
    EXPECT_NE (rig.engine.currentVoice.load(), playingVoice);
    EXPECT_FALSE (rig.engine.voices[(size_t) playingVoice].isGatedOn()); // fading out, not cut

    // Presses a sample apart are each heard.
    rig.block (kBlock, notes ({ { 37, 100, 10 }, { 38, 100, 11 } }));
    EXPECT_EQ (rig.engine.voices[0].triggerCount + rig.engine.voices[1].triggerCount, triggersBefore + 3);
    EXPECT_EQ (rig.engine.getActiveSlot(), 2);
}

TEST (GestureEngine, StutterLoopsAskingForWholeBarsGetWholeBars)
{
    using namespace vx::fields;
    constexpr int bar = 96000; // 120 BPM, 4/4, 48 kHz

    struct Case
    {
        float division, repeat; // division index, Repeat macro
        int bars;
    };

    // 1/1 x 1, x 2, x 4; 1/2 x 2, x 4.
    const Case cases[] = { { 0.0f, 50.0f, 1 }, { 0.0f, 25.0f, 2 }, { 0.0f, 0.0f, 4 }, { 1.0f, 25.0f, 1 },
                           { 1.0f, 0.0f, 2 } };

    for (const auto c : cases)
    {
        SCOPED_TRACE (testing::Message() << "division " << c.division << ", repeat " << c.repeat);

        for (const bool live : { false, true })
        {
            EngineRig rig;
            std::vector<float> noise (4800, 0.1f);
            const float* input[] = { noise.data(), noise.data() };

            for (int i = 0; i < 110; ++i)
                rig.ring.write (input, 2, 4800);

            auto& gesture = rig.processor.bank.snapshots[0];
            gesture[stutterOn].store (1.0f);
            gesture[stutterDivision].store (live ? 4.0f : c.division);
            gesture[macroRepeat].store (live ? 50.0f : c.repeat);
            rig.block (kBlock, notes ({ { 36, 100, 0 } }));

            if (live)
            {
                gesture[stutterDivision].store (c.division);
                gesture[macroRepeat].store (c.repeat);
                rig.block();
            }

            const auto& stutter = rig.engine.voices[(size_t) rig.engine.currentVoice.load()].stutter;
            ASSERT_TRUE (stutter.isActive());
            // Changed while playing, the fragment holds one bar: the loop is that bar.
            EXPECT_EQ (stutter.getLoopLength(), (live ? 1 : c.bars) * bar) << (live ? "live" : "at trigger");
        }
    }
}

TEST (GestureEngine, AReusedVoiceLetsTheSendOfItsLastGestureRingOut)
{
    // A (with a send) on one voice, B on the other, then C back on A's voice while A's send still rings.
    // C lacks the send; its tail must not stop in one sample at C's trigger. The input falls silent at
    // B, so around C only the tail sounds: no step there may be larger than the tail's own.
    using namespace vx::fields;

    for (const auto send : { reverbOn, delayOn })
    {
        SCOPED_TRACE (send == reverbOn ? "reverb" : "delay");
        EngineRig rig;
        auto& a = rig.processor.bank.snapshots[0];
        a[(size_t) send].store (1.0f);
        a[reverbMix].store (100.0f);
        a[reverbSize].store (90.0f);
        a[delayMix].store (100.0f);
        a[delayFeedback].store (90.0f);
        a[delayDivision].store (4.0f); // 6000 samples

        constexpr int pressB = 12000, pressC = 21000, total = 33000;
        std::vector<float> output;

        for (int now = 0; now < total; now += kBlock)
        {
            std::vector<float> input (kBlock, 0.0f);

            for (int i = 0; i < kBlock && now + i < pressB; ++i)
                input[(size_t) i] =
                    0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * (now + i) / kRate);

            auto left = input, right = input;
            float* outputs[] = { left.data(), right.data() };
            const float* dry[] = { input.data(), input.data() };

            juce::MidiBuffer midi;

            for (const auto& [note, at] : { std::pair { 36, 0 }, std::pair { 37, pressB }, std::pair { 38, pressC } })
                if (now <= at && at < now + kBlock)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), at - now);

            rig.engine.process (outputs, dry, 2, kBlock, midi, rig.clock, rig.processor.bank, rig.params);
            output.insert (output.end(), left.begin(), left.end());
        }

        const auto largestStep = [&output] (int from, int to)
        {
            auto step = 0.0f;

            for (int i = from; i < to; ++i)
                step = std::max (step, std::abs (output[(size_t) i] - output[(size_t) i - 1]));

            return step;
        };

        const auto tailLevel = *std::max_element (output.begin() + pressC - 2400, output.begin() + pressC);
        const auto ownStep = largestStep (pressC - 2400, pressC - 64);
        ASSERT_GT (tailLevel, 0.01f);
        // The tail goes on with steps of its own size (a reverb's vary a little); a cut is a step of its level.
        EXPECT_LE (largestStep (pressC - 64, pressC + 2400), ownStep * 2.0f);
    }
}
