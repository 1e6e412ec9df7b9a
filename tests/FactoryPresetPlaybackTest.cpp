/*
 * Plays each factory preset through the whole processor over a synthetic drum beat and checks that
 * every Gesture pad gives finite, bounded, audible output that differs from the dry beat. A
 * parameterised fixture owns one prepared processor and a running sample counter. Its play helper
 * renders the beat block by block, sends a pad note-on or note-off at the start of the span, and
 * collects peak, RMS and largest-deviation figures. Calls to play continue one another in time,
 * because the counter carries across them and keeps the beat and any held pad continuous. A second
 * test follows one preset's pad over a bar and compares its level at the start and at the end.
 */
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Rate and block size handed to prepareToPlay; play never passes processBlock more than kBlock
// samples at once.
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

/** A beat to play the presets over: a kick-like thump on every quarter, a noisy snare on two and
    four, and a low hum underneath so that no Gesture meets plain silence. */
float beat (long long i)
{
    // 22050 samples, half a second per beat, so the four beats of the pattern make the two-second
    // bar the tests use.
    const auto beatLength = (long long) (kRate * 0.5);
    // Position inside the beat and which of the four beats it is. For example, i = 30000 gives
    // inBeat 7950, beatIndex 1 and t of about 0.18 s.
    const auto inBeat = i % beatLength;
    const auto beatIndex = (i / beatLength) % 4;
    const auto t = (double) inBeat / kRate;

    // The hum runs on the absolute index, so it stays continuous across beat boundaries and across
    // play calls.
    auto sample = 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * (double) i / kRate);
    // Kick: the pitch falls from 140 Hz towards 60 Hz as exp (-30 t) decays, under an amplitude
    // envelope of exp (-12 t).
    sample += 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 80.0 * std::exp (-t * 30.0)) * t)
              * std::exp (-t * 12.0);

    // Beat indices 1 and 3 are the second and fourth beats.
    if (beatIndex % 2 == 1)
    {
        // A cheap deterministic noise: the hash of the sample index.
        auto h = (uint32_t) i * 2654435761u;
        h ^= h >> 13;
        h *= 1274126177u;
        // The low 16 bits map onto -1..1 (0 gives -1, 65535 gives 1), under a fast exp (-20 t)
        // decay.
        sample += 0.3 * ((double) (h & 0xffff) / 32767.5 - 1.0) * std::exp (-t * 20.0);
    }

    // The parts peak at 0.1 + 0.5 + 0.3 = 0.9, so the dry beat alone stays under the 1.0 peak
    // limit the tests check.
    return (float) sample;
}

// Figures gathered over both channels of one play span.
struct GestureSound
{
    // Becomes false once any output sample is NaN or infinite, and stays false.
    bool finite = true;
    float peak = 0.0f;
    double rms = 0.0;
    double inputRms = 0.0;
    // Largest absolute difference between an output sample and the dry beat at the same index.
    float largestChange = 0.0f;

    // Output RMS relative to input RMS; a silent input returns 0 rather than dividing by zero.
    double level() const { return inputRms > 0.0 ? rms / inputRms : 0.0; }
};

// The parameter is the preset name passed to loadPreset and parsePreset.
class FactoryPresetPlayback : public ::testing::TestWithParam<const char*>
{
protected:
    // The processor has to be prepared before any processBlock call.
    void SetUp() override { processor.prepareToPlay (kRate, kBlock); }

    /** Plays n samples of the beat, pressing or releasing the pad at the first sample when asked. */
    GestureSound play (int n, int padNote, bool press)
    {
        GestureSound sound;
        double sum = 0.0;
        double inputSum = 0.0;

        // The last block may be short: n = 88200 gives 172 full blocks (88064 samples) and a final
        // one of 136.
        for (int done = 0; done < n; done += kBlock)
        {
            const auto len = std::min (kBlock, n - done);
            juce::AudioBuffer<float> buffer (2, len);
            juce::MidiBuffer midi;

            for (int i = 0; i < len; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, beat (now + i));

            // The pad event goes only into the first block, at offset 0; a padNote of -1 sends
            // nothing and simply advances time.
            if (done == 0 && padNote >= 0)
                midi.addEvent (press ? juce::MidiMessage::noteOn (1, padNote, (juce::uint8) 100)
                                     : juce::MidiMessage::noteOff (1, padNote),
                               0);

            // Processing is in place, so from here on the buffer holds output and the dry beat has
            // to be recomputed.
            processor.processBlock (buffer, midi);

            for (int i = 0; i < len; ++i)
            {
                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto out = buffer.getSample (channel, i);
                    sound.finite = sound.finite && std::isfinite (out);
                    sound.peak = std::max (sound.peak, std::abs (out));
                    sound.largestChange = std::max (sound.largestChange, std::abs (out - beat (now + i)));
                    sum += (double) out * out;
                    inputSum += (double) beat (now + i) * beat (now + i);
                }
            }

            // Advancing the shared counter makes the next block and the next play call continue
            // the beat.
            now += len;
        }

