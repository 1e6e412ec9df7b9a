/*
 * Pins the plug-in's parameters against a hand-written table: host order, IDs, names, labels,
 * ranges, skews, steps, defaults, parameter classes and choice texts. Further tests check that
 * float steps snap values, and that every Gesture field matches a parameter's default and has a
 * distinct tree property name. They also check that the module ranges and the switches' lock bits
 * partition the Gesture fields as expected. The helper functions fill in the fixed parts of each
 * parameter kind, so each table row states only what varies.
 */
#include "engine/ModuleTables.h"
#include "engine/PluginProcessor.h"
#include "engine/VxParameters.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The parameter class a row expects; the switch in the layout test casts to the matching class.
enum class Kind
{
    boolean,
    choice,
    integer,
    real
};

// One row of the expected layout, given in the plain units the parameter exposes.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    // Range ends and step in plain units. A skew of 1 is linear, and a skew below 1, as on the
    // frequency rows, gives the low end more of the control's travel.
    float minimum, maximum, step, skew;
    float defaultValue; // plain units; choice index; 1/0 for switches
    // Unit text the parameter reports; empty where a row gives no unit.
    const char* label;
    // Display texts in index order; filled only for choice rows.
    std::vector<const char*> choices;
};

// Shared by the stutter, gate and delay divisions, so all three list the same seven texts at the
// same indices.
const std::vector<const char*> kDivisions { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };

// Percent rows run from 0 to 100 in tenths with a linear skew; only the default varies.
ExpectedParameter percent (const char* id, const char* name, float def)
{
    return { id, name, Kind::real, 0.0f, 100.0f, 0.1f, 1.0f, def, "%", {} };
}

// Millisecond rows step in tenths with a linear skew; only the ends and the default vary.
ExpectedParameter ms (const char* id, const char* name, float min, float max, float def)
{
    return { id, name, Kind::real, min, max, 0.1f, 1.0f, def, "ms", {} };
}

ExpectedParameter real (const char* id, const char* name, float min, float max, float step, float skew, float def,
                        const char* label)
{
    return { id, name, Kind::real, min, max, step, skew, def, label, {} };
}

// Switches run from 0 to 1 in whole steps, with the bool default stored as 1 or 0.
ExpectedParameter toggle (const char* id, const char* name, bool def)
{
    return { id, name, Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f, "", {} };
}

ExpectedParameter choice (const char* id, const char* name, std::vector<const char*> choices, int def)
{
    // The range runs from index 0 to the last index: two choices give 0 to 1, and eight give 0 to
    // 7.
    const auto last = (float) choices.size() - 1.0f;
    return { id, name, Kind::choice, 0.0f, last, 1.0f, 1.0f, (float) def, "", std::move (choices) };
}

