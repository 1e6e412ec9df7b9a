/*
 * Draws the window's controls in a dark hardware style, using five typefaces loaded from embedded
 * data at construction and colours taken from the held theme and the shared vx::theme values.
 * Every font the framework or this class asks for is mapped by getTypefaceForFont to one of the
 * embedded typefaces, and withEmbeddedTypeface binds a font to that choice before text is drawn.
 * Components pick variants of their drawing through named properties (a "trigger" style, dim,
 * star, led, emboss), which are read at paint time. Colour ids are filled by applyColourScheme,
 * which the constructor, setAccentVariant and setSkinColours call after they change the theme. A
 * look installed through installAsDefault removes itself as the default when destroyed.
 */
#include "DrovakLookAndFeel.h"

#include "StarPath.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// Property names that components set to choose a drawing variant. styleProperty holds a string,
// and the others are read as booleans, so a change shows on the next repaint.
const juce::Identifier styleProperty { "drovakStyle" };
const juce::Identifier dimProperty { "drovakDim" };
const juce::Identifier starProperty { "drovakStar" };
const juce::Identifier ledProperty { "drovakLed" };
const juce::Identifier embossProperty { "drovakEmboss" };

// Indexes the shared table with no range check: callers must pass an index inside kNeutrals (this
// file uses up to 17).
juce::Colour neutral (int index) { return vx::theme::kNeutrals[index]; }

// A property that was never set reads as a void var, which converts to false, so every flag is off
// unless a component sets it.
bool flag (const juce::Component& component, const juce::Identifier& name)
{
    return static_cast<bool> (component.getProperties()[name]);
}

bool isTrigger (const juce::Component& component)
{
    // Only the exact string "trigger" selects the trigger style, and the comparison is
    // case-sensitive.
    return component.getProperties()[styleProperty].toString() == "trigger";
}

// Rounds to the nearest integer, halves to the even neighbour (35.5 -> 36, 34.5 -> 34).
int roundHalfToEven (float value) { return static_cast<int> (std::nearbyint (value)); }

// Moving each edge in by half a pixel puts a 1-pixel stroke on pixel centres. Width and height
// stop at zero, so a 0.6-wide area becomes 0 wide rather than negative.
juce::Rectangle<float> insetByHalfPixel (juce::Rectangle<float> area)
{
    return { area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
             juce::jmax (area.getHeight() - 1.0f, 0.0f) };
}

// Gives a null pointer when the platform cannot read the data; getTypefaceForFont then falls back
// to the framework's choice.
juce::Typeface::Ptr loadTypeface (const void* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}
} // namespace

// The typefaces load before applyColourScheme runs; that call reads the theme member to set every
// colour id.
DrovakLookAndFeel::DrovakLookAndFeel (const vx::theme::Theme& themeToUse) : theme (themeToUse)
{
    typefaceMedium = loadTypeface (BinaryData::chakrapetch500_ttf, BinaryData::chakrapetch500_ttfSize);
    typefaceSemiBold = loadTypeface (BinaryData::chakrapetch600_ttf, BinaryData::chakrapetch600_ttfSize);
    typefaceBold = loadTypeface (BinaryData::chakrapetch700_ttf, BinaryData::chakrapetch700_ttfSize);
    typefaceMono = loadTypeface (BinaryData::sharetechmono400_ttf, BinaryData::sharetechmono400_ttfSize);
    typefaceItalic = loadTypeface (BinaryData::zillaslab500italic_ttf, BinaryData::zillaslab500italic_ttfSize);
    applyColourScheme();
}

// A default look that goes away must be replaced first: installAsDefault (nullptr) restores the
// framework's own look and clears the typeface cache.
DrovakLookAndFeel::~DrovakLookAndFeel()
{
    // A default look that goes away leaves the framework's own in its place; fonts resolved through
    // this one must not stay cached as if it were still there.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        installAsDefault (nullptr);

    typefaceItalic = nullptr;
    typefaceMono = nullptr;
    typefaceBold = nullptr;
    typefaceSemiBold = nullptr;
    typefaceMedium = nullptr;
}

