// What each module and the whole chain play, held against references recorded from an earlier build.
//
// Every scenario is a fixed script played through the processor: noise and a sine sweep in (different
// on the two sides), presses and releases of two Gestures on pad notes, the Motion curve moving,
// module settings and macros edited while a Gesture plays, at 48 and 96 kHz in 64- and 512-sample
// blocks. The output is summarised per 4096-sample window: a hash of both channels' exact sample bits,
// and per channel the RMS and a signed sum under a fixed random sign pattern. A window whose hash
// matches played bit for bit what the reference played. One that does not must stay within -120 dB of
// the channel's level over the whole scenario: its RMS may move by no more than that (which bounds any
// error of that size), and its signed sum by no more than eight times what an error of that size moves
// it by on average (which catches changes that keep the RMS). Only rounding changes pass that.
//
// The timing scenarios play the same input through what decides when Gestures start and end: Auto,
// quantized presses and releases, a host that reports its play head every block, blocks of 16 samples
// at 192 kHz, and the On switch moved while nothing sounds. Each has its own rates and block sizes.
//
// The references hold for the Release build with GCC on x86-64 (no fused multiply-add, no fast-math);
// in any other build the test skips. They are never rewritten to make a change pass. A new scenario's
// file is written with KELPWICK_WRITE_SOUND_REFERENCE=1 set, once.

#include "engine/GestureVoice.h"
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace vx::fields;
using FieldValues = std::vector<std::pair<int, float>>;

constexpr int kWindow = 4096;
constexpr double kToleranceDb = -120.0;

#if defined(KELPWICK_SOUND_REFERENCE_BUILD) && defined(__x86_64__) && ! defined(__FMA__) && ! defined(__FAST_MATH__)
constexpr bool kReferenceBuild = true;
#else
constexpr bool kReferenceBuild = false;
#endif

/** One module (or group) under test: what it switches on, and how the two Gestures and the live
    edits set it. Slot 0 is pressed first and edited while it plays; slot 1 takes over from it. */
struct ModuleSet
{
    const char* name;
    FieldValues on; // switches and settings of both Gestures
    int motionTarget;
    FieldValues slot1; // the second Gesture's own settings
    FieldValues edit0; // edits of slot 0 while it plays
    FieldValues edit1; // edits of slot 1 while it plays
    bool rings = false; // a send: the script runs until its tail has run out
    bool held = false; // one Gesture held on past the end of its progress (a bar), edited while it plays
};

void PrintTo (const ModuleSet& set, std::ostream* os) { *os << set.name; }

