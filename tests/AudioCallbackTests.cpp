/*
 * Drives KelpwickProcessor through its audio callback and checks the samples it writes: stutter
 * loops on the host grid and by parameter, gain and dry/wet ramps, the limiter, the tempo source,
 * switching off, the floating-point mode, long blocks, mono input, empty buffers and click-free
 * seams. ProcessorRig keeps an absolute sample count across calls to run, so input signals and
 * MIDI events are given at absolute positions and a test can play in several stretches. When a
 * TestHost is attached, the rig also advances its transport after each block. Most checks compare
 * the output with the input using exact float equality, so any processing at all shows up as a
 * difference.
 */
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// At this rate an eighth is 12000 samples and a sixteenth 6000 in the loops below, and a 20 ms
// ramp lasts 960 samples.
constexpr double kRate = 48000.0;

using Signal = std::function<float (long long)>;

struct ProcessorRig
{
    // The block size used for prepareToPlay. The block field may be set larger afterwards to hand
    // the processor blocks longer than it was prepared for.
    explicit ProcessorRig (int blockSize = 512) : block (blockSize) { processor.prepareToPlay (kRate, blockSize); }

    void set (const char* id, float value)
    {
        // The value is a plain one in the parameter's own units, e.g. -24 for a gain in dB or 0
        // for the first choice, not a normalised 0..1 value.
        kelpwick::testing::setPlain (processor, id, value);
    }

    /** Plays n samples of the input in blocks; returns the left output. MIDI events are given at
        absolute sample positions. */
    std::vector<float> run (int n, const Signal& input,
                            std::vector<std::pair<long long, juce::MidiMessage>> events = {})
    {
        std::vector<float> left;

        // The last block may be shorter: n = 1000 with blocks of 512 plays 512 and then 488.
        for (int done = 0; done < n; done += block)
        {
            const auto len = std::min (block, n - done);
            juce::AudioBuffer<float> buffer (2, len);
            juce::MidiBuffer midi;

            for (int i = 0; i < len; ++i)
            {
                // The input is indexed by absolute position, so a signal runs on unbroken from one
                // call to the next. Both channels get the same input, which is why only the left
                // output is returned.
                buffer.setSample (0, i, input (now + i));
                buffer.setSample (1, i, input (now + i));
            }

            // Each event lands in the block that holds its position, at offset at - now; events
            // outside the stretch being played are ignored. Example: after 96000 samples, a note
            // at 97000 falls in the block starting at 96512, at offset 488.
            for (const auto& [at, message] : events)
                if (at >= now && at < now + len)
                    midi.addEvent (message, (int) (at - now));

            processor.processBlock (buffer, midi);

            // The transport moves only after the block is processed, so the processor reads the
            // position at the block's start.
            if (transport != nullptr)
                transport->advance (len, kRate);

            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + len);
            now += len;
        }

        return left;
    }

    void useTransport (kelpwick::testing::TestHost& host)
    {
        // The same host serves as the play head and as the transport the rig advances.
        transport = &host;
        processor.setPlayHead (&host);
    }

    KelpwickProcessor processor;
    int block;
    long long now = 0;
    kelpwick::testing::TestHost* transport = nullptr;
};

// Rises by 1e-6 per sample and wraps every 100000 samples. Each sample in a period is distinct, so
// replayed audio can be told apart from live input, e.g. ramp (102000) = 0.002.
float ramp (long long i) { return (float) (i % 100000) * 1.0e-6f; }

int firstDifference (const std::vector<float>& a, const Signal& input, long long offset)
{
    // Returns the index of the first output sample that differs from input (offset + i), or -1 if
    // the whole output is the input unchanged.
    for (int i = 0; i < (int) a.size(); ++i)
        if (a[(size_t) i] != input (offset + i))
            return i;

    return -1;
}
} // namespace

