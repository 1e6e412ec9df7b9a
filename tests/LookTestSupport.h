#pragma once

// Helpers shared by the look-and-feel tests: painting into images without a window, comparing
// pixels, and leaving the process-wide theme globals as the next test expects to find them.

#include "lookandfeel/Keld3dLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx::looktest
{
inline juce::Image paint (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Paints a component (with its own look) into a transparent image of its size.
inline juce::Image paint (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (! a.isValid())
        return true;
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y).getARGB() != db.getPixelColour (x, y).getARGB())
                return false;
    return true;
}

inline float lightnessOf (juce::Colour c)
{
    const auto r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    return (float) (juce::jmax (r, g, b) + juce::jmin (r, g, b)) * 0.5f / 255.0f;
}

inline vx::theme::SkinColours skinWithAccent (juce::Colour accent, juce::Colour chassis = juce::Colour (0xFF929390))
{
    return { accent, chassis, juce::Colour (0xFF595454), juce::Colour (0xFF46474B), juce::Colour (0xFF979795) };
}

// Every test starts and ends without a skin and with the factory accent: the theme globals are
// shared by the whole process.
class LookTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        DrovakLookAndFeel scratch (vx::theme::kKelpwickTheme);
        scratch.setSkinColours (nullptr);
        scratch.setAccentVariant (false);
    }
};
} // namespace vx::looktest
