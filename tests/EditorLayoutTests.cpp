/*
 * Checks the editor's size and layout rules against fixed numbers. The first two tests walk tables
 * of cases: the window size a requested width clamps to in the full and compact views, and the
 * width read back from a stored value of any type. The last test checks the rectangles the full
 * and compact layouts give their controls with the motion or spectrum row off and on.
 */
#include "editor/KelpwickLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vx::layout::EditorSize;

TEST (EditorSizeClamps, WidthsGiveClampedWidthAndTheViewsAspectHeight)
{
    // Full view widths clamp to 1108 to 1778 and compact widths to 350 to 700. Heights keep each
    // view's ratio: 1237 × 600 / 1108 = 669.8 gives 670, and 412 × 1269 / 700 = 746.9 gives 747
    // compact. With the row on, the compact height is twice the width.
    struct Case
    {
        int width;
        EditorSize full, liteOff, liteOn;
    };
    const Case cases[] = {
        { 1237, { 1237, 670 }, { 700, 1269 }, { 700, 1400 } }, { 1108, { 1108, 600 }, { 700, 1269 }, { 700, 1400 } },
        { 1778, { 1778, 963 }, { 700, 1269 }, { 700, 1400 } }, { 3000, { 1778, 963 }, { 700, 1269 }, { 700, 1400 } },
        { 412, { 1108, 600 }, { 412, 747 }, { 412, 824 } },    { 536, { 1108, 600 }, { 536, 972 }, { 536, 1072 } },
        { 100, { 1108, 600 }, { 350, 635 }, { 350, 700 } },    { -50, { 1108, 600 }, { 350, 635 }, { 350, 700 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        EXPECT_EQ (vx::layout::clampedEditorSize (c.width), c.full);
        EXPECT_EQ (vx::layout::clampedLiteEditorSize (c.width, false), c.liteOff);
        EXPECT_EQ (vx::layout::clampedLiteEditorSize (c.width, true), c.liteOn);
    }
}

TEST (EditorSizeClamps, StoredWidthsOfAnyKindGiveANumberOrTheFallback)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        juce::var stored;
        int expected;
    };
    // Fractions truncate, so 1300.6 gives 1300. Values above 100000 cap at it, and negatives pass
    // unclamped. Surrounding spaces are allowed. Void, bools, empty text, suffixed text and
    // non-finite numbers give the fallback.
    const Case cases[] = {
        { juce::var(), 1237 },
        { juce::var (1300), 1300 },
        { juce::var (1300.6), 1300 },
        { juce::var (-20), -20 },
        { juce::var (nan), 1237 },
        { juce::var (inf), 1237 },
        { juce::var (-inf), 1237 },
        { juce::var (1.0e12), 100000 },
        { juce::var ((juce::int64) 1000000000000), 100000 },
        { juce::var ("1400"), 1400 },
        { juce::var (" 1400 "), 1400 },
        { juce::var ("wide"), 1237 },
        { juce::var ("1400px"), 1237 },
        // Exponents longer than an int holds: infinite, not the 1000 or 1 a wrapped exponent reads as.
        { juce::var ("1E4294967299"), 1237 },
        { juce::var ("1E-4294967295"), 0 },
        { juce::var ("9E99999999999999999"), 1237 },
        { juce::var (""), 1237 },
        { juce::var (true), 1237 },
    };

    for (const auto& c : cases)
    {
        // Traced by place: the framework turns a NaN into text with an out-of-range conversion.
        SCOPED_TRACE (testing::Message() << "case " << (&c - cases));
        EXPECT_EQ (vx::layout::widthFromStoredValue (c.stored, 1237), c.expected);
    }
}

TEST (EditorLayoutTables, MotionAndSpectrumMoveOnlyTheirRows)
{
    // With motion off, the motion panel has zero height at the module panel's bottom (129 + 546 =
    // 675). With it on, modules end at 433 and motion fills 469 to 675.
    const auto off = vx::layout::compute (false);
    const auto on = vx::layout::compute (true);
    EXPECT_EQ (off.modulePanel, juce::Rectangle<int> (946, 129, 422, 546));
    EXPECT_EQ (off.motionPanel, juce::Rectangle<int> (946, 675, 422, 0));
    EXPECT_EQ (on.modulePanel, juce::Rectangle<int> (946, 129, 422, 304));
    EXPECT_EQ (on.motionPanel, juce::Rectangle<int> (946, 469, 422, 206));
    EXPECT_EQ (off.grid, on.grid);
    EXPECT_TRUE (off.spectrumSwitch.isEmpty());

    // With the spectrum on, the 90-pixel visualizer takes y 346 to 436, and banks, grid and
    // caption move down 100, leaving a 10-pixel gap.
    const auto liteOff = vx::layout::computeLite (false);
    const auto liteOn = vx::layout::computeLite (true);
    for (size_t k = 0; k < 4; ++k)
    {
        // Banks 120 wide on a 126-pixel pitch leave 6 pixels between them: x = 19, 145, 271, 397.
        EXPECT_EQ (liteOff.banks[k], juce::Rectangle<int> (19 + 126 * (int) k, 346, 120, 56));
        EXPECT_EQ (liteOn.banks[k], liteOff.banks[k].translated (0, 100));
        EXPECT_EQ (liteOn.macros[k], liteOff.macros[k]);
    }
    EXPECT_EQ (liteOff.grid, juce::Rectangle<int> (19, 412, 498, 498));
    EXPECT_EQ (liteOn.grid, liteOff.grid.translated (0, 100));
    // The right edge, 83 + 434 = 517, lines up with the grid's, 19 + 498.
    EXPECT_EQ (liteOn.dryWet, juce::Rectangle<int> (83, 1024, 434, 34));
    EXPECT_EQ (liteOn.dryWetCaption, liteOff.dryWetCaption.translated (0, 100));
    EXPECT_TRUE (liteOff.visualizer.isEmpty());
    EXPECT_EQ (liteOn.visualizer, juce::Rectangle<int> (19, 346, 498, 90));
    // Controls of the full view only are not placed in the compact view.
    EXPECT_TRUE (liteOn.presetBox.isEmpty());
    EXPECT_TRUE (liteOn.modulePanel.isEmpty());
    EXPECT_TRUE (liteOn.trigger.isEmpty());
}
