#include "engine/SafeValues.h"

#include "engine/GestureTreeIds.h"
#include "engine/NumberText.h"
#include "engine/VxParameters.h"

#include <cmath>
#include <limits>

namespace vx::safe
{
namespace
{
    using vx::gesturetree::kParamType;
    const auto& kIdProperty = vx::gesturetree::kParamIdId;
    const auto& kValueProperty = vx::gesturetree::kParamValueId;

    float parameterDefault (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getDefaultValue());
    }
} // namespace

float clampToParameter (const juce::RangedAudioParameter* parameter, float fallback, double value) noexcept
{
    if (! std::isfinite (value))
        return fallback;

    if (parameter == nullptr)
    {
        // Narrowing a huge double would give an infinite float.
        const auto limit = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-limit, limit, value);
    }

    const auto& range = parameter->getNormalisableRange();
    return (float) juce::jlimit ((double) range.start, (double) range.end, value);
}

float fieldValue (const juce::AudioProcessorValueTreeState& state, int fieldIndex, double value)
{
    if (fieldIndex < 0 || fieldIndex >= vx::fields::kNumFields)
        return clampToParameter (nullptr, 0.0f, value);

    const auto& def = vx::fields::defs[(size_t) fieldIndex];
    return clampToParameter (state.getParameter (def.id), def.defaultValue, value);
}

float parameterValue (const juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, double value)
{
    const auto field = vx::fields::indexOf (parameterId);

    if (field >= 0)
        return fieldValue (state, field, value);

    if (auto* parameter = state.getParameter (parameterId))
        return clampToParameter (parameter, parameterDefault (*parameter), value);

    return clampToParameter (nullptr, 0.0f, value);
}

bool needsRewrite (const juce::var& stored, float safe) noexcept
{
    // Text that is not a plain number (as every property read from XML is) is rewritten as one,
    // so what was read is also what will be saved.
    if (! (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool()))
        return true;

    const auto number = (double) stored;

    // Float rounding alone is no reason to rewrite a node.
    const auto tolerance = 1.0e-6 * juce::jmax (1.0, std::abs (number));
    return ! std::isfinite (number) || std::abs ((double) safe - number) > tolerance;
}

int clampedInt (const juce::var& value, int minimum, int maximum, int fallback) noexcept
{
    if (value.isVoid() || value.isUndefined())
        return fallback;

    const auto number = vx::numbers::toDouble (value);

    if (! std::isfinite (number))
        return fallback;

    return (int) juce::jlimit ((double) minimum, (double) maximum, number);
}

std::map<juce::String, juce::ValueTree> parameterNodes (const juce::ValueTree& tree)
{
    std::map<juce::String, juce::ValueTree> nodes;

    for (const auto& child : tree)
        if (const auto* id = child.getPropertyPointer (kIdProperty))
            nodes[id->toString()] = child;

    return nodes;
}

void sanitiseParameterNodes (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasProperty (kValueProperty))
            continue;

        const auto id = child.getProperty (kIdProperty).toString();

        // The framework takes a parameter's value from every child of any type whose id names it,
        // the last one winning, so a later version's element (or a damaged name) can stand in for
        // a PARAM.
        if (! child.hasType (kParamType) && state.getParameter (id) == nullptr)
            continue;

        const auto& stored = child.getProperty (kValueProperty);
        const auto safe = parameterValue (state, id, vx::numbers::toDouble (stored));

        if (needsRewrite (stored, safe))
            child.setProperty (kValueProperty, (double) safe, nullptr);
    }
}
} // namespace vx::safe
