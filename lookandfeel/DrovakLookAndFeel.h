#pragma once

#include "Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The flat, dark, hardware-like drawing style every other look of the window builds on. It draws all
// text in the embedded typefaces: fonts are mapped to them by getTypefaceForFont, which the framework
// asks only of the process-wide default look, so whoever makes a look of this family the default must
// do it through installAsDefault (it also drops typefaces cached under the previous default).
//
// Component properties read here: "drovakStyle" ("trigger"), "drovakDim", "drovakStar", "drovakLed"
// on buttons and toggles, "drovakEmboss" on labels. A missing property reads as empty or false.
class DrovakLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit DrovakLookAndFeel (const vx::theme::Theme& theme);
    ~DrovakLookAndFeel() override;

    // Fonts
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Buttons and toggles
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    // Combo boxes and labels
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // Applies a skin's colours to the shared theme globals and to this look; null removes the skin.
    virtual void setSkinColours (const vx::theme::SkinColours* skin);

    // Sets the look's default colours from its theme copy.
    void applyColourScheme();

    // Chooses the factory or the green accent; does nothing to the colours while a skin is applied.
    void setAccentVariant (bool green);

    // The recessed screen behind combo boxes and the tempo display, in this look's screen colours.
    void drawScreenPanel (juce::Graphics&, juce::Rectangle<float> area);

    // The colour a text button's text is drawn in, given the colour the button asks for: the asked one
    // here; a look whose button bodies a skin re-tints chooses one that reads on them.
    virtual juce::Colour textButtonTextColour (const juce::TextButton&, juce::Colour asked) const { return asked; }

    // The neutral colours (text, backgrounds, pad body) for a component.
    static const juce::Colour* neutralsFor (const juce::Component&);

    // A 6 px status lamp centred in area, with a soft halo while on.
    static void drawStatusLed (juce::Graphics&, juce::Rectangle<float> area, bool on, juce::Colour colour);

    // A display well: filled with fill, or with the chassis colour of the mode when fill is transparent.
    static void drawScreenBackground (juce::Graphics&, juce::Rectangle<float> area, bool dark, float cornerSize,
                                      juce::Colour fill);

    // Makes look the process-wide default look (null: the framework's own) and drops the typefaces
    // the framework cached under the previous default, so every font resolves through the new one.
    static void installAsDefault (juce::LookAndFeel* look);

protected:
    // The font with this look's embedded typeface bound to it, for drawing. The framework keeps laid-out
    // text in a cache keyed by font name, size and text, not by typeface: a text drawn once in a system
    // font under another default look would otherwise be drawn from that cache again.
    juce::Font withEmbeddedTypeface (const juce::Font& font);

    vx::theme::Theme theme;
    bool greenAccent = false;

    juce::Typeface::Ptr typefaceMedium, typefaceSemiBold, typefaceBold, typefaceMono, typefaceItalic;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrovakLookAndFeel)
};
