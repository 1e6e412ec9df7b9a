// The level a loaded state sets holds from the first sample the processor plays, however the host orders
// its restore and its prepareToPlay; automation while audio runs still glides.

#include "engine/GestureVoice.h"
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr float kInput = 0.5f; // DC: any glide of a level shows as a slope

/** What the saved state holds besides its defaults. */
struct Setting
{
    const char* name;
    float outputGainDb;
    float dryWet;
    bool gesturePlays; // a Gesture that changes the sound is pressed at the first sample, so dry/wet is heard
};

/** The saved state's Gesture in slot 0: a ring modulator alone, fully wet, which turns DC into a sine. */
void ringModulatorInSlotZero (KelpwickProcessor& processor)
{
    auto& gesture = processor.bank.snapshots[0];

    for (auto field : GestureVoice::kOnSwitchFields)
        gesture[(size_t) field].store (0.0f);

    gesture[(size_t) vx::fields::ringmodOn].store (1.0f);
    gesture[(size_t) vx::fields::ringmodFreq].store (700.0f);
    gesture[(size_t) vx::fields::ringmodMix].store (100.0f);
}

void applySetting (KelpwickProcessor& processor, const Setting& setting)
{
    setPlain (processor, "global.outputGain", setting.outputGainDb);
    setPlain (processor, "global.dryWet", setting.dryWet);
    setPlain (processor, "global.quantize", 0.0f);
    setPlain (processor, "global.gestureLength", 7.0f); // "Hold"
    ringModulatorInSlotZero (processor);
}

/** The first blocks after loading: answers the left output. */
std::vector<float> playFirstBlocks (KelpwickProcessor& processor, bool pressAtFirstSample, int blocks)
{
    std::vector<float> out;

    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), kInput, kBlock);

        if (b == 0 && pressAtFirstSample)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
    }

    return out;
}

/** How the host or the window brings the saved state into a fresh processor, and when it prepares it. */
struct LoadPath
{
    const char* name;
    std::function<void (KelpwickProcessor&, const juce::MemoryBlock&, const juce::String& preset)> load;
};

void restore (KelpwickProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

void restoreFromAHostThread (KelpwickProcessor& processor, const juce::MemoryBlock& state)
{
    std::thread host ([&] { restore (processor, state); });
    host.join();
}

const std::vector<LoadPath>& loadPaths()
{
    static const std::vector<LoadPath> paths {
        { "restored, then prepared",
          [] (KelpwickProcessor& p, const juce::MemoryBlock& state, const juce::String&)
          {
              restore (p, state);
              p.prepareToPlay (kRate, kBlock);
          } },
        { "prepared, then restored",
          [] (KelpwickProcessor& p, const juce::MemoryBlock& state, const juce::String&)
          {
              p.prepareToPlay (kRate, kBlock);
              restore (p, state);
          } },
        { "prepared, restored from the host's own thread",
          [] (KelpwickProcessor& p, const juce::MemoryBlock& state, const juce::String&)
          {
              p.prepareToPlay (kRate, kBlock);
              restoreFromAHostThread (p, state);
          } },
        { "restored from the host's own thread, then prepared",
          [] (KelpwickProcessor& p, const juce::MemoryBlock& state, const juce::String&)
          {
              restoreFromAHostThread (p, state);
              p.prepareToPlay (kRate, kBlock);
          } },
        { "prepared, restored, prepared again at another rate",
          [] (KelpwickProcessor& p, const juce::MemoryBlock& state, const juce::String&)
          {
              p.prepareToPlay (44100.0, 256);
              restore (p, state);
              p.prepareToPlay (kRate, kBlock);
          } },
        { "a preset loaded, then prepared",
          [] (KelpwickProcessor& p, const juce::MemoryBlock&, const juce::String& preset)
          {
              ASSERT_TRUE (p.loadPresetWithUndo (preset));
              p.prepareToPlay (kRate, kBlock);
          } },
        { "prepared, then a preset loaded",
          [] (KelpwickProcessor& p, const juce::MemoryBlock&, const juce::String& preset)
          {
              p.prepareToPlay (kRate, kBlock);
              ASSERT_TRUE (p.loadPresetWithUndo (preset));
          } },
    };

    return paths;
}
} // namespace

TEST (LevelAfterLoad, EveryLevelHoldsFromTheFirstSampleWhateverTheOrderOfRestoreAndPrepare)
{
    const Setting settings[] = {
        { "output -24 dB", -24.0f, 100.0f, false },
        { "output +4 dB", 4.0f, 100.0f, false },
        { "dry/wet 0 while a Gesture plays", 0.0f, 0.0f, true },
        { "output -12 dB and dry/wet 0 while a Gesture plays", -12.0f, 0.0f, true },
    };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.name);

        // The state is saved by a processor that played with the setting, as a session or a preset is.
        juce::MemoryBlock state;
        const juce::String preset = "Level after load";
        {
            KelpwickProcessor saver;
            saver.prepareToPlay (kRate, kBlock);
            applySetting (saver, setting);
            playFirstBlocks (saver, false, 4);
            saver.getStateInformation (state);
            ASSERT_TRUE (saver.presetManager.savePreset (preset, "Test").saved);
        }

        // With dry/wet 0 only the dry input is heard, whatever the Gesture does.
        const auto expected = kInput * juce::Decibels::decibelsToGain (setting.outputGainDb);

        for (const auto& path : loadPaths())
        {
            SCOPED_TRACE (path.name);
            KelpwickProcessor processor;
            path.load (processor, state, preset);
            const auto out = playFirstBlocks (processor, setting.gesturePlays, 4);

            ASSERT_EQ (processor.engine.anyVoiceActive.load(), setting.gesturePlays);

            auto worst = 0.0f;
            size_t worstAt = 0;

            for (size_t i = 0; i < out.size(); ++i)
                if (std::abs (out[i] - expected) > worst)
                {
                    worst = std::abs (out[i] - expected);
                    worstAt = i;
                }

            EXPECT_LE (worst, 1.0e-5f) << "the output should be " << expected << " from the first sample; sample "
                                       << worstAt << " is " << out[worstAt];
        }

        KelpwickProcessor cleaner;
        cleaner.presetManager.userPresetFile (preset).deleteFile();
    }
}

