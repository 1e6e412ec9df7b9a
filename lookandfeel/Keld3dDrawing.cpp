/*
 * Paints buttons, toggle switches, rotary knobs and horizontal faders from the look's prepared
 * sprites, and falls back to the flat look or to vector shapes when the sprite it needs is
 * invalid. A button body goes through buttonSprite, which picks a sprite from the toggle state and
 * component properties, and then through drawNineSlice, which stretches the sprite's corners and
 * edges over the button using pieces the look cut ahead of time. textButtonTextColour follows
 * buttonSprite's order to find the colour a skin tinted that key with. Knobs choose between a
 * needle sprite, a vector body and a body sprite by component flags; faders draw a groove, an
 * accent fill up to the thumb and a cap from faderCapSprite.
 */
#include "Keld3dLookAndFeel.h"
#include "ReadableText.h"

#include <cmath>

namespace
{
// Corner of every key and pad sprite in sprite pixels; Keld3dLookAndFeel.cpp prepares its
// nine-slice pieces with the same value, and the cache is looked up by image and corner.
constexpr int kKeySourceCorner = 28;
// Drawn corner size, half the source corner, so each key's corners show at half the sprite's
// resolution.
constexpr float kKeyDestCorner = 14.0f;
// Key sprites carry a soft shadow around the key: drawn this much larger than the button.
constexpr float kKeySpriteMargin = 4.0f;

const juce::Colour kSwitchThumb { 0xFF717274 };
const juce::Colour kGrooveTop { 0xFF0F1116 };
const juce::Colour kGrooveBottom { 0xFF171A20 };

// An absent property reads as a void var, which converts to false, so unmarked components take the
// default branch.
bool flag (const juce::Component& c, const juce::Identifier& name)
{
    return static_cast<bool> (c.getProperties()[name]);
}

// Property names set on components elsewhere; they steer the sprite, overlay and knob variant
// chosen below.
const juce::Identifier kStyle { "drovakStyle" };
const juce::Identifier kDim { "drovakDim" };
const juce::Identifier kLed { "drovakLed" };
const juce::Identifier kHeaderButton { "drovakHeaderButton" };
const juce::Identifier kModuleButton { "drovakModuleButton" };
const juce::Identifier kModuleKnob { "drovakModuleKnob" };
const juce::Identifier kFlatBody { "drovakFlatBody" };
const juce::Identifier kAccentSwitch { "drovakAccentSwitch" };

bool isTrigger (const juce::Component& c) { return c.getProperties()[kStyle].toString() == "trigger"; }

// The angle runs clockwise from straight up, because y grows downward: angle 0 gives (0,
// -distance), angle pi/2 gives (distance, 0).
juce::Point<float> along (juce::Point<float> centre, float angle, float distance)
{
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * distance;
}

juce::Rectangle<float> circleAt (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}
} // namespace

// Draws nothing for an empty image. The layout yields pieces that each carry an index, a source
// rectangle and a destination rectangle.
void Keld3dLookAndFeel::drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                                       int sourceCorner, float destCorner) const
{
    if (image.getWidth() < 1 || image.getHeight() < 1)
        return;

    // drawImage uses the context's opacity, so a lower value left over from earlier painting is
    // reset and the sprite is drawn opaque.
    g.setOpacity (1.0f);
    const auto* prepared = nineSlices.find (image, sourceCorner);
    for (const auto& piece :
         vx::nineslice::layout (image.getWidth(), image.getHeight(), area, sourceCorner, destCorner))
    {
        // Sprites of this look were cut when they were made; another image is cut here.
        const auto pieceImage =
            prepared != nullptr ? (*prepared)[(size_t) piece.index] : image.getClippedImage (piece.source);
        g.drawImage (pieceImage, piece.dest, juce::RectanglePlacement::stretchToFit, false);
    }
}

// The order of checks sets precedence. An untoggled trigger takes its own sprite, and any toggled
// button (a lit trigger too) takes the accent key before dim, module or header marks are looked
// at. A module button in dark mode with no skin uses the pad sprite instead of the module key.
const juce::Image& Keld3dLookAndFeel::buttonSprite (const juce::Button& button) const noexcept
{
    const bool on = button.getToggleState();
    if (isTrigger (button) && ! on)
        return skin.triggerKey;
    if (on)
        return skin.keyAccent;
    if (flag (button, kDim))
        return skin.keyOn;
    if (flag (button, kModuleButton))
        return darkMode && ! vx::theme::skinActive ? skin.pad : skin.keyModule;
    if (flag (button, kHeaderButton))
        return skin.keyHeader;
    return skin.key;
}

