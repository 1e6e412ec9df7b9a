/*
 * Builds the plugin's 72 host parameters and the table of 60 Gesture fields, which mirrors a
 * subset of them. The choice-list functions feed both the layout and, through the header, the
 * engine and views, so the order of each list fixes what a stored index means.
 * createParameterLayout adds the parameters in the order the host sees them. defs lists field ids
 * with defaults that repeat the parameter defaults, storing choices as indices and switches as 0
 * or 1. defaultValues, indexOf and treePropertyName all read defs, so the order of defs must stay
 * aligned with the FieldIndex enum.
 */
#include "engine/VxParameters.h"

namespace vx::params
{
// Entry i pairs with divisionDenominators[i] in the header, so "1/8" at index 3 maps to 8;
// inserting or reordering an entry here shifts that mapping and the meaning of every stored
// division index.
juce::StringArray divisionChoices() { return { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" }; }
// Index 7, "Hold", is the default of global.gestureLength.
juce::StringArray lengthChoices() { return { "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "Hold" }; }
// Index 0 turns quantizing off; index 2, "1/16", is the default of global.quantize.
juce::StringArray quantizeChoices() { return { "Off", "1/32", "1/16", "1/8", "1/4", "1/2", "1 Bar" }; }
juce::StringArray triggerModeChoices() { return { "MIDI", "Auto" }; }
juce::StringArray divisionTypeChoices() { return { "Straight", "Dotted", "Triplet" }; }
juce::StringArray filterTypeChoices() { return { "Low-pass", "High-pass", "Band-pass" }; }
juce::StringArray divideFactorChoices() { return { "/2", "/3", "x2" }; }
juce::StringArray divideBarsChoices() { return { "1 Bar", "2 Bars", "4 Bars" }; }
// Choice values are held as indices (the motion.target field defaults to 0.0f, "Off"), so
// appending an entry keeps existing indices meaning the same while reordering does not.
juce::StringArray motionTargetChoices()
{
    return { "Off", "Filter Cutoff", "Pitch", "Gate Depth", "Crush Mix", "Delay Mix", "Volume" };
}
juce::StringArray motionShapeChoices() { return { "Line", "Accel", "Decel", "S-Curve", "Impulse", "Random" }; }
juce::StringArray motionDirectionChoices() { return { "Up", "Down", "Up-Down" }; }

// Each parameter is added once, in a fixed sequence; the 72 adds here must match kNumParameters,
// and inserting one anywhere but the end moves the host position of every parameter after it.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    using Choice = juce::AudioParameterChoice;
    using Range = juce::NormalisableRange<float>;

    // All parameters share version hint 1 in their juce::ParameterID.
    const auto pid = [] (const char* id) { return juce::ParameterID { id, 1 }; };

    // Float parameters carry their unit only as the label attribute; the range's interval snaps
    // values and its skew shapes how the normalised 0..1 travel maps onto the range.
    const auto makeFloat = [pid] (const char* id, const char* name, Range range, float def, const char* label)
    {
        return std::make_unique<Float> (pid (id), name, range, def,
                                        juce::AudioParameterFloatAttributes().withLabel (label));
    };

    // Runs from 0 to 100 in steps of 0.1 with skew 1.0, so it is linear: a value of 50.0 sits
    // exactly halfway along the normalised range.
    const auto makePercentParam = [makeFloat] (const char* id, const char* name, float def)
    { return makeFloat (id, name, Range (0.0f, 100.0f, 0.1f, 1.0f), def, "%"); };

    // Uses the same linear 0.1 ms step with per-parameter bounds; the default must lie inside
    // min..max, as gate attack's 2 ms does within 0.1..50.
    const auto makeMsParam = [makeFloat] (const char* id, const char* name, float min, float max, float def)
    { return makeFloat (id, name, Range (min, max, 0.1f, 1.0f), def, "ms"); };

    const auto makeBool = [pid] (const char* id, const char* name, bool def)
    { return std::make_unique<Bool> (pid (id), name, def); };

    // def is an index into choices rather than a value: makeChoice with lengthChoices() and 7
    // selects "Hold".
    const auto makeChoice = [pid] (const char* id, const char* name, const juce::StringArray& choices, int def)
    { return std::make_unique<Choice> (pid (id), name, choices, def); };

    // Built once and shared by the three division parameters (stutter, gate, delay), which default
    // to indices 3 ("1/8"), 4 ("1/16") and 3.
    const auto divisions = divisionChoices();

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The first fourteen adds contain no Gesture field except the four macro.* percentages;
    // macro.repeatDiv and stutter.trigger exist only as parameters.
    layout.add (makeBool ("global.enabled", "On/Off", true));
    layout.add (makePercentParam ("global.dryWet", "Dry/Wet", 100.0f));
    layout.add (makeFloat ("global.outputGain", "Output", Range (-24.0f, 6.0f, 0.1f, 1.0f), 0.0f, "dB"));
    layout.add (makeChoice ("global.triggerMode", "Trigger Mode", triggerModeChoices(), 0));
    layout.add (makeChoice ("global.gestureLength", "Gesture Length", lengthChoices(), 7));
    layout.add (makeChoice ("global.quantize", "Quantize", quantizeChoices(), 2));
    layout.add (makeBool ("global.latch", "Latch", false));
    layout.add (makeBool ("global.limiter", "Limiter", true));
    layout.add (makeBool ("stutter.trigger", "Gesture Trigger", false));
    layout.add (makePercentParam ("macro.repeat", "Repeat", 50.0f));
    layout.add (makeBool ("macro.repeatDiv", "Repeat Div", true));
    layout.add (makePercentParam ("macro.movement", "Movement", 50.0f));
    layout.add (makePercentParam ("macro.space", "Space", 50.0f));
    layout.add (makePercentParam ("macro.destroy", "Destroy", 0.0f));

    layout.add (makeBool ("stutter.on", "Stutter On", true));
    layout.add (makeChoice ("stutter.division", "Stutter Division", divisions, 3));
    layout.add (makeChoice ("stutter.divisionType", "Stutter Div Type", divisionTypeChoices(), 0));
    layout.add (makeMsParam ("stutter.smoothing", "Stutter Smoothing", 1.0f, 50.0f, 8.0f));
    layout.add (makeBool ("stutter.reverse", "Stutter Reverse", false));

    layout.add (makeBool ("gate.on", "Gate On", false));
    layout.add (makeChoice ("gate.division", "Gate Division", divisions, 4));
    layout.add (makePercentParam ("gate.depth", "Gate Depth", 100.0f));
    layout.add (makeMsParam ("gate.attack", "Gate Attack", 0.1f, 50.0f, 2.0f));
    layout.add (makeMsParam ("gate.release", "Gate Release", 1.0f, 200.0f, 30.0f));
    // An integer parameter over 0..255 rather than a float; its default of 85 is repeated in defs
    // as 85.0f.
    layout.add (std::make_unique<juce::AudioParameterInt> (pid ("gate.pattern"), "Gate Pattern", 0, 255, 85));

    layout.add (makeBool ("filter.on", "Filter On", false));
    layout.add (makeChoice ("filter.type", "Filter Type", filterTypeChoices(), 0));
    // A skew of 0.3, below 1, gives the low end of 40..18000 Hz more of the normalised travel,
    // with whole-hertz steps; the delay filter and ring-mod frequency use the same shaping.
    layout.add (makeFloat ("filter.cutoff", "Filter Cutoff", Range (40.0f, 18000.0f, 1.0f, 0.3f), 1200.0f, "Hz"));
    layout.add (makePercentParam ("filter.resonance", "Filter Resonance", 30.0f));
    // A bipolar range in octaves, -4..4, defaulting to +2.
    layout.add (makeFloat ("filter.mod", "Filter Mod", Range (-4.0f, 4.0f, 0.1f, 1.0f), 2.0f, "oct"));

    layout.add (makeBool ("pitch.on", "Pitch On", false));
    layout.add (makeFloat ("pitch.semitones", "Pitch", Range (-24.0f, 24.0f, 0.01f, 1.0f), -12.0f, "st"));
    layout.add (makeMsParam ("pitch.glide", "Pitch Glide", 0.0f, 500.0f, 80.0f));

    layout.add (makeBool ("delay.on", "Delay On", false));
    layout.add (makeChoice ("delay.division", "Delay Division", divisions, 3));
    layout.add (makePercentParam ("delay.feedback", "Delay Feedback", 40.0f));
    layout.add (makeFloat ("delay.filterFreq", "Delay Filter", Range (200.0f, 18000.0f, 1.0f, 0.3f), 4000.0f, "Hz"));
    layout.add (makePercentParam ("delay.mix", "Delay Mix", 35.0f));
    layout.add (makeBool ("delay.pingpong", "Ping-Pong", true));

    layout.add (makeBool ("crush.on", "Crush On", false));
    // The empty label reflects that bit depth has no unit; the 0.1 step allows fractional depths
    // between 2 and 16.
    layout.add (makeFloat ("crush.bits", "Crush Bits", Range (2.0f, 16.0f, 0.1f, 1.0f), 8.0f, ""));
    layout.add (makeFloat ("crush.rate", "Crush Rate", Range (1.0f, 50.0f, 1.0f, 1.0f), 4.0f, "x"));
    layout.add (makePercentParam ("crush.mix", "Crush Mix", 100.0f));

    layout.add (makeBool ("tape.on", "Tape Stop On", false));
    layout.add (makePercentParam ("tape.curve", "Tape Curve", 50.0f));

    layout.add (makeBool ("reverb.on", "Reverb On", false));
    layout.add (makePercentParam ("reverb.size", "Reverb Size", 50.0f));
    layout.add (makePercentParam ("reverb.damp", "Reverb Damp", 50.0f));
    layout.add (makePercentParam ("reverb.mix", "Reverb Mix", 30.0f));

    layout.add (makeBool ("divide.on", "Divide On", false));
    layout.add (makeChoice ("divide.factor", "Divide Factor", divideFactorChoices(), 0));
    layout.add (makeChoice ("divide.bars", "Divide Bars", divideBarsChoices(), 0));
    layout.add (makeMsParam ("divide.smoothing", "Divide Smoothing", 1.0f, 80.0f, 15.0f));

    layout.add (makeBool ("flanger.on", "Flanger On", false));
    // A skew of 0.4 over 0.02..10 Hz gives the slow rates more travel.
    layout.add (makeFloat ("flanger.rate", "Flanger Rate", Range (0.02f, 10.0f, 0.01f, 0.4f), 0.25f, "Hz"));
    layout.add (makeFloat ("flanger.depth", "Flanger Depth", Range (0.5f, 15.0f, 0.1f, 1.0f), 6.0f, "ms"));
    layout.add (makePercentParam ("flanger.feedback", "Flanger Feedback", 30.0f));
    layout.add (makePercentParam ("flanger.mix", "Flanger Mix", 50.0f));
    layout.add (makeBool ("flanger.stereo", "Flanger Stereo", true));

    layout.add (makeBool ("drive.on", "Drive On", false));
    layout.add (makePercentParam ("drive.amount", "Drive Amount", 35.0f));
    layout.add (makePercentParam ("drive.tone", "Drive Tone", 50.0f));
    layout.add (makePercentParam ("drive.mix", "Drive Mix", 100.0f));

    layout.add (makeBool ("ringmod.on", "Ring Mod On", false));
    layout.add (makeFloat ("ringmod.freq", "Ring Mod Freq", Range (1.0f, 4000.0f, 0.1f, 0.3f), 220.0f, "Hz"));
    layout.add (makePercentParam ("ringmod.mix", "Ring Mod Mix", 60.0f));

    layout.add (makeChoice ("motion.target", "Motion Target", motionTargetChoices(), 0));
    layout.add (makeChoice ("motion.shape", "Motion Shape", motionShapeChoices(), 0));
    layout.add (makeChoice ("motion.direction", "Motion Direction", motionDirectionChoices(), 0));
    layout.add (makePercentParam ("motion.amount", "Motion Amount", 50.0f));

    // clock.bpm and link.enabled close the host order and, like the global block, have no Gesture
    // field.
    layout.add (makeFloat ("clock.bpm", "Clock BPM", Range (40.0f, 240.0f, 0.01f, 1.0f), 120.0f, "BPM"));
    layout.add (makeBool ("link.enabled", "Ableton Link", false));

    return layout;
}
} // namespace vx::params

namespace vx::fields
{
const std::array<FieldDef, kNumFields> defs { {
    { "stutter.on", 1.0f },
    { "stutter.division", 3.0f },
    { "stutter.divisionType", 0.0f },
    { "stutter.smoothing", 8.0f },
    { "stutter.reverse", 0.0f },
    { "gate.on", 0.0f },
    { "gate.division", 4.0f },
    { "gate.depth", 100.0f },
    { "gate.attack", 2.0f },
    { "gate.release", 30.0f },
    { "gate.pattern", 85.0f },
    { "filter.on", 0.0f },
    { "filter.type", 0.0f },
    { "filter.cutoff", 1200.0f },
    { "filter.resonance", 30.0f },
    { "filter.mod", 2.0f },
    { "pitch.on", 0.0f },
    { "pitch.semitones", -12.0f },
    { "pitch.glide", 80.0f },
    { "delay.on", 0.0f },
    { "delay.division", 3.0f },
    { "delay.feedback", 40.0f },
    { "delay.filterFreq", 4000.0f },
    { "delay.mix", 35.0f },
    { "delay.pingpong", 1.0f },
    { "crush.on", 0.0f },
    { "crush.bits", 8.0f },
    { "crush.rate", 4.0f },
    { "crush.mix", 100.0f },
    { "tape.on", 0.0f },
    { "tape.curve", 50.0f },
    { "reverb.on", 0.0f },
    { "reverb.size", 50.0f },
    { "reverb.damp", 50.0f },
    { "reverb.mix", 30.0f },
    { "divide.on", 0.0f },
    { "divide.factor", 0.0f },
    { "divide.bars", 0.0f },
    { "divide.smoothing", 15.0f },
    { "flanger.on", 0.0f },
    { "flanger.rate", 0.25f },
    { "flanger.depth", 6.0f },
    { "flanger.feedback", 30.0f },
    { "flanger.mix", 50.0f },
    { "flanger.stereo", 1.0f },
    { "drive.on", 0.0f },
    { "drive.amount", 35.0f },
    { "drive.tone", 50.0f },
    { "drive.mix", 100.0f },
    { "ringmod.on", 0.0f },
    { "ringmod.freq", 220.0f },
    { "ringmod.mix", 60.0f },
    { "motion.target", 0.0f },
    { "motion.shape", 0.0f },
    { "motion.direction", 0.0f },
    { "motion.amount", 50.0f },
    { "macro.repeat", 50.0f },
    { "macro.movement", 50.0f },
    { "macro.space", 50.0f },
    { "macro.destroy", 0.0f },
} };

// Copies the defaults of defs in field order, so values[filterCutoff] (index 13) is 1200.0f.
std::array<float, kNumFields> defaultValues() noexcept
{
    std::array<float, kNumFields> values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = defs[i].defaultValue;

    return values;
}

// A linear search over all 60 ids with an exact, case-sensitive comparison; ids that are
// parameters but not fields, such as "global.dryWet" or "clock.bpm", give -1.
int indexOf (const juce::String& parameterId) noexcept
{
    for (int i = 0; i < kNumFields; ++i)
        if (parameterId == defs[(size_t) i].id)
            return i;

    return -1;
}

// fieldIndex must lie in 0..kNumFields-1, because defs is indexed without a check; field 13,
// "filter.cutoff", becomes "filter_cutoff".
juce::String treePropertyName (int fieldIndex)
{
    return juce::String (defs[(size_t) fieldIndex].id).replaceCharacter ('.', '_');
}
} // namespace vx::fields