TEST (AudioCallback, NoteThirtySixLoopsTheLastEighthOnTheHostGrid)
{
    ProcessorRig rig;
    kelpwick::testing::TestHost host;
    rig.useTransport (host);
    // Two seconds of playing first, so there is history to capture and the host's clock is
    // running.
    rig.run (96000, ramp);

    // Pressed off the grid at 96000 + 1000: quantize "1/16" holds it to the line at 96000 + 6000.
    const long long line = 102000;
    const auto out = rig.run (96000, ramp,
                              { { 97000, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) },
                                { 150000, juce::MidiMessage::noteOff (1, 36) } });

    // Maps an absolute sample position to its index in out, which starts at 96000.
    const auto at = [&] (long long sample) { return out[(size_t) (sample - 96000)]; };
    // The output is the input unchanged until the grid line, 6000 samples into this run.
    EXPECT_EQ (firstDifference (out, ramp, 96000), (int) (line - 96000));

    // Once faded in, the output is the eighth heard just before the line, again and again.
    for (long long pass = 0; pass < 4; ++pass)
        for (long long i = 400; i < 12000 - 400; i += 97)
            ASSERT_EQ (at (line + pass * 12000 + i), ramp (line - 12000 + i)) << "pass " << pass << " at " << i;

    // Held until the note-off; 8 ms later the input is back.
    for (long long sample = 150000 + 400; sample < 192000; sample += 101)
        ASSERT_EQ (at (sample), ramp (sample));

    // After the note-off fade, no voice is left playing.
    EXPECT_FALSE (rig.processor.engine.anyVoiceActive.load());
}

TEST (AudioCallback, TriggerParameterPlaysTheSelectedSlotUntilItGoesOff)
{
    ProcessorRig rig;
    // Quantize index 0 makes the trigger act at once, without waiting for a grid line.
    rig.set ("global.quantize", 0.0f);
    rig.run (20000, ramp);

    rig.set ("stutter.trigger", 1.0f);
    auto out = rig.run (2048, ramp);
    // The loop takes over from the first sample of the block after the parameter is set.
    EXPECT_EQ (firstDifference (out, ramp, 20000), 0);
    EXPECT_EQ (rig.processor.engine.publishedActiveSlot.load(), 0);

    rig.set ("stutter.trigger", 0.0f);
    rig.run (1024, ramp);
    EXPECT_EQ (rig.processor.engine.publishedActiveSlot.load(), -1);
    out = rig.run (512, ramp);
    // By now the release has ended, so the last 512 samples are the input unchanged.
    EXPECT_EQ (firstDifference (out, ramp, rig.now - 512), -1);
}

TEST (AudioCallback, GainAndDryWetRampOverExactlyTwentyMilliseconds)
{
    {
        ProcessorRig rig;
        const Signal half = [] (long long) { return 0.5f; };
        rig.run (1024, half);
        rig.set ("global.outputGain", -24.0f);
        const auto out = rig.run (2048, half);
        // 10^(-24/20) ≈ 0.0631, the linear gain for -24 dB.
        const auto target = std::pow (10.0f, -24.0f * 0.05f);

        EXPECT_NEAR (target, 0.0631f, 1.0e-4f);
        // The ramp is linear over 960 samples, and its first step is taken on the first sample, so
        // out[0] is already below 0.5.
        EXPECT_NEAR (out[0], 0.5f * (1.0f - (1.0f - target) / 960.0f), 1.0e-5f);
        // Halfway through the ramp, the output is the mean of the start and target levels.
        EXPECT_NEAR (out[479], 0.5f * (1.0f + target) * 0.5f, 1.0e-4f);
        EXPECT_GT (out[958], out[959]);
        EXPECT_NEAR (out[959], 0.5f * target, 1.0e-5f);
        // The gain stays at its target once the ramp ends.
        EXPECT_EQ (out[959], out[1500]);
    }
    {
        // The stutter replays 0.5 while the input is silent: dry 0, wet 0.5.
        ProcessorRig rig;
        rig.set ("global.quantize", 0.0f);
        const Signal input = [] (long long i) { return i < 48000 ? 0.5f : 0.0f; };
        rig.run (48000, input);
        auto out = rig.run (2048, input, { { 48000, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } });
        // The loop replays captured samples of 0.5 while the live input is silent.
        ASSERT_FLOAT_EQ (out[1000], 0.5f);

        rig.set ("global.dryWet", 0.0f);
        out = rig.run (2048, input);
        // Halfway through the dry/wet ramp towards dry only, the wet 0.5 is down to 0.25.
        EXPECT_NEAR (out[479], 0.25f, 1.0e-4f);
        EXPECT_GT (out[958], 0.0f);
        EXPECT_NEAR (out[959], 0.0f, 1.0e-6f);
        EXPECT_EQ (out[2000], 0.0f);
    }
}

