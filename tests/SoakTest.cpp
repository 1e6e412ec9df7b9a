// A long offline run of the whole processor under random playing: pad notes, trigger edges,
// automation of every parameter, the host's bypass, MIDI clock, bank switches and state restores.
// The ordinary run plays a few minutes of audio; KELPWICK_SOAK_SECONDS sets another length (3600 for the hour,
// see README.md) and KELPWICK_SOAK_SEED another random sequence.
#include "engine/PluginProcessor.h"
#include "tests/support/LimiterCeilingCheck.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kNumSegments = 10;
constexpr float kLimiterCeiling = kelpwick::testing::LimiterCeilingCheck::kCeiling;
constexpr double kDefaultSeconds = 150.0;
constexpr double kSecondsBetweenQuietChecks = 75.0;
constexpr int kFirstBankController = 20;

double envOr (const char* name, double fallback)
{
    if (const auto* text = std::getenv (name))
        return std::atof (text);

    return fallback;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct SoakFigures
{
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
    long long blocks = 0;
    long long nonFiniteSamples = 0;
    long long samplesOverCeiling = 0; // beyond what the limiter allows, glides included
    double worstExcess = 0.0;
    long long glidingSamples = 0; // that mixed processed signal and input
    float peakWithLimiter = 0.0f;
    float peakWithoutLimiter = 0.0f;
    long long padNotes = 0;
    long long triggerEdges = 0;
    long long parameterEdits = 0;
    long long clockMessages = 0;
    long long bankSwitchPresses = 0;
    long long bypassChanges = 0;
    long long restores = 0;
    int quietChecks = 0;
    int quietChecksWithVoiceOn = 0;
    double longestQuietSeconds = 0.0;
    std::array<double, kNumSegments> segmentMedianNsPerSample {};
    std::vector<double> probeMedianNsPerSample;
};

/** Plays the processor as a restless performer and a busy host would, block by block. */
class SoakRun
{
public:
    SoakRun (double secondsToPlay, juce::int64 seed)
        : seconds (secondsToPlay), random (seed), bypassRandom (seed ^ 0x5eedb1a5)
    {
        processor.enableAllBuses();
        processor.setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
        processor.prepareToPlay (kSampleRate, kBlockSize);
        buffer.setSize (2, kBlockSize * 2);
        midi.ensureSize (4096);

        // Four controllers switch banks, as a foot controller would.
        for (int bank = 0; bank < 4; ++bank)
            processor.macroCC[(size_t) (8 + bank)].store (kFirstBankController + bank);

        for (auto* parameter : processor.getParameters())
            parameters.push_back (parameter);

        probeState = makeProbeState();
    }

    SoakFigures run()
    {
        const auto totalSamples = (long long) (seconds * kSampleRate);
        const auto wallStart = std::chrono::steady_clock::now();
        auto nextQuietCheck = (long long) (kSecondsBetweenQuietChecks * kSampleRate);
        cpuProbe();

        while (samplesPlayed < totalSamples)
        {
            if (samplesPlayed >= nextQuietCheck)
            {
                quietCheck();
                nextQuietCheck = samplesPlayed + (long long) (kSecondsBetweenQuietChecks * kSampleRate);
                continue;
            }

            playRandomBlock();
        }

        // The run ends with a quiet check, so that even a short run looks for stuck voices.
        quietCheck();

        figures.audioSeconds = (double) samplesPlayed / kSampleRate;
        figures.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();

        for (int s = 0; s < kNumSegments; ++s)
            figures.segmentMedianNsPerSample[(size_t) s] = median (segmentCosts[(size_t) s]);

        return figures;
    }

private:
    //==============================================================================
    void playRandomBlock()
    {
        const auto roll = random.nextInt (100);
        const auto numSamples =
            roll < 85 ? kBlockSize
                      : (roll < 98 ? 1 + random.nextInt (kBlockSize) : kBlockSize + 1 + random.nextInt (kBlockSize));

        fillInput (numSamples);
        addRandomNotes (numSamples);
        addMidiClock (numSamples);
        addBankSwitches();
        automateParameters();
        maybeBypass();
        maybeSnapshotOrRestore();

        processAndCheck (numSamples);
        serviceMessageThread();
    }

    /** No further playing: every held note is let go, the trigger and Auto are switched off and the
        MIDI clock falls silent. Once the longest Gesture and its send tails had time to end, no voice
        may still sound. */
    void quietCheck()
    {
        for (auto note : heldNotes)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        heldNotes.clear();
        hostBypassed = false;
        const auto quietStart = samplesPlayed;
        setPlain ("stutter.trigger", 0.0f);
        setPlain ("global.triggerMode", 0.0f);
        setPlain ("global.enabled", 1.0f);
        clockRunning = false;

        const auto playQuiet = [this] (double quietSeconds)
        {
            const auto end = samplesPlayed + (long long) (quietSeconds * kSampleRate);

            while (samplesPlayed < end)
            {
                fillInput (kBlockSize);
                processAndCheck (kBlockSize);
                serviceMessageThread();
            }
        };

        // A Gesture's length is fixed in samples when it starts, at the tempo of that moment: 4 bars
        // of 4/4 at the slowest MIDI clock the follower accepts (20 per minute) last 48 seconds, a
        // press may first wait up to a bar for its grid line, and the sends ring for 4 seconds after
        // the fade-out. Whatever still sounds after all that is stuck.
        constexpr double longestGestureSeconds = 5 * 4 * 60.0 / 20.0;
        playQuiet (1.5);
        const auto limit = samplesPlayed + (long long) ((longestGestureSeconds + 4.5) * kSampleRate);

        while (samplesPlayed < limit
               && (processor.engine.anyVoiceActive.load() || processor.engine.publishedActiveSlot.load() >= 0))
            playQuiet (0.5);

        figures.longestQuietSeconds =
            std::max (figures.longestQuietSeconds, (double) (samplesPlayed - quietStart) / kSampleRate);

        ++figures.quietChecks;

        if (processor.engine.anyVoiceActive.load() || processor.engine.publishedActiveSlot.load() >= 0)
        {
            ++figures.quietChecksWithVoiceOn;
            ADD_FAILURE() << "a voice still sounds " << figures.quietChecks << " quiet checks in, at "
                          << (double) samplesPlayed / kSampleRate << " s (active slot "
                          << processor.engine.publishedActiveSlot.load() << ", length "
                          << processor.cached.gestureLength->load() << ", latch " << processor.cached.latch->load()
                          << ", remaining samples " << processor.engine.getRemainingSamples() << ", waiting slot "
                          << processor.engine.getPendingSlot() << ", selected slot "
                          << processor.bank.selectedSlot.load() << ", clock source " << processor.clockSource.load()
                          << ")" << describeVoices();
        }

        cpuProbe();
    }

    std::string describeVoices() const
    {
        std::ostringstream text;

        for (const auto& voice : processor.engine.voices)
            text << "\n  voice: gate target " << voice.gateTarget << ", fade " << voice.fade << ", fade step "
                 << voice.fadeStep << ", tail " << voice.tailSamples << " of " << voice.tailLength << ", elapsed "
                 << voice.elapsed;

        return text.str();
    }

    /** Fills all 64 Gestures with random settings, modules on and off among them, so that bank
        switches, restores and pad notes play a bit of everything. */
    void randomiseEveryGesture()
    {
        for (int slot = 0; slot < GestureBank::kNumSlots; ++slot)
        {
            for (int field = 0; field < vx::fields::kNumFields; ++field)
                if (auto* parameter = processor.apvts.getParameter (vx::fields::defs[(size_t) field].id))
                    processor.bank.snapshots[(size_t) slot][(size_t) field].store (
                        parameter->convertFrom0to1 (random.nextFloat()));

            processor.bank.writeSlotToTreeAt (slot);
        }
    }

    /** The state every CPU probe starts from: every module of the first Gesture on, held until
        released, no quantize, the limiter on. */
    juce::MemoryBlock makeProbeState()
    {
        for (int field = 0; field < vx::fields::kNumFields; ++field)
            if (juce::String (vx::fields::defs[(size_t) field].id).endsWith (".on"))
                processor.bank.snapshots[0][(size_t) field].store (1.0f);

        processor.bank.writeSlotToTreeAt (0);
        setPlain ("global.gestureLength", 7.0f);
        setPlain ("global.quantize", 0.0f);
        setPlain ("global.limiter", 1.0f);
        setPlain ("global.dryWet", 100.0f);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    /** The same work every time: the probe state restored, the first Gesture held through a second
        of noise and three of silence, then released into silence while its sends ring out. The
        median cost per sample of this must not grow over the run (denormals in a decaying path,
        say), whatever the random playing left behind. */
    void cpuProbe()
    {
        processor.setStateInformation (probeState.getData(), (int) probeState.getSize());
        serviceMessageThread();

        std::vector<double> costs;
        const auto playProbe = [&] (double probeSeconds, bool noise)
        {
            for (auto end = samplesPlayed + (long long) (probeSeconds * kSampleRate); samplesPlayed < end;)
            {
                buffer.setSize (2, kBlockSize, false, false, true);
                buffer.clear();

                if (noise)
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < kBlockSize; ++i)
                            buffer.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

                costs.push_back (processAndCheck (kBlockSize));
            }
        };

        processor.engine.postUiEvent (0, true);
        playProbe (1.0, true);
        playProbe (3.0, false);
        processor.engine.postUiEvent (0, false);
        playProbe (5.0, false);

        figures.probeMedianNsPerSample.push_back (median (costs));

        // The probe state replaced the Gestures; the playing goes on with fresh random ones.
        randomiseEveryGesture();
    }

    //==============================================================================
    void fillInput (int numSamples)
    {
        buffer.setSize (2, numSamples, false, false, true);

        // Loud noise, a quiet sine, a fading tail into the denormal range, or silence.
        if (inputKindSamplesLeft <= 0)
        {
            inputKind = random.nextInt (4);
            inputKindSamplesLeft = (int) (kSampleRate * (0.2 + 3.0 * random.nextDouble()));
            inputLevel = inputKind == 0 ? (float) random.nextDouble() * 1.5f : 0.3f;
        }

        inputKindSamplesLeft -= numSamples;

        for (int i = 0; i < numSamples; ++i)
        {
            float value = 0.0f;

            switch (inputKind)
            {
                case 0:
                    value = inputLevel * (random.nextFloat() * 2.0f - 1.0f);
                    break;
                case 1:
                    value = inputLevel * (float) std::sin (phase);
                    phase += 0.05;
                    break;
                case 2:
                    inputLevel *= 0.9995f;
                    value = inputLevel * (float) std::sin (phase);
                    phase += 0.02;
                    break;
                default:
                    break;
            }

            buffer.setSample (0, i, value);
            buffer.setSample (1, i, inputKind == 1 ? -value : value);
        }
    }

    void addRandomNotes (int numSamples)
    {
        if (random.nextInt (100) < 6)
        {
            // Mostly the pads' notes, sometimes any note.
            const auto note = random.nextInt (100) < 85 ? 36 + random.nextInt (16) : random.nextInt (128);
            midi.addEvent (
                juce::MidiMessage::noteOn (1 + random.nextInt (16), note, (juce::uint8) (1 + random.nextInt (127))),
                random.nextInt (numSamples));
            heldNotes.insert (note);
            ++figures.padNotes;
        }

        if (! heldNotes.empty() && random.nextInt (100) < 5)
        {
            auto it = heldNotes.begin();
            std::advance (it, random.nextInt ((int) heldNotes.size()));
            auto offset = random.nextInt (numSamples);

            // A note struck again in this block is let go after that, or the player would still hold it.
            for (const auto metadata : midi)
                if (const auto message = metadata.getMessage(); message.isNoteOn() && message.getNoteNumber() == *it)
                    offset = std::max (offset, metadata.samplePosition);

            midi.addEvent (juce::MidiMessage::noteOff (1, *it), offset);
            heldNotes.erase (it);
        }

        if (random.nextInt (1000) < 8)
        {
            setPlain ("stutter.trigger", processor.cached.trigger->load() > 0.5f ? 0.0f : 1.0f);
            ++figures.triggerEdges;
        }
    }

    void addMidiClock (int numSamples)
    {
        if (random.nextInt (2000) < 3)
        {
            clockRunning = ! clockRunning;

            if (clockRunning)
            {
                // Mostly musical tempi, sometimes beyond what the follower accepts.
                const auto bpm =
                    random.nextInt (10) < 8 ? 60.0 + 140.0 * random.nextDouble() : 10.0 + 600.0 * random.nextDouble();
                tickInterval = kSampleRate * 60.0 / (bpm * 24.0);
                nextTick = 0.0;
            }
        }

        if (random.nextInt (3000) < 2)
        {
            const juce::uint8 transport[] = { 0xfa, 0xfb, 0xfc };
            midi.addEvent (transport + random.nextInt (3), 1, random.nextInt (numSamples));
            ++figures.clockMessages;
        }

        if (random.nextInt (5000) < 2)
        {
            midi.addEvent (juce::MidiMessage::songPositionPointer (random.nextInt (16384)),
                           random.nextInt (numSamples));
            ++figures.clockMessages;
        }

        if (! clockRunning)
            return;

        const juce::uint8 tick = 0xf8;

        while (nextTick < numSamples)
        {
            midi.addEvent (&tick, 1, (int) nextTick);
            nextTick += tickInterval;
            ++figures.clockMessages;
        }

        nextTick -= numSamples;
    }

    void addBankSwitches()
    {
        if (bankControllerDown >= 0)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, kFirstBankController + bankControllerDown, 0), 0);
            bankControllerDown = -1;
        }
        else if (random.nextInt (2000) < 3)
        {
            bankControllerDown = random.nextInt (4);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, kFirstBankController + bankControllerDown, 127), 0);
            ++figures.bankSwitchPresses;
        }
    }

    void automateParameters()
    {
        if (random.nextInt (100) >= 30)
            return;

        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            auto* parameter = parameters[(size_t) random.nextInt ((int) parameters.size())];
            auto value = random.nextFloat();

            // Switched off now and then, not half of the time.
            if (parameter == processor.apvts.getParameter ("global.enabled"))
                value = random.nextInt (10) == 0 ? 0.0f : 1.0f;

            parameter->setValueNotifyingHost (value);
            ++figures.parameterEdits;
        }
    }

    /** The host's bypass goes on now and then and comes back after a few blocks, sometimes within
        its own glide. It draws from a sequence of its own, so a seed plays the same notes, edits and
        input with it as without. */
    void maybeBypass()
    {
        if (bypassRandom.nextInt (2000) < (hostBypassed ? 40 : 1))
        {
            hostBypassed = ! hostBypassed;
            ++figures.bypassChanges;
        }
    }

    void maybeSnapshotOrRestore()
    {
        if (random.nextInt (1000) < 2)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);

            if (snapshots.size() < 16)
                snapshots.push_back (std::move (state));
            else
                snapshots[(size_t) random.nextInt (16)] = std::move (state);
        }

        if (! snapshots.empty() && random.nextInt (3000) < 2)
        {
            const auto& state = snapshots[(size_t) random.nextInt ((int) snapshots.size())];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++figures.restores;
        }
    }

    //==============================================================================
    /** Processes the block and checks its output; returns the cost in nanoseconds per sample. */
    double processAndCheck (int numSamples)
    {
        const bool enabled = processor.cached.enabled->load() >= 0.5f;
        const bool limiterOn = processor.cached.limiter->load() > 0.5f;
        ceilingCheck.beforeBlock (enabled, hostBypassed, limiterOn, buffer.getArrayOfReadPointers(),
                                  buffer.getNumChannels(), numSamples);

        const auto start = std::chrono::steady_clock::now();

        if (hostBypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        const auto nanoseconds =
            std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();

        midi.clear();
        ++figures.blocks;

        if (numSamples == kBlockSize)
        {
            const auto segment =
                std::min (kNumSegments - 1,
                          (int) (samplesPlayed * kNumSegments / std::max (1LL, (long long) (seconds * kSampleRate))));
            segmentCosts[(size_t) segment].push_back (nanoseconds / numSamples);
        }

        samplesPlayed += numSamples;

        // A glide mixes in the untouched input, which the check bounds by itself; the peaks are those of
        // blocks that are the processed signal alone.
        figures.samplesOverCeiling +=
            ceilingCheck.afterBlock (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), numSamples);
        figures.worstExcess = ceilingCheck.getWorstExcess();
        figures.glidingSamples = ceilingCheck.getGlidingSamples();
        const bool processedAlone = ! ceilingCheck.lastBlockMixedInput();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto magnitude = std::abs (samples[i]);

                if (! std::isfinite (samples[i]))
                {
                    ++figures.nonFiniteSamples;
                    continue;
                }

                if (! processedAlone)
                    continue;

                if (limiterOn)
                    figures.peakWithLimiter = std::max (figures.peakWithLimiter, magnitude);
                else
                    figures.peakWithoutLimiter = std::max (figures.peakWithoutLimiter, magnitude);
            }
        }

        return nanoseconds / std::max (1, numSamples);
    }

    void serviceMessageThread()
    {
        // The processor's message-thread work (bank switches, mapping saves) and, now and then,
        // the framework's timers (the bank writing edits into the state tree).
        processor.handleAsyncUpdate();

        if (++blocksSinceMessageLoop >= 64)
        {
            blocksSinceMessageLoop = 0;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }
    }

    void setPlain (const char* id, float plainValue)
    {
        kelpwick::testing::setPlain (processor, id, plainValue);
    }

    //==============================================================================
    const double seconds;
    juce::Random random;
    juce::Random bypassRandom;
    KelpwickProcessor processor;
    std::vector<juce::AudioProcessorParameter*> parameters;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<juce::MemoryBlock> snapshots;
    std::set<int> heldNotes;
    juce::MemoryBlock probeState;
    kelpwick::testing::LimiterCeilingCheck ceilingCheck { kSampleRate, kBlockSize };
    SoakFigures figures;
    std::array<std::vector<double>, kNumSegments> segmentCosts;

    long long samplesPlayed = 0;
    int inputKind = 0;
    int inputKindSamplesLeft = 0;
    float inputLevel = 0.0f;
    double phase = 0.0;
    bool clockRunning = false;
    double tickInterval = 1000.0;
    double nextTick = 0.0;
    int bankControllerDown = -1;
    int blocksSinceMessageLoop = 0;
    bool hostBypassed = false;
};
} // namespace

