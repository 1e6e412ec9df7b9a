/*
 * Builds one fixed 1396 x 756 sheet of controls drawn by the 3-D look, each placed at hand-picked
 * pixel positions and set into a chosen state. The constructor first gives the sheet the look,
 * then each build step adds child components through add, which keeps them in owned, and records
 * caption strips and bay rectangles. paint draws only the background, the bays and the captions;
 * the children paint themselves on top. Button states, toggle states and enabled flags are set
 * directly, so one paint shows the states without any mouse input. The look passed in must outlive
 * the sheet.
 */
#pragma once

// Every control the 3-D look draws, in each of its states, laid out on one 1396 x 756 sheet: the
// contact sheets of the screenshot program and the painting benchmark both use it.

#include "lookandfeel/Keld3dLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vx::gallery
{
constexpr int kWidth = 1396;
constexpr int kHeight = 756;

// A pad drawn the way the pad grid draws one: the pad sprite, with the accent sprite over it when lit.
class PadPreview : public juce::Component
{
public:
    PadPreview (bool isLit, bool isSelected) : lit (isLit), selected (isSelected) {}

    void paint (juce::Graphics& g) override
    {
        // The sprite rectangle is grown 3 px past the bounds on each side: a 110 px pad gives r of
        // 108 px and a sprite drawn at 116 px.
        const auto r = getLocalBounds().toFloat().reduced (1.0f);
        // With any other look in use the pad paints nothing.
        auto* look = dynamic_cast<Keld3dLookAndFeel*> (&getLookAndFeel());
        if (look == nullptr)
            return;

        // Forces full opacity so the sprites draw at their own alpha, whatever opacity the context
        // had before.
        g.setOpacity (1.0f);
        g.drawImage (look->padImage (selected), r.expanded (4.0f), juce::RectanglePlacement::stretchToFit);
        // The accent sprite lands in the same rectangle as the base sprite, so it lines up with it
        // exactly.
        if (lit)
            g.drawImage (look->padAccentImage(), r.expanded (4.0f), juce::RectanglePlacement::stretchToFit);

        g.setColour (vx::theme::kNeutrals[8]);
        g.setFont (juce::Font ("Courier New", 12.0f, juce::Font::bold));
        // Selected wins over lit, so a pad that is both shows SEL.
        g.drawText (selected ? "SEL" : (lit ? "LIT" : "C1"), r.reduced (8.0f), juce::Justification::topLeft);
    }

private:
    const bool lit, selected;
};

class ControlGallery : public juce::Component
{
public:
    // Children added later have no look of their own, so they take the sheet's look. Every child
    // gets fixed bounds, so the final setSize moves nothing.
    explicit ControlGallery (Keld3dLookAndFeel& lookToUse) : look (lookToUse)
    {
        setLookAndFeel (&look);
        buildKeys();
        buildToggles();
        buildKnobs();
        buildFaders();
        buildPadsAndScreens();
        setSize (kWidth, kHeight);
    }

    // Clears the look pointer before the sheet goes away, so it never points at a look that may
    // already be destroyed.
    ~ControlGallery() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        const bool dark = look.isDarkMode();
        // Bays are filled before the captions so that bay captions stay readable on top of them.
        g.fillAll (dark ? vx::theme::chassisDark : vx::theme::chassisLight);

        // The bays the module controls sit in.
        g.setColour (dark ? vx::theme::bayDark : vx::theme::bayLight);
        for (auto bay : bays)
            g.fillRoundedRectangle (bay.toFloat(), 8.0f);

        g.setColour (dark ? vx::theme::chassisTextDark : juce::Colour (0xFF3D3D3D));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        for (auto& caption : captions)
            g.drawText (caption.text, caption.area, juce::Justification::centredLeft);

        // Bay captions use the dark bay text colour in both modes.
        g.setColour (vx::theme::bayTextDark);
        for (auto& caption : bayCaptions)
            g.drawText (caption.text, caption.area, juce::Justification::centredLeft);
    }

private:
    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    // Builds a ComponentType from args, places it and shows it, then moves ownership into owned.
    // The returned reference stays valid because moving the unique_ptr does not move the object.
    template <typename ComponentType, typename... Args>
    ComponentType& add (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto component = std::make_unique<ComponentType> (std::forward<Args> (args)...);
        auto& ref = *component;
        ref.setBounds (bounds);
        addAndMakeVisible (ref);
        owned.push_back (std::move (component));
        return ref;
    }

    // Captions are always 16 px tall. inBay picks which list, and so which colour, paint uses for
    // the text.
    void caption (const juce::String& text, int x, int y, int width = 300, bool inBay = false)
    {
        (inBay ? bayCaptions : captions).push_back ({ text, { x, y, width, 16 } });
    }

    // The style trigger is stored as the value of drovakStyle. Any other valid identifier becomes
    // a true property of that name, and an empty Identifier sets nothing. setState forces the
    // hover or down look without a mouse.
    juce::TextButton& key (juce::Rectangle<int> bounds, const juce::String& text, const juce::Identifier& style,
                           bool on, juce::Button::ButtonState state)
    {
        auto& b = add<juce::TextButton> (bounds, text);
        if (style == juce::Identifier ("trigger"))
            b.getProperties().set ("drovakStyle", "trigger");
        else if (style.isValid())
            b.getProperties().set (style, true);
        b.setClickingTogglesState (true);
        b.setToggleState (on, juce::dontSendNotification);
        b.setState (state);
        return b;
    }

    void buildKeys()
    {
        struct Variant
        {
            const char* name;
            const char* style;
            const char* text;
        };
        const Variant variants[] = {
            { "PLAIN", nullptr, "Undo" },
            { "DIM", "drovakDim", "Learn" },
            { "HEADER", "drovakHeaderButton", "Options" },
            { "MODULE", "drovakModuleButton", "Gate" },
        };
        const char* states[] = { "off", "on", "off hover", "off down", "on down" };

        caption ("KEYS", 20, 8);
        // The five column headings sit 100 px apart, from x 110 to 510, matching the key columns
        // below.
        for (int c = 0; c < 5; ++c)
            caption (states[c], 110 + c * 100, 26, 96);

        // Rows are 44 px apart. After four variants y is 222 for the trigger row, then 278 for the
        // sizes row, whose 60 px tall key ends at 338, above the faders at 400.
        int y = 46;
        for (auto& v : variants)
        {
            caption (v.name, 20, y + 7, 86);
            const auto style = v.style != nullptr ? juce::Identifier (v.style) : juce::Identifier();
            key ({ 110, y, 90, 30 }, v.text, style, false, juce::Button::buttonNormal);
            key ({ 210, y, 90, 30 }, v.text, style, true, juce::Button::buttonNormal);
            key ({ 310, y, 90, 30 }, v.text, style, false, juce::Button::buttonOver);
            key ({ 410, y, 90, 30 }, v.text, style, false, juce::Button::buttonDown);
            key ({ 510, y, 90, 30 }, v.text, style, true, juce::Button::buttonDown);
            y += 44;
        }

        caption ("TRIGGER", 20, y + 14, 86);
        key ({ 110, y, 190, 44 }, "Trigger", "trigger", false, juce::Button::buttonNormal);
        key ({ 310, y, 190, 44 }, "Trigger", "trigger", true, juce::Button::buttonNormal);
        // The dim trigger carries both drovakStyle and drovakDim.
        auto& dimTrigger = key ({ 510, y, 90, 44 }, "Dim", "trigger", true, juce::Button::buttonNormal);
        dimTrigger.getProperties().set ("drovakDim", true);
        y += 56;

        caption ("SIZES", 20, y + 4, 86);
        key ({ 110, y, 20, 20 }, "", {}, false, juce::Button::buttonNormal);
        key ({ 140, y, 40, 24 }, "1/8", {}, false, juce::Button::buttonNormal);
        key ({ 190, y, 40, 24 }, "1/8", {}, true, juce::Button::buttonNormal);
        key ({ 240, y, 160, 22 }, "Regenerate all", {}, false, juce::Button::buttonNormal);
        auto& star = key ({ 410, y, 24, 24 }, "fav", {}, false, juce::Button::buttonNormal);
        star.getProperties().set ("drovakStar", true);
        key ({ 444, y, 156, 60 }, "Tall key", {}, false, juce::Button::buttonNormal);
    }

    void buildToggles()
    {
        // The right-hand column starts at x 640, clear of the key columns, which end at 600.
        const int x0 = 640;
        caption ("SWITCHES", x0, 8);
        struct Variant
        {
            const char* name;
            bool led, accentSwitch;
            const char* text;
        };
        const Variant variants[] = {
            { "PLAIN", false, false, "Latch" },
            { "LAMP", true, false, "Link" },
            { "ACCENT", false, true, "Motion" },
            { "NO TEXT", false, false, "" },
        };
        int y = 46;
        caption ("off", x0 + 90, 26, 100);
        caption ("on", x0 + 230, 26, 100);
        caption ("disabled", x0 + 370, 26, 100);
        for (auto& v : variants)
        {
            caption (v.name, x0, y + 4, 86);
            // Columns are state 0 off, 1 on, and 2 disabled and off. At 140 px apart they sit at x
            // 730, 870 and 1010.
            for (int state = 0; state < 3; ++state)
            {
                auto& t = add<juce::ToggleButton> ({ x0 + 90 + state * 140, y, 130, 24 }, v.text);
                t.getProperties().set ("drovakLed", v.led);
                t.getProperties().set ("drovakAccentSwitch", v.accentSwitch);
                t.setToggleState (state == 1, juce::dontSendNotification);
                t.setEnabled (state != 2);
            }
            y += 34;
        }
    }

    // Range 0 to 1 makes value the shown fraction of travel. A null style adds no property.
    juce::Slider& knob (juce::Rectangle<int> bounds, double value, const char* style)
    {
        auto& s = add<juce::Slider> (bounds, juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setRange (0.0, 1.0);
        s.setValue (value, juce::dontSendNotification);
        if (style != nullptr)
            s.getProperties().set (style, true);
        return s;
    }

    void buildKnobs()
    {
        const int x0 = 640, y0 = 196;
        caption ("KNOBS  (0, 0.5, 1)", x0, y0);
        const double values[] = { 0.0, 0.5, 1.0 };

        caption ("PLAIN", x0, y0 + 40, 86);
        for (int i = 0; i < 3; ++i)
            knob ({ x0 + 90 + i * 80, y0 + 20, 64, 64 }, values[i], nullptr);
        knob ({ x0 + 340, y0 + 8, 96, 96 }, 0.3, nullptr);
        knob ({ x0 + 450, y0 + 36, 36, 36 }, 0.7, nullptr);

        // The bay spans x 632 to 1392 and y 300 to 480, inside the 1396 px width, and holds the
        // MODULE rows, the FLAT BODY rows and the module keys.
        bays.push_back ({ x0 - 8, y0 + 104, 760, 180 });
        caption ("MODULE", x0, y0 + 136, 86, true);
        for (int i = 0; i < 3; ++i)
            knob ({ x0 + 90 + i * 80, y0 + 116, 64, 64 }, values[i], "drovakModuleKnob");
        caption ("FLAT BODY", x0, y0 + 220, 86, true);
        for (int i = 0; i < 3; ++i)
            knob ({ x0 + 90 + i * 80, y0 + 200, 64, 64 }, values[i], "drovakFlatBody");
        // One flat-body knob is disabled so that state appears too.
        knob ({ x0 + 340, y0 + 200, 64, 64 }, 0.25, "drovakFlatBody").setEnabled (false);

        // Module buttons and a header row inside the bay, where the editor puts them.
        caption ("MODULE KEYS", x0 + 420, y0 + 112, 200, true);
        const char* names[] = { "Stutter", "Gate", "Pitch" };
        for (int i = 0; i < 3; ++i)
        {
            // Only the middle key is on, and the third is also dim.
            auto& b = key ({ x0 + 420 + i * 110, y0 + 132, 100, 26 }, names[i], "drovakModuleButton", i == 1,
                           juce::Button::buttonNormal);
            if (i == 2)
                b.getProperties().set ("drovakDim", true);
        }
        caption ("HEADER ROW", x0 + 420, y0 + 180, 200, true);
        const char* choices[] = { "Subtle", "Creative", "Extreme" };
        for (int i = 0; i < 3; ++i)
        {
            auto& b = key ({ x0 + 420 + i * 80, y0 + 200, 74, 22 }, choices[i], "drovakHeaderButton", i == 1,
                           juce::Button::buttonNormal);
            // This per-button colour replaces the look's own colour for text while the button is
            // off.
            b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF929390));
        }
    }

    void buildFaders()
    {
        const int x0 = 20, y0 = 400;
        caption ("FADERS  (0, 0.25, 0.5, 1)", x0, y0);
        const double values[] = { 0.0, 0.25, 0.5, 1.0 };
        for (int i = 0; i < 4; ++i)
        {
            // A 2 x 2 grid: i % 2 picks the column at x 30 or 330, and i / 2 picks the row at y
            // 424 or 472.
            auto& s =
                add<juce::Slider> (juce::Rectangle<int> { x0 + 10 + (i % 2) * 300, y0 + 24 + (i / 2) * 48, 280, 40 },
                                   juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
            s.setRange (0.0, 1.0);
            s.setValue (values[i], juce::dontSendNotification);
        }
    }

    void buildPadsAndScreens()
    {
        const int x0 = 20, y0 = 530;
        caption ("PADS  (plain, lit, selected sprite)", x0, y0);
        for (int i = 0; i < 3; ++i)
            add<PadPreview> ({ x0 + 10 + i * 120, y0 + 24, 110, 110 }, i == 1, i == 2);

        caption ("SCREENS", 420, y0);
        auto& box = add<juce::ComboBox> ({ 430, y0 + 30, 120, 22 });
        // Item ids start at 1, so ids 1 to 3 map to the three entries and id 1 shows the first.
        box.addItemList ({ "1/16", "1/8", "1/4" }, 1);
        box.setSelectedId (1, juce::dontSendNotification);
        auto& label = add<juce::Label> ({ 430, y0 + 64, 200, 20 }, "label", "Output gain");
        // Only the label's presence matters, so the reference goes unused.
        juce::ignoreUnused (label);

        const int x1 = 640, y1 = 500;
        caption ("VERTICAL SLIDER (FLAT)", x1, y1);
        auto& vertical =
            add<juce::Slider> ({ x1 + 10, y1 + 20, 40, 140 }, juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        // Set at 60 % of the slider's default range, whatever its maximum is.
        vertical.setValue (vertical.getMaximum() * 0.6, juce::dontSendNotification);
    }

    Keld3dLookAndFeel& look;
    // Owns every child for the sheet's lifetime. It is declared after look, so it is destroyed
    // before that reference.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<Caption> captions, bayCaptions;
    std::vector<juce::Rectangle<int>> bays;
};
} // namespace vx::gallery
