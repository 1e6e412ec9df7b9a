// The flat look-and-feel and the context-menu look: font mapping, colour scheme and the shared theme
// colours, and their drawing, checked on pixels of images drawn without a window.
#include "lookandfeel/ContextMenuLookAndFeel.h"
#include "lookandfeel/DrovakLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using vx::theme::kNeutrals;

// The factory accent. With no skin and no accent variant, the tests expect it in vx::theme::accent
// and in the scheme's accent colours.
const juce::Colour factoryAccent { 0xFFFD3D01 };
// The accent that setAccentVariant (true) puts in place when no skin is applied.
const juce::Colour greenAccent { 0xFF3F6F68 };

// Opens the look's typefaces and theme copy to the tests.
struct ExposedLook : DrovakLookAndFeel
{
    // Built on the factory theme, so every test's look starts from the same theme copy.
    ExposedLook() : DrovakLookAndFeel (vx::theme::kKelpwickTheme) {}
    using DrovakLookAndFeel::greenAccent;
    using DrovakLookAndFeel::theme;
    using DrovakLookAndFeel::typefaceBold;
    using DrovakLookAndFeel::typefaceItalic;
    using DrovakLookAndFeel::typefaceMedium;
    using DrovakLookAndFeel::typefaceMono;
    using DrovakLookAndFeel::typefaceSemiBold;
};

// No colour here equals either accent, so a test can tell whether a colour came from the skin or
// from the factory theme.
const vx::theme::SkinColours testSkin { juce::Colour (0xFF00FF88), juce::Colour (0xFF506070), juce::Colour (0xFF595454),
                                        juce::Colour (0xFF46474B), juce::Colour (0xFF979795) };

// Every test starts from the factory colours and leaves them so: the theme globals are process-wide.
class FlatLook : public ::testing::Test
{
protected:
    void SetUp() override { resetGlobals(); }

    void TearDown() override
    {
        // Takes out any look a test made the default before the fixture's look is destroyed.
        DrovakLookAndFeel::installAsDefault (nullptr);
        resetGlobals();
    }

    static void resetGlobals()
    {
        // A temporary look, used only for writing the process-wide globals. Clearing skinColours
        // as well is needed, because removing a skin keeps its colours.
        DrovakLookAndFeel reset (vx::theme::kKelpwickTheme);
        reset.setSkinColours (nullptr);
        reset.setAccentVariant (false);
        vx::theme::skinColours = {};
    }

    static juce::Image draw (int w, int h, const std::function<void (juce::Graphics&)>& painter)
    {
        // Cleared to transparent, so alpha shows exactly what the painter drew.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        painter (g);
        return image;
    }

    static bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        // Images of different sizes never count as the same.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Bounds of the pixels whose alpha is above the threshold, optionally only from column fromX on.
    static juce::Rectangle<int> inkBounds (const juce::Image& image, int alphaAbove = 8, int fromX = 0)
    {
        // Starts from an inverted range; if no pixel passes, right stays -1 and an empty rectangle
        // is returned.
        int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = fromX; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > alphaAbove)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        // The right and bottom edges are exclusive, hence the + 1: a single ink pixel at (5, 7)
        // gives a rectangle at (5, 7) of size 1 x 1.
        return right < 0 ? juce::Rectangle<int>()
                         : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    }

    // The highest alpha in the image; 0 means nothing was drawn.
    static int maxAlpha (const juce::Image& image)
    {
        int most = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                most = juce::jmax (most, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
        return most;
    }

    static void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const juce::String& what)
    {
        // The tolerance applies to each channel separately, alpha included, in 0..255 units.
        const auto near = [&] (int a, int b) { return std::abs (a - b) <= tolerance; };
        EXPECT_TRUE (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
                     && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
            << what << ": got " << actual.toString() << ", expected " << expected.toString();
    }

    ExposedLook look;
};

//==============================================================================
TEST_F (FlatLook, EveryFontMapsToItsEmbeddedTypeface)
{
    // ASSERT so that the name checks below never dereference a null typeface.
    ASSERT_NE (look.typefaceMedium, nullptr);
    ASSERT_NE (look.typefaceSemiBold, nullptr);
    ASSERT_NE (look.typefaceBold, nullptr);
    ASSERT_NE (look.typefaceMono, nullptr);
    ASSERT_NE (look.typefaceItalic, nullptr);
    // The semi-bold and bold faces come from one family; the mono and italic faces come from other
    // families.
    EXPECT_EQ (look.typefaceSemiBold->getName(), "Chakra Petch");
    EXPECT_EQ (look.typefaceBold->getName(), "Chakra Petch");
    EXPECT_EQ (look.typefaceMono->getName(), "Share Tech Mono");
    EXPECT_EQ (look.typefaceItalic->getName(), "Zilla Slab");

    // The default sans name, combined with style strings, tests mapping by style rather than by
    // family.
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    struct Case
    {
        const char* what;
        juce::Font font;
        juce::Typeface* expected;
    };
    // Together the cases fix the precedence: a monospaced family name beats bold or italic, italic
    // beats bold, a Medium style still maps to the semi-bold face, and unknown families fall back
    // to semi-bold.
    const Case cases[] = {
        { "plain", juce::Font (12.0f), look.typefaceSemiBold.get() },
        { "bold", juce::Font (12.0f, juce::Font::bold), look.typefaceBold.get() },
        { "italic", juce::Font (12.0f, juce::Font::italic), look.typefaceItalic.get() },
        { "style Bold Italic: italic before bold", juce::Font (sans, "Bold Italic", 12.0f), look.typefaceItalic.get() },
        { "Courier New bold italic: name first",
          juce::Font ("Courier New", 12.0f, juce::Font::bold | juce::Font::italic), look.typefaceMono.get() },
        { "generic monospaced name", juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain),
          look.typefaceMono.get() },
        { "mono in any case", juce::Font ("DejaVu Sans mono", 12.0f, juce::Font::plain), look.typefaceMono.get() },
        { "style Medium is never the medium face", juce::Font (sans, "Medium", 12.0f), look.typefaceSemiBold.get() },
        { "unknown family", juce::Font ("Helvetica", 12.0f, juce::Font::plain), look.typefaceSemiBold.get() },
    };

    // Compared by pointer, so the look has to return the very typeface objects it holds.
    for (auto& c : cases)
        EXPECT_EQ (look.getTypefaceForFont (c.font).get(), c.expected) << c.what;
}