// Takes the same branches as buttonSprite in the same order. The plain key and the unlit trigger
// are not tinted by setSkinColours, so they keep the asked colour.
juce::Colour Keld3dLookAndFeel::textButtonTextColour (const juce::TextButton& button, juce::Colour asked) const
{
    // A skin tints the keys (buttonSprite) with its own colours; a text whose colour was chosen for the
    // window's keys takes one that reads where the skin's key does not carry it.
    if (! vx::theme::skinActive || ! buttonSprite (button).isValid())
        return asked;

    const auto& tints = vx::theme::skinColours;
    const bool on = button.getToggleState();
    juce::Colour key;

    if (isTrigger (button) && ! on)
        return asked;

    if (on)
        key = tints.accent;
    else if (flag (button, kDim))
        key = tints.accent.darker (0.35f).withMultipliedSaturation (0.7f);
    else if (flag (button, kModuleButton))
        key = tints.modules;
    else if (flag (button, kHeaderButton))
        key = tints.bay;
    else
        return asked;

    return vx::theme::readableTextOver (key, asked);
}

// With no valid sprite the flat look paints the whole body. Otherwise the overlays go on a face
// inset by half a pixel on each side.
void Keld3dLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const auto& sprite = buttonSprite (button);
    if (! sprite.isValid())
    {
        DrovakLookAndFeel::drawButtonBackground (g, button, backgroundColour, highlighted, down);
        return;
    }

    const auto bounds = button.getLocalBounds().toFloat();
    // The sprite's shadow needs room outside the button: a 60x24 button is drawn into a 68x32 area
    // starting at (-4, -4).
    drawNineSlice (g, sprite, bounds.expanded (kKeySpriteMargin), kKeySourceCorner, kKeyDestCorner);

    // jmax keeps the face at zero size rather than negative on buttons narrower or shorter than
    // one pixel.
    const auto face =
        juce::Rectangle<float> (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                juce::jmax (0.0f, bounds.getHeight() - 1.0f));
    const float corner = isTrigger (button) ? 5.0f : 2.0f;

    if (flag (button, kDim))
    {
        g.setColour (theme.accentHot.withAlpha (0.45f));
        g.fillRoundedRectangle (face, corner);
    }
    // Hover adds 5% white and press adds 10%, both on top of the dim tint when it is also drawn.
    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.1f : 0.05f));
        g.fillRoundedRectangle (face, corner);
    }
}

// The switch sprite is drawn 27x17 at (sx - 3, sy - 3), so the 3-pixel margin around the slot may
// spill outside the button.
void Keld3dLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    const auto& sprite = on ? skin.switchOn : skin.switchOff;
    if (! sprite.isValid())
    {
        DrovakLookAndFeel::drawToggleButton (g, button, highlighted, down);
        return;
    }

    const auto bounds = button.getLocalBounds();
    const float x = (float) bounds.getX();
    // The integer division rounds the centre down: a height of 23 gives cy = y + 11.
    const float cy = (float) (bounds.getY() + bounds.getHeight() / 2);

    float sx = x;
    if (flag (button, kLed))
    {
        drawStatusLed (g, { x + 3.5f, cy - 3.0f, 6.0f, 6.0f }, on, theme.accent);
        // With the lamp, the switch starts 14.5 pixels in. This moves the label start from
        // roundToInt(21) + 6 = 27 to roundToInt(35.5) + 6 = 42.
        sx = x + 14.5f; // lamp inset, lamp and gap
    }

    const float sy = cy - 5.5f;
    g.setOpacity (1.0f);
    g.drawImage (sprite, { sx - 3.0f, sy - 3.0f, 27.0f, 17.0f }, juce::RectanglePlacement::stretchToFit, false);

    // The sprites show an empty slot; the lit track and the thumb are drawn over them.
    constexpr float trackWidth = 6.7562f, thumbWidth = 9.7314f, thumbHeight = 7.8562f, thumbTop = 1.5719f;
    // When lit, the track runs from sx + 2 to sx + 8.7562, and the thumb starts 2 pixels past it
    // at sx + 10.7562.
    if (on)
    {
        g.setColour (theme.accent);
        g.fillRoundedRectangle ({ sx + 2.0f, sy + 2.5f, trackWidth, 6.0f }, 1.5f);
        g.setColour (kSwitchThumb);
        g.fillRoundedRectangle ({ sx + 10.7562f, sy + thumbTop, thumbWidth, thumbHeight }, 2.0f);
    }
    else if (flag (button, kAccentSwitch))
    {
        // The unlit accent switch is the mirror image. The thumb at the left ends at sx + 10.2438,
        // and the track then fills from sx + 12.2438 to sx + 19, the same 6.7562 width as the lit
        // track.
        const juce::Rectangle<float> thumb { sx + 0.5124f, sy + thumbTop, thumbWidth, thumbHeight };
        const float trackLeft = thumb.getRight() + 2.0f;
        g.setColour (theme.accent);
        g.fillRoundedRectangle ({ trackLeft, sy + 2.5f, juce::jmax (0.0f, (sx + 21.0f - 2.0f) - trackLeft), 6.0f },
                                1.5f);
        g.setColour (kSwitchThumb);
        g.fillRoundedRectangle (thumb, 2.0f);
    }

    const auto text = button.getButtonText();
    if (text.isNotEmpty())
    {
        // jmin stops the trim from exceeding the button width on very narrow buttons; the label is
        // then clipped away rather than given a negative width.
        const int labelLeft = juce::roundToInt (sx - x + 21.0f) + 6;
        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (withEmbeddedTypeface (juce::Font (11.0f)));
        g.drawText (text.toUpperCase(), bounds.withTrimmedLeft (juce::jmin (labelLeft, bounds.getWidth())),
                    juce::Justification::centredLeft, true);
    }
}

