// Contact sheets of the flat look's controls and of the context-menu look, in every state, with the
// factory colours and with each built-in skin's colours.
#include "Shots.h"

#include "lookandfeel/ContextMenuLookAndFeel.h"
#include "lookandfeel/DrovakLookAndFeel.h"

#include <BinaryData.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace
{
// The colours of a built-in skin, read from its embedded file.
vx::theme::SkinColours builtInSkinColours (const char* resourceName)
{
    // Reads the named embedded file into data and size.
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    // Parses the file's text as JSON and keeps its "colours" object.
    const auto colours = juce::JSON::parse (juce::String::fromUTF8 (data, size))["colours"];
    const auto read = [&] (const char* key)
    { return juce::Colour::fromString ("ff" + colours[key].toString().fromFirstOccurrenceOf ("#", false, false)); };
    // Aggregate initialisation, so this order must match the field order of SkinColours.
    return { read ("accent"), read ("chassis"), read ("bay"), read ("pads"), read ("modules") };
}

// Describes one rendered variant. suffix is also the caption drawn above its render in
// stackVariants.
struct Variant
{
    const char* suffix;
    const char* skinResource; // null: the factory colours
    bool dark;
};

const std::vector<Variant>& variants()
{
    // Holds four variants: the factory colours dark and light, and two built-in skins.
    static const std::vector<Variant> all { { "factory_dark", nullptr, true },
                                            { "factory_light", nullptr, false },
                                            { "skin_light_mint", "lightmint_kelpwickskin", false },
                                            { "skin_fluo_green", "fluogreen_kelpwickskin", true } };
    return all;
}

// A grid of captioned cells on the chassis colour; the controls are children, so they paint with the
// sheet's look exactly as they would in the window.
class Sheet : public juce::Component
{
public:
    // Starts 10 px tall. Every add grows the height to fit its last cell.
    Sheet (int widthToUse, int cellW, int cellH, bool darkMode) : cellWidth (cellW), cellHeight (cellH), dark (darkMode)
    {
        setSize (widthToUse, 10);
    }

    // Registers the control as a child first, then keeps it owned. Moving the unique_ptr keeps the
    // same object, so the child pointer stays valid for the sheet's lifetime.
    void add (const juce::String& caption, std::unique_ptr<juce::Component> control, int w, int h)
    {
        add (caption, control.get(), w, h);
        owned.push_back (std::move (control));
    }

    void add (const juce::String& caption, juce::Component* control, int w, int h)
    {
        // Fills cells row by row. At width 780 with 130 px cells there are (780 - 8) / 130 = 5
        // columns, so cell 7 lands in column 2, row 1, at (268, 78).
        const int columns = juce::jmax (1, (getWidth() - 8) / cellWidth);
        const int index = static_cast<int> (cells.size());
        const int cx = 8 + (index % columns) * cellWidth;
        const int cy = 8 + (index / columns) * cellHeight;
        // Each cell's panel is the cell minus 8 px, which leaves an 8 px gutter to its neighbours.
        cells.push_back ({ caption, { cx, cy, cellWidth - 8, cellHeight - 8 } });
        if (control != nullptr)
        {
            addAndMakeVisible (control);
            // Centres the control below the 18 px caption. With 70 px cells and a 26 px control,
            // (70 - 30 - 26) / 2 = 7, so its top is at cy + 25.
            control->setBounds (cx + 4, cy + 18 + (cellHeight - 30 - h) / 2, w, h);
        }
        // Cell 7 above makes the sheet 78 + 70 + 8 = 156 tall.
        setSize (getWidth(), cy + cellHeight + 8);
    }

    // Cells with custom painting instead of a control.
    void addPainted (const juce::String& caption, std::function<void (juce::Graphics&, juce::Rectangle<int>)> painter)
    {
        // Reserves a cell with no control, so the painted area follows the same grid.
        add (caption, nullptr, 0, 0);
        // The painter's area is the cell panel minus the 18 px caption, inset 4 px at the sides
        // and 2 px at top and bottom.
        painters.push_back ({ cells.back().area.withTrimmedTop (18).reduced (4, 2), std::move (painter) });
    }

    // Draws panels and captions first, then painters in the order they were added. Child controls
    // paint on top of both.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (dark ? vx::theme::chassisDark : vx::theme::chassisLight);
        for (auto& cell : cells)
        {
            // A 15 % black panel keeps each cell's bounds visible on either chassis colour.
            g.setColour (juce::Colours::black.withAlpha (0.15f));
            g.fillRoundedRectangle (cell.area.toFloat(), 4.0f);
            g.setColour (dark ? vx::theme::chassisTextDark : juce::Colour (0xFF1B1B1B));
            g.setFont (juce::Font (11.0f));
            g.drawText (cell.caption, cell.area.withHeight (16).reduced (4, 0), juce::Justification::centredLeft);
        }
        for (auto& [area, painter] : painters)
            painter (g, area);
    }

private:
    struct Cell
    {
        juce::String caption;
        juce::Rectangle<int> area;
    };
    // Cell width and height stay fixed for the sheet's lifetime, since add places each cell by its
    // index.
    int cellWidth, cellHeight;
    bool dark;
    std::vector<Cell> cells;
    // Pairs each painted cell's area with its painter.
    std::vector<std::pair<juce::Rectangle<int>, std::function<void (juce::Graphics&, juce::Rectangle<int>)>>> painters;
    std::vector<std::unique_ptr<juce::Component>> owned;
};

