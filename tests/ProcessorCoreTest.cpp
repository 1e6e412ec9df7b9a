/*
 * Checks a freshly built KelpwickProcessor's fixed answers: which bus layouts it accepts, its
 * starting MIDI map, clock and macro targets, its program and MIDI flags, and how prepareToPlay
 * sizes the capture ring, dry buffer, limiter and smoothers. Some tests prepare twice, to show
 * that equal sizes keep the existing storage and that an unusable rate or block size leaves the
 * previous preparation in place. The last test switches the wrapper type for one construction to
 * see when Link may run.
 */
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Builds one input and one output bus, the shape checkBusesLayoutSupported is asked about here.
juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add (in);
    result.outputBuses.add (out);
    return result;
}
} // namespace

TEST (KelpwickProcessor, AcceptsMatchingLayoutsAndMonoIntoStereoOnly)
{
    KelpwickProcessor processor;

    struct Case
    {
        Set in, out;
        bool supported;
    };

    // Accepted are equal mono or stereo in and out, and mono into stereo. Rejected are stereo
    // folded to mono, a disabled bus on either side, and any set wider than stereo.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::quadraphonic(), false },
        { Set::mono(), Set::disabled(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (KelpwickProcessor, StartsWithDefaultMidiMapAndInternalClock)
{
    KelpwickProcessor processor;

    // A value of -1 in a macro slot means no controller is mapped.
    for (auto& target : processor.macroCC)
        EXPECT_EQ (target.load(), -1);

    // Pads map to consecutive notes starting at 36.
    for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
        EXPECT_EQ (processor.padNotes[(size_t) pad].load(), 36 + pad);

    EXPECT_EQ (processor.clockSource.load(), KelpwickProcessor::clockInternal);
    EXPECT_DOUBLE_EQ (processor.displayBpm.load(), 120.0);
    EXPECT_EQ (processor.midiLearnTarget.load(), -1);

    const char* targets[] = { "macro.repeat", "macro.movement",  "macro.space", "macro.destroy",
                              "ringmod.freq", "pitch.semitones", "delay.mix",   "filter.cutoff" };

    for (int i = 0; i < KelpwickProcessor::kNumTargetParams; ++i)
    {
        ASSERT_NE (processor.targetParams[(size_t) i], nullptr);
        EXPECT_EQ (processor.targetParams[(size_t) i]->getParameterID(), targets[i]);
    }
}

TEST (KelpwickProcessor, SmallOverridesDescribeAnAudioEffectWithoutHostPrograms)
{
    KelpwickProcessor processor;
    EXPECT_EQ (processor.getName(), "Kelpwick");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 4.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Program changes and renames are ignored: the single program stays 0, and every name, in
    // range or not, is empty.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.getProgramName (7).isEmpty());
}

TEST (KelpwickProcessor, PrepareSizesTheRingDryBufferSmoothersAndLimiter)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // The capture ring holds 12 seconds, 12 * 44100 = 529200 samples.
    EXPECT_EQ (processor.captureBuffer.capacity.load(), 529200);
    EXPECT_EQ (processor.captureBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.dryBuffer.getNumChannels(), 2);
    // The dry buffer has two channels and is sized to the block.
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 512);
    EXPECT_NEAR (processor.limiterEnvelope.attackCoefficient, 0.0224206f, 1.0e-6f);
    EXPECT_NEAR (processor.limiterEnvelope.releaseCoefficient, 0.000283407f, 1.0e-8f);
    EXPECT_FLOAT_EQ (processor.limiterEnvelope.gain, 1.0f);

    // Smoothers ramp over 20 ms: 882 steps at 44.1 kHz.
    processor.mixSmoother.setTargetValue (0.0f);
    // After 881 of the 882 steps, the ramp toward 0 is not yet finished; the last step lands on
    // it.
    processor.mixSmoother.skip (881);
    EXPECT_GT (processor.mixSmoother.getCurrentValue(), 0.0f);
    processor.mixSmoother.skip (1);
    EXPECT_FLOAT_EQ (processor.mixSmoother.getCurrentValue(), 0.0f);
}

TEST (KelpwickProcessor, PreparingAgainWithTheSameSizesKeepsTheStorage)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto* dry = processor.dryBuffer.getReadPointer (0);

    processor.mixSmoother.setTargetValue (0.5f);
    // With the same rate and block size, the dry buffer keeps its memory, and the smoother is
    // reset to its target instead of ramping.
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.dryBuffer.getReadPointer (0), dry);
    EXPECT_FLOAT_EQ (processor.mixSmoother.getCurrentValue(), 0.5f); // jumped to its target
    EXPECT_FALSE (processor.mixSmoother.isSmoothing());
}

TEST (KelpwickProcessor, AttackIsInstantAtOrBelow1kHz)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (1000.0, 64);
    // At 1 kHz the attack coefficient reaches exactly 1, while the release coefficient stays below
    // it.
    EXPECT_FLOAT_EQ (processor.limiterEnvelope.attackCoefficient, 1.0f);
    EXPECT_LT (processor.limiterEnvelope.releaseCoefficient, 1.0f);
}

TEST (KelpwickProcessor, AnUnusableRateOrBlockSizeKeepsThePreviousSizes)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    // A zero or negative rate or block size keeps the 48 kHz, 256-sample preparation, so the ring
    // stays at 12 * 48000 = 576000.
    for (const auto& [rate, block] : { std::pair { 0.0, 256 }, { -44100.0, 256 }, { 48000.0, 0 }, { 48000.0, -5 } })
    {
        processor.prepareToPlay (rate, block);
        EXPECT_EQ (processor.captureBuffer.capacity.load(), 576000);
        EXPECT_EQ (processor.dryBuffer.getNumSamples(), 256);
        EXPECT_EQ (processor.getPreparedBlockSize(), 256);
    }

    // The tempo clock also keeps the last usable rate.
    EXPECT_DOUBLE_EQ (processor.tempoClock.sampleRate, 48000.0);
}

TEST (KelpwickProcessor, LinkRunsOnlyInTheStandaloneWrapperWithLinkOn)
{
    KelpwickProcessor plugin;
    plugin.apvts.getParameter ("link.enabled")->setValueNotifyingHost (1.0f);
    // Having Link on is not enough inside a plugin wrapper.
    EXPECT_FALSE (plugin.linkShouldRun());

    // The wrapper type set here is picked up when standalone is constructed. It is put back to
    // Undefined right after, so processors built later are not standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    KelpwickProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_FALSE (standalone.linkShouldRun());
    standalone.apvts.getParameter ("link.enabled")->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (standalone.linkShouldRun());
}