// The host order: a contract with every host's saved automation.
const std::vector<ExpectedParameter>& expectedParameters()
{
    // Built once on the first call and returned by reference, so every test reads the same table.
    static const std::vector<ExpectedParameter> table {
        toggle ("global.enabled", "On/Off", true),
        percent ("global.dryWet", "Dry/Wet", 100.0f),
        real ("global.outputGain", "Output", -24.0f, 6.0f, 0.1f, 1.0f, 0.0f, "dB"),
        choice ("global.triggerMode", "Trigger Mode", { "MIDI", "Auto" }, 0),
        choice ("global.gestureLength", "Gesture Length",
                { "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "Hold" }, 7),
        choice ("global.quantize", "Quantize", { "Off", "1/32", "1/16", "1/8", "1/4", "1/2", "1 Bar" }, 2),
        toggle ("global.latch", "Latch", false),
        toggle ("global.limiter", "Limiter", true),
        toggle ("stutter.trigger", "Gesture Trigger", false),
        percent ("macro.repeat", "Repeat", 50.0f),
        toggle ("macro.repeatDiv", "Repeat Div", true),
        percent ("macro.movement", "Movement", 50.0f),
        percent ("macro.space", "Space", 50.0f),
        percent ("macro.destroy", "Destroy", 0.0f),
        toggle ("stutter.on", "Stutter On", true),
        choice ("stutter.division", "Stutter Division", kDivisions, 3),
        choice ("stutter.divisionType", "Stutter Div Type", { "Straight", "Dotted", "Triplet" }, 0),
        ms ("stutter.smoothing", "Stutter Smoothing", 1.0f, 50.0f, 8.0f),
        toggle ("stutter.reverse", "Stutter Reverse", false),
        toggle ("gate.on", "Gate On", false),
        choice ("gate.division", "Gate Division", kDivisions, 4),
        percent ("gate.depth", "Gate Depth", 100.0f),
        ms ("gate.attack", "Gate Attack", 0.1f, 50.0f, 2.0f),
        ms ("gate.release", "Gate Release", 1.0f, 200.0f, 30.0f),
        { "gate.pattern", "Gate Pattern", Kind::integer, 0.0f, 255.0f, 1.0f, 1.0f, 85.0f, "", {} },
        toggle ("filter.on", "Filter On", false),
        choice ("filter.type", "Filter Type", { "Low-pass", "High-pass", "Band-pass" }, 0),
        real ("filter.cutoff", "Filter Cutoff", 40.0f, 18000.0f, 1.0f, 0.3f, 1200.0f, "Hz"),
        percent ("filter.resonance", "Filter Resonance", 30.0f),
        real ("filter.mod", "Filter Mod", -4.0f, 4.0f, 0.1f, 1.0f, 2.0f, "oct"),
        toggle ("pitch.on", "Pitch On", false),
        real ("pitch.semitones", "Pitch", -24.0f, 24.0f, 0.01f, 1.0f, -12.0f, "st"),
        ms ("pitch.glide", "Pitch Glide", 0.0f, 500.0f, 80.0f),
        toggle ("delay.on", "Delay On", false),
        choice ("delay.division", "Delay Division", kDivisions, 3),
        percent ("delay.feedback", "Delay Feedback", 40.0f),
        real ("delay.filterFreq", "Delay Filter", 200.0f, 18000.0f, 1.0f, 0.3f, 4000.0f, "Hz"),
        percent ("delay.mix", "Delay Mix", 35.0f),
        toggle ("delay.pingpong", "Ping-Pong", true),
        toggle ("crush.on", "Crush On", false),
        real ("crush.bits", "Crush Bits", 2.0f, 16.0f, 0.1f, 1.0f, 8.0f, ""),
        real ("crush.rate", "Crush Rate", 1.0f, 50.0f, 1.0f, 1.0f, 4.0f, "x"),
        percent ("crush.mix", "Crush Mix", 100.0f),
        toggle ("tape.on", "Tape Stop On", false),
        percent ("tape.curve", "Tape Curve", 50.0f),
        toggle ("reverb.on", "Reverb On", false),
        percent ("reverb.size", "Reverb Size", 50.0f),
        percent ("reverb.damp", "Reverb Damp", 50.0f),
        percent ("reverb.mix", "Reverb Mix", 30.0f),
        toggle ("divide.on", "Divide On", false),
        choice ("divide.factor", "Divide Factor", { "/2", "/3", "x2" }, 0),
        choice ("divide.bars", "Divide Bars", { "1 Bar", "2 Bars", "4 Bars" }, 0),
        ms ("divide.smoothing", "Divide Smoothing", 1.0f, 80.0f, 15.0f),
        toggle ("flanger.on", "Flanger On", false),
        real ("flanger.rate", "Flanger Rate", 0.02f, 10.0f, 0.01f, 0.4f, 0.25f, "Hz"),
        real ("flanger.depth", "Flanger Depth", 0.5f, 15.0f, 0.1f, 1.0f, 6.0f, "ms"),
        percent ("flanger.feedback", "Flanger Feedback", 30.0f),
        percent ("flanger.mix", "Flanger Mix", 50.0f),
        toggle ("flanger.stereo", "Flanger Stereo", true),
        toggle ("drive.on", "Drive On", false),
        percent ("drive.amount", "Drive Amount", 35.0f),
        percent ("drive.tone", "Drive Tone", 50.0f),
        percent ("drive.mix", "Drive Mix", 100.0f),
        toggle ("ringmod.on", "Ring Mod On", false),
        real ("ringmod.freq", "Ring Mod Freq", 1.0f, 4000.0f, 0.1f, 0.3f, 220.0f, "Hz"),
        percent ("ringmod.mix", "Ring Mod Mix", 60.0f),
        choice ("motion.target", "Motion Target",
                { "Off", "Filter Cutoff", "Pitch", "Gate Depth", "Crush Mix", "Delay Mix", "Volume" }, 0),
        choice ("motion.shape", "Motion Shape", { "Line", "Accel", "Decel", "S-Curve", "Impulse", "Random" }, 0),
        choice ("motion.direction", "Motion Direction", { "Up", "Down", "Up-Down" }, 0),
        percent ("motion.amount", "Motion Amount", 50.0f),
        real ("clock.bpm", "Clock BPM", 40.0f, 240.0f, 0.01f, 1.0f, 120.0f, "BPM"),
        toggle ("link.enabled", "Ableton Link", false),
    };
    return table;
}

// Each test gets a freshly constructed processor.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    KelpwickProcessor processor;
};
} // namespace