const std::vector<ModuleSet>& moduleSets()
{
    static const std::vector<ModuleSet> sets {
        { "voice",
          {},
          6,
          { { stutterSmoothing, 20.0f } },
          { { motionAmount, 40.0f } },
          { { stutterSmoothing, 2.0f } } },
        { "stutter",
          { { stutterOn, 1.0f } },
          6,
          { { stutterDivision, 4.0f }, { stutterReverse, 1.0f }, { stutterSmoothing, 3.0f } },
          { { stutterDivision, 2.0f }, { stutterDivisionType, 2.0f } },
          { { stutterReverse, 0.0f } } },
        { "divide",
          { { divideOn, 1.0f } },
          6,
          { { divideFactor, 2.0f }, { divideBars, 1.0f }, { divideSmoothing, 30.0f } },
          { { divideFactor, 1.0f } },
          { { divideSmoothing, 5.0f } } },
        { "gate",
          { { gateOn, 1.0f } },
          3,
          { { gateDivision, 5.0f },
            { gatePattern, 179.0f },
            { gateDepth, 70.0f },
            { gateAttack, 0.5f },
            { gateRelease, 10.0f } },
          { { gatePattern, 170.0f }, { gateDepth, 60.0f } },
          { { gateDivision, 3.0f } } },
        { "pitch",
          { { pitchOn, 1.0f } },
          2,
          { { pitchSemitones, 7.0f }, { pitchGlide, 20.0f } },
          { { pitchSemitones, -5.0f } },
          { { pitchGlide, 200.0f } } },
        { "filter",
          { { filterOn, 1.0f } },
          1,
          { { filterType, 1.0f }, { filterCutoff, 400.0f }, { filterResonance, 80.0f }, { filterMod, -1.5f } },
          { { filterType, 2.0f }, { filterCutoff, 2500.0f } },
          { { filterResonance, 10.0f } } },
        { "flanger",
          { { flangerOn, 1.0f } },
          6,
          { { flangerRate, 2.0f },
            { flangerDepth, 12.0f },
            { flangerFeedback, 70.0f },
            { flangerMix, 80.0f },
            { flangerStereo, 0.0f } },
          { { flangerRate, 1.5f }, { flangerDepth, 3.0f } },
          { { flangerFeedback, 20.0f } } },
        { "ringmod",
          { { ringmodOn, 1.0f } },
          6,
          { { ringmodFreq, 1250.0f }, { ringmodMix, 100.0f } },
          { { ringmodFreq, 700.0f } },
          { { ringmodMix, 30.0f } } },
        { "crush",
          { { crushOn, 1.0f } },
          4,
          { { crushBits, 4.0f }, { crushRate, 9.0f }, { crushMix, 70.0f } },
          { { crushBits, 6.0f }, { crushRate, 2.0f } },
          { { crushMix, 100.0f } } },
        { "drive",
          { { driveOn, 1.0f } },
          6,
          { { driveAmount, 80.0f }, { driveTone, 10.0f }, { driveMix, 60.0f } },
          { { driveAmount, 60.0f }, { driveTone, 90.0f } },
          { { driveMix, 100.0f } } },
        { "tape",
          { { tapeOn, 1.0f } },
          6,
          { { tapeCurve, 0.0f } },
          { { tapeCurve, 90.0f } },
          { { tapeCurve, 30.0f } } },
        { "destroy",
          { { macroDestroy, 40.0f } },
          6,
          { { macroDestroy, 90.0f } },
          { { macroDestroy, 70.0f } },
          { { macroDestroy, 20.0f } } },
        { "delay",
          { { delayOn, 1.0f } },
          5,
          { { delayDivision, 4.0f },
            { delayFeedback, 70.0f },
            { delayFilterFreq, 1500.0f },
            { delayMix, 60.0f },
            { delayPingpong, 0.0f } },
          { { delayDivision, 2.0f }, { delayFeedback, 60.0f } },
          { { delayMix, 20.0f } },
          true },
        { "reverb",
          { { reverbOn, 1.0f } },
          6,
          { { reverbSize, 90.0f }, { reverbDamp, 10.0f }, { reverbMix, 60.0f } },
          { { reverbSize, 20.0f } },
          { { reverbMix, 80.0f } },
          true },
        { "every-module",
          { { stutterOn, 1.0f },
            { divideOn, 1.0f },
            { gateOn, 1.0f },
            { pitchOn, 1.0f },
            { filterOn, 1.0f },
            { flangerOn, 1.0f },
            { driveOn, 1.0f },
            { ringmodOn, 1.0f },
            { crushOn, 1.0f },
            { tapeOn, 1.0f },
            { delayOn, 1.0f },
            { reverbOn, 1.0f },
            { macroDestroy, 40.0f },
            { divideBars, 2.0f },
            { crushBits, 12.0f },
            { driveAmount, 20.0f } },
          1,
          { { stutterReverse, 1.0f },
            { divideFactor, 2.0f },
            { gatePattern, 179.0f },
            { pitchSemitones, 7.0f },
            { filterType, 2.0f },
            { flangerStereo, 0.0f },
            { ringmodFreq, 1250.0f },
            { delayPingpong, 0.0f },
            { reverbSize, 90.0f },
            { tapeCurve, 0.0f } },
          { { filterCutoff, 2500.0f },
            { pitchSemitones, -5.0f },
            { gateDepth, 60.0f },
            { ringmodMix, 90.0f },
            { flangerRate, 1.5f },
            { delayFeedback, 60.0f },
            { reverbMix, 50.0f },
            { macroDestroy, 70.0f } },
          { { driveMix, 60.0f }, { crushMix, 40.0f }, { reverbSize, 30.0f } },
          true },
        { "held",
          { { stutterOn, 1.0f },
            { gateOn, 1.0f },
            { filterOn, 1.0f },
            { pitchOn, 1.0f },
            { delayOn, 1.0f },
            { crushOn, 1.0f },
            { tapeOn, 1.0f },
            { reverbOn, 1.0f },
            { flangerOn, 1.0f },
            { driveOn, 1.0f },
            { ringmodOn, 1.0f },
            { macroDestroy, 30.0f },
            { crushBits, 12.0f },
            { tapeCurve, 20.0f } },
          1,
          {},
          { { filterCutoff, 3000.0f }, { gateDepth, 50.0f }, { reverbMix, 40.0f } },
          {},
          false,
          true },
    };

    return sets;
}