TEST_F (FlatLook, ButtonAndComboFontsFollowTheHeight)
{
    juce::TextButton button;
    // Heights up to 20 keep 10.5, while 25 and 40 give 11 and 13; every size uses the bold face.
    for (auto [height, expected] : { std::pair { 8, 10.5f }, { 20, 10.5f }, { 25, 11.0f }, { 40, 13.0f } })
    {
        const auto font = look.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), expected) << "button " << height;
        EXPECT_EQ (look.getTypefaceForFont (font).get(), look.typefaceBold.get());
    }

    juce::ComboBox box;
    // The combo font is 0.62 x height, capped at 11.5: 10 gives 6.2, 18 gives 11.16, and 19 would
    // give 11.78 and so is capped.
    for (auto [height, expected] : { std::pair { 10, 6.2f }, { 18, 11.16f }, { 19, 11.5f }, { 60, 11.5f } })
    {
        box.setSize (80, height);
        const auto font = look.getComboBoxFont (box);
        EXPECT_NEAR (font.getHeight(), expected, 1.0e-4f) << "box " << height;
        EXPECT_EQ (look.getTypefaceForFont (font).get(), look.typefaceMono.get());
    }
}

// The framework asks only the default look for typefaces and caches them by font name, and JUCE 7 also
// keeps laid-out text by font name and text: a plain label must still come out in the embedded face
// after the same text was drawn in a system font under the framework's own look.
TEST_F (FlatLook, PlainLabelRendersInEmbeddedChakraPetch)
{
    const juce::String text ("KELPWICK 120");
    const juce::Rectangle<int> area (0, 0, 160, 24);
    const auto drawText = [&] (const juce::Font& font)
    {
        return draw (160, 24,
                     [&] (juce::Graphics& g)
                     {
                         g.setFont (font);
                         g.setColour (juce::Colours::white);
                         g.drawFittedText (text, area, juce::Justification::centredLeft, 1, 1.0f);
                     });
    };
    // Reference image drawn directly in the embedded semi-bold face.
    const auto embedded = drawText (juce::Font (look.typefaceSemiBold).withHeight (16.0f));

    // With the framework's own look as default, this render fills its caches with the system face
    // for the same name and text.
    DrovakLookAndFeel::installAsDefault (nullptr);
    const auto system = drawText (juce::Font (16.0f));
    // The reference needs real ink, and the two faces have to differ, or the final comparison
    // would prove nothing.
    ASSERT_GT (maxAlpha (embedded), 200);
    ASSERT_FALSE (sameImage (system, embedded)) << "the test needs a system font that differs";

    // Once installed, a plain or bold Font of any family resolves to the embedded faces.
    DrovakLookAndFeel::installAsDefault (&look);
    EXPECT_EQ (juce::Font (16.0f).getTypefacePtr().get(), look.typefaceSemiBold.get());
    EXPECT_EQ (juce::Font (16.0f, juce::Font::bold).getTypefacePtr().get(), look.typefaceBold.get());

    juce::Label label ("", "Kelpwick 120");
    label.setBounds (area);
    label.setFont (juce::Font (16.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    // The label, drawn through the component path, has to match the embedded reference pixel for
    // pixel.
    EXPECT_TRUE (sameImage (label.createComponentSnapshot (area, true, 1.0f), embedded));
}

TEST_F (FlatLook, LookDestroyedWhileDefaultLeavesTheFrameworksLook)
{
    {
        DrovakLookAndFeel transient (vx::theme::kKelpwickTheme);
        DrovakLookAndFeel::installAsDefault (&transient);
        juce::Label label ("", "text");
        label.setSize (60, 20);
        (void) label.createComponentSnapshot (label.getLocalBounds());
    }

    // A null cast means that after the transient look was destroyed, the default is no longer a
    // DrovakLookAndFeel.
    EXPECT_EQ (dynamic_cast<DrovakLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    juce::Label label ("", "text");
    label.setSize (60, 20);
    // A label still draws something under whatever default remains.
    EXPECT_GT (maxAlpha (label.createComponentSnapshot (label.getLocalBounds())), 0);
}

//==============================================================================
TEST_F (FlatLook, ColourSchemeOfTheFactoryTheme)
{
    const juce::Colour n0 = kNeutrals[0], n1 = kNeutrals[1], n2 = kNeutrals[2], n3 = kNeutrals[3];
    // Each row pairs a colour id with the colour the factory scheme must give it.
    const std::pair<int, juce::Colour> rows[] = {
        { juce::ResizableWindow::backgroundColourId, kNeutrals[5] },
        { juce::Slider::textBoxTextColourId, kNeutrals[14] },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::Label::textColourId, n0 },
        { juce::TextButton::buttonColourId, n3 },
        { juce::TextButton::textColourOffId, n1 },
        { juce::TextButton::buttonOnColourId, factoryAccent },
        { juce::TextButton::textColourOnId, juce::Colour (0xFF12151B) },
        { juce::ToggleButton::textColourId, n2 },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xFF3D3D3D) },
        { juce::ComboBox::textColourId, factoryAccent },
        { juce::ComboBox::outlineColourId, juce::Colour (0xFF000000) },
        { juce::ComboBox::arrowColourId, n2 },
        { juce::PopupMenu::backgroundColourId, kNeutrals[6] },
        { juce::PopupMenu::textColourId, n0 },
        { juce::PopupMenu::highlightedBackgroundColourId, factoryAccent.withAlpha (0.3f) },
        { juce::PopupMenu::highlightedTextColourId, n0 },
        { juce::TooltipWindow::backgroundColourId, kNeutrals[7] },
        { juce::TooltipWindow::textColourId, n0 },
    };
    // The id is printed in hex on failure, to show which row broke.
    for (auto [id, colour] : rows)
        EXPECT_EQ (look.findColour (id), colour) << juce::String::toHexString (id);
}

