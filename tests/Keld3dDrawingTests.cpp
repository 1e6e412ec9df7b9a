// The 3-D look's drawing: nine-slice geometry, which sprite each control draws, the toggle's label
// position, the fader cap's colour, and the flat or vector fallbacks when a sprite is missing.
#include "LookTestSupport.h"

#include "lookandfeel/NineSlice.h"

using namespace vx::looktest;

namespace
{
// A look whose sprites can be taken away, as if their resources had not decoded.
struct LookWithoutSprites : Keld3dLookAndFeel
{
    using Keld3dLookAndFeel::Keld3dLookAndFeel;

    // Takes a pointer to a Skin member, such as &Keld3dLookAndFeel::Skin::key, so one helper can
    // clear whichever single sprite a case names.
    void drop (juce::Image Skin::*sprite)
    {
        // The sprite becomes a null image, and the nine-slices are prepared again because the
        // look's own sprites are cut once in advance rather than while drawing.
        skin.*sprite = {};
        prepareNineSlices();
    }
};

// Horizontal extent of the pixels in rows [top, bottom) whose alpha is above 0; {-1, -1} if none.
std::pair<int, int> inkColumns (const juce::Image& image, int top, int bottom,
                                const std::function<bool (juce::Colour)>& isInk)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // -1 means no matching pixel was found yet; both stay -1 when the predicate never matches,
    // which callers check through .first == -1.
    int left = -1, right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isInk (data.getPixelColour (x, y)))
            {
                // The first match sets left, and later matches keep the minimum, because a later
                // row can start further left than the first row that had ink.
                left = left < 0 ? x : juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    // Both ends are inclusive columns, so the ink is right + 1 - left pixels wide, as the fader
    // test computes it.
    return { left, right };
}
} // namespace

TEST (NineSlice, Geometry)
{
    using vx::nineslice::layout;
    // Each middle piece reaches 1.5 px past its neighbouring corners on both sides, which the
    // second case checks on the top, left and centre pieces.
    constexpr float overlap = 1.5f;

    // A 20 x 20 button grown by 4 px: four 14 px corners, nothing in between.
    {
        // The grown area is 28 x 28, exactly two 14 px destination corners, so the middle column
        // and row have zero size and only the corner indices 0, 2, 6 and 8 of the row-major 3 x 3
        // grid are returned.
        const auto pieces = layout (256, 96, { -4.0f, -4.0f, 28.0f, 28.0f }, 28, 14.0f);
        ASSERT_EQ (pieces.size(), 4u);
        const int corners[] = { 0, 2, 6, 8 };
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (pieces[i].index, corners[i]);
            EXPECT_EQ (pieces[i].dest.getWidth(), 14.0f);
            EXPECT_EQ (pieces[i].dest.getHeight(), 14.0f);
            EXPECT_EQ (pieces[i].source.getWidth(), 28);
        }
        // Bottom-right corner: -4 + 28 - 14 = 10 on both axes; its source starts at 256 - 28 = 228
        // and 96 - 28 = 68.
        EXPECT_EQ (pieces[3].dest.getPosition(), juce::Point<float> (10.0f, 10.0f));
        EXPECT_EQ (pieces[3].source, juce::Rectangle<int> (228, 68, 28, 28));
    }

    // A 40 x 24 button: a middle column 20 px wide and a middle row 4 px high, each widened by 1.5 px.
    {
        // A 48 x 32 area leaves a middle column of 48 - 28 = 20 px and a middle row of 32 - 28 = 4
        // px, so all nine pieces appear in index order.
        const auto pieces = layout (256, 96, { -4.0f, -4.0f, 48.0f, 32.0f }, 28, 14.0f);
        ASSERT_EQ (pieces.size(), 9u);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (pieces[(size_t) i].index, i);
        const auto& top = pieces[1];
        EXPECT_EQ (top.dest, juce::Rectangle<float> (10.0f - overlap, -4.0f, 20.0f + 2 * overlap, 14.0f));
        // The top middle piece reads the 256 - 2 * 28 = 200 px strip between the two source
        // corners.
        EXPECT_EQ (top.source, juce::Rectangle<int> (28, 0, 200, 28));
        const auto& left = pieces[3];
        EXPECT_EQ (left.dest, juce::Rectangle<float> (-4.0f, 10.0f - overlap, 14.0f, 4.0f + 2 * overlap));
        // The left middle piece reads the 96 - 2 * 28 = 40 px strip between the top and bottom
        // corners.
        EXPECT_EQ (left.source, juce::Rectangle<int> (0, 28, 28, 40));
        const auto& centre = pieces[4];
        // The centre is widened on both axes: x = -4 + 14 - 1.5 = 8.5, width 20 + 3 = 23, height 4
        // + 3 = 7.
        EXPECT_EQ (centre.dest, juce::Rectangle<float> (8.5f, 8.5f, 23.0f, 7.0f));
        // The bottom-right corner sits at 48 - 4 - 14 = 30 and 32 - 4 - 14 = 14 and is not
        // widened.
        EXPECT_EQ (pieces[8].dest, juce::Rectangle<float> (30.0f, 14.0f, 14.0f, 14.0f));
    }

    // Corners limited by the area and the image: halves, the image's rounded down.
    {
        // The destination corner is limited to half the 10 px height, giving 5, and the source
        // corner to half the 31 px image height rounded down, giving 15, which is below both 28
        // and half the 41 px width.
        const auto pieces = layout (41, 31, { 0.0f, 0.0f, 100.0f, 10.0f }, 28, 14.0f);
        ASSERT_EQ (pieces.size(), 6u); // no middle row: the area is only twice the corner high
        EXPECT_EQ (pieces[0].dest, juce::Rectangle<float> (0.0f, 0.0f, 5.0f, 5.0f));
        EXPECT_EQ (pieces[0].source, juce::Rectangle<int> (0, 0, 15, 15));
        // The top middle source starts after the 15 px corner and spans 41 - 2 * 15 = 11 px.
        EXPECT_EQ (pieces[1].source, juce::Rectangle<int> (15, 0, 11, 15));
    }

    // An image with zero width or zero height yields no pieces at all.
    EXPECT_TRUE (layout (0, 96, { 0.0f, 0.0f, 50.0f, 50.0f }, 28, 14.0f).empty());
    EXPECT_TRUE (layout (256, 0, { 0.0f, 0.0f, 50.0f, 50.0f }, 28, 14.0f).empty());
}