TEST (AudioCallback, LimiterHoldsItsCeilingAndSettles)
{
    for (float level : { 1.0f, 3.0f })
    {
        ProcessorRig rig;
        // A full-scale square wave at half the sample rate, at levels 1 and 3.
        const auto out = rig.run (48000, [level] (long long i) { return i % 2 == 0 ? level : -level; });
        float peak = 0.0f;

        for (auto s : out)
            peak = std::max (peak, std::abs (s));

        // 0.9886 is the threshold 0.977 plus the soft knee's width, the most the knee lets
        // through.
        EXPECT_LE (peak, 0.9886f) << level;
        // Once settled, the gain is 0.977 / level, so each peak lands on the threshold.
        EXPECT_NEAR (std::abs (out.back()), 0.977f, 1.0e-4f) << level;
    }

    ProcessorRig rig;
    rig.set ("global.limiter", 0.0f);
    const auto out = rig.run (4800, [] (long long) { return 1.0f; });
    // With the limiter off, a constant 1.0 passes untouched.
    EXPECT_EQ (out.back(), 1.0f);
}

TEST (AudioCallback, TempoSourceAndPublishedTempo)
{
    const Signal silence = [] (long long) { return 0.0f; };

    {
        ProcessorRig rig;
        rig.set ("clock.bpm", 97.0f);
        const auto before = rig.processor.tempoClock.ppqPosition;
        rig.run (512, silence);
        EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockInternal);
        EXPECT_DOUBLE_EQ (rig.processor.displayBpm.load(), 97.0);
        EXPECT_TRUE (rig.processor.tempoClock.playing);
        EXPECT_EQ (rig.processor.tempoClock.ppqPosition, before) << "a block sees the clock where it starts";
        rig.run (512, silence);
        // One block advances the clock by 512 × 97 / 60 / 48000 ≈ 0.017244 quarter notes.
        EXPECT_NEAR (rig.processor.tempoClock.ppqPosition - before, 512.0 * 97.0 / 60.0 / kRate, 1.0e-12);
    }
    {
        ProcessorRig rig;
        kelpwick::testing::TestHost host;
        host.bpm = 133.0;
        host.ppq = 7.25;
        host.numerator = 3;
        rig.useTransport (host);
        rig.run (512, silence);
        EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockHost);
        EXPECT_DOUBLE_EQ (rig.processor.displayBpm.load(), 133.0);
        EXPECT_DOUBLE_EQ (rig.processor.tempoClock.ppqPosition, 7.25);
        EXPECT_EQ (rig.processor.tempoClock.numerator, 3);

        // A position without a quarter-note position keeps the clock where it was: where the last block
        // ended, from which it runs on at the host's tempo while the host plays.
        host.hasPpq = false;
        rig.run (512, silence);
        // 7.25 plus 512 × 133 / 60 / 48000 ≈ 0.023644 quarter notes.
        EXPECT_DOUBLE_EQ (rig.processor.tempoClock.ppqPosition, 7.25 + 512.0 * 133.0 / 60.0 / kRate);

        // Without a tempo the host is not a source.
        host.bpm = 0.0;
        rig.run (512, silence);
        EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockInternal);

        host.present = false;
        rig.run (512, silence);
        EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockInternal);
    }
}

TEST (AudioCallback, SwitchedOffPassesTheInputAndStopsEverything)
{
    ProcessorRig rig;
    rig.set ("global.quantize", 0.0f);
    // The note at 10000 starts a voice at once because quantize is 0.
    rig.run (20000, ramp, { { 10000, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } });
    ASSERT_TRUE (rig.processor.engine.anyVoiceActive.load());

    // The output glides into the input over 20 ms (960 samples, and a few for the rounding of the glide's
    // steps), as under the host's bypass; from there on the input passes unchanged, no voice plays and
    // nothing is captured.
    rig.set ("global.enabled", 0.0f);
    const auto gliding = rig.run (1024, ramp);
    // From absolute sample 21000 on, the output is the input unchanged.
    EXPECT_EQ (firstDifference ({ gliding.begin() + 1000, gliding.end() }, ramp, 21000), -1);

    const auto written = rig.processor.captureBuffer.totalWritten.load();
    const auto out = rig.run (2048, ramp);

    EXPECT_EQ (firstDifference (out, ramp, 21024), -1);
    EXPECT_FALSE (rig.processor.engine.anyVoiceActive.load());
    // While switched off, the capture buffer records nothing.
    EXPECT_EQ (rig.processor.captureBuffer.totalWritten.load(), written);
}