// After the default changes, clearing the cache makes every font be resolved again through the new
// default's getTypefaceForFont, so no typeface from the old look stays in use.
void DrovakLookAndFeel::installAsDefault (juce::LookAndFeel* look)
{
    juce::LookAndFeel::setDefaultLookAndFeel (look);
    juce::Typeface::clearTypefaceCache();
}

//==============================================================================
juce::Typeface::Ptr DrovakLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The checks go in a fixed order: monospace by name, then italic, then bold, and anything else
    // gets the semibold face. A bold "Courier New" therefore gets the mono face, and a bold italic
    // font gets the italic face.
    juce::Typeface::Ptr chosen;

    // Matching is by case-insensitive substring, so both "Courier New" and any name containing
    // "mono" select typefaceMono.
    if (font.getTypefaceName().containsIgnoreCase ("Courier") || font.getTypefaceName().containsIgnoreCase ("Mono"))
        chosen = typefaceMono;
    else if (font.getTypefaceStyle().containsIgnoreCase ("Italic") || font.isItalic())
        chosen = typefaceItalic;
    else if (font.isBold())
        chosen = typefaceBold;
    else
        chosen = typefaceSemiBold;

    // An embedded font the platform could not read leaves the framework's choice in place.
    if (chosen == nullptr)
        return juce::LookAndFeel_V4::getTypefaceForFont (font);

    return chosen;
}

// Builds a new font on the chosen typeface and copies its height, horizontal scale, kerning and
// underline. Bold and italic are not copied, because they already decided which typeface was
// chosen.
juce::Font DrovakLookAndFeel::withEmbeddedTypeface (const juce::Font& font)
{
    const auto typeface = getTypefaceForFont (font);
    if (typeface == nullptr)
        return font;

    juce::Font bound (typeface);
    bound.setHeight (font.getHeight());
    bound.setHorizontalScale (font.getHorizontalScale());
    bound.setExtraKerningFactor (font.getExtraKerningFactor());
    bound.setUnderline (font.isUnderlined());
    return bound;
}

// The size is 0.44 of the button height, kept between 10.5 and 13: a 24-pixel button gets 10.56,
// and a 40-pixel button gets 13.
juce::Font DrovakLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (juce::jlimit (10.5f, 13.0f, 0.44f * static_cast<float> (buttonHeight)), juce::Font::bold);
}

// The "Courier New" name routes this font to the mono typeface. Its size is 0.62 of the box
// height, capped at 11.5: a 16-pixel box gets 9.92, and a 22-pixel box gets 11.5.
juce::Font DrovakLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font ("Courier New", juce::jmin (0.62f * static_cast<float> (box.getHeight()), 11.5f),
                       juce::Font::bold);
}

// Returns the label's own font unchanged; drawLabel and getLabelBorderSize bind it to an embedded
// typeface themselves.
juce::Font DrovakLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

namespace
{
/** A label that the framework places beside its component (a dialog's captions) is one line, as wide
    as the framework measures its text. */
bool isCaptionBeside (const juce::Label& label)
{
    // True only for a label attached to a component and placed on that component's left side.
    return label.getAttachedComponent() != nullptr && label.isAttachedOnLeft();
}
} // namespace

// Labels that are not captions beside a component keep the framework's border.
juce::BorderSize<int> DrovakLookAndFeel::getLabelBorderSize (juce::Label& label)
{
    auto border = juce::LookAndFeel_V4::getLabelBorderSize (label);

    if (! isCaptionBeside (label))
        return border;

    // The framework sizes a caption beside its component by its text as written, and this look draws
    // it in capitals, which are wider: the difference goes into the border, so that the framework
    // makes room for what is drawn.
    const auto& text = label.getText();
    const auto measured = getLabelFont (label).getStringWidthFloat (text);
    const auto drawn = withEmbeddedTypeface (getLabelFont (label)).getStringWidthFloat (text.toUpperCase());
    // For example, if the text is measured at 40.2 and drawn at 47.6, ceil(7.4) adds 8 to the left
    // border. When the drawn text is narrower, jmax leaves the border as it was.
    border.setLeft (border.getLeft() + juce::jmax (0, (int) std::ceil (drawn - measured)));
    return border;
}