using Keld3dDrawing = LookTest;

TEST_F (Keld3dDrawing, NineSliceOfAnyImageMatchesThePreparedSprite)
{
    // The look's own sprites are cut once in advance; another image is cut while drawing. Both
    // must paint the same.
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    // s.key is the look's own prepared sprite; createCopy makes an image with the same pixels but
    // separate pixel data.
    const auto& key = look.sprites().key;
    const auto copy = key.createCopy();
    // juce::Image == compares whether two images share the same pixel data, so this proves the
    // copy cannot be mistaken for the prepared sprite and must be cut while drawing.
    ASSERT_FALSE (copy == key);

    // The three areas are the nine-piece case, a larger offset area, and the corners-only case
    // from NineSlice.Geometry.
    for (auto area :
         { juce::Rectangle<float> (-4.0f, -4.0f, 48.0f, 32.0f), juce::Rectangle<float> (2.0f, 3.0f, 120.0f, 60.0f),
           juce::Rectangle<float> (-4.0f, -4.0f, 28.0f, 28.0f) })
    {
        const auto prepared = paint (130, 70, [&] (auto& g) { look.drawNineSlice (g, key, area, 28, 14.0f); });
        const auto cut = paint (130, 70, [&] (auto& g) { look.drawNineSlice (g, copy, area, 28, 14.0f); });
        EXPECT_TRUE (samePixels (prepared, cut)) << area.toString();
    }

    // A null image draws nothing, so the result must equal an untouched canvas.
    const auto nothing = paint (20, 20, [&] (auto& g) { look.drawNineSlice (g, {}, { 0, 0, 20, 20 }, 28, 14.0f); });
    EXPECT_TRUE (samePixels (nothing, paint (20, 20, [] (auto&) {})));
}