TEST (AudioCallback, LeavesTheHostsFloatingPointModeAsItFoundIt)
{
    // Denormals are flushed only while the callback computes, and the host's own mode comes back.
    const auto hostFlushes = juce::FloatVectorOperations::areDenormalsDisabled();
    const auto flushingAfter = [] { return juce::FloatVectorOperations::areDenormalsDisabled(); };

    // Both host modes are checked, each through an idle stretch, a playing voice and the scaled
    // idle path.
    for (const auto flushing : { false, true })
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (flushing);

        ProcessorRig rig;
        rig.set ("global.quantize", 0.0f);
        rig.run (4096, ramp); // idle
        EXPECT_EQ (flushingAfter(), flushing);

        rig.run (4096, ramp, { { 4096, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } });
        ASSERT_TRUE (rig.processor.engine.anyVoiceActive.load());
        EXPECT_EQ (flushingAfter(), flushing);

        rig.set ("global.outputGain", -6.0f); // the idle input scaled
        rig.processor.engine.reset();
        rig.run (4096, ramp);
        EXPECT_EQ (flushingAfter(), flushing);
    }

    // Puts back the mode the test process started with.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (hostFlushes);
}

TEST (AudioCallback, LongBlockIsPlayedInPiecesOfThePreparedSize)
{
    ProcessorRig rig (256);
    rig.set ("global.quantize", 0.0f);
    // The processor was prepared for 256 samples but is handed blocks of 1000.
    rig.block = 1000;
    rig.run (30000, ramp);
    const auto written = rig.processor.captureBuffer.totalWritten.load();

    const auto out = rig.run (1000, ramp, { { 30700, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } });
    // A 1000-sample block is captured in full even though it is processed in pieces.
    EXPECT_EQ (rig.processor.captureBuffer.totalWritten.load(), written + 1000);
    // The note at 30700 changes the output exactly 700 samples into the block.
    EXPECT_EQ (firstDifference (out, ramp, 30000), 700);
    EXPECT_EQ (rig.processor.engine.getActiveSlot(), 0);

    // The loop is the eighth that ended at the note, though the piece holding it ran on to 30768.
    const auto more = rig.run (13000, ramp);
    // Index 12200 of more is 500 samples into the second pass of the loop, and it holds the input
    // from 500 samples after the loop's start, 18700.
    EXPECT_EQ (more[(size_t) (30700 + 12000 + 500 - 31000)], ramp (30700 - 12000 + 500));
}

TEST (AudioCallback, MonoInputFeedsBothOutputs)
{
    KelpwickProcessor processor;
    KelpwickProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (kRate, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, 0.01f * (float) (i % 10));
        // The right channel holds a value unrelated to the input; with a mono input it must not
        // reach the output.
        buffer.setSample (1, i, 0.9f);
    }

    processor.processBlock (buffer, midi);

    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));

    EXPECT_EQ (buffer.getSample (0, 7), 0.07f);
    EXPECT_EQ (processor.captureBuffer.read (1, 7), 0.07f);
}

TEST (AudioCallback, BufferWithoutChannelsDoesNothing)
{
    ProcessorRig rig;
    juce::AudioBuffer<float> empty (0, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    const auto position = rig.processor.tempoClock.ppqPosition;

    rig.processor.processBlock (empty, midi);

    // A buffer with no channels captures nothing, leaves the clock where it was and ignores the
    // note.
    EXPECT_EQ (rig.processor.captureBuffer.totalWritten.load(), 0u);
    EXPECT_EQ (rig.processor.tempoClock.ppqPosition, position);
    EXPECT_EQ (rig.processor.engine.getActiveSlot(), -1);
}

TEST (AudioCallback, TriggerLoopSeamsAndReleaseStayFreeOfClicks)
{
    // A 431 Hz sine moves at most 0.029 per sample; a step anywhere would jump far beyond the bound.
    const Signal sine = [] (long long i) { return 0.5f * std::sin ((float) i * 6.2831853f * 431.0f / 48000.0f); };

    for (float reverse : { 0.0f, 1.0f })
    {
        ProcessorRig rig;
        rig.set ("global.quantize", 0.0f);
        // 6000 samples is 53.875 periods of the sine, so a plain splice at the loop's seam would
        // jump.
        rig.set ("stutter.division", 4.0f); // 1/16: 6000 samples, not a whole number of periods
        rig.set ("stutter.reverse", reverse);
        rig.run (96000, sine);

        const auto out = rig.run (60000, sine,
                                  { { 96000 + 1234, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) },
                                    { 96000 + 50000, juce::MidiMessage::noteOff (1, 36) } });
        float largestStep = 0.0f;

        for (size_t i = 1; i < out.size(); ++i)
            largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));

        // 0.05 sits above the sine's largest step of 0.029 but far below any jump at a seam or
        // release.
        EXPECT_LT (largestStep, 0.05f) << (reverse > 0.5f ? "reverse" : "forward");
        // The output did leave the input, so the loop really played.
        EXPECT_NE (firstDifference (out, sine, 96000), -1);
    }
}