/** Input: noise and an exponential sine sweep from 40 Hz to 12 kHz over eight seconds, each side its
    own noise and sweep phase. Made from integer noise and double-precision sines rounded to float, so
    it is the same wherever the test runs. */
struct Input
{
    explicit Input (double rate)
    {
        const auto length = (size_t) (8.0 * rate);
        juce::Random noise[2] { juce::Random (101), juce::Random (202) };
        double phase = 0.0;

        for (auto& side : sides)
            side.resize (length);

        for (size_t i = 0; i < length; ++i)
        {
            const auto seconds = (double) i / rate;
            const auto frequency = 40.0 * std::pow (300.0, seconds / 8.0);
            phase += juce::MathConstants<double>::twoPi * frequency / rate;

            for (int c = 0; c < 2; ++c)
                sides[(size_t) c][i] =
                    (float) (0.25 * std::sin (phase + 1.3 * c) + 0.2 * (noise[c].nextFloat() * 2.0f - 1.0f));
        }
    }

    std::vector<float> sides[2];
};

/** Per window: a hash of both channels' sample bits, and each channel's RMS and signed sum. */
struct Summary
{
    uint64_t hash = 0;
    double rms[2] {};
    double signedSum[2] {};
};

struct Render
{
    std::vector<Summary> windows;
    double level[2] {};
    size_t samples = 0;
};

/** The fixed sign of a sample in the signed sums. */
double signAt (uint64_t index, int channel)
{
    auto z = index * 0x9E3779B97F4A7C15ull + (uint64_t) (channel + 1) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return ((z ^ (z >> 31)) & 1u) != 0 ? 1.0 : -1.0;
}

Render summarise (const std::vector<float> (&out)[2])
{
    Render render;
    const auto length = out[0].size();
    double total[2] {};
    render.samples = length;

    for (size_t start = 0; start < length; start += kWindow)
    {
        const auto end = std::min (length, start + kWindow);
        Summary s;
        uint64_t hash = 0xcbf29ce484222325ull;
        double squares[2] {};

        for (size_t i = start; i < end; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const auto value = out[c][i];
                uint32_t bits;
                std::memcpy (&bits, &value, sizeof bits);

                for (int b = 0; b < 4; ++b)
                {
                    hash ^= (bits >> (8 * b)) & 0xffu;
                    hash *= 0x100000001b3ull;
                }

                squares[c] += (double) value * (double) value;
                s.signedSum[c] += signAt (i, c) * (double) value;
            }
        }

        s.hash = hash;

        for (int c = 0; c < 2; ++c)
        {
            s.rms[c] = std::sqrt (squares[c] / (double) (end - start));
            total[c] += squares[c];
        }

        render.windows.push_back (s);
    }

    for (int c = 0; c < 2; ++c)
        render.level[c] = std::sqrt (total[c] / (double) std::max<size_t> (length, 1));

    return render;
}

