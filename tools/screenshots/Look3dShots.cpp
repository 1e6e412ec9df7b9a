// Contact sheets of the 3-D look: every control in each state, light and dark, without a skin and
// with each built-in skin's colours; and the standalone window frame.
#include "Shots.h"

#include "../../bench/ControlGallery.h"

#include <BinaryData.h>

namespace
{
// The colours of a built-in skin, read straight from its embedded JSON.
vx::theme::SkinColours builtInSkin (const char* data, int size)
{
    const auto json = juce::JSON::parse (juce::String::fromUTF8 (data, size));
    const auto colours = json["colours"];
    const auto read = [&] (const char* key) {
        return juce::Colour (0xFF000000u | (juce::uint32) colours[key].toString().trim().substring (1).getHexValue32());
    };
    return { read ("accent"), read ("chassis"), read ("bay"), read ("pads"), read ("modules") };
}

enum class Skin
{
    none,
    lightMint,
    fluoGreen,
    fluoFull,
    darkChassis
};

vx::theme::SkinColours coloursOf (Skin skin)
{
    switch (skin)
    {
        case Skin::lightMint:
            return builtInSkin (BinaryData::lightmint_kelpwickskin, BinaryData::lightmint_kelpwickskinSize);
        case Skin::fluoGreen:
            return builtInSkin (BinaryData::fluogreen_kelpwickskin, BinaryData::fluogreen_kelpwickskinSize);
        case Skin::fluoFull:
            return builtInSkin (BinaryData::fluofull_kelpwickskin, BinaryData::fluofull_kelpwickskinSize);
        case Skin::darkChassis:
            // No built-in skin has a dark chassis; a user skin may.
            return { juce::Colour (0xFFE0B020), juce::Colour (0xFF2A2C30), juce::Colour (0xFF1E2024),
                     juce::Colour (0xFF3A3D44), juce::Colour (0xFF50545C) };
        case Skin::none:
            break;
    }
    return {};
}

// A look set up the way the editor sets up its own: the process-wide default (so that every font
// resolves through it), mode first, then the accent, then the skin.
struct PreparedLook
{
    PreparedLook (bool dark, Skin skinToApply) : look (vx::theme::kKelpwickTheme)
    {
        look.becomeDefaultLook();
        look.setDarkMode (dark);
        look.setAccentVariant (false);
        if (skinToApply != Skin::none)
        {
            const auto colours = coloursOf (skinToApply);
            look.setSkinColours (&colours);
        }
        else
        {
            look.setSkinColours (nullptr);
        }
    }

    // The theme globals are process-wide: leave them as the next render expects to find them.
    ~PreparedLook()
    {
        look.setSkinColours (nullptr);
        look.stopBeingDefaultLook();
    }

    Keld3dLookAndFeel look;
};

juce::Image gallerySheet (bool dark, Skin skin, float scale = 1.0f)
{
    PreparedLook prepared (dark, skin);
    vx::gallery::ControlGallery gallery (prepared.look);
    return vx::shots::snapshot (gallery, scale);
}

// Stands in for the plug-in editor inside the standalone window: the chassis with a bay and a few
// controls, so the frame can be judged against what it surrounds.
class FrameContent : public juce::Component
{
public:
    FrameContent()
    {
        for (auto* b : { &options, &undo })
            addAndMakeVisible (b);
        options.getProperties().set ("drovakHeaderButton", true);
        options.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF929390));
        addAndMakeVisible (knob);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setValue (knob.getMaximum() * 0.4);
        addAndMakeVisible (fader);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setValue (fader.getMaximum() * 0.7);
        setOpaque (false);
    }

    void paint (juce::Graphics& g) override
    {
        const bool dark = dynamic_cast<Keld3dLookAndFeel&> (getLookAndFeel()).isDarkMode();
        // The editor paints its chassis with rounded bottom corners inside the transparent window.
        juce::Path body;
        const auto r = getLocalBounds().toFloat();
        body.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 10.0f, 10.0f, false, false, true,
                                  true);
        g.setColour (dark ? vx::theme::chassisDark : vx::theme::chassisLight);
        g.fillPath (body);
        g.setColour (dark ? vx::theme::bayDark : vx::theme::bayLight);
        g.fillRoundedRectangle (juce::Rectangle<float> (16.0f, 50.0f, r.getWidth() - 32.0f, r.getHeight() - 66.0f),
                                8.0f);
    }

    void resized() override
    {
        options.setBounds (16, 12, 90, 26);
        undo.setBounds (116, 12, 70, 26);
        knob.setBounds (40, 80, 80, 80);
        fader.setBounds (150, 100, getWidth() - 190, 40);
    }

private:
    juce::TextButton options { "OPTIONS" }, undo { "Undo" };
    juce::Slider knob, fader;
};

juce::Image frameSheet (bool dark, Skin skin)
{
    PreparedLook prepared (dark, skin);
    juce::DocumentWindow window ("Kelpwick", juce::Colours::transparentBlack,
                                 juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    window.setLookAndFeel (&prepared.look);
    window.setTitleBarHeight (26);
    window.setUsingNativeTitleBar (false);
    auto content = std::make_unique<FrameContent>();
    content->setSize (480, 200);
    window.setContentNonOwned (content.get(), true);
    window.setOpaque (false);

    // Close-up of the title strip's right end: the glyph buttons at four times the size.
    const auto whole = vx::shots::snapshot (window, 1.0f);
    const auto zoom = window.createComponentSnapshot ({ window.getWidth() - 100, 0, 100, 32 }, true, 4.0f);

    juce::Image sheet (juce::Image::ARGB, whole.getWidth() + 40 + zoom.getWidth() + 20,
                       juce::jmax (whole.getHeight(), zoom.getHeight()) + 40, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFF6B8FB0)); // a desktop behind the window, so the rounded corners show
    g.drawImageAt (whole, 20, 20);
    g.drawImageAt (zoom, whole.getWidth() + 40, 20);

    window.clearContentComponent();
    window.setLookAndFeel (nullptr);
    return sheet;
}
} // namespace

KELPWICK_SHOT (look3d_light) { return gallerySheet (false, Skin::none); }
KELPWICK_SHOT (look3d_dark) { return gallerySheet (true, Skin::none); }
KELPWICK_SHOT (look3d_light_lightmint) { return gallerySheet (false, Skin::lightMint); }
KELPWICK_SHOT (look3d_dark_lightmint) { return gallerySheet (true, Skin::lightMint); }
KELPWICK_SHOT (look3d_light_fluogreen) { return gallerySheet (false, Skin::fluoGreen); }
KELPWICK_SHOT (look3d_dark_fluogreen) { return gallerySheet (true, Skin::fluoGreen); }
KELPWICK_SHOT (look3d_light_fluofull) { return gallerySheet (false, Skin::fluoFull); }
KELPWICK_SHOT (look3d_dark_fluofull) { return gallerySheet (true, Skin::fluoFull); }
KELPWICK_SHOT (look3d_dark_darkchassis) { return gallerySheet (true, Skin::darkChassis); }
KELPWICK_SHOT (look3d_light_zoom2x) { return gallerySheet (false, Skin::none, 2.0f); }
KELPWICK_SHOT (look3d_frame_light) { return frameSheet (false, Skin::none); }
KELPWICK_SHOT (look3d_frame_dark) { return frameSheet (true, Skin::none); }
KELPWICK_SHOT (look3d_frame_dark_skin_chassis) { return frameSheet (true, Skin::darkChassis); }
KELPWICK_SHOT (look3d_frame_light_fluogreen) { return frameSheet (false, Skin::fluoGreen); }