TEST_F (Keld3dDrawing, ButtonSpriteByStyleStateModeAndSkin)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    const auto& s = look.sprites();
    const auto skin = skinWithAccent (juce::Colour (0xFF00FF88));

    struct Case
    {
        const char* name;
        bool trigger, on, dim, module, header, dark, skinned;
        // A reference to the look's own sprite, checked by identity with == rather than by pixels.
        const juce::Image& expected;
    };
    // The table shows the precedence: a toggled-on plain, trigger or dim button uses keyAccent; an
    // off dim button uses keyOn, even as a dark module; module takes precedence over header; a
    // dark module without a skin uses the pad sprite, and a skin brings back keyModule.
    const Case cases[] = {
        { "plain", false, false, false, false, false, false, false, s.key },
        { "plain on", false, true, false, false, false, false, false, s.keyAccent },
        { "trigger off", true, false, false, false, false, false, false, s.triggerKey },
        { "trigger on", true, true, false, false, false, false, false, s.keyAccent },
        { "dim off", false, false, true, false, false, false, false, s.keyOn },
        { "dim on", false, true, true, false, false, false, false, s.keyAccent },
        { "header", false, false, false, false, true, false, false, s.keyHeader },
        { "module light", false, false, false, true, false, false, false, s.keyModule },
        { "module dark", false, false, false, true, false, true, false, s.pad },
        { "module dark, skin", false, false, false, true, false, true, true, s.keyModule },
        { "module light, skin", false, false, false, true, false, false, true, s.keyModule },
        { "module dim dark", false, false, true, true, false, true, false, s.keyOn },
        { "module and header", false, false, false, true, true, false, false, s.keyModule },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Mode and skin are set again for every case so that nothing carries over from the
        // previous one.
        look.setDarkMode (c.dark);
        look.setSkinColours (c.skinned ? &skin : nullptr);

        juce::TextButton button ("b");
        if (c.trigger)
            button.getProperties().set ("drovakStyle", "trigger");
        button.getProperties().set ("drovakDim", c.dim);
        button.getProperties().set ("drovakModuleButton", c.module);
        button.getProperties().set ("drovakHeaderButton", c.header);
        button.setToggleState (c.on, juce::dontSendNotification);

        EXPECT_TRUE (look.buttonSprite (button) == c.expected);
    }
}

TEST_F (Keld3dDrawing, DimButtonGetsTheAccentOverlayEvenWhenOn)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    // Both buttons are toggled on, and only dimOn gets drovakDim, so any difference in the centre
    // pixel comes from the dim overlay.
    juce::TextButton on ("x"), dimOn ("x");
    for (auto* b : { &on, &dimOn })
    {
        b->setBounds (0, 0, 60, 24);
        b->setToggleState (true, juce::dontSendNotification);
    }
    dimOn.getProperties().set ("drovakDim", true);

    const auto draw = [&] (juce::TextButton& b)
    { return paint (60, 24, [&] (auto& g) { look.drawButtonBackground (g, b, {}, false, false); }); };
    const auto plain = draw (on), dimmed = draw (dimOn);

    // Same sprite underneath; the overlay pulls the centre towards the hot accent at 0.45.
    const auto expected = plain.getPixelAt (30, 12).interpolatedWith (vx::theme::kKelpwickTheme.accentHot, 0.45f);
    const auto got = dimmed.getPixelAt (30, 12);
    // Each channel may differ by 2 to allow for rounding in the blend.
    EXPECT_NEAR (got.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (got.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (got.getBlue(), expected.getBlue(), 2);
}

TEST_F (Keld3dDrawing, ToggleLabelStartsAfterTheSwitchAndTheLamp)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    const auto green = juce::Colour (0xFF00FF00);
    // Only the label text is painted in the green text colour set below, so these pixels locate
    // the label.
    const auto isGreen = [] (juce::Colour c) { return c.getAlpha() > 100 && c.getGreen() > 150 && c.getRed() < 100; };

    for (bool lamp : { false, true })
    {
        for (bool on : { false, true })
        {
            SCOPED_TRACE ((lamp ? "lamp " : "no lamp ") + juce::String (on ? "on" : "off"));
            juce::ToggleButton toggle ("Latch");
            toggle.setBounds (0, 0, 140, 24);
            toggle.setColour (juce::ToggleButton::textColourId, green);
            toggle.getProperties().set ("drovakLed", lamp);
            toggle.setToggleState (on, juce::dontSendNotification);

            const auto image = paint (140, 24, [&] (auto& g) { look.drawToggleButton (g, toggle, false, false); });
            const auto [left, right] = inkColumns (image, 0, 24, isGreen);
            // With the lamp the label starts at x 42 instead of 27, so the lamp takes 15 px more.
            const int labelLeft = lamp ? 42 : 27;
            EXPECT_GE (left, labelLeft);
            EXPECT_LE (left, labelLeft + 1); // the glyph's own side bearing
            EXPECT_GT (right, left + 20); // the whole word, upper-cased

            // The lamp: lit in the accent at (6.5, 12) when on, the dark off colour otherwise.
            if (lamp)
            {
                const auto lampCentre = image.getPixelAt (6, 12);
                EXPECT_EQ (lampCentre, on ? vx::theme::kKelpwickTheme.accent : juce::Colour (0xFF12151B));
            }
        }
    }
}