void store (GestureBank& bank, int slot, const FieldValues& values)
{
    for (const auto& [field, value] : values)
        bank.snapshots[(size_t) slot][(size_t) field].store (value);
}

/** Plays the module set's script at one rate and block size; answers both output channels. */
void play (const ModuleSet& set, double rate, int block, const Input& input, std::vector<float> (&out)[2])
{
    KelpwickProcessor processor;
    processor.prepareToPlay (rate, block);

    const auto global = [&processor] (const char* id, float value)
    { kelpwick::testing::setPlain (processor, id, value); };
    global ("global.quantize", 0.0f);
    global ("global.gestureLength", 7.0f); // "Hold"
    global ("clock.bpm", 150.0f);

    auto& bank = processor.bank;

    for (int slot = 0; slot < 2; ++slot)
    {
        for (auto field : GestureVoice::kOnSwitchFields)
            bank.snapshots[(size_t) slot][(size_t) field].store (0.0f);

        store (bank, slot, set.on);
        store (bank, slot, { { motionTarget, (float) set.motionTarget } });
    }

    store (bank, 0, { { motionShape, 5.0f }, { motionDirection, 0.0f }, { motionAmount, 80.0f } });
    store (bank, 1, set.slot1);
    store (bank, 1, { { motionShape, 3.0f }, { motionDirection, 2.0f }, { motionAmount, 100.0f } });

    const auto at = [rate] (double seconds) { return (long long) std::llround (seconds * rate); };
    const auto note = [] (int n, bool on)
    { return on ? juce::MidiMessage::noteOn (1, n, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, n); };

    auto midi = kelpwick::testing::TimedMidi {
        { at (0.70), note (36, true) }, { at (1.45), note (37, true) },  { at (2.20), note (37, false) },
        { at (2.35), note (36, true) }, { at (2.90), note (36, false) },
    };

    // Held: one press, never let go, played on past the end of its bar.
    if (set.held)
        midi = { { at (0.70), note (36, true) } };

    struct Edit
    {
        long long sample;
        int slot;
        FieldValues values;
    };

    const std::vector<Edit> edits {
        { at (1.15), 0, set.edit0 },
        { at (1.15), 0, { { macroMovement, 80.0f }, { macroSpace, 75.0f }, { macroRepeat, 25.0f } } },
        { at (1.90), 1, set.edit1 },
        { at (2.60), 0, set.held ? FieldValues { { filterCutoff, 800.0f }, { macroMovement, 30.0f } } : FieldValues() },
    };

    const auto total = at (set.held ? 3.4 : set.rings ? 7.1 : 3.1);
    juce::AudioBuffer<float> buffer (2, block);

    for (auto& side : out)
        side.assign ((size_t) total, 0.0f);

    for (long long now = 0; now < total; now += block)
    {
        const auto n = (int) std::min ((long long) block, total - now);
        juce::MidiBuffer events;

        for (const auto& edit : edits)
            if (edit.sample >= now && edit.sample < now + n)
                store (bank, edit.slot, edit.values);

        for (const auto& [sample, message] : midi)
            if (sample >= now && sample < now + n)
                events.addEvent (message, (int) (sample - now));

        buffer.setSize (2, n, false, false, true);

        for (int c = 0; c < 2; ++c)
            std::copy (input.sides[c].begin() + now, input.sides[c].begin() + now + n, buffer.getWritePointer (c));

        processor.processBlock (buffer, events);

        for (int c = 0; c < 2; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out[c].begin() + now);
    }
}

std::string referencePath (const std::string& name)
{
    return std::string (KELPWICK_TEST_DATA_DIR) + "/sound-reference/" + name + ".txt";
}

