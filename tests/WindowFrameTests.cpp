// The standalone window's frame as the 3-D look draws it: body and title strip colours, the glyph
// buttons' placement, size and colour.
#include "LookTestSupport.h"

using namespace vx::looktest;

using WindowFrame = LookTest;

namespace
{
// Unpremultiplied colour of the most opaque pixel: the glyph's own colour and alpha.
juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int>* inkBounds = nullptr)
{
    // A read-only BitmapData lets getPixelColour read each pixel, and the two loops visit every
    // one of them.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Starting from transparent black means an image with no ink at all gives alpha 0. The strict
    // > keeps the first pixel found at the highest alpha, so ties go to the topmost row and then
    // the leftmost column.
    juce::Colour best = juce::Colours::transparentBlack;
    // This stays empty until a pixel passes the threshold, so an image without one hands back an
    // empty rectangle.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            if (c.getAlpha() > best.getAlpha())
                best = c;
            // Pixels at alpha 40 or below still count for the strongest colour but not for the
            // bounds, which keeps the faint anti-aliased fringe out of the measured size.
            if (c.getAlpha() > 40)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        }
    // The bounds are optional: callers that only want the colour pass nothing.
    if (inkBounds != nullptr)
        *inkBounds = bounds;
    return best;
}
} // namespace

TEST_F (WindowFrame, BodyAndTitleStripColours)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    // The final false keeps the window off the desktop. It is only a source of border sizes and
    // the component handed to the look.
    juce::DocumentWindow window ("Kelpwick", juce::Colours::transparentBlack, juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel (&look);
    window.setTitleBarHeight (26);
    window.setSize (300, 200);
    // The strip runs from the border's top edge down for the 26 px title bar. So stripBottom - 1
    // is its last row and stripBottom + 1 is the first body row: with a top border of 4, that is
    // rows 29 and 31.
    const auto border = window.getBorderThickness();
    const int stripBottom = border.getTop() + 26;

    // Only the look's background fill is painted, into an image the size of the window, so the
    // image coordinates match the window's.
    const auto draw = [&]
    { return paint (300, 200, [&] (auto& g) { look.fillResizableWindowBackground (g, 300, 200, border, window); }); };

    struct Case
    {
        const char* name;
        bool dark;
        juce::Colour skinChassis; // transparent: no skin
        juce::Colour body, strip;
    };
    const auto factoryStrip = juce::Colour (0xFF929390), darkChassis = juce::Colour (0xFF24262A);
    // Traced, without a skin light mode paints both parts in the factory colour, while dark mode
    // turns only the body black. A skin chassis replaces the strip in both modes, and replaces the
    // body in light mode only.
    const Case cases[] = {
        { "light", false, {}, factoryStrip, factoryStrip },
        { "dark", true, {}, juce::Colours::black, factoryStrip },
        { "dark, dark skin chassis", true, darkChassis, juce::Colours::black, darkChassis },
        { "light, dark skin chassis", false, darkChassis, darkChassis, darkChassis },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        look.setDarkMode (c.dark);
        const auto skin = skinWithAccent (juce::Colour (0xFF00FF88), c.skinChassis);
        // Passing nullptr when there is no skin clears the chassis the previous case set, so the
        // cases do not leak into one another.
        look.setSkinColours (c.skinChassis.isTransparent() ? nullptr : &skin);

        const auto image = draw();
        EXPECT_EQ (image.getPixelAt (150, stripBottom - 1), c.strip);
        EXPECT_EQ (image.getPixelAt (150, stripBottom + 1), c.body);
        EXPECT_EQ (image.getPixelAt (150, 198), c.body);
        // Rounded corners (radius 10): the very corners stay clear, top and bottom.
        for (auto corner : { juce::Point<int> (0, 0), { 299, 0 }, { 0, 199 }, { 299, 199 } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
        // Column 10 is where the radius-10 arc meets the straight top edge, so the top row there
        // is already strip colour.
        EXPECT_EQ (image.getPixelAt (10, 1), c.strip);
    }
    // The static title colours read what setSkinColours set (see the glyph test below), and the
    // last case's skin is a loop local, so the skin is cleared before the test ends.
    look.setSkinColours (nullptr);
    window.setLookAndFeel (nullptr);
}

TEST_F (WindowFrame, ButtonsSitAtTheRightEndCloseOutermost)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    // Flags of 0 give no buttons of its own; the window is only the argument that
    // positionDocumentWindowButtons takes.
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::TextButton minimise, maximise, close;

    struct Case
    {
        const char* name;
        bool withMinimise, withMaximise, withClose, onLeft;
        int minimiseX, maximiseX, closeX;
    };
    // Title bar at (5, 1), 300 wide, 26 high: the rightmost button ends 4 px before 305.
    const Case cases[] = {
        { "all three", true, true, true, false, 223, 249, 275 },
        { "minimise and close", true, false, true, false, 249, -1, 275 },
        { "minimise and close, asked for the left", true, false, true, true, 249, -1, 275 },
        { "maximise only", false, true, false, false, -1, 275, -1 },
        { "minimise only", true, false, false, true, 275, -1, -1 },
    };
    // Traced from the table, the rightmost button ends at 301 and so starts at 275, and each
    // further button sits 26 px to its left (249, then 223). onLeft changes nothing.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The bounds are reset each round, so a button the call failed to place cannot pass on
        // bounds left over from an earlier case, where close was also at 275.
        for (auto* b : { &minimise, &maximise, &close })
            b->setBounds ({});
        look.positionDocumentWindowButtons (window, 5, 1, 300, 26, c.withMinimise ? &minimise : nullptr,
                                            c.withMaximise ? &maximise : nullptr, c.withClose ? &close : nullptr,
                                            c.onLeft);
        const std::pair<const juce::TextButton*, int> expected[] = { { &minimise, c.minimiseX },
                                                                     { &maximise, c.maximiseX },
                                                                     { &close, c.closeX } };
        for (auto [button, x] : expected)
        {
            // Buttons marked -1 were not passed and are not checked. Every placed button is a 26
            // px square on the title bar's y of 1.
            if (x >= 0)
            {
                EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (x, 1, 26, 26));
            }
        }
    }

    // A real window lays out the buttons it made with this look.
    juce::DocumentWindow real ("Kelpwick", juce::Colours::transparentBlack,
                               juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    real.setLookAndFeel (&look);
    real.setTitleBarHeight (26);
    real.setSize (400, 300);
    ASSERT_NE (real.getCloseButton(), nullptr);
    ASSERT_NE (real.getMinimiseButton(), nullptr);
    const auto titleBar = real.getTitleBarArea();
    EXPECT_EQ (real.getCloseButton()->getBounds(),
               juce::Rectangle<int> (titleBar.getRight() - 30, titleBar.getY(), 26, 26));
    EXPECT_EQ (real.getMinimiseButton()->getRight(), real.getCloseButton()->getX());
    // No text: the button shows a drawn glyph instead.
    EXPECT_TRUE (real.getCloseButton()->getButtonText().isEmpty());
    real.setLookAndFeel (nullptr);
}