// Builds a look for the variant, makes it the default (so the fonts are the embedded ones), renders and
// puts everything back.
template <typename Look = DrovakLookAndFeel, typename Fill>
juce::Image renderSheet (const Variant& variant, Fill&& fill, int width, int cellW, int cellH)
{
    // Stays empty for the factory variants.
    std::optional<vx::theme::SkinColours> skin;
    if (variant.skinResource != nullptr)
        skin = builtInSkinColours (variant.skinResource);

    // The window applies a skin to its main look only; its menu looks just have their accent re-chosen,
    // which leaves them with the factory accent while a skin is applied.
    DrovakLookAndFeel windowLook (vx::theme::kKelpwickTheme);
    // Clears the accent variant up front, so both branches below start from the same accent.
    Look look (vx::theme::kKelpwickTheme);
    look.setAccentVariant (false);
    // Chosen at compile time. A context-menu sheet sends the skin to windowLook and only
    // re-chooses its own accent. Every other look takes the skin itself.
    if constexpr (std::is_same_v<Look, ContextMenuLookAndFeel>)
    {
        windowLook.setSkinColours (skin ? &*skin : nullptr);
        look.setAccentVariant (false);
    }
    else
    {
        look.setSkinColours (skin ? &*skin : nullptr);
    }
    DrovakLookAndFeel::installAsDefault (&look);

    juce::Image image;
    {
        // Declared after the looks, so the sheet and its owned controls are destroyed first.
        Sheet sheet (width, cellW, cellH, variant.dark);
        sheet.setLookAndFeel (&look);
        fill (sheet, look);
        // Renders at twice the size.
        image = vx::shots::snapshot (sheet, 2.0f);
        // Detaches the look while the sheet still exists.
        sheet.setLookAndFeel (nullptr);
    }

    // Clears windowLook's skin before it goes out of scope.
    windowLook.setSkinColours (nullptr);
    DrovakLookAndFeel::installAsDefault (nullptr);
    return image;
}

