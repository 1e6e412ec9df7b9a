// The fuzz targets run every input on one processor, put back to its starting point in between.
// A finding must crash the same way when its input is replayed alone, so whatever an input did,
// the processor after the reset must play the next input exactly as a fresh processor would.
#include "support/ProcessorTestSupport.h"
#include "tests/fuzz/ProcessorReset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kelpwick::testing::noiseAt;
using kelpwick::testing::setPlain;

constexpr double kRate = 16000.0;
constexpr int kBlock = 256;

std::unique_ptr<KelpwickProcessor> preparedProcessor()
{
    auto processor = std::make_unique<KelpwickProcessor>();
    processor->setPlayConfigDetails (2, 2, kRate, kBlock);
    processor->prepareToPlay (kRate, kBlock);
    return processor;
}

struct Played
{
    std::vector<float> output;
    long long now = 0;
};

/** One block of noise with the given MIDI; its output is appended. */
void playBlock (KelpwickProcessor& processor, Played& played, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, kBlock);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            buffer.setSample (c, i, noiseAt (played.now + i, (uint32_t) c + 1));

    processor.processBlock (buffer, midi);
    played.now += kBlock;

    for (int c = 0; c < 2; ++c)
        played.output.insert (played.output.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + kBlock);
}

juce::MidiBuffer midiOf (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
{
    juce::MidiBuffer midi;

    for (const auto& [at, message] : events)
        midi.addEvent (message, at);

    return midi;
}

const auto pad = [] (int number) { return KelpwickProcessor::kFirstPadNote + number; };

/** What every scenario is judged by: quantized presses (the first on the very first grid line),
    controllers, the limiter and the output gain, and time for the voices to ring. It learns nothing:
    every processor of a process shares one mapping table. */
std::vector<float> probe (KelpwickProcessor& processor, const std::function<void (KelpwickProcessor&)>& gesture = {})
{
    Played played;

    if (gesture)
        gesture (processor);

    setPlain (processor, "global.limiter", 1.0f);
    setPlain (processor, "global.outputGain", 6.0f);

    playBlock (processor, played, midiOf ({ { 0, juce::MidiMessage::noteOn (1, pad (0), (juce::uint8) 110) } }));
    playBlock (processor, played, midiOf ({ { 10, juce::MidiMessage::controllerEvent (1, 30, 90) } }));

    for (int block = 2; block < 40; ++block)
    {
        auto midi = block == 12   ? midiOf ({ { 100, juce::MidiMessage::noteOn (1, pad (5), (juce::uint8) 90) } })
                    : block == 20 ? midiOf ({ { 0, juce::MidiMessage::controllerEvent (1, 30, 20) } })
                    : block == 30 ? midiOf ({ { 7, juce::MidiMessage::noteOff (1, pad (5)) } })
                                  : juce::MidiBuffer();
        playBlock (processor, played, midi);
        processor.handleAsyncUpdate();
    }

    return played.output;
}

/** Everything a processor keeps that the probe does not hear directly. */
void expectSameSettings (KelpwickProcessor& reset, KelpwickProcessor& fresh)
{
    const auto& resetParameters = reset.getParameters();
    const auto& freshParameters = fresh.getParameters();

    for (int i = 0; i < resetParameters.size(); ++i)
        EXPECT_EQ (resetParameters[i]->getValue(), freshParameters[i]->getValue()) << resetParameters[i]->getName (64);

    for (int slot = 0; slot < GestureBank::kNumSlots; ++slot)
        for (int field = 0; field < vx::fields::kNumFields; ++field)
            EXPECT_EQ (reset.bank.snapshots[(size_t) slot][(size_t) field].load(),
                       fresh.bank.snapshots[(size_t) slot][(size_t) field].load())
                << "slot " << slot << " field " << vx::fields::defs[(size_t) field].id;

    EXPECT_EQ (reset.bank.activeBank.load(), fresh.bank.activeBank.load());
    EXPECT_EQ (reset.bank.selectedSlot.load(), fresh.bank.selectedSlot.load());

    // The processors share one mapping table, which holds what a fresh installation holds.
    for (int target = 0; target < KelpwickProcessor::kNumMappingTargets; ++target)
        EXPECT_EQ (reset.macroCC[(size_t) target].load(), -1) << target;

    for (int number = 0; number < KelpwickProcessor::kNumPads; ++number)
        EXPECT_EQ (reset.padNotes[(size_t) number].load(), KelpwickProcessor::kFirstPadNote + number) << number;

    EXPECT_EQ (reset.midiLearnTarget.load(), fresh.midiLearnTarget.load());
    EXPECT_EQ (reset.learnRejectedNote.load(), fresh.learnRejectedNote.load());
}

/** A state block like a host's, with mappings as older versions kept them in the state. */
juce::MemoryBlock stateBlockWithLegacyMappings (KelpwickProcessor& processor)
{
    auto state = processor.apvts.copyState();
    state.setProperty ("macroCC2", 40, nullptr);
    state.setProperty ("uiActiveBank", 2, nullptr);
    state.getChildWithName ("GESTURES").setProperty ("selectedGesture", 3, nullptr);

    juce::MemoryBlock block;
    processor.copyXmlToBinary (*state.createXml(), block);
    return block;
}

/** Every setting of the selected Gesture at 70 % of its range (which switches every module on), a
    wide Space macro, and a press that rings for a while: every module's inner state moves. */
void playEveryModuleAwayFromDefaults (KelpwickProcessor& processor)
{
    for (const auto& field : vx::fields::defs)
        processor.apvts.getParameter (field.id)->setValueNotifyingHost (0.7f);

    setPlain (processor, "macro.space", 90.0f);
    Played played;
    playBlock (processor, played, midiOf ({ { 5, juce::MidiMessage::noteOn (1, pad (0), (juce::uint8) 127) } }));

    for (int block = 0; block < 30; ++block)
        playBlock (processor, played);
}

struct Scenario
{
    const char* name;
    std::function<void (KelpwickProcessor&)> run;
};

const std::vector<Scenario> scenarios {
    { "a restored state with other settings, Gestures, bank and legacy mappings, played",
      [] (KelpwickProcessor& processor)
      {
          setPlain (processor, "global.quantize", 4.0f);
          setPlain (processor, "global.dryWet", 40.0f);
          setPlain (processor, "clock.bpm", 97.0f);
          setPlain (processor, "delay.on", 1.0f);
          setPlain (processor, "reverb.on", 1.0f);
          kelpwick::testing::switchEveryModuleOn (processor.bank.snapshots[35]);
          processor.bank.writeSlotToTreeAt (35);
          const auto stateBlock = stateBlockWithLegacyMappings (processor);
          processor.setStateInformation (stateBlock.getData(), (int) stateBlock.getSize());
          processor.handleUpdateNowIfNeeded();

          Played played;
          playBlock (processor, played, midiOf ({ { 3, juce::MidiMessage::noteOn (1, pad (3), (juce::uint8) 100) } }));

          for (int block = 0; block < 30; ++block)
              playBlock (processor, played);
      } },
    { "learned mappings and pad notes, a bank switch, the MIDI clock and sounding voices",
      [] (KelpwickProcessor& processor)
      {
          Played played;
          processor.midiLearnTarget.store (0);
          playBlock (processor, played, midiOf ({ { 0, juce::MidiMessage::controllerEvent (1, 20, 5) } }));
          processor.midiLearnTarget.store (KelpwickProcessor::kNumMappingTargets + 2);
          playBlock (processor, played, midiOf ({ { 0, juce::MidiMessage::noteOn (1, 70, (juce::uint8) 80) } }));
          processor.macroCC[9].store (21);
          playBlock (processor, played,
                     midiOf ({ { 0, juce::MidiMessage::controllerEvent (1, 21, 100) },
                               { 1, juce::MidiMessage::controllerEvent (1, 20, 127) },
                               { 2, juce::MidiMessage::midiStart() },
                               { 3, juce::MidiMessage::songPositionPointer (40) },
                               { 4, juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100) } }));
          processor.handleAsyncUpdate();

          for (int block = 0; block < 40; ++block)
              playBlock (processor, played, midiOf ({ { 0, juce::MidiMessage::midiClock() } }));

          processor.learnRejectedNote.store (36);
          processor.pendingBankRequest.store (3);
          processor.pendingTargetNotices[2].store ((int64_t) processor.bank.parameterLoadCount());
      } },
    { "every module on with its settings away from their defaults, played", playEveryModuleAwayFromDefaults },
    { "one block with a press on the first grid line",
      [] (KelpwickProcessor& processor)
      {
          Played played;
          playBlock (processor, played, midiOf ({ { 0, juce::MidiMessage::noteOn (1, pad (0), (juce::uint8) 110) } }));
      } },
};
} // namespace