TEST_F (FlatLook, SkinColoursDriveTheGlobalsAndTheAccentsOfTheScheme)
{
    // Applying a skin writes the shared theme globals as well as this look's scheme.
    look.setSkinColours (&testSkin);

    EXPECT_TRUE (vx::theme::skinActive);
    EXPECT_EQ (vx::theme::accent, testSkin.accent);
    EXPECT_EQ (vx::theme::accentFill, testSkin.accent);
    EXPECT_EQ (vx::theme::chassisLight, testSkin.chassis);
    // chassisDark stays black whatever the skin.
    EXPECT_EQ (vx::theme::chassisDark, juce::Colour (0xFF000000));
    EXPECT_EQ (vx::theme::bayLight, testSkin.bay);
    EXPECT_EQ (vx::theme::bayDark, testSkin.bay);
    EXPECT_EQ (vx::theme::skinColours.modules, testSkin.modules);
    EXPECT_EQ (look.findColour (juce::ComboBox::textColourId), testSkin.accent);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), testSkin.accent.withAlpha (0.3f));
    EXPECT_EQ (look.findColour (juce::TextButton::buttonOnColourId), testSkin.accent);
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOnId), juce::Colour (0xFF12151B));
    // The screen colours keep their factory value under a skin.
    EXPECT_EQ (look.theme.screenTop, juce::Colour (0xFF3D3D3D));

    look.setSkinColours (nullptr);

    EXPECT_FALSE (vx::theme::skinActive);
    // The skin's colours stay in skinColours after removal, which is why resetGlobals clears them
    // by hand.
    EXPECT_EQ (vx::theme::skinColours.accent, testSkin.accent) << "the removed skin's colours are kept";
    EXPECT_EQ (vx::theme::skinColours.chassis, testSkin.chassis);
    // With the skin gone, the accent and chassis globals return to their factory values.
    EXPECT_EQ (vx::theme::accent, factoryAccent);
    EXPECT_EQ (vx::theme::accentFill, factoryAccent);
    EXPECT_EQ (vx::theme::chassisLight, juce::Colour (0xFF929390));
    EXPECT_EQ (vx::theme::bayLight, juce::Colour (0xFF3D3D3D));
    EXPECT_EQ (vx::theme::bayDark, juce::Colour (0xFF3D3D3D));
    EXPECT_EQ (look.findColour (juce::ComboBox::textColourId), factoryAccent);
}

TEST_F (FlatLook, AccentVariantWaitsWhileASkinIsApplied)
{
    look.setSkinColours (&testSkin);
    // The variant is recorded but does not take effect while the skin is applied.
    look.setAccentVariant (true);

    EXPECT_EQ (vx::theme::accent, testSkin.accent);
    EXPECT_EQ (look.theme.accentHot, testSkin.accent);
    EXPECT_EQ (look.findColour (juce::ComboBox::textColourId), testSkin.accent);

    look.setSkinColours (nullptr);

    // Removing the skin brings in the variant chosen earlier: the green accent.
    EXPECT_EQ (vx::theme::accent, greenAccent);
    EXPECT_EQ (vx::theme::accentFill, greenAccent);
    EXPECT_EQ (look.theme.accentDim, greenAccent);
    EXPECT_EQ (look.findColour (juce::ComboBox::textColourId), greenAccent);

    // A skin always starts from the factory theme, whatever the variant.
    look.setSkinColours (&testSkin);
    EXPECT_EQ (look.theme.textOnAccent, vx::theme::kKelpwickTheme.textOnAccent);
    EXPECT_EQ (look.theme.accentFill, testSkin.accent);
}

TEST_F (FlatLook, LooksShareTheGlobalsButKeepTheirOwnTheme)
{
    // A second look of the same type, to show that the globals follow whichever look wrote last.
    ExposedLook other;
    look.setAccentVariant (true);
    EXPECT_EQ (vx::theme::accent, greenAccent);

    // other's call resets the globals to the factory accent, yet look's own theme and scheme keep
    // the green one.
    other.setAccentVariant (false);
    EXPECT_EQ (vx::theme::accent, factoryAccent);
    EXPECT_EQ (look.theme.accent, greenAccent);
    EXPECT_EQ (look.findColour (juce::ComboBox::textColourId), greenAccent);

    // The window's menu look only has its accent re-chosen after a skin: it keeps the factory band.
    ContextMenuLookAndFeel menu (vx::theme::kKelpwickTheme);
    other.setSkinColours (&testSkin);
    // Called after other's skin was applied; the menu's highlight still comes back as the factory
    // accent, not the skin's.
    menu.setAccentVariant (false);
    EXPECT_EQ (menu.findColour (juce::PopupMenu::highlightedBackgroundColourId), factoryAccent.withAlpha (0.3f));
    const auto item = draw (
        100, 24,
        [&] (juce::Graphics& g) {
            // Not a separator, active and highlighted, with no text, so only the band is drawn.
            menu.drawPopupMenuItem (g, { 0, 0, 100, 24 }, false, true, true, false, false, "", "", nullptr, nullptr);
        });
    // The band is drawn at alpha 0.18 even though the highlight colour id holds 0.3.
    expectNear (item.getPixelAt (50, 12), factoryAccent.withAlpha (0.18f), 6, "highlight under a skin");
}