//==============================================================================
void DrovakLookAndFeel::applyColourScheme()
{
    // Components read these values through findColour when they paint, so any later change to
    // theme shows only after this runs again.
    setColour (juce::ResizableWindow::backgroundColourId, neutral (5));
    setColour (juce::Slider::textBoxTextColourId, neutral (14));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, neutral (0));
    setColour (juce::TextButton::buttonColourId, neutral (3));
    setColour (juce::TextButton::textColourOffId, neutral (1));
    setColour (juce::TextButton::buttonOnColourId, theme.accentHot);
    setColour (juce::TextButton::textColourOnId, theme.textOnAccent);
    setColour (juce::ToggleButton::textColourId, neutral (2));
    setColour (juce::ComboBox::backgroundColourId, theme.screenTop);
    setColour (juce::ComboBox::textColourId, theme.accent);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF000000));
    setColour (juce::ComboBox::arrowColourId, neutral (2));
    setColour (juce::PopupMenu::backgroundColourId, neutral (6));
    setColour (juce::PopupMenu::textColourId, neutral (0));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent.withAlpha (0.3f));
    setColour (juce::PopupMenu::highlightedTextColourId, neutral (0));
    setColour (juce::TooltipWindow::backgroundColourId, neutral (7));
    setColour (juce::TooltipWindow::textColourId, neutral (0));
}

// The choice is stored even while a skin is active, so that setSkinColours (nullptr) can restore
// it later.
void DrovakLookAndFeel::setAccentVariant (bool green)
{
    greenAccent = green;

    // While a skin is active, the skin's accent takes priority and this call only records the
    // choice.
    if (vx::theme::skinActive)
        return;

    theme = green ? vx::theme::kKelpwickThemeGreen : vx::theme::kKelpwickTheme;
    // The accent is also written to the shared vx::theme values, which other drawing code reads
    // directly.
    vx::theme::accent = theme.accent;
    vx::theme::accentFill = theme.accentFill;
    applyColourScheme();
}

// A null skin returns the chassis and bay to their factory colours.
void DrovakLookAndFeel::setSkinColours (const vx::theme::SkinColours* skin)
{
    if (skin == nullptr)
    {
        // skinActive must be cleared before setAccentVariant runs, or that call would return early
        // and keep the skin's accent.
        vx::theme::skinActive = false;
        vx::theme::chassisLight = vx::theme::kFactoryChassisLight;
        vx::theme::bayLight = vx::theme::kFactoryBay;
        vx::theme::chassisDark = vx::theme::kFactoryChassisDark;
        vx::theme::bayDark = vx::theme::kFactoryBay;
        setAccentVariant (greenAccent);
        return;
    }

    // With a skin, all four accent variants of the theme collapse to the skin's single accent.
    // chassisDark stays at its factory value.
    vx::theme::skinActive = true;
    vx::theme::skinColours = *skin;
    vx::theme::chassisLight = skin->chassis;
    vx::theme::chassisDark = vx::theme::kFactoryChassisDark;
    vx::theme::bayLight = skin->bay;
    vx::theme::bayDark = skin->bay;
    vx::theme::accent = skin->accent;
    vx::theme::accentFill = skin->accent;

    // The theme starts from the non-green one, so the green choice has no effect until the skin is
    // removed.
    theme = vx::theme::kKelpwickTheme;
    theme.accent = skin->accent;
    theme.accentHot = skin->accent;
    theme.accentDim = skin->accent;
    theme.accentFill = skin->accent;
    applyColourScheme();
}

// Ignores the component and returns the shared table for every caller.
const juce::Colour* DrovakLookAndFeel::neutralsFor (const juce::Component&) { return vx::theme::kNeutrals; }