TEST_F (ParameterLayoutTest, HostOrderMatchesTheTableInEveryDetail)
{
    const auto& parameters = processor.getParameters();
    const auto& expected = expectedParameters();
    // The count is checked against both the table and the processor's own constant, so a parameter
    // added in only one of the two fails here.
    ASSERT_EQ (parameters.size(), (int) expected.size());
    ASSERT_EQ (parameters.size(), vx::params::kNumParameters);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& want = expected[i];
        // Traces are one-based, so the first row shows as "#1 global.enabled".
        SCOPED_TRACE (juce::String ("#") + juce::String ((int) i + 1) + " " + want.id);

        // Every parameter must be ranged, or the range checks below have nothing to read.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), want.id);
        // 100 is the longest name requested, longer than any expected name, so no name is
        // shortened.
        EXPECT_EQ (ranged->getName (100), want.name);
        EXPECT_EQ (ranged->getLabel(), want.label);
        // Every parameter must carry version hint 1.
        EXPECT_EQ (ranged->getVersionHint(), 1);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, want.minimum);
        EXPECT_FLOAT_EQ (range.end, want.maximum);
        EXPECT_FLOAT_EQ (range.skew, want.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is held normalised, and converting it back gives plain units to compare with
        // the row. For example, filter.cutoff must come back as 1200 Hz through its 0.3 skew.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (ranged->getDefaultValue()), want.defaultValue);

        switch (want.kind)
        {
            case Kind::boolean:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                break;
            case Kind::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr);
                break;
            case Kind::real:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                // Only float rows check the interval; the step that other rows give is not
                // compared.
                EXPECT_FLOAT_EQ (range.interval, want.step);
                break;
            case Kind::choice:
            {
                auto* choiceParam = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choiceParam, nullptr);
                ASSERT_EQ (choiceParam->choices.size(), (int) want.choices.size());

                for (size_t c = 0; c < want.choices.size(); ++c)
                {
                    EXPECT_EQ (choiceParam->choices[(int) c], want.choices[c]);
                    // Each index is normalised and rendered back as text, so every index must
                    // display its own choice; Quantize index 2, for instance, must read "1/16".
                    const auto normalised = ranged->convertTo0to1 ((float) c);
                    EXPECT_EQ (ranged->getText (normalised, 100), want.choices[c]);
                }
                break;
            }
        }
    }
}

TEST_F (ParameterLayoutTest, WholeStepFloatsSnapToTheirSteps)
{
    // crush.rate is a float that the effect uses in whole steps; crush.bits moves in tenths.
    auto* rate = processor.apvts.getParameter ("crush.rate");
    // crush.rate has a step of 1, so 6.37 comes back from the normalised range as 6.
    EXPECT_FLOAT_EQ (rate->convertFrom0to1 (rate->convertTo0to1 (6.37f)), 6.0f);

    auto* bits = processor.apvts.getParameter ("crush.bits");
    // crush.bits moves in tenths, so 6.37 comes back as 6.4; the tolerance absorbs the float
    // rounding of 6.4.
    EXPECT_NEAR (bits->convertFrom0to1 (bits->convertTo0to1 (6.37f)), 6.4f, 1.0e-4f);
}

