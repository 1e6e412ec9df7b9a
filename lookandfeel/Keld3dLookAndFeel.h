#pragma once

#include "DrovakLookAndFeel.h"
#include "NineSlice.h"

// The look of the plug-in window: photographic sprites laid over the flat look. The sprites are
// decoded and re-coloured here once, at construction and when the accent or the skin colours change;
// painting only draws the prepared images. Each drawing operation falls back to the flat look (or to
// vector shapes) when the sprite it needs did not load.
//
// Component properties read here (besides the flat look's): "drovakHeaderButton",
// "drovakModuleButton", "drovakModuleKnob", "drovakFlatBody" and "drovakAccentSwitch".
//
// Installed as the process-wide default, it also draws the standalone application's window frame.
class Keld3dLookAndFeel : public DrovakLookAndFeel
{
public:
    // The sprite set. Images share their pixels, so the pristine copies cost nothing until a tint
    // replaces the working image.
    struct Skin
    {
        juce::Image knobLight, knobDark, pad, padSelected, padAccent, key, keyOn, keyHot, keyAccent, keyModule,
            keyHeader, triggerKey, padPristine, padSelectedPristine, keyOnPristine, switchOff, switchOn, thumb,
            knobSteppedDark, knobSteppedFluo, knobSteppedLight, knobNeedleDark, knobNeedleLight, faderCapDark,
            faderCapLight, faderCapDarkGreen, faderCapLightGreen;
    };

    explicit Keld3dLookAndFeel (const vx::theme::Theme& theme);
    ~Keld3dLookAndFeel() override;

    // Modes and colours -----------------------------------------------------------------------------
    void setDarkMode (bool dark);
    bool isDarkMode() const noexcept { return darkMode; }

    // Hides the flat look's operation: also re-tints the accent sprites while no skin is applied.
    void setAccentVariant (bool green);

    // Applies a skin's colours (null: no skin) to the theme globals, this look and its sprites.
    void setSkinColours (const vx::theme::SkinColours*) override;

    // ComboBox text: the accent on the dark chassis, the fixed green-grey on the light one.
    void applyComboTextColour();

    // The theme globals as this look's accent and skin made them. Every window has a look of its own:
    // it puts this palette into the globals before it, or anything in it, paints or ticks, so that a
    // second window in the same host shows its own skin and not the one applied last.
    const vx::theme::Palette& palette() const noexcept { return ownPalette; }
    void usePalette() const { vx::theme::usePalette (ownPalette); }
    // The palette of the component's window: that of its look when it is a 3-D look; otherwise the
    // globals are left as they are.
    static void usePaletteOf (const juce::Component&);

    const juce::Image& padImage (bool selected) const noexcept;
    const juce::Image& padAccentImage() const noexcept;
    bool skinLoaded() const noexcept;
    const Skin& sprites() const noexcept { return skin; }

    // A new image with the tint's hue and saturation; the source's shading survives as offsets of
    // lightness around its mean (over pixels with alpha of at least 128). Null for a null source.
    static juce::Image recolorPreservingLuminance (const juce::Image& source, juce::Colour tint);

    // Process-wide default look ----------------------------------------------------------------------
    // Makes this look the default and remembers it; when the default look is destroyed or steps down,
    // the most recently installed look that is still alive takes over (the framework's own when none
    // is left), so that a second plug-in window keeps its fonts and menus when the first one closes.
    void becomeDefaultLook();
    void stopBeingDefaultLook();

    // Drawing ------------------------------------------------------------------------------------------
    void drawNineSlice (juce::Graphics&, const juce::Image&, juce::Rectangle<float> area, int sourceCorner,
                        float destCorner) const;

    // The sprite the button's body is drawn from (may be invalid: then the flat body is drawn).
    const juce::Image& buttonSprite (const juce::Button&) const noexcept;
    juce::Colour textButtonTextColour (const juce::TextButton&, juce::Colour asked) const override;
    // The fader cap for the current mode, accent and skin.
    const juce::Image& faderCapSprite() const noexcept;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // Window frame ------------------------------------------------------------------------------------
    void fillResizableWindowBackground (juce::Graphics&, int width, int height, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    void drawResizableWindowBorder (juce::Graphics&, int width, int height, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height, int titleSpaceX,
                                     int titleSpaceWidth, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarWidth,
                                        int titleBarHeight, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    // The colour of the title strip, and of the glyphs drawn on it.
    static juce::Colour titleStripColour();
    static juce::Colour titleGlyphColour();

protected:
    Skin skin;
    bool darkMode = false;

    // Re-cuts the nine-slice pieces of every button sprite; call after any of them changes.
    void prepareNineSlices();

private:
    void loadSkin();
    void retintAccentSprites();

    vx::theme::Palette ownPalette = vx::theme::kFactoryPalette;

    vx::nineslice::PieceCache nineSlices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keld3dLookAndFeel)
};
