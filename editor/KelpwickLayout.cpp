/*
 * Computes where each control sits, in fixed design units, for the full and the compact view, and
 * turns a requested or stored width into a window size. compute and computeLite fill a Layout with
 * constant rectangles; the only variable parts are the split between the module and Motion bays
 * and the vertical offset of the compact view's banks, pads and Dry/Wet row. Any Layout field a
 * function does not set stays an empty rectangle. The two clamping functions limit a width to the
 * view's range and derive the height from its aspect ratio; widthFromStoredValue turns whatever a
 * state tree holds into an int width for them.
 */
#include "editor/KelpwickLayout.h"

#include "engine/NumberText.h"

#include <algorithm>
#include <cmath>

namespace vx::layout
{
namespace
{
    // Halves go to the even neighbour, as the default floating-point rounding mode does.
    int roundHalfEven (double value) { return static_cast<int> (std::nearbyint (value)); }

    Rect r (int x, int y, int w, int h) { return { x, y, w, h }; }
} // namespace

Layout compute (bool motionEnabled)
{
    Layout l;
    l.onSwitch = r (19, 14, 76, 30);
    l.title = r (103, 14, 190, 30);
    l.lengthCaption = r (536, 50, 48, 26);
    l.lengthBox = r (584, 50, 74, 26);
    l.quantCaption = r (664, 50, 44, 26);
    l.quantBox = r (708, 50, 72, 26);
    l.darkSwitch = r (305, 14, 76, 30);
    l.skinButton = r (393, 14, 76, 30);
    l.liteSwitch = r (481, 14, 76, 30);
    l.latchSwitch = r (1074, 14, 66, 30);
    l.keysSwitch = r (1146, 14, 62, 30);
    l.tempo = r (1298, 14, 78, 30);
    l.linkSwitch = r (536, 80, 150, 26);
    l.prevPreset = r (569, 14, 26, 30);
    l.nextPreset = r (599, 14, 26, 30);
    l.presetBox = r (631, 14, 230, 30);
    l.save = r (867, 14, 54, 30);
    l.favourite = r (925, 14, 26, 30);
    l.browse = r (957, 14, 66, 30);
    l.undo = r (1106, 50, 52, 26);
    l.redo = r (1162, 50, 52, 26);
    l.intensity = r (920, 50, 180, 26);
    l.random = r (1220, 50, 96, 26);
    l.randomAll = r (1324, 50, 44, 26);
    l.clear = r (1216, 80, 72, 26);
    l.clearAll = r (1292, 80, 84, 26);

    for (int k = 0; k < 4; ++k)
    {
        l.banks[(size_t) k] = r (29 + 126 * k, 50, 120, 56);
        l.macroCaptions[(size_t) k] = r (556 + 90 * k, 129, 90, 14);
        l.macros[(size_t) k] = r (560 + 90 * k, 150, 82, 104);
        l.macroCaptions2[(size_t) k] = r (556 + 90 * k, 258, 90, 14);
        l.macros2[(size_t) k] = r (560 + 90 * k, 279, 82, 104);
    }

    l.selectedName = r (34, 130, 170, 28);
    l.keysHint = r (265, 130, 250, 28);
    l.grid = r (29, 163, 498, 498);
    l.divSwitch = r (566, 398, 56, 18);
    l.bigName = r (626, 386, 275, 42);
    l.visualizer = r (556, 438, 360, 192);
    l.trigger = r (556, 640, 360, 34);
    // With Motion shown, the module bay ends at 433 and the Motion bay fills 469 to 675. Without
    // it, the module bay runs down to 675 and the Motion bay collapses to zero height at that
    // edge.
    l.modulePanel = motionEnabled ? r (946, 129, 422, 304) : r (946, 129, 422, 546);
    l.motionPanel = motionEnabled ? r (946, 469, 422, 206) : r (946, 675, 422, 0);
    l.motionSwitch = r (1278, 112, 90, 18);
    l.dryWetCaption = r (31, 703, 64, 34);
    l.dryWet = r (95, 703, 375, 34);
    l.outputCaption = r (486, 703, 56, 34);
    l.output = r (542, 703, 350, 34);
    l.limitSwitch = r (908, 703, 84, 34);
    l.presetBrowser = r (170, 90, 1056, 576);
    return l;
}

Layout computeLite (bool spectrumEnabled)
{
    Layout l;
    // Top of the bank row: 346 sits just under the Spectrum switch (318 to 336). With Spectrum on,
    // the 90-unit strip at 346 plus a 10-unit gap pushes the row to 446.
    const int y = spectrumEnabled ? 446 : 346;

    l.title = r (19, 14, 220, 30);
    l.darkSwitch = r (249, 14, 70, 30);
    l.skinButton = r (327, 14, 70, 30);
    l.liteSwitch = r (405, 14, 70, 30);
    l.spectrumSwitch = r (19, 318, 150, 18);

    for (int k = 0; k < 4; ++k)
    {
        l.banks[(size_t) k] = r (19 + 126 * k, y, 120, 56);
        l.macroCaptions[(size_t) k] = r (19 + 124 * k, 54, 124, 14);
        l.macros[(size_t) k] = r (40 + 124 * k, 75, 82, 104);
        l.macroCaptions2[(size_t) k] = r (19 + 124 * k, 183, 124, 14);
        l.macros2[(size_t) k] = r (40 + 124 * k, 204, 82, 104);
    }

    // The grid starts 10 units under the 56-unit banks, and Dry/Wet starts 14 under the grid. With
    // y = 346 the row ends at 958, leaving 14 units to kLiteHeight 972; with y = 446 it ends at
    // 1058, leaving 14 units to kLiteSpectrumHeight 1072.
    l.grid = r (19, y + 66, 498, 498);
    l.visualizer = spectrumEnabled ? r (19, 346, 498, 90) : Rect();
    l.dryWetCaption = r (19, y + 578, 64, 34);
    l.dryWet = r (83, y + 578, 434, 34);
    return l;
}

EditorSize clampedEditorSize (int width)
{
    const int w = std::clamp (width, kFullMinWidth, kFullMaxWidth);
    // Example: width 2000 clamps to 1778, and 1778 / 1.84656 = 962.87 rounds to 963. The default
    // 1237 gives 669.89, which rounds to 670.
    return { w, roundHalfEven (w / kFullAspect) };
}

EditorSize clampedLiteEditorSize (int width, bool spectrumEnabled)
{
    const int w = std::clamp (width, kLiteMinWidth, kLiteMaxWidth);
    // Example: width 350 gives 700 with Spectrum (aspect 0.5) and 634.7, rounded to 635, without
    // it.
    return { w, roundHalfEven (w / (spectrumEnabled ? kLiteSpectrumAspect : kLiteAspect)) };
}

int widthFromStoredValue (const juce::var& stored, int fallback)
{
    // The final cast cuts fractions toward zero, so 1236.9 gives 1236. Negative or tiny results
    // are not rejected here; the clamping size functions limit them.
    double value = 0.0;

    if (stored.isInt() || stored.isInt64() || stored.isDouble())
        value = static_cast<double> (stored);
    else if (stored.isString())
    {
        const auto text = stored.toString().trim();
        // Blank text, or text with any character outside digits, sign, point and exponent letters,
        // gives the fallback before parsing.
        if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE"))
            return fallback;
        value = vx::numbers::parseDouble (text);
    }
    else
        return fallback;

    // Catches NaN or infinity, whether it was stored as a double or came out of parsing.
    if (! std::isfinite (value))
        return fallback;

    // Every legal width lies far inside this range; the clamp keeps the conversion to int defined.
    return static_cast<int> (std::clamp (value, -100000.0, 100000.0));
}
} // namespace vx::layout