std::string configName (double rate, int block) { return std::to_string ((int) rate) + "/" + std::to_string (block); }

/** The reference file: per configuration a line "config <rate/block> <windows> <levelL> <levelR>",
    then one line a window: hash, RMS left and right, signed sums left and right. */
std::string format (const std::vector<std::pair<std::string, Render>>& renders)
{
    std::ostringstream text;

    for (const auto& [config, render] : renders)
    {
        char line[200];
        std::snprintf (line, sizeof line, "config %s %zu %.10g %.10g\n", config.c_str(), render.windows.size(),
                       render.level[0], render.level[1]);
        text << line;

        for (const auto& w : render.windows)
        {
            std::snprintf (line, sizeof line, "%016" PRIx64 " %.10g %.10g %.10g %.10g\n", w.hash, w.rms[0], w.rms[1],
                           w.signedSum[0], w.signedSum[1]);
            text << line;
        }
    }

    return text.str();
}

std::vector<std::pair<std::string, Render>> parse (std::istream& in)
{
    std::vector<std::pair<std::string, Render>> renders;
    std::string word;

    while (in >> word)
    {
        if (word != "config")
            break;

        std::string config;
        size_t count = 0;
        Render render;
        in >> config >> count >> render.level[0] >> render.level[1];

        for (size_t i = 0; i < count && in; ++i)
        {
            Summary s;
            std::string hash;
            in >> hash >> s.rms[0] >> s.rms[1] >> s.signedSum[0] >> s.signedSum[1];
            s.hash = std::strtoull (hash.c_str(), nullptr, 16);
            render.windows.push_back (s);
        }

        renders.emplace_back (config, render);
    }

    return renders;
}

/** Writes the references when KELPWICK_WRITE_SOUND_REFERENCE is set; otherwise holds the renders to them. */
void holdToReference (const std::string& name, const std::vector<std::pair<std::string, Render>>& renders)
{
    if (std::getenv ("KELPWICK_WRITE_SOUND_REFERENCE") != nullptr)
    {
        std::ofstream (referencePath (name)) << format (renders);
        GTEST_SKIP() << "wrote " << referencePath (name);
    }

    std::ifstream file (referencePath (name));
    ASSERT_TRUE (file.good()) << "no reference " << referencePath (name);
    const auto references = parse (file);
    ASSERT_EQ (references.size(), renders.size());

    const auto tolerance = std::pow (10.0, kToleranceDb / 20.0);

    for (size_t r = 0; r < renders.size(); ++r)
    {
        const auto& [config, render] = renders[r];
        const auto& reference = references[r].second;
        ASSERT_EQ (references[r].first, config);
        ASSERT_EQ (reference.windows.size(), render.windows.size()) << config;

        size_t exact = 0, changed = 0;
        auto firstChanged = render.windows.size();
        auto worstDb = -400.0;

        for (size_t w = 0; w < render.windows.size(); ++w)
        {
            const auto& now = render.windows[w];
            const auto& then = reference.windows[w];

            if (now.hash == then.hash)
            {
                ++exact;
                continue;
            }

            const auto windowLength = std::sqrt ((double) std::min<size_t> (kWindow, render.samples - w * kWindow));
            auto within = true;

            for (int c = 0; c < 2; ++c)
            {
                const auto allowed = tolerance * reference.level[c];
                const auto rmsChange = std::abs (now.rms[c] - then.rms[c]);
                const auto estimatedError = std::abs (now.signedSum[c] - then.signedSum[c]) / windowLength;
                const auto error = std::max ({ rmsChange, estimatedError / 8.0, 1.0e-300 });
                worstDb = std::max (worstDb, 20.0 * std::log10 (error / std::max (reference.level[c], 1.0e-300)));
                within = within && rmsChange <= allowed && estimatedError <= 8.0 * allowed;
            }

            if (! within)
            {
                ++changed;
                firstChanged = std::min (firstChanged, w);
            }
        }

        EXPECT_EQ (changed, 0u) << name << " " << config << ": " << changed << " windows changed, the first is window "
                                << firstChanged << ", the largest change " << worstDb << " dB of the level";

        const auto others = exact == render.windows.size()
                                ? std::string()
                                : ", the others within " + juce::String (worstDb, 1).toStdString() + " dB";
        std::printf ("[ sound    ] %-14s %-10s %4zu of %4zu windows bit for bit%s\n", name.c_str(), config.c_str(),
                     exact, render.windows.size(), others.c_str());
    }
}

