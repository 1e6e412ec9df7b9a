#include "engine/PluginProcessor.h"
#include "tests/realtime/RealtimeCounters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

/** Runs a processor block by block and counts, on this thread and only inside processBlock,
    every allocation, free and lock. Every block must come out clean. */
class ProcessBlockRealtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.enableAllBuses();
        processor.setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
        processor.prepareToPlay (kSampleRate, kBlockSize);
        buffer.setSize (2, kBlockSize * 4);
        midi.ensureSize (4096);
    }

    void TearDown() override
    {
        std::cout << "[ processBlock ] " << blocksRun << " blocks: " << total.allocations << " allocations, "
                  << total.frees << " frees, " << total.locks << " locks\n";
    }

    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** Fills the block with a decaying noise burst so that the modules have something to chew on. */
    void fillInput (int numSamples)
    {
        buffer.setSize (2, numSamples, false, false, true);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, 0.8f * (random.nextFloat() * 2.0f - 1.0f));
    }

    /** One block of `numSamples` with the given MIDI; fails the test on anything the audio thread
        must not do, naming the step. */
    void runBlock (const char* step, int numSamples = kBlockSize)
    {
        fillInput (numSamples);

        rtcheck::arm();
        processor.processBlock (buffer, midi);
        const auto seen = rtcheck::disarm();

        ++blocksRun;
        total.allocations += seen.allocations;
        total.frees += seen.frees;
        total.locks += seen.locks;

        EXPECT_TRUE (seen.clean()) << step << ": " << seen.allocations << " allocations, " << seen.frees << " frees, "
                                   << seen.locks << " locks; first at\n"
                                   << rtcheck::firstViolationStack();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << step;

        midi.clear();
    }

    void runBlocks (const char* step, int count)
    {
        for (int i = 0; i < count; ++i)
            runBlock (step);
    }

    void runSeconds (const char* step, double seconds)
    {
        runBlocks (step, (int) std::ceil (seconds * kSampleRate / kBlockSize));
    }

    void addNoteOn (int note, int sample, juce::uint8 velocity = 100)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), sample);
    }

    void addNoteOff (int note, int sample) { midi.addEvent (juce::MidiMessage::noteOff (1, note), sample); }

    void addController (int number, int value, int sample)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), sample);
    }

    KelpwickProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random { 1234 };
    rtcheck::Counts total;
    int blocksRun = 0;
};
} // namespace

TEST_F (ProcessBlockRealtime, IdleBlocks)
{
    runSeconds ("idle, nothing playing", 1.0);

    buffer.clear();
    runBlocks ("idle, silent input", 8);
}

TEST_F (ProcessBlockRealtime, BypassAndOversizedBlocks)
{
    setParameter ("global.enabled", 0.0f);
    runBlocks ("switched off", 16);
    setParameter ("global.enabled", 1.0f);
    runBlocks ("switched on again", 4);

    runBlock ("block one sample longer than prepared", kBlockSize + 1);
    runBlock ("block four times longer than prepared", kBlockSize * 4);
    runBlock ("single-sample block", 1);
    runBlock ("empty block", 0);
    runBlock ("odd block", 333);
}