//==============================================================================
void DrovakLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The fill is chosen in priority order: on, then trigger, then dim, then plain. A trigger that
    // is toggled on is drawn as a flat accent fill.
    const bool on = button.getToggleState();
    const bool trigger = isTrigger (button);

    const auto r = insetByHalfPixel (button.getLocalBounds().toFloat());
    const float corner = trigger ? 5.0f : 2.0f;

    juce::Colour top, bottom;
    bool triggerStops = false;

    if (on)
    {
        top = bottom = theme.accentFill;
    }
    else if (trigger)
    {
        top = neutral (15);
        bottom = neutral (17);
        triggerStops = true;
    }
    else if (flag (button, dimProperty))
    {
        top = theme.accent.withAlpha (0.35f);
        bottom = theme.accent.withAlpha (0.18f);
    }
    else
    {
        top = neutral (3);
        bottom = neutral (4);
    }

    // Hovering brightens both gradient ends by 0.06, and pressing brightens them by 0.12.
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        const float amount = shouldDrawButtonAsDown ? 0.12f : 0.06f;
        top = top.brighter (amount);
        bottom = bottom.brighter (amount);
    }

    juce::ColourGradient gradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
    // A trigger gets a middle stop at 55%, so its gradient runs neutral 15, then 16, then 17.
    if (triggerStops)
        gradient.addColour (0.55, neutral (16));

    g.setGradientFill (gradient);
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colour (0xFF000000));
    g.drawRoundedRectangle (r, corner, 1.0f);

    // The top highlight is inset by the corner radius so it stays clear of the rounded corners. It
    // is brighter on a button that is on, and 2 pixels thick on a trigger.
    g.setColour (juce::Colours::white.withAlpha (on ? 0.35f : 0.18f));
    g.drawLine (r.getX() + corner, r.getY() + 1.0f, r.getRight() - corner, r.getY() + 1.0f, trigger ? 2.0f : 1.0f);

    if (trigger)
    {
        // A 3-pixel dark line along a trigger's bottom edge gives it a raised lip.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawLine (r.getX() + corner, r.getBottom() - 1.5f, r.getRight() - corner, r.getBottom() - 1.5f, 3.0f);
    }
}

void DrovakLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool trigger = isTrigger (button);
    // A trigger always uses a 16-point bold font; other buttons are sized by getTextButtonFont
    // from their height.
    const auto font = withEmbeddedTypeface (trigger ? juce::Font (16.0f, juce::Font::bold)
                                                    : getTextButtonFont (button, button.getHeight()));
    g.setFont (font);

    const auto colourId =
        button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    // A disabled button's text is drawn at half its alpha.
    g.setColour (textButtonTextColour (button, button.findColour (colourId))
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto bounds = button.getLocalBounds();

    // A star button draws only the star and no text. Its outer radius is 0.3 of the smaller side:
    // a 20 by 30 button gets 6, and the inner radius is 2.52.
    if (flag (button, starProperty))
    {
        const auto centre = bounds.toFloat().getCentre();
        const float outer = 0.3f * static_cast<float> (juce::jmin (bounds.getWidth(), bounds.getHeight()));
        const float inner = 0.42f * outer;

        // Vertex 0 lies left of the centre: the star points left, not up.
        g.fillPath (vx::ui::starPath (centre, outer, inner, -juce::MathConstants<float>::halfPi));
        return;
    }

    const auto text = button.getButtonText().toUpperCase();

    if (trigger && text.isNotEmpty())
    {
        // Letter-spaced: every capital is placed on its own, so the tracking is the same between all of them.
        const float tracking = 0.34f * font.getHeight();
        // The total width is the sum of the letter widths plus one tracking gap between each pair.
        // With a 16-point font the tracking is 5.44, so "GO" is 5.44 wide plus the widths of G and
        // O.
        float totalWidth = tracking * static_cast<float> (text.length() - 1);
        for (auto ch : text)
            totalWidth += font.getStringWidthFloat (juce::String::charToString (ch));

        float x = (static_cast<float> (button.getWidth()) - totalWidth) / 2.0f;
        // The baseline is set so that about 0.62 of the font height sits centred vertically. A
        // 30-pixel button with a 16-point font gives (30 + 9.92) / 2 = 19.96, which rounds to 20.
        const int baseline =
            roundHalfToEven ((static_cast<float> (button.getHeight()) + 0.62f * font.getHeight()) / 2.0f);

        for (auto ch : text)
        {
            const auto letter = juce::String::charToString (ch);
            // x is kept as a float and rounded only when each letter is placed, so rounding errors
            // do not build up across the word.
            g.drawSingleLineText (letter, roundHalfToEven (x), baseline, juce::Justification::left);
            x += font.getStringWidthFloat (letter) + tracking;
        }
        return;
    }

    // The text is fitted into a 4-pixel inset on up to two lines. The jmax with 9 keeps both sides
    // at 1 or more: a 6-pixel-tall button gets a text height of 1.
    g.drawFittedText (text, { 4, 4, juce::jmax (bounds.getWidth(), 9) - 8, juce::jmax (bounds.getHeight(), 9) - 8 },
                      juce::Justification::centred, 2);
}