class SoundReference : public ::testing::TestWithParam<ModuleSet>
{
};

TEST_P (SoundReference, PlaysAsRecorded)
{
    if (! kReferenceBuild)
        GTEST_SKIP() << "the references hold for the Release build with GCC on x86-64 only";

    const auto& set = GetParam();
    std::vector<std::pair<std::string, Render>> renders;

    for (const auto rate : { 48000.0, 96000.0 })
    {
        const Input input (rate);

        for (const auto block : { 64, 512 })
        {
            std::vector<float> out[2];
            play (set, rate, block, input, out);
            renders.emplace_back (configName (rate, block), summarise (out));
        }
    }

    holdToReference (set.name, renders);
}

INSTANTIATE_TEST_SUITE_P (EachModuleAndAll, SoundReference, ::testing::ValuesIn (moduleSets()),
                          [] (const ::testing::TestParamInfo<ModuleSet>& param)
                          {
                              std::string name = param.param.name;
                              std::replace (name.begin(), name.end(), '-', '_');
                              return name;
                          });

//==============================================================================
/** A scenario of the timing paths: what both Gestures play, the parameters set before the first block
    (never the output gain or the dry/wet, which are moved while it plays), then notes at their sample
    and changes applied before the block that holds their moment. */
struct TimingScenario
{
    struct Change
    {
        double seconds;
        std::function<void (KelpwickProcessor&)> apply;
    };

    const char* name;
    std::vector<std::pair<double, int>> configs; // rate, block size
    double seconds;
    FieldValues slot0, slot1;
    std::vector<std::pair<const char*, float>> parameters;
    std::vector<std::pair<double, juce::MidiMessage>> notes;
    std::vector<Change> changes;
    bool hostPlayHead = false; // a host playing at 97 BPM in 4/4 from beat 3.37, reporting every block
};

void PrintTo (const TimingScenario& scenario, std::ostream* os) { *os << scenario.name; }

TimingScenario::Change parameterAt (double seconds, const char* id, float value)
{
    return { seconds, [id, value] (KelpwickProcessor& p) { kelpwick::testing::setPlain (p, id, value); } };
}

TimingScenario::Change selectAt (double seconds, int slot)
{
    return { seconds, [slot] (KelpwickProcessor& p) { p.bank.selectedSlot.store (slot); } };
}

TimingScenario::Change padAt (double seconds, int slot, bool down)
{
    return { seconds, [slot, down] (KelpwickProcessor& p) { p.engine.postUiEvent (slot, down); } };
}

std::pair<double, juce::MidiMessage> noteAt (double seconds, int note, bool on)
{
    return { seconds,
             on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note) };
}