//==============================================================================
TEST_F (FlatLook, ButtonBodyColours)
{
    struct Case
    {
        const char* what;
        bool on, trigger, dim;
        // The expected colour at a relative height t, from 0 at the top to 1 at the bottom.
        std::function<juce::Colour (float t)> expected; // at relative height t
    };
    const auto gradient = [] (juce::Colour top, juce::Colour bottom)
    { return [=] (float t) { return top.interpolatedWith (bottom, t); }; };
    const auto flat = [] (juce::Colour c) { return [=] (float) { return c; }; };
    // On wins over dim, whatever the trigger style; dim alone draws the accent fading from alpha
    // 0.35 to 0.18.
    const Case cases[] = {
        { "off", false, false, false, gradient (kNeutrals[3], kNeutrals[4]) },
        { "on", true, false, false, flat (factoryAccent) },
        { "on and dim", true, false, true, flat (factoryAccent) },
        { "on trigger", true, true, false, flat (factoryAccent) },
        { "dim", false, false, true, gradient (factoryAccent.withAlpha (0.35f), factoryAccent.withAlpha (0.18f)) },
    };

    for (auto& c : cases)
    {
        juce::TextButton button;
        button.setSize (80, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        // Styles reach the look through component properties, not through colour ids.
        if (c.trigger)
            button.getProperties().set ("drovakStyle", "trigger");
        if (c.dim)
            button.getProperties().set ("drovakDim", true);

        const auto image =
            draw (80, 30,
                  [&] (juce::Graphics& g) { look.drawButtonBackground (g, button, juce::Colours::red, false, false); });
        for (int y : { 8, 15, 22 })
            expectNear (image.getPixelAt (40, y), c.expected ((y + 0.5f - 0.5f) / 29.0f), 3,
                        juce::String (c.what) + " row " + juce::String (y));
    }
}

TEST_F (FlatLook, TriggerHoverBrightensTheEndsButNotTheMiddleStop)
{
    juce::TextButton button;
    button.setSize (80, 30);
    button.getProperties().set ("drovakStyle", "trigger");
    const auto body = [&] (bool over, bool down)
    { return draw (80, 30, [&] (juce::Graphics& g) { look.drawButtonBackground (g, button, {}, over, down); }); };
    // Normal, hover and pressed bodies, for comparing brightness at fixed rows.
    const auto normal = body (false, false), hover = body (true, false), pressed = body (true, true);

    // Row 16 lies on the 0.55 stop (N 16); row 6 is between the top and the stop.
    expectNear (hover.getPixelAt (40, 16), kNeutrals[16], 2, "hover stop");
    expectNear (pressed.getPixelAt (40, 16), kNeutrals[16], 2, "pressed stop");
    const auto top = [] (const juce::Image& i) { return i.getPixelAt (40, 6).getBrightness(); };
    EXPECT_LT (top (normal), top (hover));
    EXPECT_LT (top (hover), top (pressed));
    // Hover brightens neutral 15 by 0.06 and then blends it towards neutral 16 by 6 / 29 / 0.55,
    // about 0.376, at row 6.
    expectNear (hover.getPixelAt (40, 6),
                kNeutrals[15].brighter (0.06f).interpolatedWith (kNeutrals[16], 6.0f / 29.0f / 0.55f), 3, "hover top");

    // The bottom shade is there whether on or off.
    EXPECT_LT (normal.getPixelAt (40, 27).getRed(), 20);
    // Turned on, so the bottom shade is checked over the accent fill too.
    button.setToggleState (true, juce::dontSendNotification);
    // The shade darkens the accent's red below 70 % of its value.
    EXPECT_LT (body (false, false).getPixelAt (40, 27).getRed(), 0.7f * factoryAccent.getRed());
}

TEST_F (FlatLook, ButtonTextIsCapitalsAndDimmedWhenDisabled)
{
    const auto text = [&] (const juce::String& words, bool trigger, bool enabled)
    {
        juce::TextButton button (words);
        button.setSize (120, 40);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setEnabled (enabled);
        if (trigger)
            button.getProperties().set ("drovakStyle", "trigger");
        return draw (120, 40, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
    };

    for (bool trigger : { false, true })
    {
        // Lower-case and upper-case text draw identically, in both styles.
        EXPECT_TRUE (sameImage (text ("go on", trigger, true), text ("GO ON", trigger, true))) << trigger;
        EXPECT_GT (maxAlpha (text ("GO", trigger, true)), 250);
        // Disabled text is drawn at half alpha: 255 x 0.5 is about 128.
        EXPECT_NEAR (maxAlpha (text ("GO", trigger, false)), 128, 2);
    }
}

TEST_F (FlatLook, TriggerTextIsLetterSpacedAndCentred)
{
    juce::TextButton button ("AB");
    button.setSize (120, 40);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.getProperties().set ("drovakStyle", "trigger");
    const auto ink =
        inkBounds (draw (120, 40, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); }));

    const auto font = juce::Font (look.typefaceBold).withHeight (16.0f);
    // The two glyph widths plus 0.34 x 16 = 5.44 px of letter spacing at a 16 px bold font.
    const float width = font.getStringWidthFloat ("A") + font.getStringWidthFloat ("B") + 0.34f * 16.0f;
    EXPECT_NEAR (ink.getWidth(), width, 3.0f);
    EXPECT_NEAR (ink.getCentreX(), 60.0f, 1.5f);
    EXPECT_EQ (ink.getBottom(), 25) << "letters stand on the baseline, round ((40 + 0.62 x 16) / 2)";
}