void DrovakLookAndFeel::drawStatusLed (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour)
{
    // The dot is always 6 by 6 and centred in the area, whatever the area's size.
    const auto p = area.getCentre() - juce::Point<float> (3.0f, 3.0f);

    if (on)
    {
        g.setColour (colour.withAlpha (0.4f));
        // The 13-pixel halo starts 3.5 pixels before the dot, so both share the centre p + 3.
        g.fillEllipse (p.x - 3.5f, p.y - 3.5f, 13.0f, 13.0f);
        g.setColour (colour);
        g.fillEllipse (p.x, p.y, 6.0f, 6.0f);
    }
    else
    {
        g.setColour (juce::Colour (0xFF12151B));
        g.fillEllipse (p.x, p.y, 6.0f, 6.0f);
    }
}

void DrovakLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto bounds = button.getLocalBounds();
    const float x = static_cast<float> (bounds.getX());
    const bool on = button.getToggleState();
    const float cy = static_cast<float> (bounds.getY() + bounds.getHeight() / 2);

    float sx = x;
    // With an LED, the LED sits centred at x + 6.5 and the track moves right by 14.5 pixels.
    if (flag (button, ledProperty))
    {
        drawStatusLed (g, { x + 3.5f, cy - 3.0f, 6.0f, 6.0f }, on, theme.accent);
        sx = x + 14.5f;
    }

    const juce::Rectangle<float> track (sx, cy - 5.5f, 21.0f, 11.0f);
    g.setGradientFill (
        juce::ColourGradient (theme.screenTop, sx, track.getY(), theme.screenBot, sx, track.getBottom(), false));
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (track, 2.0f, 1.0f);

    // The 9-wide thumb sits inside the 21-wide track with 1 pixel to spare: at sx + 1 when off and
    // at sx + 11 when on.
    const juce::Rectangle<float> thumb (on ? sx + 11.0f : sx + 1.0f, cy - 3.5f, 9.0f, 7.0f);
    const auto thumbTop = on ? theme.accentHot : juce::Colour (0xFF9D9E9B);
    const auto thumbBottom = on ? theme.accentHot : juce::Colour (0xFF3D3D3D);
    g.setGradientFill (
        juce::ColourGradient (thumbTop, thumb.getX(), cy - 3.5f, thumbBottom, thumb.getX(), cy + 3.5f, false));
    g.fillRoundedRectangle (thumb, 1.0f);

    const auto text = button.getButtonText();
    if (text.isEmpty())
        return;

    // The label starts 6 pixels after the track. Without an LED that is 21 + 6 = 27; with an LED,
    // 35.5 rounds to 36, giving 42.
    const int labelOffset = roundHalfToEven (sx + 21.0f - x) + 6;
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (withEmbeddedTypeface (juce::Font (11.0f)));
    g.drawText (text.toUpperCase(), bounds.withTrimmedLeft (labelOffset), juce::Justification::centredLeft, true);
}

