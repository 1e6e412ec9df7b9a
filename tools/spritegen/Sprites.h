#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace spritegen
{
/** One picture the generator writes: its file name under the images folder, its pixel size, whether
    it keeps an alpha channel, and how to draw it. */
struct SpriteSpec
{
    const char* fileName;
    int width;
    int height;
    bool alpha;
    std::function<juce::Image()> render;
};

/** Every image of the program, in the order the resource index lists them. */
std::vector<SpriteSpec> allSprites();

// Keys and pads: nine-sliced with 28-pixel source corners, so all relief stays within 28 pixels of
// the edges and the middle is plain enough to stretch.
juce::Image renderKey();
juce::Image renderKeyOn();
juce::Image renderKeyHot();
juce::Image renderTrigger();
juce::Image renderPad();
juce::Image renderPadSelected();

// Knobs: rotationally symmetric bodies; the pointer or value dot is drawn over them at run time.
juce::Image renderKnobDark();
juce::Image renderKnobDarkPhoto();
juce::Image renderKnobStepped (int variant); // 0 dark, 1 fluo, 2 light
juce::Image renderKnobNeedle (bool light);

// Fader caps, switches and the slider thumb.
juce::Image renderFaderCap (bool light, bool green);
juce::Image renderSwitch (bool on);
juce::Image renderThumb();

// Large pictures.
juce::Image renderChassisBackground(); // 2792 x 1500, opaque
juce::Image renderFluoSkinPicture(); // 1400 x 900, opaque, stored as JPEG in a skin

/** A sheet that shows every sprite on both chassis colours and in use at the sizes the look draws
    them (nine-sliced keys, tinted pads, knobs with their pointers, faders, switches). */
juce::Image renderContactSheet (const std::vector<std::pair<juce::String, juce::Image>>& sprites);
} // namespace spritegen
