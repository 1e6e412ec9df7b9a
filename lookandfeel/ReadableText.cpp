/*
 * Picks a text colour that stays readable over a surface whose colour a skin chooses, using the
 * sRGB relative-luminance and contrast-ratio formulas. readableTextOver lays the text, with its
 * alpha, over the surface made opaque and keeps the preferred colour if the ratio reaches
 * kMinTextContrast. Otherwise it returns the fixed dark or light text, whichever contrasts more,
 * with the preferred alpha.
 */
#include "lookandfeel/ReadableText.h"

#include <cmath>

namespace vx::theme
{
namespace
{
    const juce::Colour kDarkText { 0xFF12151B };
    const juce::Colour kLightText { 0xFFE8EAED };

    float linearChannel (juce::uint8 value) noexcept
    {
        const auto c = (float) value / 255.0f;
        // The sRGB transfer curve is undone into linear light: the channel is linear below 0.04045
        // and a 2.4 power above it.
        return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
    }
} // namespace

float relativeLuminance (juce::Colour colour) noexcept
{
    return 0.2126f * linearChannel (colour.getRed()) + 0.7152f * linearChannel (colour.getGreen())
           + 0.0722f * linearChannel (colour.getBlue());
}

float contrastRatio (juce::Colour a, juce::Colour b) noexcept
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    // The 0.05 added to both keeps the ratio finite. White on black gives 1.05 / 0.05 = 21, and
    // equal colours give 1.
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

juce::Colour readableTextOver (juce::Colour surface, juce::Colour preferred) noexcept
{
    // A translucent text is judged by what it shows: its colour laid over the surface.
    const auto opaqueSurface = surface.withAlpha (1.0f);
    const auto shown = opaqueSurface.overlaidWith (preferred);

    if (contrastRatio (shown, opaqueSurface) >= kMinTextContrast)
        return preferred;

    // Both candidates are judged at the preferred alpha, so a translucent text is compared as it
    // will actually show.
    const auto alpha = preferred.getFloatAlpha();
    const auto dark = opaqueSurface.overlaidWith (kDarkText.withAlpha (alpha));
    const auto light = opaqueSurface.overlaidWith (kLightText.withAlpha (alpha));
    // On a tie the dark text wins.
    return (contrastRatio (dark, opaqueSurface) >= contrastRatio (light, opaqueSurface) ? kDarkText : kLightText)
        .withAlpha (alpha);
}
} // namespace vx::theme