TEST (Soak, RandomPlayingKeepsTheOutputSafeAndLeavesNoVoiceOn)
{
    const auto seconds = envOr ("KELPWICK_SOAK_SECONDS", kDefaultSeconds);
    const auto seed = (juce::int64) envOr ("KELPWICK_SOAK_SEED", 20261213);

    const auto figures = SoakRun (seconds, seed).run();

    std::cout << "[ soak ] " << figures.audioSeconds << " s of audio in " << figures.wallSeconds << " s ("
              << figures.audioSeconds / std::max (1e-9, figures.wallSeconds) << "x real time), " << figures.blocks
              << " blocks, seed " << seed << "\n"
              << "[ soak ] " << figures.padNotes << " note-ons, " << figures.triggerEdges << " trigger edges, "
              << figures.parameterEdits << " parameter edits, " << figures.clockMessages << " clock messages, "
              << figures.bankSwitchPresses << " bank-switch presses, " << figures.bypassChanges << " bypass changes, "
              << figures.restores << " state restores\n"
              << "[ soak ] non-finite samples " << figures.nonFiniteSamples
              << ", samples beyond the limiter's ceiling (glides: its share of it plus theirs of the input) "
              << figures.samplesOverCeiling << " (worst by " << figures.worstExcess << ", of " << figures.glidingSamples
              << " samples in glides); peak with limiter " << figures.peakWithLimiter << ", without "
              << figures.peakWithoutLimiter << "\n"
              << "[ soak ] quiet checks " << figures.quietChecks << ", with a voice left on "
              << figures.quietChecksWithVoiceOn << ", longest wait for silence " << figures.longestQuietSeconds
              << " s\n[ soak ] median ns per sample by tenth of the run:";

    for (auto cost : figures.segmentMedianNsPerSample)
        std::cout << ' ' << cost;

    std::cout << "\n[ soak ] CPU probe, median ns per sample:";

    for (auto cost : figures.probeMedianNsPerSample)
        std::cout << ' ' << cost;

    std::cout << std::endl;

    EXPECT_EQ (figures.nonFiniteSamples, 0);
    EXPECT_EQ (figures.samplesOverCeiling, 0);
    EXPECT_LE (figures.peakWithLimiter, kLimiterCeiling);
    EXPECT_EQ (figures.quietChecksWithVoiceOn, 0);

    // The probe's cost per sample must not creep up over the run. Medians shrug off the machine's
    // own hiccups; the allowance is wide for a busy test machine.
    ASSERT_GE (figures.probeMedianNsPerSample.size(), 2u);
    const auto& probes = figures.probeMedianNsPerSample;
    const auto half = (long) (probes.size() + 1) / 2;
    const auto first = median (std::vector<double> (probes.begin(), probes.begin() + half));
    const auto worst = *std::max_element (probes.begin() + half, probes.end());
    EXPECT_LE (worst, 3.0 * first + 20.0)
        << "the probe's cost per sample grew from " << first << " ns to " << worst << " ns";
}