TEST_F (Keld3dDrawing, FaderCapTurnsGreenForGreenAccentsOnly)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    const auto& s = look.sprites();

    struct Case
    {
        const char* name;
        juce::Colour skinAccent; // transparent: no skin
        bool greenVariant;
        bool expectGreen;
    };
    // With a skin, the skin accent's hue decides: 152 and 171 degrees give the green cap, while
    // 14, 60 and 220 do not. Without a skin, the green accent variant alone decides, and the
    // orange skin overrides a requested green variant.
    const Case cases[] = {
        { "factory", {}, false, false },
        { "green variant, no skin", {}, true, true },
        { "fluo #00FF88 (152 deg)", juce::Colour (0xFF00FF88), false, true },
        { "mint #3F6F68 (171 deg)", juce::Colour (0xFF3F6F68), false, true },
        { "orange #FD3D01 (14 deg)", juce::Colour (0xFFFD3D01), true, false },
        { "blue #3366CC (220 deg)", juce::Colour (0xFF3366CC), false, false },
        { "yellow #FFFF00 (60 deg, edge)", juce::Colour (0xFFFFFF00), false, false },
    };

    for (auto& c : cases)
    {
        for (bool dark : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (dark ? " dark" : " light"));
            // The skin is cleared first so that the variant and mode apply without one; a skin is
            // added only when the case has a visible accent.
            look.setSkinColours (nullptr);
            look.setAccentVariant (c.greenVariant);
            look.setDarkMode (dark);
            const auto skin = skinWithAccent (c.skinAccent);
            if (! c.skinAccent.isTransparent())
                look.setSkinColours (&skin);

            // There are four caps: green or not, crossed with dark or light.
            const auto& expected = c.expectGreen ? (dark ? s.faderCapDarkGreen : s.faderCapLightGreen)
                                                 : (dark ? s.faderCapDark : s.faderCapLight);
            EXPECT_TRUE (look.faderCapSprite() == expected);
        }
    }
}

TEST_F (Keld3dDrawing, FaderAtItsLeftEndHasNoFillAndTheCapCentredThere)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // Strongly red, low-green pixels count as the accent fill.
    const auto isAccent = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() < 120; };

    const auto draw = [&] (float position)
    {
        return paint (300, 40,
                      [&] (auto& g) {
                          // The track runs from x 20 to x 280, so a position of 20.0 is its left
                          // end.
                          look.drawLinearSlider (g, 20, 0, 260, 40, position, 20.0f, 280.0f,
                                                 juce::Slider::LinearHorizontal, slider);
                      });
    };

    // The cap is 34 * 120 / 290 = 14.1 px wide, centred on the position; above the groove only the
    // cap and its shadow have ink.
    const auto atStart = draw (20.0f);
    // Rows 0 to 13 lie above the groove, where only the cap and its shadow paint.
    const auto [left, right] = inkColumns (atStart, 0, 14, [] (juce::Colour c) { return c.getAlpha() > 0; });
    // (left + right + 1) / 2 is the centre of the inclusive ink range, which should fall on the
    // position 20.
    EXPECT_NEAR ((left + right + 1) / 2.0f, 20.0f, 1.0f);
    EXPECT_NEAR (right + 1 - left, 14.1f, 2.5f); // plus the shadow's soft edges
    // The light cap has an accent line of its own: look right of it.
    const auto grooveRightOfCap = atStart.getClippedImage ({ 30, 16, 270, 8 });
    // The clip covers x 30 onwards, past the cap, in rows 16 to 23 where the groove lies.
    EXPECT_EQ (inkColumns (grooveRightOfCap, 0, 8, isAccent).first, -1) << "no accent fill at the left end";

    const auto halfway = draw (150.0f);
    // Row 20 is the vertical middle of the 40 px bounds; the fill must start near the track's left
    // end and reach at least x 140, but stop before the position at 150.
    const auto [fillLeft, fillRight] = inkColumns (halfway, 20, 21, isAccent);
    EXPECT_LE (fillLeft, 24);
    EXPECT_GE (fillRight, 140);
    EXPECT_LT (fillRight, 150);
}