const std::vector<TimingScenario>& timingScenarios()
{
    // Stutter, pitch and filter in the first Gesture; stutter, gate, ring modulator and crusher in the
    // second: nothing that rings on after a Gesture ends, so the On switch meets silence of the effect.
    const FieldValues dry0 { { stutterOn, 1.0f },      { stutterDivision, 4.0f }, { pitchOn, 1.0f },
                             { pitchSemitones, 7.0f }, { filterOn, 1.0f },        { filterCutoff, 1800.0f } };
    const FieldValues dry1 { { stutterOn, 1.0f }, { stutterDivision, 3.0f }, { stutterReverse, 1.0f },
                             { gateOn, 1.0f },    { gateDivision, 4.0f },    { ringmodOn, 1.0f },
                             { crushOn, 1.0f },   { crushBits, 8.0f } };
    auto withDelay = dry1;
    withDelay.insert (withDelay.end(), { { delayOn, 1.0f }, { delayFeedback, 50.0f }, { delayMix, 40.0f } });

    static const std::vector<TimingScenario> scenarios {
        { "auto",
          { { 48000.0, 64 }, { 48000.0, 512 }, { 96000.0, 480 } },
          3.2,
          dry0,
          withDelay,
          { { "global.triggerMode", 1.0f },
            { "global.gestureLength", 1.0f },
            { "global.quantize", 0.0f },
            { "clock.bpm", 150.0f } },
          {},
          { selectAt (0.9, 1), parameterAt (1.2, "global.dryWet", 65.0f),
            parameterAt (1.6, "global.gestureLength", 2.0f), parameterAt (2.1, "global.outputGain", -5.0f),
            parameterAt (2.6, "global.triggerMode", 0.0f) } },
        { "quantized",
          { { 48000.0, 64 }, { 48000.0, 512 }, { 96000.0, 333 } },
          4.0,
          dry0,
          dry1,
          { { "global.quantize", 2.0f }, { "global.gestureLength", 7.0f }, { "clock.bpm", 150.0f } },
          { noteAt (0.51, 36, true), noteAt (0.93, 36, false), noteAt (1.07, 37, true), noteAt (1.18, 36, true),
            noteAt (1.50, 36, false), noteAt (1.61, 37, true), noteAt (1.66, 36, true), noteAt (2.05, 36, false),
            noteAt (2.20, 37, true), noteAt (2.50, 37, false), noteAt (3.35, 36, true) },
          { parameterAt (1.55, "global.quantize", 4.0f), parameterAt (2.10, "global.latch", 1.0f),
            parameterAt (3.30, "global.gestureLength", 2.0f), parameterAt (3.30, "global.quantize", 3.0f),
            selectAt (3.5, 1), parameterAt (3.62, "stutter.trigger", 1.0f),
            parameterAt (3.85, "stutter.trigger", 0.0f) } },
        { "host-play-head",
          { { 48000.0, 64 }, { 48000.0, 512 }, { 96000.0, 256 } },
          3.3,
          dry0,
          withDelay,
          { { "global.quantize", 3.0f }, { "global.gestureLength", 2.0f } },
          { noteAt (0.31, 36, true), noteAt (0.77, 37, true), noteAt (1.05, 36, true), noteAt (1.20, 37, true) },
          { parameterAt (1.6, "global.triggerMode", 1.0f), parameterAt (1.6, "global.gestureLength", 1.0f),
            parameterAt (1.9, "global.outputGain", -3.0f), parameterAt (2.3, "global.gestureLength", 3.0f),
            parameterAt (2.9, "global.triggerMode", 0.0f) },
          true },
        { "tiny-blocks",
          { { 192000.0, 16 }, { 192000.0, 48 } },
          2.0,
          dry0,
          dry1,
          { { "global.quantize", 2.0f }, { "global.gestureLength", 1.0f }, { "clock.bpm", 128.0f } },
          { noteAt (0.41, 36, true), noteAt (0.95, 37, true), noteAt (1.21, 36, true), noteAt (1.70, 37, true) },
          { parameterAt (0.6, "global.outputGain", -3.0f), parameterAt (0.8, "global.outputGain", 0.0f),
            parameterAt (1.1, "global.quantize", 4.0f), padAt (1.45, 1, true), padAt (1.50, 1, false),
            parameterAt (1.55, "global.dryWet", 40.0f) } },
        // The On switch moves only while nothing sounds, at the output gain 0 dB: there on and off play
        // the input alike. Presses while it is off never play; one after it plays.
        { "on-switch",
          { { 48000.0, 64 }, { 48000.0, 512 }, { 96000.0, 128 } },
          3.0,
          dry0,
          dry1,
          { { "global.quantize", 0.0f }, { "global.gestureLength", 2.0f }, { "clock.bpm", 150.0f } },
          { noteAt (0.30, 36, true), noteAt (0.40, 36, false), noteAt (1.20, 37, true), noteAt (1.22, 37, false),
            noteAt (2.30, 37, true) },
          { parameterAt (1.0, "global.enabled", 0.0f), padAt (1.30, 0, true), padAt (1.32, 0, false),
            parameterAt (1.35, "stutter.trigger", 1.0f), parameterAt (1.45, "stutter.trigger", 0.0f),
            parameterAt (1.6, "global.enabled", 1.0f) } },
    };

    return scenarios;
}