TEST_F (FlatLook, StarReplacesTheTextAndPointsLeft)
{
    const auto star = [&] (const juce::String& text, int w, int h)
    {
        juce::TextButton button (text);
        button.setSize (w, h);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.getProperties().set ("drovakStar", true);
        return draw (w, h, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
    };

    // With the star property set, the button's text is ignored.
    EXPECT_TRUE (sameImage (star ("Favourite", 40, 40), star ("", 40, 40)));

    // 60 x 30: outer radius 9 from the centre (30, 15); the point faces left, the right side is an inner corner.
    const auto wide = star ("", 60, 30);
    // Six pixels left of centre lies inside the left-facing point.
    EXPECT_GT (wide.getPixelAt (24, 15).getAlpha(), 200);
    EXPECT_EQ (wide.getPixelAt (30, 6).getAlpha(), 0) << "no point straight up";
    EXPECT_EQ (wide.getPixelAt (19, 15).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (37, 15).getAlpha(), 0);
    // The leftmost ink sits at the outer radius: 30 - 9 = 21.
    EXPECT_NEAR (inkBounds (wide).getX(), 21, 1);
}

TEST_F (FlatLook, ToggleLampSwitchAndLabelPositions)
{
    struct Case
    {
        bool led, on;
        float trackX;
        int labelX;
    };
    // The LED lamp moves the switch track 14.5 px to the right and the label from 27 to 42.
    for (auto c : { Case { true, true, 14.5f, 42 }, Case { true, false, 14.5f, 42 }, Case { false, true, 0.0f, 27 },
                    Case { false, false, 0.0f, 27 } })
    {
        juce::ToggleButton toggle ("H");
        toggle.setSize (150, 21);
        toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        toggle.setToggleState (c.on, juce::dontSendNotification);
        if (c.led)
            toggle.getProperties().set ("drovakLed", true);
        const auto image = draw (150, 21, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, false, false); });
        const juce::String what = juce::String ("led ") + (c.led ? "on" : "off") + ", toggle " + (c.on ? "on" : "off");

        const int cy = 10; // 21 / 2, truncated
        if (c.led)
            expectNear (image.getPixelAt (6, cy), c.on ? factoryAccent : juce::Colour (0xFF12151B), 2, what + " lamp");

        // The thumb centre sits 15 px into the track when on and 5 px when off: about 29.5 for an
        // LED toggle that is on.
        const int thumbX = juce::roundToInt (c.trackX + (c.on ? 15.0f : 5.0f));
        if (c.on)
            expectNear (image.getPixelAt (thumbX, cy), factoryAccent, 2, what + " thumb");
        else
            EXPECT_GT (image.getPixelAt (thumbX, cy).getRed(), 0x60) << what << " thumb";

        // The search starts 23 px after the track start, so the switch's own ink is not taken for
        // the label.
        const auto label = inkBounds (image, 8, juce::roundToInt (c.trackX) + 23);
        EXPECT_GE (label.getX(), c.labelX) << what;
        EXPECT_LE (label.getX(), c.labelX + 3) << what;
    }

    juce::ToggleButton toggle ("Keys");
    toggle.setSize (120, 20);
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.getProperties().set ("drovakLed", true);
    const auto paint = [&]
    { return draw (120, 20, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, true, true); }); };
    const auto enabled = paint();
    toggle.setEnabled (false);
    // The toggle is drawn hovered and pressed both times, so only the enabled state changes.
    EXPECT_TRUE (sameImage (enabled, paint())) << "a disabled toggle looks the same";
}

TEST_F (FlatLook, StatusLampIsSixPixelsWhateverTheArea)
{
    for (auto area : { juce::Rectangle<float> (0, 0, 40, 40), juce::Rectangle<float> (10, 10, 6, 6) })
    {
        const auto off = inkBounds (draw (
            40, 40, [&] (juce::Graphics& g) { DrovakLookAndFeel::drawStatusLed (g, area, false, factoryAccent); }));
        // Off, the lamp is 6 px wide and centred on the area, even in the 40 px area.
        EXPECT_EQ (off.getWidth(), 6);
        EXPECT_EQ (off.getCentre(), area.getCentre().roundToInt());

        const auto on = inkBounds (draw (
            40, 40, [&] (juce::Graphics& g) { DrovakLookAndFeel::drawStatusLed (g, area, true, factoryAccent); }));
        // On, the ink grows to about 13 px wide around the 6 px lamp.
        EXPECT_NEAR (on.getWidth(), 13, 1);
    }
}

