#pragma once

#include <juce_graphics/juce_graphics.h>

/** Text colours over surfaces whose colour a skin may change. The window's own colours were chosen
    for its own surfaces; a skin can put a light colour where a dark one was (or the other way round),
    and a text drawn in the window's colour then fades into it. */
namespace vx::theme
{
/** The least contrast ratio (as the web's accessibility guidelines measure it: 1 for equal
    colours up to 21 for black on white) at which a caption of the window still reads. The window's
    own captions reach about 4 on its own surfaces. */
inline constexpr float kMinTextContrast = 3.0f;

/** Relative luminance of an opaque colour, 0 (black) .. 1 (white). */
float relativeLuminance (juce::Colour colour) noexcept;

/** The contrast ratio of two opaque colours, 1 .. 21, whichever is lighter. */
float contrastRatio (juce::Colour a, juce::Colour b) noexcept;

/** The colour to draw a text over `surface` with: `preferred` (the window's own colour for this
    text, alpha included) wherever it reads there, or else whichever of a dark and a light text reads
    better, with preferred's alpha. A surface left as the window's own keeps the window's colour. */
juce::Colour readableTextOver (juce::Colour surface, juce::Colour preferred) noexcept;
} // namespace vx::theme