TEST (FuzzProcessorReset, AfterAnyInputTheProcessorPlaysTheNextAsAFreshOneWould)
{
    auto reused = preparedProcessor();

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        fuzz::resetProcessor (*reused, kRate, reused->getMappingsFile());
        scenario.run (*reused);
        fuzz::resetProcessor (*reused, kRate, reused->getMappingsFile());

        EXPECT_FALSE (reused->getMappingsFile().exists());
        auto fresh = preparedProcessor();
        expectSameSettings (*reused, *fresh);

        const auto heard = probe (*reused);
        const auto expected = probe (*fresh);
        ASSERT_EQ (heard.size(), expected.size());

        size_t firstDifference = 0;

        while (firstDifference < heard.size() && heard[firstDifference] == expected[firstDifference])
            ++firstDifference;

        EXPECT_EQ (firstDifference, heard.size()) << "first different sample " << firstDifference;
        expectSameSettings (*reused, *fresh);
    }
}

TEST (FuzzProcessorReset, EachModuleAndTheSendsPlayAsOnAFreshProcessorAfterAnyInput)
{
    // The default Gesture is a stutter alone; each case switches one more module on (both sends
    // together in the last), so that whatever a module keeps across a reset is heard.
    struct Case
    {
        std::string name;
        std::vector<int> modules;
    };

    std::vector<Case> cases;

    for (int module = 0; module < GestureVoice::numModules; ++module)
        cases.push_back ({ vx::fields::defs[(size_t) GestureVoice::kOnSwitchFields[(size_t) module]].id, { module } });

    cases.push_back ({ "both sends", { GestureVoice::delayModule, GestureVoice::reverbModule } });

    auto reused = preparedProcessor();

    for (const auto& gestureCase : cases)
    {
        const auto gesture = [&gestureCase] (KelpwickProcessor& processor)
        {
            for (const auto module : gestureCase.modules)
                setPlain (processor, vx::fields::defs[(size_t) GestureVoice::kOnSwitchFields[(size_t) module]].id,
                          1.0f);
        };

        SCOPED_TRACE (gestureCase.name);
        fuzz::resetProcessor (*reused, kRate, reused->getMappingsFile());
        playEveryModuleAwayFromDefaults (*reused);
        fuzz::resetProcessor (*reused, kRate, reused->getMappingsFile());

        auto fresh = preparedProcessor();
        const auto heard = probe (*reused, gesture);
        const auto expected = probe (*fresh, gesture);
        ASSERT_EQ (heard.size(), expected.size());

        size_t firstDifference = 0;

        while (firstDifference < heard.size() && heard[firstDifference] == expected[firstDifference])
            ++firstDifference;

        EXPECT_EQ (firstDifference, heard.size()) << "first different sample " << firstDifference;
    }
}