void Keld3dLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    // The knob takes 92% of the smaller side: a 50x60 slider gives D = 46 and R = 23. The pointer
    // angle is interpolated linearly between the start and end angles.
    const float D = (float) juce::jmin (width, height) * 0.92f;
    const float R = D / 2.0f;
    const juce::Point<float> centre ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    const float angle = startAngle + position * (endAngle - startAngle);

    // Strokes from 0.16 R to the given radius: first a half-black copy shifted down by 0.03 R as a
    // shadow, then the accent line over it.
    const auto pointerLine = [&] (float outerRadius)
    {
        juce::Path line;
        line.startNewSubPath (along (centre, angle, 0.16f * R));
        line.lineTo (along (centre, angle, outerRadius));
        const juce::PathStrokeType stroke (0.1f * R, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.strokePath (line, stroke, juce::AffineTransform::translation (0.0f, 0.03f * R));
        g.setColour (theme.accentHot);
        g.strokePath (line, stroke);
    };

    const auto valueDot = [&]
    {
        const float d = 0.127f * R;
        const auto p = along (centre, angle, 0.51f * R);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillEllipse (circleAt (p.translated (0.0f, 0.6f), 1.24f * d));
        g.setColour (theme.accentHot);
        g.fillEllipse (circleAt (p, 1.1f * d));
    };

    const auto dropShadow = [&] (float diameter)
    {
        const float r = diameter / 2.0f;
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillEllipse (centre.x - r + 0.02f * diameter, centre.y - r + 0.05f * diameter, diameter, diameter);
    };

    const auto vectorBody = [&] (float diameter)
    {
        g.setColour (darkMode ? vx::theme::bayDark : vx::theme::chassisLight);
        g.fillEllipse (circleAt (centre, diameter));
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawEllipse (circleAt (centre, diameter - 1.0f), 1.0f);
    };

    // The light needle sprite is used whatever the dark mode; when it is invalid, each knob
    // variant below falls back to vector shapes.
    const auto& needle = skin.knobNeedleLight;

    // Module knobs do not need the body sprite: with the needle they draw a needle and pointer,
    // and without it a vector body with an accent dot of 0.3 R placed at 0.51 R.
    if (flag (slider, kModuleKnob))
    {
        dropShadow (D);
        if (needle.isValid())
        {
            g.setOpacity (1.0f);
            g.drawImage (needle, circleAt (centre, 0.93f * D), juce::RectanglePlacement::centred, false);
            pointerLine (0.72f * R);
            return;
        }
        vectorBody (D);
        g.setColour (theme.accentHot);
        g.fillEllipse (circleAt (along (centre, angle, 0.51f * R), 0.3f * R));
        return;
    }

    // Only the non-module variants need a body sprite; if it is missing, the flat look draws the
    // entire knob, including any flat-body variant.
    const auto& body = darkMode ? skin.knobDark : skin.knobLight;
    if (! body.isValid())
    {
        DrovakLookAndFeel::drawRotarySlider (g, x, y, width, height, position, startAngle, endAngle, slider);
        return;
    }

    // The remaining variants work at 79% of D: D = 46 gives D2 of about 36.3.
    const float D2 = 0.79f * D;
    g.setOpacity (1.0f);

    if (flag (slider, kFlatBody))
    {
        if (needle.isValid())
        {
            // The pointer ends at 72% of the needle's radius, the same proportion the module knob
            // uses against R.
            const float K = 0.97f * D2;
            g.drawImage (needle, circleAt (centre, K), juce::RectanglePlacement::centred, false);
            pointerLine (0.72f * K / 2.0f);
            return;
        }
        dropShadow (D2);
        vectorBody (D2);
        valueDot();
        return;
    }

    // The sprite's picture is larger than the knob body it shows.
    g.drawImage (body, circleAt (centre, D2 / 0.8518519f), juce::RectanglePlacement::centred, false);
    valueDot();
}