//==============================================================================
TEST_F (FlatLook, KnobPointerAndValueArcFollowTheValue)
{
    // Angles in radians from straight up, clockwise, as at () maps them with sin for x and a
    // negated cos for y.
    const float start = -2.4f, end = 2.4f;
    juce::Slider slider;
    // Strong red with low green, as the factory accent's arc would show.
    const auto isAccent = [] (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > 200 && c.getGreen() < 120; };

    for (float proportion : { 0.0f, 0.001f, 0.5f, 1.0f })
    {
        const auto image =
            draw (60, 60,
                  [&] (juce::Graphics& g) { look.drawRotarySlider (g, 0, 0, 60, 60, proportion, start, end, slider); });

        int accentPixels = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                accentPixels += isAccent (image.getPixelAt (x, y)) ? 1 : 0;
        // At proportion 0 and 0.001 no accent arc shows at all.
        if (proportion <= 0.001f)
            EXPECT_EQ (accentPixels, 0) << proportion;
        else
            EXPECT_GT (accentPixels, 20) << proportion;

        // The pointer runs from 6 to 20.4 px from the centre along the value angle.
        const float angle = start + proportion * (end - start);
        // Subtracting 0.5 picks the pixel whose centre lies nearest the point on the ray.
        const auto at = [&] (float radius, float a)
        {
            return image.getPixelAt (juce::roundToInt (30.0f + radius * std::sin (a) - 0.5f),
                                     juce::roundToInt (30.0f - radius * std::cos (a) - 0.5f));
        };
        EXPECT_GT (at (13.0f, angle).getRed(), 0x80) << proportion;
        // The opposite direction from the centre has to stay dark, so the pointer has only one
        // end.
        EXPECT_LT (at (13.0f, angle + juce::MathConstants<float>::pi).getRed(), 0x50) << proportion;
    }
}

TEST_F (FlatLook, KnobIsACircleOnTheSmallerSideCentredInItsArea)
{
    juce::Slider slider;
    const auto image = draw (
        100, 60, [&] (juce::Graphics& g) { look.drawRotarySlider (g, 0, 0, 100, 60, 0.0f, -2.4f, 2.4f, slider); });
    // Track radius 28.05, 2.7 px wide: the outermost ink is 29.4 px from the centre (50, 30).
    const auto ink = inkBounds (image, 4);
    // Centre x is 50, so the ink spans 50 - 29.4 = 20.6 to 79.4; the top sits at 30 - 29.4 = 0.6.
    EXPECT_NEAR (ink.getX(), 21, 1);
    EXPECT_NEAR (ink.getRight(), 79, 1);
    EXPECT_NEAR (ink.getY(), 1, 1);
}

TEST_F (FlatLook, HorizontalSliderFillAndThumb)
{
    juce::Slider slider;
    const auto at = [&] (float position)
    {
        return draw (200, 20,
                     [&] (juce::Graphics& g) {
                         look.drawLinearSlider (g, 10, 0, 180, 20, position, 10.0f, 190.0f,
                                                juce::Slider::LinearHorizontal, slider);
                     });
    };

    // A position below the slider's minimum of 10 draws no fill either.
    for (float position : { 10.0f, 4.0f })
        expectNear (at (position).getPixelAt (40, 10), juce::Colour (0xFF12151B), 2, "no fill at the start");

    const auto half = at (100.0f);
    // Left of the thumb at position 100, the groove is filled bright.
    EXPECT_GT (half.getPixelAt (90, 10).getRed(), 0xE0);
    expectNear (half.getPixelAt (150, 10), juce::Colour (0xFF12151B), 2, "groove right of the thumb");

    // Thumb 6 x 12 centred on the position: x 97..103, y 4..16.
    expectNear (half.getPixelAt (100, 5), juce::Colour (0xFF9D9E9B), 2, "thumb");
    // Two pixels above the thumb and two past its right edge there is nothing drawn.
    EXPECT_EQ (half.getPixelAt (100, 2).getAlpha(), 0);
    EXPECT_EQ (half.getPixelAt (105, 6).getAlpha(), 0);
}

//==============================================================================
TEST_F (FlatLook, ComboTextSitsLeftOfTheArrowInTheBoxsColour)
{
    juce::ComboBox box;
    // The box needs this look so that positionComboBoxText can read its colour; it is detached
    // again before the box is destroyed.
    box.setLookAndFeel (&look);
    box.setSize (100, 24);
    box.setColour (juce::ComboBox::textColourId, juce::Colours::yellow);
    juce::Label label;
    look.positionComboBoxText (box, label);

    // In a 100 x 24 box the label starts at 8 and ends at 86, leaving 14 px for the arrow, with 1
    // px above and below.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 78, 22));
    // 0.62 x 24 = 14.88, capped at 11.5, as in getComboBoxFont.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 11.5f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::yellow);
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    box.setLookAndFeel (nullptr);
}

