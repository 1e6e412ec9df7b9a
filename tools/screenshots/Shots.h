#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Each view registers the renders it wants looked at; Main.cpp writes every render to a PNG.
// A render paints the real component (with its real look-and-feel) into an image.
namespace vx::shots
{
using RenderFunction = std::function<juce::Image()>;

struct Registration
{
    Registration (const char* name, RenderFunction render);
};

// Paints a component that is not on screen, at its current size and the given scale.
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

// Opens a pop-up menu on the display and paints it as it opened; an invalid image without a display.
// Taken at once: without a window manager the process is never in front, and a menu closes itself on
// its first timer tick.
juce::Image snapshotOpenMenu (juce::PopupMenu menu, float scale = 2.0f);
} // namespace vx::shots

// Registers a render under a file name (without ".png"), e.g. KELPWICK_SHOT (pad_grid_dark) { ... }
#define KELPWICK_SHOT(name)                                                                                            \
    static juce::Image kelpwickShot_##name();                                                                          \
    static const vx::shots::Registration kelpwickShotRegistration_##name (#name, kelpwickShot_##name);                 \
    static juce::Image kelpwickShot_##name()