//==============================================================================
void DrovakLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider&)
{
    // The knob is the largest square that fits, centred in the box. A 100 by 60 box at the origin
    // gives size 60, qx 20, r 30 and a centre of (50, 30).
    const float size = static_cast<float> (juce::jmin (width, height));
    const float qx = static_cast<float> (x) + static_cast<float> (width - juce::jmin (width, height)) / 2.0f;
    const float qy = static_cast<float> (y) + static_cast<float> (height - juce::jmin (width, height)) / 2.0f;
    const float r = size / 2.0f;
    const float cx = qx + r;
    const float cy = qy + r;
    const float arcRadius = 0.935f * r;
    const float arcWidth = 0.09f * r;

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colours::white.withAlpha (0.085f));
    g.strokePath (track, juce::PathStrokeType (arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // At zero no value arc is stroked. Otherwise the arc is drawn twice: first a wider, faint
    // glow, then the solid line over it.
    if (sliderPosProportional > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (theme.accentHot.withAlpha (0.27f));
        g.strokePath (value,
                      juce::PathStrokeType (arcWidth + 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        g.setColour (theme.accentHot);
        g.strokePath (value, juce::PathStrokeType (arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    const float rb = 0.78f * r;
    const juce::Rectangle<float> body (cx - rb, cy - rb, 2.0f * rb, 2.0f * rb);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // A dark copy of the body shifted 2.2 pixels down serves as the drop shadow.
    g.fillEllipse (body.translated (0.0f, 2.2f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3D3D3D), cx - 0.16f * rb, cy - 0.36f * rb,
                                             juce::Colour (0xFF12151B), cx, cy + rb, false));
    g.fillEllipse (body);

    {
        // The highlight line is clipped to the knob body; the saved state restores the clip
        // afterwards, so the pointer below is not clipped.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addEllipse (body);
        g.reduceClipRegion (clip);

        const float ys = qy + 0.11f * size + 1.0f;
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.drawLine (cx - rb, ys, cx + rb, ys, 1.0f);
    }

    juce::Path pointer;
    // The pointer is built standing upright above the centre, from 0.16 to 0.40 of the size, and
    // is then rotated about the centre. An angle of 0 therefore points straight up, and the
    // pointer stops short of the centre.
    pointer.addRoundedRectangle (cx - 0.0225f * size, qy + 0.16f * size, 0.045f * size, 0.24f * size, 3.0f);
    g.setColour (juce::Colour (0xFF9D9E9B));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle, cx, cy));
}

void DrovakLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // Only horizontal linear sliders are drawn here; every other style goes to the framework's
    // drawing.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
        return;
    }

    const float left = static_cast<float> (x);
    const float cy = static_cast<float> (y) + static_cast<float> (height) / 2.0f;

    const juce::Rectangle<float> groove (left, cy - 1.5f, static_cast<float> (width), 3.0f);
    g.setColour (juce::Colour (0xFF12151B));
    g.fillRoundedRectangle (groove, 1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (groove, 1.5f, 1.0f);

    // The value fill is drawn only when the thumb is to the right of the left edge. Its gradient
    // runs from the dim accent to the accent, ending at the thumb.
    if (sliderPos > left)
    {
        g.setGradientFill (juce::ColourGradient (theme.accentDim, left, cy, theme.accent, sliderPos, cy, false));
        g.fillRoundedRectangle ({ left, cy - 1.5f, sliderPos - left, 3.0f }, 1.5f);
    }

    // The 6 by 12 thumb is centred on sliderPos, so at either end half of it lies outside the
    // groove.
    const juce::Rectangle<float> thumb (sliderPos - 3.0f, cy - 6.0f, 6.0f, 12.0f);
    g.setColour (juce::Colour (0xFF9D9E9B));
    g.fillRoundedRectangle (thumb, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (thumb, 2.0f, 1.0f);
}

//==============================================================================
void DrovakLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox&)
{
    // The panel fills the whole box, and the arrow is centred 9 pixels in from the right edge.
    drawScreenPanel (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) });

    const float ax = static_cast<float> (width) - 9.0f;
    const float ay = static_cast<float> (height) / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 3.5f, ay - 2.0f, ax + 3.5f, ay - 2.0f, ax, ay + 2.5f);
    g.setColour (neutral (2));
    g.fillPath (arrow);
}

void DrovakLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label runs from x 8 to width minus 14, ending before the arrow, which starts at width
    // minus 12.5.
    label.setBounds (8, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setJustificationType (juce::Justification::centredLeft);
}

void DrovakLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled even while the label is being edited; only the text is skipped, and
    // the editor draws over it.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
        return;

    // A combo box shows its items as they are written ("1/16", "Off"); every other label is in capitals.
    const bool insideComboBox = dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr;
    const auto text = insideComboBox ? label.getText() : label.getText().toUpperCase();

    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = withEmbeddedTypeface (getLabelFont (label));
    const auto area = label.getLocalBounds();
    // A caption beside a list (as tall as the list) stays one line; one whose column is narrower than
    // its text is squeezed rather than cut.
    const bool beside = isCaptionBeside (label);
    // Other labels take as many lines as the font height fits, with at least one. A 40-pixel label
    // with a 13-point font gets 3 lines, and the inner jmax keeps the division away from zero.
    const int lines =
        beside ? 1 : juce::jmax (1, label.getHeight() / juce::jmax (1, static_cast<int> (font.getHeight())));
    // 0.6 is the smallest horizontal scale drawFittedText may squeeze a caption to before it
    // shortens the text.
    const float squeeze = beside ? 0.6f : 1.0f;
    const auto justification = label.getJustificationType();

    g.setFont (font);

    // Embossed text gets a dark copy 1 pixel down and right and a light copy 1 pixel up and left,
    // both drawn under the main text.
    if (flag (label, embossProperty))
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f * alpha));
        g.drawFittedText (text, area.translated (1, 1), justification, lines, squeeze);
        g.setColour (juce::Colours::white.withAlpha (0.18f * alpha));
        g.drawFittedText (text, area.translated (-1, -1), justification, lines, squeeze);
    }

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.drawFittedText (text, area, justification, lines, squeeze);
}

//==============================================================================
void DrovakLookAndFeel::drawScreenBackground (juce::Graphics& g, juce::Rectangle<float> area, bool dark,
                                              float cornerSize, juce::Colour fill)
{
    // A non-transparent fill takes priority; otherwise the chassis colour is chosen by the dark
    // flag.
    const auto colour = ! fill.isTransparent() ? fill : (dark ? vx::theme::chassisDark : vx::theme::chassisLight);
    g.setColour (colour);
    g.fillRoundedRectangle (area, cornerSize);

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (area, cornerSize);
        g.reduceClipRegion (clip);

        // The top 10 pixels fade from 55% black to clear. They are drawn inside the rounded clip,
        // so the corners are not painted over.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), area.getX(), area.getY(),
                                                 juce::Colours::black.withAlpha (0.0f), area.getX(),
                                                 area.getY() + 10.0f, false));
        g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), area.getWidth(), 10.0f));

        g.setColour (juce::Colours::white.withAlpha (0.04f));
        g.fillRect (juce::Rectangle<float> (area.getX(), area.getBottom() - 1.0f, area.getWidth(), 1.0f));
    }

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // The outline follows the half-pixel inset so that its 1-pixel line stays crisp.
    g.drawRoundedRectangle (insetByHalfPixel (area), cornerSize, 1.0f);
}

void DrovakLookAndFeel::drawScreenPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto p = insetByHalfPixel (area);
    const juce::Point<float> centre (p.getCentreX(), p.getY());

    // The gradient is radial (the true argument), centred at the middle of the top edge with a
    // radius of 0.75 of the height. The extra stop at 0.75 makes it reach screenBot at about 0.56
    // of the height and stay there below that.
    juce::ColourGradient glow (theme.screenTop, centre, theme.screenBot,
                               centre.translated (0.0f, 0.75f * p.getHeight()), true);
    glow.addColour (0.75, theme.screenBot);
    g.setGradientFill (glow);
    g.fillRoundedRectangle (p, 2.0f);

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (p, 2.0f);
        g.reduceClipRegion (clip);

        // Inside the clip, the top 6 pixels darken from 55% black to clear, giving the screen an
        // inset look.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), p.getX(), p.getY(),
                                                 juce::Colours::transparentBlack, p.getX(), p.getY() + 6.0f, false));
        g.fillRect (p);
    }

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (p, 2.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.09f));
    // A faint light line along the bottom edge, 2 pixels in from each side, marks the lower lip of
    // the panel.
    g.drawLine (p.getX() + 2.0f, p.getBottom(), p.getRight() - 2.0f, p.getBottom(), 1.0f);
}