TEST_F (FlatLook, LabelsAreCapitalsExceptInsideAComboBox)
{
    juce::ComboBox box;
    box.setSize (100, 24);
    const auto render = [&] (const juce::String& text, bool inBox)
    {
        juce::Label label ("", text);
        label.setSize (100, 24);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        if (inBox)
            box.addChildComponent (label);
        auto image = draw (100, 24, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
        // Removed before the label goes out of scope, so the box never holds a destroyed child.
        box.removeChildComponent (&label);
        return image;
    };

    EXPECT_TRUE (sameImage (render ("off 1/16 user", false), render ("OFF 1/16 USER", false)));
    // Inside a combo box the text keeps its case, so the two renders differ.
    EXPECT_FALSE (sameImage (render ("off", true), render ("OFF", true)));
}

TEST_F (FlatLook, LabelLinesComeFromTheFontHeight)
{
    DrovakLookAndFeel::installAsDefault (&look);
    // Counts separate bands of rows with ink, that is, lines of text.
    const auto bands = [&] (float fontHeight)
    {
        juce::Label label ("", "Stutter gate filter crush");
        label.setSize (90, 30);
        label.setFont (juce::Font (fontHeight));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        const auto image = draw (90, 30, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
        int count = 0;
        bool inInk = false;
        for (int y = 0; y < 30; ++y)
        {
            bool rowHasInk = false;
            for (int x = 0; x < 90 && ! rowHasInk; ++x)
                rowHasInk = image.getPixelAt (x, y).getAlpha() > 60;
            count += (rowHasInk && ! inInk) ? 1 : 0;
            inInk = rowHasInk;
        }
        return count;
    };
    // At 12 px the text wraps onto two lines in 90 x 30; at 31 px only one line fits.
    EXPECT_EQ (bands (12.0f), 2);
    EXPECT_EQ (bands (31.0f), 1);
}

TEST_F (FlatLook, EmbossedLabelAddsOnePixelLayersAndDimsEveryLayerWhenDisabled)
{
    DrovakLookAndFeel::installAsDefault (&look);
    const auto render = [&] (bool emboss, bool enabled)
    {
        juce::Label label ("", "KELP");
        label.setSize (80, 30);
        label.setFont (juce::Font (20.0f));
        label.setJustificationType (juce::Justification::centred);
        // The text colour is fully transparent, so whatever shows comes from the emboss layers.
        label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.0f));
        label.getProperties().set ("drovakEmboss", emboss);
        label.setEnabled (enabled);
        return draw (80, 30, [&] (juce::Graphics& g) { look.drawLabel (g, label); });
    };

    // The text layer is transparent here, so only the engraving shows.
    EXPECT_EQ (maxAlpha (render (false, true)), 0);
    const auto on = render (true, true), off = render (true, false);
    // Where the white layer lies over the black one: 0.45 + 0.18 x 0.55, and with every alpha halved.
    EXPECT_NEAR (maxAlpha (on), juce::roundToInt ((0.45f + 0.18f * 0.55f) * 255.0f), 2);
    EXPECT_NEAR (maxAlpha (off), juce::roundToInt ((0.225f + 0.09f * 0.775f) * 255.0f), 2);
    // Disabling changes the alphas only, never where the ink lies.
    EXPECT_EQ (inkBounds (on, 0), inkBounds (off, 0));
}

//==============================================================================
TEST_F (FlatLook, ScreenBackgroundFillOrChassisColour)
{
    struct Case
    {
        const char* what;
        bool dark;
        juce::Colour fill;
        bool skin;
        juce::Colour expected;
    };
    // A transparent fill is replaced by the chassis colour for light or dark (or by the skin's
    // chassis); any other fill is used as it is.
    const Case cases[] = {
        { "light, clear", false, juce::Colours::transparentBlack, false, juce::Colour (0xFF929390) },
        { "dark, clear", true, juce::Colours::transparentBlack, false, juce::Colour (0xFF000000) },
        { "light, clear, skin", false, juce::Colours::transparentBlack, true, testSkin.chassis },
        { "dark, pad grey", true, vx::theme::padGrey, false, vx::theme::padGrey },
        { "light, half red", false, juce::Colour (0x80FF0000), true, juce::Colour (0x80FF0000) },
    };

    for (auto& c : cases)
    {
        look.setSkinColours (c.skin ? &testSkin : nullptr);
        const auto image =
            draw (60, 40,
                  [&] (juce::Graphics& g) {
                      DrovakLookAndFeel::drawScreenBackground (g, { 0, 0, 60, 40 }, c.dark, 4.0f, c.fill);
                  });
        expectNear (image.getPixelAt (30, 25), c.expected, 2, c.what);
        // Near the top edge the centre column still reaches the expected alpha, so the 4 px corner
        // radius clears only the corners.
        EXPECT_GT (image.getPixelAt (30, 1).getAlpha(), c.expected.getAlpha() - 1) << c.what;
    }

    // The faintest fill is used as it is, not replaced by the chassis.
    const auto faint =
        draw (60, 40,
              [&] (juce::Graphics& g) {
                  DrovakLookAndFeel::drawScreenBackground (g, { 0, 0, 60, 40 }, false, 4.0f, juce::Colour (0x02FFFFFF));
              });
    // A fill at alpha 0x02 is kept, not replaced by the opaque chassis.
    EXPECT_LT (faint.getPixelAt (30, 25).getAlpha(), 8);
}

TEST_F (FlatLook, ScreenPanelGlowReachesTheBottomColourAtNineSixteenths)
{
    // Under a skin the panel must still use the factory screen colours checked below.
    look.setSkinColours (&testSkin); // a skin changes the accents, not the screen
    const auto image = draw (100, 41, [&] (juce::Graphics& g) { look.drawScreenPanel (g, { 0, 0, 100, 41 }); });

    // P = (0.5, 0.5, 99, 40): the colour is screenBot from 22.5 px below P's top on.
    expectNear (image.getPixelAt (50, 30), juce::Colour (0xFF12151B), 1, "below the glow");
    expectNear (image.getPixelAt (10, 20), juce::Colour (0xFF12151B), 1, "beside the glow");
    // Row 9 lies inside the glow, brighter than the screen-bottom colour but below 0x3D.
    const auto glow = image.getPixelAt (50, 9);
    EXPECT_GT (glow.getRed(), 0x28);
    EXPECT_LT (glow.getRed(), 0x3D);
}