// Stacks the renders of every variant under each other.
juce::Image stackVariants (const std::function<juce::Image (const Variant&)>& render)
{
    std::vector<juce::Image> images;
    int width = 0, height = 0;
    // The width is the widest render. The height adds each render plus a 36 px caption strip, so
    // four 300 px renders stack to 4 x 336 = 1344.
    for (auto& v : variants())
    {
        images.push_back (render (v));
        width = juce::jmax (width, images.back().getWidth());
        height += images.back().getHeight() + 36;
    }

    juce::Image sheet (juce::Image::ARGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFF202020));
    int y = 0;
    for (size_t i = 0; i < images.size(); ++i)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (26.0f));
        // Writes the variant's suffix in its 36 px strip and draws the render just below it.
        g.drawText (variants()[i].suffix, 12, y, width, 36, juce::Justification::centredLeft);
        g.drawImageAt (images[i], 0, y + 36);
        y += images[i].getHeight() + 36;
    }
    return sheet;
}

// The arguments are positional: text, toggle, style, dim, star, enabled, forced state. setState
// shows hover or down without a mouse, and runs after setEnabled.
std::unique_ptr<juce::TextButton> textButton (const juce::String& text, bool on, const char* style = nullptr,
                                              bool dim = false, bool star = false, bool enabled = true,
                                              juce::Button::ButtonState state = juce::Button::buttonNormal)
{
    auto b = std::make_unique<juce::TextButton> (text);
    // Clicking toggles the state, so "on" is a real toggle state and not a momentary one.
    b->setClickingTogglesState (true);
    b->setToggleState (on, juce::dontSendNotification);
    if (style != nullptr)
        b->getProperties().set ("drovakStyle", style);
    if (dim)
        b->getProperties().set ("drovakDim", true);
    if (star)
        b->getProperties().set ("drovakStar", true);
    b->setEnabled (enabled);
    b->setState (state);
    return b;
}

std::unique_ptr<juce::ToggleButton> toggle (const juce::String& text, bool on, bool led, bool enabled = true)
{
    auto t = std::make_unique<juce::ToggleButton> (text);
    t->setToggleState (on, juce::dontSendNotification);
    if (led)
        t->getProperties().set ("drovakLed", true);
    t->setEnabled (enabled);
    return t;
}

// A 0 to 1 range makes the value the fraction of the knob's travel.
std::unique_ptr<juce::Slider> knob (double value)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s->setRange (0.0, 1.0);
    s->setValue (value, juce::dontSendNotification);
    return s;
}

// A 0 to 1 range makes the value the fraction of the fader's travel.
std::unique_ptr<juce::Slider> fader (double value)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    s->setRange (0.0, 1.0);
    s->setValue (value, juce::dontSendNotification);
    return s;
}

std::unique_ptr<juce::ComboBox> combo (const juce::String& selected)
{
    auto c = std::make_unique<juce::ComboBox>();
    // Item ids start at 1. Setting the text of one of these items selects that item.
    c->addItemList ({ "1/16", "1/8", "Off", "A long entry that does not fit" }, 1);
    c->setText (selected, juce::dontSendNotification);
    return c;
}

std::unique_ptr<juce::Label> label (const juce::String& text, float height, bool emboss, bool enabled,
                                    juce::Justification justification = juce::Justification::centredLeft)
{
    // An empty name with the text as the label's content.
    auto l = std::make_unique<juce::Label> ("", text);
    l->setFont (juce::Font (height));
    l->setJustificationType (justification);
    if (emboss)
        l->getProperties().set ("drovakEmboss", true);
    l->setEnabled (enabled);
    return l;
}
} // namespace

