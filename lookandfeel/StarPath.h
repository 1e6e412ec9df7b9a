#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace vx::ui
{
/** A filled five-pointed star: ten vertices alternating between the outer and inner radius, the first
    at firstAngle (0 points up, angles run clockwise). The embedded typefaces have no star glyph. */
inline juce::Path starPath (juce::Point<float> centre, float outerRadius, float innerRadius, float firstAngle)
{
    juce::Path star;
    star.preallocateSpace (3 * 11);

    for (int i = 0; i < 10; ++i)
    {
        const float angle = firstAngle + static_cast<float> (i) * juce::MathConstants<float>::pi / 5.0f;
        const float radius = (i % 2 == 0) ? outerRadius : innerRadius;
        const juce::Point<float> vertex (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle));

        if (i == 0)
            star.startNewSubPath (vertex);
        else
            star.lineTo (vertex);
    }

    star.closeSubPath();
    return star;
}
} // namespace vx::ui
