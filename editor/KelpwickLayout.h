#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where every control of the window sits, in the fixed design units of the two views. The window scales
// the whole content uniformly, so these rectangles never change with the window size.
namespace vx::layout
{
using Rect = juce::Rectangle<int>;

struct Layout
{
    Rect onSwitch, title, lengthCaption, lengthBox, quantCaption, quantBox, darkSwitch, skinButton, liteSwitch,
        spectrumSwitch, latchSwitch, keysSwitch, tempo, linkSwitch, prevPreset, nextPreset, presetBox, save, favourite,
        browse, undo, redo, intensity, random, randomAll, clear, clearAll;
    std::array<Rect, 4> banks;
    Rect selectedName, keysHint, grid;
    std::array<Rect, 4> macroCaptions, macros;
    Rect divSwitch, bigName, visualizer, trigger;
    std::array<Rect, 4> macroCaptions2, macros2;
    Rect modulePanel, motionPanel, motionSwitch, dryWetCaption, dryWet, outputCaption, output, limitSwitch,
        presetBrowser;
};

// Design sizes and aspect ratios (width / height) of the views.
constexpr int kFullWidth = 1396, kFullHeight = 756;
constexpr int kLiteWidth = 536, kLiteHeight = 972, kLiteSpectrumHeight = 1072;
constexpr double kFullAspect = 1.8465608465608465;
constexpr double kLiteAspect = 0.551440329218107;
constexpr double kLiteSpectrumAspect = 0.5;

// Window limits in pixels.
constexpr int kFullMinWidth = 1108, kFullMinHeight = 600, kFullMaxWidth = 1778, kFullMaxHeight = 963;
constexpr int kLiteMinWidth = 350, kLiteMinHeight = 60, kLiteMaxWidth = 700, kLiteMaxHeight = 1269,
              kLiteSpectrumMaxHeight = 1400;

// Widths used when nothing is stored.
constexpr int kDefaultWidth = 1237, kDefaultLiteWidth = 412;

struct EditorSize
{
    int width = 0, height = 0;
    bool operator== (const EditorSize& other) const noexcept { return width == other.width && height == other.height; }
};

/** Full view; the module bay makes room for the Motion bay when it is shown. */
Layout compute (bool motionEnabled);

/** Compact view; the Spectrum strip pushes the banks, pads and Dry/Wet row down by 100 units. */
Layout computeLite (bool spectrumEnabled);

EditorSize clampedEditorSize (int width);
EditorSize clampedLiteEditorSize (int width, bool spectrumEnabled);

/** A stored width as read from a state tree that may hold anything: numbers, text, NaN or nothing.
    Whatever is not a finite number gives the fallback; huge values are limited before converting. */
int widthFromStoredValue (const juce::var& stored, int fallback);
} // namespace vx::layout