TEST_F (ParameterLayoutTest, GestureFieldsMatchTheirParameters)
{
    std::set<juce::String> treeNames;

    // Walks every Gesture field definition in order; each field must also be a host parameter.
    for (int i = 0; i < vx::fields::kNumFields; ++i)
    {
        const auto& field = vx::fields::defs[(size_t) i];
        SCOPED_TRACE (field.id);

        auto* parameter = processor.apvts.getParameter (field.id);
        ASSERT_NE (parameter, nullptr);
        // A field's default must equal its parameter's plain default.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), field.defaultValue);
        // indexOf must be the inverse of the position in the definitions.
        EXPECT_EQ (vx::fields::indexOf (field.id), i);

        const auto treeName = vx::fields::treePropertyName (i);
        // Tree property names carry no dot; the check below shows stutter.division becoming
        // stutter_division.
        EXPECT_FALSE (treeName.containsChar ('.'));
        treeNames.insert (treeName);
    }

    // The set drops duplicates, so equal sizes mean every field's tree name is distinct.
    EXPECT_EQ (treeNames.size(), (size_t) vx::fields::kNumFields);
    EXPECT_EQ (vx::fields::treePropertyName (vx::fields::stutterDivision), "stutter_division");

    // The twelve plug-in-wide settings belong to no Gesture.
    for (const auto* id : { "global.enabled", "global.dryWet", "global.outputGain", "global.triggerMode",
                            "global.gestureLength", "global.quantize", "global.latch", "global.limiter",
                            "stutter.trigger", "macro.repeatDiv", "clock.bpm", "link.enabled" })
        EXPECT_EQ (vx::fields::indexOf (id), -1) << id;
}

TEST (GestureFields, FreshGestureHasOnlyStutterOnAndAlternateGateSteps)
{
    // The first field of each range is its module's switch. That field's default is above 0.5
    // exactly when it is stutterOn.
    for (const auto& range : vx::fields::kModuleRanges)
        EXPECT_EQ (vx::fields::defs[(size_t) range.first].defaultValue > 0.5f, range.first == vx::fields::stutterOn)
            << vx::fields::defs[(size_t) range.first].id;

    // 0b01010101 is 85, the gate.pattern default in the layout table: every other step is set.
    EXPECT_EQ ((int) vx::fields::defs[vx::fields::gatePattern].defaultValue, 0b01010101);
}

TEST (GestureFields, ModuleRangesAreDisjointCoverFields0To51AndStartWithTheirSwitch)
{
    // owner records which module claims each field, with -1 meaning unclaimed.
    std::array<int, vx::fields::kNumFields> owner {};
    owner.fill (-1);

    for (int k = 0; k < vx::fields::kNumModules; ++k)
    {
        const auto range = vx::fields::kModuleRanges[(size_t) k];
        // Each range must begin with a field whose id ends in ".on".
        EXPECT_TRUE (juce::String (vx::fields::defs[(size_t) range.first].id).endsWith (".on")) << k;

        for (int f = range.first; f <= range.last; ++f)
        {
            // A field that is already claimed means two ranges overlap.
            EXPECT_EQ (owner[(size_t) f], -1) << "field " << f << " in two modules";
            owner[(size_t) f] = k;
        }
    }

    for (int f = 0; f < vx::fields::kNumFields; ++f)
        EXPECT_EQ (owner[(size_t) f] >= 0, f <= vx::fields::ringmodMix) << "field " << f;

    // Lock-bit order differs from field order: pitch before filter, crush before delay.
    EXPECT_EQ (vx::fields::kModuleRanges[2].first, vx::fields::pitchOn);
    EXPECT_EQ (vx::fields::kModuleRanges[3].first, vx::fields::filterOn);
    EXPECT_EQ (vx::fields::kModuleRanges[4].first, vx::fields::crushOn);
    EXPECT_EQ (vx::fields::kModuleRanges[6].first, vx::fields::delayOn);

    for (const auto& moduleSwitch : vx::fields::kModuleSwitches)
    {
        // No switch uses lock bit 0, and each lock bit is the index of the range that begins with
        // that switch's field.
        ASSERT_GE (moduleSwitch.lockBit, 1);
        EXPECT_EQ (vx::fields::kModuleRanges[(size_t) moduleSwitch.lockBit].first, moduleSwitch.onField);
    }
}