KELPWICK_SHOT (flat_buttons)
{
    return stackVariants (
        [] (const Variant& v)
        {
            // At 780 wide with 130 x 70 cells the sheet has 5 columns. The 25 buttons fill 5 rows,
            // giving a sheet 288 + 70 + 8 = 366 tall.
            return renderSheet (
                v,
                [] (Sheet& s, DrovakLookAndFeel&)
                {
                    using BS = juce::Button::ButtonState;
                    s.add ("off", textButton ("Random", false), 96, 26);
                    s.add ("on", textButton ("Random", true), 96, 26);
                    s.add ("off hover", textButton ("Random", false, nullptr, false, false, true, BS::buttonOver), 96,
                           26);
                    s.add ("off down", textButton ("Random", false, nullptr, false, false, true, BS::buttonDown), 96,
                           26);
                    s.add ("on hover", textButton ("Random", true, nullptr, false, false, true, BS::buttonOver), 96,
                           26);
                    s.add ("disabled", textButton ("Random", false, nullptr, false, false, false), 96, 26);
                    s.add ("disabled on", textButton ("Random", true, nullptr, false, false, false), 96, 26);
                    s.add ("dim", textButton ("Bank A", false, nullptr, true), 96, 26);
                    s.add ("dim hover", textButton ("Bank A", false, nullptr, true, false, true, BS::buttonOver), 96,
                           26);
                    s.add ("dim on", textButton ("Bank A", true, nullptr, true), 96, 26);
                    s.add ("20 px high", textButton ("Subtle", false), 96, 20);
                    s.add ("40 px high", textButton ("Subtle", false), 96, 40);
                    s.add ("two lines", textButton ("Load file now please", false), 96, 34);
                    // Tests a button narrower than its one-letter text.
                    s.add ("8 px wide", textButton ("X", false), 8, 26);
                    s.add ("trigger off", textButton ("Trigger", false, "trigger"), 120, 44);
                    s.add ("trigger on", textButton ("Trigger", true, "trigger"), 120, 44);
                    s.add ("trigger hover",
                           textButton ("Trigger", false, "trigger", false, false, true, BS::buttonOver), 120, 44);
                    s.add ("trigger down", textButton ("Trigger", false, "trigger", false, false, true, BS::buttonDown),
                           120, 44);
                    s.add ("trigger dim", textButton ("Trigger", false, "trigger", true), 120, 44);
                    s.add ("trigger 'go'", textButton ("go", false, "trigger"), 120, 44);
                    // A trigger button with no text.
                    s.add ("trigger empty", textButton ("", false, "trigger"), 120, 44);
                    // The star property on a 26 px square button.
                    s.add ("star off", textButton ("Fav", false, nullptr, false, true), 26, 26);
                    s.add ("star on", textButton ("Fav", true, nullptr, false, true), 26, 26);
                    s.add ("star disabled", textButton ("Fav", false, nullptr, false, true, false), 26, 26);
                    s.add ("star 60 x 30", textButton ("Fav", false, nullptr, false, true), 60, 30);
                },
                780, 130, 70);
        });
}

KELPWICK_SHOT (flat_toggles)
{
    return stackVariants (
        [] (const Variant& v)
        {
            // At 700 wide with 170 x 56 cells the sheet has 4 columns. Nine cells fill three rows.
            return renderSheet (
                v,
                [] (Sheet& s, DrovakLookAndFeel&)
                {
                    s.add ("off", toggle ("Quantize", false, false), 150, 20);
                    s.add ("on", toggle ("Quantize", true, false), 150, 20);
                    s.add ("lamp off", toggle ("Latch", false, true), 150, 20);
                    s.add ("lamp on", toggle ("Latch", true, true), 150, 20);
                    s.add ("no text off", toggle ("", false, false), 40, 20);
                    s.add ("no text on, lamp", toggle ("", true, true), 40, 20);
                    s.add ("disabled on", toggle ("Keys", true, true, false), 150, 20);
                    s.add ("long text", toggle ("A very long caption text", true, true), 110, 20);
                    s.addPainted ("status lamps on/off",
                                  [] (juce::Graphics& g, juce::Rectangle<int> a)
                                  {
                                      // Slices 30, 30 and 60 px from the left of the area, so the
                                      // last lamp is drawn in a wider box.
                                      DrovakLookAndFeel::drawStatusLed (g, a.removeFromLeft (30).toFloat(), true,
                                                                        vx::theme::accent);
                                      DrovakLookAndFeel::drawStatusLed (g, a.removeFromLeft (30).toFloat(), false,
                                                                        vx::theme::accent);
                                      DrovakLookAndFeel::drawStatusLed (g, a.removeFromLeft (60).toFloat(), true,
                                                                        juce::Colours::limegreen);
                                  });
                },
                700, 170, 56);
        });
}