TEST (LevelAfterLoad, AutomationWhileAudioRunsStillGlides)
{
    // Moved by the host while audio runs, the output gain and the dry/wet glide over 20 ms (960 samples)
    // from where they were to where they go.
    const auto dc = [] (long long) { return kInput; };

    {
        SCOPED_TRACE ("output gain 0 dB to -24 dB, nothing playing");
        PlayedProcessor rig (kRate, kBlock);
        rig.play (kBlock * 4, dc);
        rig.set ("global.outputGain", -24.0f);
        const auto out = rig.play (kBlock * 4, dc);
        const auto target = kInput * juce::Decibels::decibelsToGain (-24.0f);

        for (size_t i = 0; i < 960; ++i)
        {
            const auto expected = kInput + (target - kInput) * (float) (i + 1) / 960.0f;
            ASSERT_NEAR (out[i], expected, 1.0e-4f) << "sample " << i << " of the glide";
        }

        for (size_t i = 960; i < out.size(); ++i)
            ASSERT_NEAR (out[i], target, 1.0e-6f) << "sample " << i << ": the glide lasts 20 ms";
    }

    {
        SCOPED_TRACE ("dry/wet 100 to 0 while a ring modulator plays");
        PlayedProcessor rig (kRate, kBlock);
        ringModulatorInSlotZero (rig.processor);
        rig.set ("global.quantize", 0.0f);
        rig.set ("global.gestureLength", 7.0f);
        rig.play (kBlock * 4, dc, { { rig.now, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } });
        ASSERT_TRUE (rig.processor.engine.anyVoiceActive.load());

        rig.set ("global.dryWet", 0.0f);
        const auto out = rig.play (kBlock * 4, dc);

        // The ring modulator turns the DC into a sine as high as the DC, never more than 1.0 from it, so the
        // wet share bounds how far the output may lie from the dry input.
        auto heardEarly = 0.0f;

        for (size_t i = 0; i < 960; ++i)
        {
            const auto wetShare = 1.0f - (float) (i + 1) / 960.0f;
            ASSERT_LE (std::abs (out[i] - kInput), 1.0f * wetShare + 1.0e-4f) << "sample " << i << " of the glide";

            if (i < 200)
                heardEarly = std::max (heardEarly, std::abs (out[i] - kInput));
        }

        EXPECT_GT (heardEarly, 0.1f) << "the wet signal is still heard as the glide begins";

        for (size_t i = 960; i < out.size(); ++i)
            ASSERT_NEAR (out[i], kInput, 1.0e-6f) << "sample " << i << ": the glide lasts 20 ms";
    }
}

TEST (LevelAfterLoad, SwitchedOffOrBypassedTheInputPassesUnchangedFromTheFirstSample)
{
    // Loaded with the On switch off, or played bypassed by the host from the start, nothing was heard to
    // glide from: the input passes unchanged from the first sample, with an output level that would show.
    juce::MemoryBlock state;
    const juce::String preset = "Switched off after load";
    {
        KelpwickProcessor saver;
        saver.prepareToPlay (kRate, kBlock);
        setPlain (saver, "global.outputGain", 6.0f);
        setPlain (saver, "global.enabled", 0.0f);
        playFirstBlocks (saver, false, 2);
        saver.getStateInformation (state);
        ASSERT_TRUE (saver.presetManager.savePreset (preset, "Test").saved);
    }

    const auto expectUnchanged = [] (const std::vector<float>& out)
    {
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], kInput) << "sample " << i << " should be the input";
    };

    for (const auto& path : loadPaths())
    {
        SCOPED_TRACE (path.name);
        KelpwickProcessor processor;
        path.load (processor, state, preset);
        expectUnchanged (playFirstBlocks (processor, true, 4));
    }

    {
        SCOPED_TRACE ("bypassed by the host from the first block");
        KelpwickProcessor processor;
        processor.prepareToPlay (kRate, kBlock);
        setPlain (processor, "global.outputGain", 6.0f);
        std::vector<float> out;

        for (int b = 0; b < 4; ++b)
        {
            juce::AudioBuffer<float> buffer (2, kBlock);
            juce::MidiBuffer midi;

            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), kInput, kBlock);

            processor.processBlockBypassed (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
        }

        expectUnchanged (out);
    }

    KelpwickProcessor cleaner;
    cleaner.presetManager.userPresetFile (preset).deleteFile();
}