void play (const TimingScenario& scenario, double rate, int block, const Input& input, std::vector<float> (&out)[2])
{
    KelpwickProcessor processor;
    kelpwick::testing::TestHost host;
    host.bpm = 97.0;
    host.ppq = 3.37;

    if (scenario.hostPlayHead)
        processor.setPlayHead (&host);

    processor.prepareToPlay (rate, block);

    for (const auto& [id, value] : scenario.parameters)
        kelpwick::testing::setPlain (processor, id, value);

    auto& bank = processor.bank;

    for (int slot = 0; slot < 2; ++slot)
        for (auto field : GestureVoice::kOnSwitchFields)
            bank.snapshots[(size_t) slot][(size_t) field].store (0.0f);

    store (bank, 0, scenario.slot0);
    store (bank, 1, scenario.slot1);

    const auto at = [rate] (double seconds) { return (long long) std::llround (seconds * rate); };
    const auto total = at (scenario.seconds);
    juce::AudioBuffer<float> buffer (2, block);

    for (auto& side : out)
        side.assign ((size_t) total, 0.0f);

    for (long long now = 0; now < total; now += block)
    {
        const auto n = (int) std::min ((long long) block, total - now);
        juce::MidiBuffer events;

        for (const auto& change : scenario.changes)
            if (at (change.seconds) >= now && at (change.seconds) < now + n)
                change.apply (processor);

        for (const auto& [seconds, message] : scenario.notes)
            if (at (seconds) >= now && at (seconds) < now + n)
                events.addEvent (message, (int) (at (seconds) - now));

        buffer.setSize (2, n, false, false, true);

        for (int c = 0; c < 2; ++c)
            std::copy (input.sides[c].begin() + now, input.sides[c].begin() + now + n, buffer.getWritePointer (c));

        processor.processBlock (buffer, events);
        host.advance (n, rate);

        for (int c = 0; c < 2; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out[c].begin() + now);
    }

    processor.setPlayHead (nullptr);
}

class SoundReferenceTiming : public ::testing::TestWithParam<TimingScenario>
{
};

TEST_P (SoundReferenceTiming, PlaysAsRecorded)
{
    if (! kReferenceBuild)
        GTEST_SKIP() << "the references hold for the Release build with GCC on x86-64 only";

    const auto& scenario = GetParam();
    std::vector<std::pair<std::string, Render>> renders;

    for (const auto& [rate, block] : scenario.configs)
    {
        const Input input (rate);
        std::vector<float> out[2];
        play (scenario, rate, block, input, out);
        renders.emplace_back (configName (rate, block), summarise (out));
    }

    holdToReference (scenario.name, renders);
}

INSTANTIATE_TEST_SUITE_P (EachTimingPath, SoundReferenceTiming, ::testing::ValuesIn (timingScenarios()),
                          [] (const ::testing::TestParamInfo<TimingScenario>& param)
                          {
                              std::string name = param.param.name;
                              std::replace (name.begin(), name.end(), '-', '_');
                              return name;
                          });
} // namespace