KELPWICK_SHOT (flat_knobs_sliders_combos)
{
    return stackVariants (
        [] (const Variant& v)
        {
            // At 780 wide with 150 x 100 cells the sheet has 5 columns. Twelve cells fill three
            // rows.
            return renderSheet (
                v,
                [] (Sheet& s, DrovakLookAndFeel&)
                {
                    s.add ("knob 0", knob (0.0), 60, 60);
                    s.add ("knob 0.5", knob (0.5), 60, 60);
                    s.add ("knob 1", knob (1.0), 60, 60);
                    s.add ("knob 0.5 in 100x60", knob (0.5), 100, 60);
                    s.add ("knob 0.25 small", knob (0.25), 28, 28);
                    s.add ("slider 0", fader (0.0), 140, 24);
                    s.add ("slider 0.5", fader (0.5), 140, 24);
                    s.add ("slider 1", fader (1.0), 140, 24);
                    s.add ("combo 1/16", combo ("1/16"), 90, 22);
                    s.add ("combo Off 19 px", combo ("Off"), 90, 19);
                    // Tests a combo box only 10 px high.
                    s.add ("combo 10 px", combo ("1/8"), 90, 10);
                    s.add ("combo long", combo ("A long entry that does not fit"), 110, 22);
                },
                780, 150, 100);
        });
}

KELPWICK_SHOT (flat_labels)
{
    return stackVariants (
        [] (const Variant& v)
        {
            // At 780 wide with 190 x 64 cells the sheet has 4 columns.
            return renderSheet (
                v,
                [] (Sheet& s, DrovakLookAndFeel&)
                {
                    s.add ("plain", label ("Stutter rate", 13.0f, false, true), 160, 20);
                    s.add ("emboss", label ("Kelpwick", 22.0f, true, true), 160, 30);
                    s.add ("disabled", label ("Stutter rate", 13.0f, false, false), 160, 20);
                    s.add ("disabled emboss", label ("Kelpwick", 22.0f, true, false), 160, 30);
                    s.add ("numbers", label ("1/16 - 120.0 bpm", 13.0f, false, true), 160, 20);
                    s.add ("30 px, 12 px font", label ("Two lines of label text", 12.0f, false, true), 100, 30);
                    s.add ("30 px, 31 px font", label ("One", 31.0f, false, true), 100, 30);
                    // A label with no font set keeps the label's default font, for comparison with
                    // the fonts set below.
                    s.add ("default font", std::make_unique<juce::Label> ("", "mono 0123"), 160, 20);
                    s.addPainted ("bold / italic / mono fonts",
                                  [] (juce::Graphics& g, juce::Rectangle<int> a)
                                  {
                                      // Draws three 15 px lines from the top of the area, each in
                                      // its own font.
                                      g.setColour (vx::theme::kNeutrals[0]);
                                      g.setFont (juce::Font (13.0f, juce::Font::bold));
                                      g.drawText ("Bold 13", a.removeFromTop (15), juce::Justification::centredLeft);
                                      g.setFont (juce::Font (13.0f, juce::Font::italic));
                                      g.drawText ("Italic 13", a.removeFromTop (15), juce::Justification::centredLeft);
                                      // Uses the platform's default monospaced font name.
                                      g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f,
                                                             juce::Font::plain));
                                      g.drawText ("Mono 13", a.removeFromTop (15), juce::Justification::centredLeft);
                                  });
                },
                780, 190, 64);
        });
}