TEST_F (Keld3dDrawing, MissingSpritesFallBackToTheFlatLook)
{
    // The flat look with the same theme is the reference that every fallback must match pixel for
    // pixel.
    DrovakLookAndFeel flat (vx::theme::kKelpwickTheme);

    juce::TextButton button ("Undo");
    button.setBounds (0, 0, 80, 26);
    juce::ToggleButton toggle ("Link");
    toggle.setBounds (0, 0, 120, 24);
    toggle.getProperties().set ("drovakLed", true);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);

    using Draw = std::function<void (juce::LookAndFeel_V4&, juce::Graphics&)>;
    struct Case
    {
        const char* name;
        // A pointer to the Skin member to clear; nullptr leaves every sprite in place.
        juce::Image Keld3dLookAndFeel::Skin::*dropped;
        Draw draw;
    };
    const Case cases[] = {
        { "plain key", &Keld3dLookAndFeel::Skin::key,
          [&] (auto& l, auto& g) { l.drawButtonBackground (g, button, juce::Colours::red, true, false); } },
        { "switch", &Keld3dLookAndFeel::Skin::switchOff,
          [&] (auto& l, auto& g) { l.drawToggleButton (g, toggle, false, false); } },
        { "knob body", &Keld3dLookAndFeel::Skin::knobLight,
          [&] (auto& l, auto& g) { l.drawRotarySlider (g, 0, 0, 100, 60, 0.4f, 3.77f, 8.8f, knob); } },
        { "vertical fader (never drawn from sprites)", nullptr,
          [&] (auto& l, auto& g)
          { l.drawLinearSlider (g, 0, 0, 40, 120, 50.0f, 0.0f, 120.0f, juce::Slider::LinearVertical, vertical); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case uses a fresh look, so a dropped sprite does not affect later cases.
        LookWithoutSprites look (vx::theme::kKelpwickTheme);
        if (c.dropped != nullptr)
            look.drop (c.dropped);
        const auto got = paint (120, 120, [&] (auto& g) { c.draw (look, g); });
        const auto expected = paint (120, 120, [&] (auto& g) { c.draw (flat, g); });
        EXPECT_TRUE (samePixels (got, expected));
    }
}

TEST_F (Keld3dDrawing, KnobsWithoutNeedleSpriteDrawAVectorBodyAndDot)
{
    LookWithoutSprites look (vx::theme::kKelpwickTheme);
    look.drop (&Keld3dLookAndFeel::Skin::knobNeedleLight);

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // drovakModuleKnob is set, and the needle sprite is dropped above, so the vector body and dot
    // are drawn.
    knob.getProperties().set ("drovakModuleKnob", true);

    // 100 px square: D = 92, R = 46; pointing straight up (angle 0), the dot sits 0.51R above the
    // centre with a 0.3R diameter.
    const auto image =
        paint (100, 100, [&] (auto& g) { look.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, -1.0f, 1.0f, knob); });
    // Position 0.5 between -1 and 1 gives angle 0; 0.51 * 46 = 23.46, so the dot's centre pixel is
    // (50, 26).
    EXPECT_EQ (image.getPixelAt (50, (int) (50 - 0.51f * 46)), vx::theme::kKelpwickTheme.accentHot);
    // (50, 62) is 12 px below the centre, on the body and clear of the dot.
    EXPECT_EQ (image.getPixelAt (50, 62), vx::theme::chassisLight) << "light mode body";
    // The dot spans 23.46 +/- 6.9 px above the centre, so 36 px above it lies beyond the dot but
    // still inside the 46 px radius.
    EXPECT_EQ (image.getPixelAt (50, 50 - 36), vx::theme::chassisLight) << "no pointer line beyond the dot";

    look.setDarkMode (true);
    const auto dark =
        paint (100, 100, [&] (auto& g) { look.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, -1.0f, 1.0f, knob); });
    EXPECT_EQ (dark.getPixelAt (50, 62), vx::theme::bayDark) << "dark mode body";
}