TEST_F (WindowFrame, GlyphsShapeSizeAndColour)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    // Each call makes a fresh button from the look and sets its state directly, with no mouse
    // involved, then paints it alone into a 26 x 26 image.
    const auto draw = [&] (int kind, juce::Button::ButtonState state = juce::Button::buttonNormal)
    {
        std::unique_ptr<juce::Button> button (look.createDocumentWindowButton (kind));
        button->setBounds (0, 0, 26, 26);
        button->setState (state);
        return paint (26, 26, [&] (auto& g) { button->paintEntireComponent (g, false); });
    };

    // Close: a cross of half-size r = 5.2 around (13, 13), lines 1.4 thick.
    juce::Rectangle<int> ink;
    const auto cross = strongestInk (draw (juce::DocumentWindow::closeButton), &ink);
    // The ink runs half a line width (0.7) past the cross's tips, so the edges are expected near
    // 7.1 and 18.9, within 1 px.
    EXPECT_NEAR (ink.getX(), 13 - 5.2 - 0.7, 1.0);
    EXPECT_NEAR (ink.getRight(), 13 + 5.2 + 0.7, 1.0);
    EXPECT_NEAR (ink.getY(), 13 - 5.2 - 0.7, 1.0);
    EXPECT_NEAR (ink.getBottom(), 13 + 5.2 + 0.7, 1.0);

    // Minimise and maximise: the same dash, one line high.
    for (int kind : { (int) juce::DocumentWindow::minimiseButton, (int) juce::DocumentWindow::maximiseButton })
    {
        juce::Rectangle<int> dash;
        strongestInk (draw (kind), &dash);
        // The dash is expected from about 7.8 to 18.2, with no half-width added, and centred on
        // row 13.
        EXPECT_NEAR (dash.getX(), 13 - 5.2, 1.0);
        EXPECT_NEAR (dash.getRight(), 13 + 5.2, 1.0);
        EXPECT_LE (dash.getHeight(), 3);
        EXPECT_NEAR (dash.getCentreY(), 13, 1);
    }

    // Alpha 1 while pressed, 0.95 under the mouse, 0.7 otherwise (same shape, so the same coverage).
    const auto idle = strongestInk (draw (juce::DocumentWindow::minimiseButton)).getFloatAlpha();
    const auto over =
        strongestInk (draw (juce::DocumentWindow::minimiseButton, juce::Button::buttonOver)).getFloatAlpha();
    const auto down =
        strongestInk (draw (juce::DocumentWindow::minimiseButton, juce::Button::buttonDown)).getFloatAlpha();
    // These are ratios to the pressed alpha: with a pressed peak of 255, idle is about 178 and
    // hover about 242.
    EXPECT_NEAR (idle / down, 0.7f, 0.02f);
    EXPECT_NEAR (over / down, 0.95f, 0.02f);

    // On the factory strip (bright) the glyphs are dark.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        // Only the RGB channels are compared, with a total difference of up to 12, so the glyph's
        // reduced alpha does not matter.
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                   + std::abs (a.getBlue() - b.getBlue())
               <= 12;
    };
    EXPECT_EQ (Keld3dLookAndFeel::titleGlyphColour(), juce::Colour (0xFF3D3D3D));
    EXPECT_TRUE (near (cross, juce::Colour (0xFF3D3D3D))) << cross.toString();

    // On a dark skin chassis they turn light.
    const auto skin = skinWithAccent (juce::Colour (0xFF00FF88), juce::Colour (0xFF24262A));
    look.setSkinColours (&skin);
    EXPECT_EQ (Keld3dLookAndFeel::titleStripColour(), juce::Colour (0xFF24262A));
    // A dark chassis becomes the strip colour, and the glyphs switch to the theme's
    // chassisTextDark.
    EXPECT_EQ (Keld3dLookAndFeel::titleGlyphColour(), vx::theme::chassisTextDark);
    EXPECT_TRUE (near (strongestInk (draw (juce::DocumentWindow::closeButton)), vx::theme::chassisTextDark));

    // A bright skin chassis keeps them dark.
    const auto bright = skinWithAccent (juce::Colour (0xFF00FF88), juce::Colour (0xFFD0D0D0));
    look.setSkinColours (&bright);
    EXPECT_EQ (Keld3dLookAndFeel::titleGlyphColour(), juce::Colour (0xFF3D3D3D));
    // bright is a local, so the skin is cleared before it goes out of scope.
    look.setSkinColours (nullptr);
}