KELPWICK_SHOT (flat_screens)
{
    return stackVariants (
        [] (const Variant& v)
        {
            // At 800 wide with 190 x 110 cells the sheet has 4 columns for its five painted cells.
            return renderSheet (
                v,
                [] (Sheet& s, DrovakLookAndFeel& look)
                {
                    s.addPainted ("background light, clear fill",
                                  [] (juce::Graphics& g, juce::Rectangle<int> a) {
                                      DrovakLookAndFeel::drawScreenBackground (g, a.toFloat(), false, 3.0f,
                                                                               juce::Colours::transparentBlack);
                                  });
                    s.addPainted ("background dark, clear fill",
                                  [] (juce::Graphics& g, juce::Rectangle<int> a) {
                                      DrovakLookAndFeel::drawScreenBackground (g, a.toFloat(), true, 4.0f,
                                                                               juce::Colours::transparentBlack);
                                  });
                    s.addPainted (
                        "background padGrey fill", [] (juce::Graphics& g, juce::Rectangle<int> a)
                        { DrovakLookAndFeel::drawScreenBackground (g, a.toFloat(), false, 4.0f, vx::theme::padGrey); });
                    // The painter keeps the look by reference. It only runs during the snapshot
                    // inside renderSheet, while the look is still alive.
                    s.addPainted ("screen panel", [&look] (juce::Graphics& g, juce::Rectangle<int> a)
                                  { look.drawScreenPanel (g, a.toFloat()); });
                    s.addPainted ("screen panel 90 x 22", [&look] (juce::Graphics& g, juce::Rectangle<int> a)
                                  { look.drawScreenPanel (g, a.withSizeKeepingCentre (90, 22).toFloat()); });
                },
                800, 190, 110);
        });
}

KELPWICK_SHOT (flat_context_menu)
{
    return stackVariants (
        [] (const Variant& v)
        {
            // At 560 wide with 270 x 230 cells there are 2 columns. The single cell's painted area
            // is 254 x 200, which holds the 240 x 196 menu.
            return renderSheet<ContextMenuLookAndFeel> (
                v,
                [] (Sheet& s, ContextMenuLookAndFeel& look)
                {
                    s.addPainted ("menu",
                                  [&look] (juce::Graphics& g, juce::Rectangle<int> a)
                                  {
                                      // withSize keeps the area's top-left corner.
                                      const auto menu = a.withSize (240, 196);
                                      juce::Graphics::ScopedSaveState saved (g);
                                      // Clips first, then moves the origin, so the items drawn
                                      // from (0, y) stay inside the menu box.
                                      g.reduceClipRegion (menu);
                                      g.setOrigin (menu.getPosition());
                                      look.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());
                                      struct Item
                                      {
                                          const char* text;
                                          const char* shortcut;
                                          bool separator, active, highlighted, ticked, subMenu;
                                          int height;
                                      };
                                      const Item items[] = {
                                          { "Regenerate", "Ctrl+R", false, true, false, false, false, 24 },
                                          { "Copy (highlighted)", "Ctrl+C", false, true, true, false, false, 24 },
                                          { "Paste (disabled)", "Ctrl+V", false, false, false, false, false, 24 },
                                          { "Disabled, highlighted", "", false, false, true, false, false, 24 },
                                          { "", "", true, true, false, false, false, 10 },
                                          { "Ticked with sub-menu", "", false, true, false, true, true, 24 },
                                          { "A long item text running under the shortcut", "Ctrl+Shift+X", false, true,
                                            false, false, false, 24 },
                                          { "Narrow", "", false, true, false, false, false, 24 },
                                      };
                                      // Items start 4 px down. Seven 24 px rows and a 10 px
                                      // separator end at 182, inside the 196 px menu.
                                      int y = 4;
                                      for (auto& item : items)
                                      {
                                          // Draws the item named "Narrow" only 20 px wide, to show
                                          // how the look handles an item narrower than its text.
                                          const int w = juce::String (item.text) == "Narrow" ? 20 : menu.getWidth();
                                          // A null icon and a null text colour, so the look picks
                                          // the text colour itself.
                                          look.drawPopupMenuItem (g, { 0, y, w, item.height }, item.separator,
                                                                  item.active, item.highlighted, item.ticked,
                                                                  item.subMenu, item.text, item.shortcut, nullptr,
                                                                  nullptr);
                                          y += item.height;
                                      }
                                  });
                },
                560, 270, 230);
        });
}