// Without a skin, the green flag set through the accent variant decides. With a skin, the skin
// accent's hue decides: getHue returns 0 to 1, so a hue of 0.33 becomes 118.8 degrees and selects
// the green caps.
const juce::Image& Keld3dLookAndFeel::faderCapSprite() const noexcept
{
    bool green = greenAccent;
    if (vx::theme::skinActive)
    {
        const float hue = vx::theme::skinColours.accent.getHue() * 360.0f;
        green = hue > 60.0f && hue < 200.0f;
    }

    if (green)
        return darkMode ? skin.faderCapDarkGreen : skin.faderCapLightGreen;
    return darkMode ? skin.faderCapDark : skin.faderCapLight;
}

// Only LinearHorizontal is drawn here. position is the thumb's pixel x, so the accent fill spans
// from the slider's left edge to the thumb.
void Keld3dLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        DrovakLookAndFeel::drawLinearSlider (g, x, y, width, height, position, minPosition, maxPosition, style, slider);
        return;
    }

    const float left = (float) x;
    const float cy = (float) y + (float) height / 2.0f;

    const juce::Rectangle<float> groove { left, cy - 4.0f, (float) width, 8.0f };
    g.setGradientFill ({ kGrooveTop, 0.0f, groove.getY(), kGrooveBottom, 0.0f, groove.getBottom(), false });
    g.fillRoundedRectangle (groove, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (groove, 4.0f, 1.0f);

    // At or left of the left edge there is nothing to fill, and a zero or negative width is never
    // passed.
    if (position > left)
    {
        g.setGradientFill ({ theme.accentDim, left, cy, theme.accent, position, cy, false });
        g.fillRoundedRectangle ({ left, cy - 4.0f, position - left, 8.0f }, 4.0f);
    }

    const auto& cap = faderCapSprite();
    const float capHeight = 34.0f;
    // The cap keeps the sprite's aspect ratio at 34 pixels high: a 20x68 sprite gives a
    // 10-pixel-wide cap. Without a sprite the cap is 7 wide.
    const float capWidth = cap.isValid() ? (float) cap.getWidth() * capHeight / (float) cap.getHeight() : 7.0f;
    const juce::Rectangle<float> capArea { position - capWidth / 2.0f, cy - 17.0f, capWidth, capHeight };

    // The cap's shadow is drawn in every case, 2 pixels below the cap, before the sprite or the
    // vector cap goes over it.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (capArea.translated (0.0f, 2.0f), 3.0f);

    g.setOpacity (1.0f);
    if (cap.isValid())
    {
        g.drawImage (cap, capArea, juce::RectanglePlacement::centred, false);
        return;
    }

    // Vector cap: a chassis-coloured gradient with a 1.5-pixel accent line down its centre.
    const auto base = darkMode ? vx::theme::chassisDark : vx::theme::chassisLight;
    g.setGradientFill (
        { base.brighter (0.15f), 0.0f, capArea.getY(), base.darker (0.1f), 0.0f, capArea.getBottom(), false });
    g.fillRoundedRectangle (capArea, 3.0f);
    g.setColour (theme.accent);
    g.fillRect (juce::Rectangle<float> (position - 0.75f, cy - 15.0f, 1.5f, 30.0f));
}