        // Divided by 2n because both channels were summed.
        sound.rms = std::sqrt (sum / (2.0 * n));
        sound.inputRms = std::sqrt (inputSum / (2.0 * n));
        return sound;
    }

    KelpwickProcessor processor;
    long long now = 0;
};
} // namespace

TEST_P (FactoryPresetPlayback, EveryGestureSoundsAndStaysBounded)
{
    // ASSERT stops here, so a preset that fails to load is not then played.
    ASSERT_TRUE (processor.presetManager.loadPreset (GetParam()));

    // Start on the press, not on the next grid line, so that each Gesture is heard for a whole bar.
    auto* quantize = processor.apvts.getParameter ("global.quantize");
    // setValueNotifyingHost takes a normalised value, hence the conversion of 0.
    quantize->setValueNotifyingHost (quantize->convertTo0to1 (0.0f));

    // 88200 samples: four beats of 22050.
    const auto bar = (int) (kRate * 2.0);
    const auto gesturesInFile =
        processor.presetManager.parsePreset (GetParam())->getChildByName ("GESTURES")->getNumChildElements();
    // Rounds up, so a partly filled last bank still counts: with S slots per bank, S + 1 Gestures
    // give two banks.
    const auto banks =
        gesturesInFile / GestureBank::kSlotsPerBank + (gesturesInFile % GestureBank::kSlotsPerBank != 0 ? 1 : 0);

    // One bar with no pad, so the beat is already running when the first Gesture is pressed.
    play (bar, -1, false);

    for (int bankIndex = 0; bankIndex < banks; ++bankIndex)
    {
        // Switches banks, so that the pad notes below trigger this bank's slots.
        processor.bank.setActiveBank (bankIndex);

        for (int slot = 0; slot < std::min (GestureBank::kSlotsPerBank, gesturesInFile - bankIndex * 16); ++slot)
        {
            SCOPED_TRACE ("bank " + std::to_string (bankIndex) + " pad " + std::to_string (slot + 1));

            // The pad's note number, read from the processor's atomic padNotes table.
            const auto note = processor.padNotes[(size_t) slot].load();
            const auto sound = play (bar, note, true);
            // Releases the pad for one block before the next pad, so each Gesture is heard on its
            // own.
            play (kBlock, note, false);

            EXPECT_TRUE (sound.finite);
            EXPECT_LT (sound.peak, 1.0f);
            EXPECT_GT (sound.rms, 1.0e-4);
            EXPECT_GT (sound.largestChange, 1.0e-3f) << "the Gesture leaves the beat as it was";
        }
    }
}

// gtest test names need identifier characters, so the name generator strips the spaces from each
// preset name.
INSTANTIATE_TEST_SUITE_P (Factory, FactoryPresetPlayback,
                          ::testing::Values ("Torvix Divisions", "Chaos Engine", "Cloud Chamber", "Concrete Break",
                                             "Detune Drop", "Fill Factory", "First Pulse", "Formant Twist", "Freefall",
                                             "Gentle Motion", "Gravel Pit", "Half Light", "Micro Cuts", "Night Console",
                                             "Ping Pong Alley", "Quantum Divide", "Reverse Tide", "Riser Console",
                                             "Slow Bloom", "Snare Roll", "Stage Ready", "Static Bloom",
                                             "Drovak Destructor", "Drovakpreset1", "Tape Sick", "Velvet Chop",
                                             "Wide Flange"),
                          [] (const ::testing::TestParamInfo<const char*>& entry)
                          { return juce::String (entry.param).removeCharacters (" ").toStdString(); });

TEST_F (FactoryPresetPlayback, TapeSickGrindsToAHalt)
{
    ASSERT_TRUE (processor.presetManager.loadPreset ("Tape Sick"));

    auto* quantize = processor.apvts.getParameter ("global.quantize");
    quantize->setValueNotifyingHost (quantize->convertTo0to1 (0.0f));

    const auto bar = (int) (kRate * 2.0);
    play (bar, -1, false);

    // Pad 2, "Sick Stop": one bar in which the tape loses all its speed, and with it its level.
    const auto note = processor.padNotes[1].load();
    // The first quarter bar after the press: 22050 samples.
    const auto start = play (bar / 4, note, true);
    // Skips ahead to the last thirty-second of the bar: 88200 - 22050 - 2756 = 63394 samples, so
    // the end window covers samples 85444 to 88200 after the press.
    play (bar - bar / 4 - bar / 32, -1, false);
    const auto end = play (bar / 32, -1, false);

    // A level above 0.7 means the tape still plays close to the input level right after the press.
    EXPECT_GT (start.level(), 0.7);
    EXPECT_LT (end.level(), 0.5 * start.level());
}