TEST_F (FlatLook, DegenerateSizesDrawWithoutFault)
{
    juce::TextButton button ("Trigger");
    button.getProperties().set ("drovakStyle", "trigger");
    juce::ToggleButton toggle ("Latch");
    toggle.getProperties().set ("drovakLed", true);
    juce::Slider slider;
    juce::ComboBox box;
    juce::Label label ("", "text");
    label.getProperties().set ("drovakEmboss", true);

    // Sizes 0, 1 and 8 give empty, single-pixel and cramped areas for every draw routine.
    for (int size : { 0, 1, 8 })
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &button, &toggle, &slider, &box, &label })
            c->setSize (size, size);
        (void) draw (
            10, 10,
            [&] (juce::Graphics& g)
            {
                look.drawButtonBackground (g, button, {}, true, true);
                look.drawButtonText (g, button, false, false);
                look.drawToggleButton (g, toggle, false, false);
                look.drawRotarySlider (g, 0, 0, size, size, 0.5f, -2.4f, 2.4f, slider);
                // A zero-width slider range, with position, minimum and maximum all at 0.
                look.drawLinearSlider (g, 0, 0, size, size, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
                look.drawComboBox (g, size, size, false, 0, 0, 0, 0, box);
                look.drawLabel (g, label);
                look.drawScreenPanel (g, { 0, 0, (float) size, (float) size });
                DrovakLookAndFeel::drawScreenBackground (g, { 0, 0, (float) size, (float) size }, true, 4.0f, {});
            });
    }
    // Reaching here without a crash is the whole check.
    SUCCEED();
}

//==============================================================================
class ContextMenuLook : public FlatLook
{
protected:
    juce::Image item (juce::Rectangle<int> area, bool separator, bool active, bool highlighted, bool ticked = false,
                      bool subMenu = false, const juce::String& text = "Copy", const juce::String& shortcut = "")
    {
        // The image reaches 4 px past the area's far edges, so ink just outside the area is not
        // clipped.
        return draw (area.getRight() + 4, area.getBottom() + 4,
                     [&] (juce::Graphics& g)
                     {
                         menu.drawPopupMenuItem (g, area, separator, active, highlighted, ticked, subMenu, text,
                                                 shortcut, nullptr, nullptr);
                     });
    }

    ContextMenuLookAndFeel menu { vx::theme::kKelpwickTheme };
};

TEST_F (ContextMenuLook, BackgroundAndFrame)
{
    const auto image = draw (120, 80, [&] (juce::Graphics& g) { menu.drawPopupMenuBackground (g, 120, 80); });
    expectNear (image.getPixelAt (60, 40), kNeutrals[13], 1, "panel");
    // The frame at x = 0 is the panel colour blended 60 % towards black.
    expectNear (image.getPixelAt (0, 40), kNeutrals[13].interpolatedWith (juce::Colours::black, 0.6f), 2, "frame");
}

TEST_F (ContextMenuLook, HighlightBandOnlyUnderAnActiveItem)
{
    const juce::Rectangle<int> area (0, 0, 160, 24);
    const auto band = [] (const juce::Image& i) { return i.getPixelAt (4, 12); };

    expectNear (band (item (area, false, true, true)), factoryAccent.withAlpha (0.18f), 6, "highlighted");
    // A disabled item draws no band even when highlighted.
    EXPECT_EQ (band (item (area, false, false, true)).getAlpha(), 0) << "disabled under the mouse";
    EXPECT_EQ (band (item (area, false, true, false)).getAlpha(), 0) << "not highlighted";

    // A tick or a sub-menu flag adds nothing to the image.
    EXPECT_TRUE (sameImage (item (area, false, true, false, true, true), item (area, false, true, false)))
        << "no tick and no sub-menu arrow";
}

TEST_F (ContextMenuLook, TextPlacementAndColours)
{
    // Made the default, so the item text resolves to the embedded faces.
    DrovakLookAndFeel::installAsDefault (&menu);
    const juce::Rectangle<int> area (0, 0, 200, 24);

    const auto active = item (area, false, true, false, false, false, "Paste");
    // The text starts 12 to 14 px from the item's left edge.
    EXPECT_GE (inkBounds (active).getX(), 12);
    EXPECT_LE (inkBounds (active).getX(), 14);
    expectNear (active.getPixelAt (inkBounds (active).getCentreX(), 0), juce::Colours::transparentBlack, 0, "above");
    EXPECT_GT (maxAlpha (active), 240);

    // Disabled item text is drawn at alpha 0.4.
    EXPECT_NEAR (maxAlpha (item (area, false, false, false, false, false, "Paste")), juce::roundToInt (0.4f * 255), 2);

    const auto shortcut = item (area, false, true, false, false, false, "", "Ctrl+V");
    // The shortcut is right-aligned, ending 12 to 15 px before the 200 px edge.
    EXPECT_LE (inkBounds (shortcut).getRight(), 188);
    EXPECT_GE (inkBounds (shortcut).getRight(), 185);
    // Shortcut text is drawn at alpha 0.75, and at 0.3 when the item is disabled.
    EXPECT_NEAR (maxAlpha (shortcut), juce::roundToInt (0.75f * 255), 2);
    EXPECT_NEAR (maxAlpha (item (area, false, false, false, false, false, "", "Ctrl+V")), juce::roundToInt (0.3f * 255),
                 2);

    // Items narrower than 24 px draw nothing.
    EXPECT_EQ (maxAlpha (item ({ 0, 0, 20, 24 }, false, true, false)), 0) << "narrower than 24 px";
}

TEST_F (ContextMenuLook, SeparatorIsAShortFaintLine)
{
    // A separator ignores its text, its shortcut and the highlight.
    const auto image = item ({ 10, 20, 100, 9 }, true, true, true, false, false, "Hidden", "Ctrl+H");
    const auto ink = inkBounds (image, 0);
    // ym = 20 + 9 / 2 = 24: a 1 px line centred on a pixel edge shares its 0.2 between rows 23 and 24.
    EXPECT_EQ (ink, juce::Rectangle<int> (18, 23, 84, 2));
    // The two rows together hold the line's whole alpha of 0.2 x 255, about 51.
    EXPECT_NEAR (image.getPixelAt (50, 23).getAlpha() + image.getPixelAt (50, 24).getAlpha(),
                 juce::roundToInt (0.2f * 255), 3);
}
} // namespace
