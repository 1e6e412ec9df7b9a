#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace vx::params
{
/** Note denominators of the seven entries of the divisions choice list ("1/1" .. "1/64"). */
inline constexpr std::array<int, 7> divisionDenominators { 1, 2, 4, 8, 16, 32, 64 };

/** Choice lists shared by the parameters, the engine and the views. */
juce::StringArray divisionChoices();
juce::StringArray lengthChoices();
juce::StringArray quantizeChoices();
juce::StringArray triggerModeChoices();
juce::StringArray divisionTypeChoices();
juce::StringArray filterTypeChoices();
juce::StringArray divideFactorChoices();
juce::StringArray divideBarsChoices();
juce::StringArray motionTargetChoices();
juce::StringArray motionShapeChoices();
juce::StringArray motionDirectionChoices();

inline constexpr int kNumParameters = 72;

/** The 72 automatable parameters in host order. Host order is a contract with saved automation. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vx::params

namespace vx::fields
{
struct FieldDef
{
    const char* id;
    float defaultValue;
};

inline constexpr int kNumFields = 60;

/** The 60 fields of a Gesture snapshot, in their fixed order. */
extern const std::array<FieldDef, kNumFields> defs;

/** A fresh Gesture: every field at its default. */
std::array<float, kNumFields> defaultValues() noexcept;

/** Index of a field by its parameter id, or -1 when the id is not a Gesture field. */
int indexOf (const juce::String& parameterId) noexcept;

/** The field's name inside a GESTURE node: the id with every "." replaced by "_". */
juce::String treePropertyName (int fieldIndex);

// Field indices that the engine, voice and views address directly.
enum FieldIndex : int
{
    stutterOn = 0,
    stutterDivision = 1,
    stutterDivisionType = 2,
    stutterSmoothing = 3,
    stutterReverse = 4,
    gateOn = 5,
    gateDivision = 6,
    gateDepth = 7,
    gateAttack = 8,
    gateRelease = 9,
    gatePattern = 10,
    filterOn = 11,
    filterType = 12,
    filterCutoff = 13,
    filterResonance = 14,
    filterMod = 15,
    pitchOn = 16,
    pitchSemitones = 17,
    pitchGlide = 18,
    delayOn = 19,
    delayDivision = 20,
    delayFeedback = 21,
    delayFilterFreq = 22,
    delayMix = 23,
    delayPingpong = 24,
    crushOn = 25,
    crushBits = 26,
    crushRate = 27,
    crushMix = 28,
    tapeOn = 29,
    tapeCurve = 30,
    reverbOn = 31,
    reverbSize = 32,
    reverbDamp = 33,
    reverbMix = 34,
    divideOn = 35,
    divideFactor = 36,
    divideBars = 37,
    divideSmoothing = 38,
    flangerOn = 39,
    flangerRate = 40,
    flangerDepth = 41,
    flangerFeedback = 42,
    flangerMix = 43,
    flangerStereo = 44,
    driveOn = 45,
    driveAmount = 46,
    driveTone = 47,
    driveMix = 48,
    ringmodOn = 49,
    ringmodFreq = 50,
    ringmodMix = 51,
    motionTarget = 52,
    motionShape = 53,
    motionDirection = 54,
    motionAmount = 55,
    macroRepeat = 56,
    macroMovement = 57,
    macroSpace = 58,
    macroDestroy = 59
};
} // namespace vx::fields
