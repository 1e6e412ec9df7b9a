// The module bay, the Motion bay and the choice rows, with the 3-D look the window installs, at the
// sizes the window's layout gives them in design units: the module bay 422 x 546 with the Motion bay
// hidden and 422 x 304 with it shown, the Motion bay 422 x 206, the intensity row 180 x 26.
#include "Shots.h"

#include "editor/ChoiceBank.h"
#include "editor/ModulePanel.h"
#include "editor/MotionPanel.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/Keld3dLookAndFeel.h"

#include <BinaryData.h>

namespace
{
// Gap in design units between the chassis edge and the view it holds, so Chassis grows by twice
// this on each axis; for example, the 422 x 546 module bay becomes a 442 x 566 chassis.
constexpr int kMargin = 10;

// The window installs its look as the process-wide default and sets the mode before any view paints.
struct Look
{
    // The look becomes the default before any panel is built, so views created later in the same
    // scope already find it. The accent variant is set off explicitly for every render. A null
    // skin means the look runs without skin colours.
    explicit Look (bool dark, const vx::theme::SkinColours* skin = nullptr) : look (vx::theme::kKelpwickTheme)
    {
        look.becomeDefaultLook();
        look.setDarkMode (dark);
        look.setAccentVariant (false);
        look.setSkinColours (skin);
    }

    // The theme globals are process-wide: the next render finds them without a skin.
    ~Look()
    {
        look.setSkinColours (nullptr);
        // The skin is cleared before the look stops being the default, so nothing is left pointing
        // at a skin that may live on the caller's stack.
        look.stopBeingDefaultLook();
    }

    // Views hold only a pointer to this look through setLookAndFeel. Each render function
    // therefore declares its Look first, so it is destroyed last, after the panels and chassis
    // that use it.
    Keld3dLookAndFeel look;
};

// A strip of chassis around a view, as the window paints it, so the bay's corners show.
struct Chassis : juce::Component
{
    // The view must already have its final size, because the chassis size is computed from it
    // here. The view becomes a child but is not owned; both live on the caller's stack.
    Chassis (juce::Component& view, bool darkMode) : dark (darkMode)
    {
        addAndMakeVisible (view);
        setSize (view.getWidth() + 2 * kMargin, view.getHeight() + 2 * kMargin);
        view.setTopLeftPosition (kMargin, kMargin);
    }

    // Fills the whole chassis; the view paints over all of it except the kMargin strip.
    void paint (juce::Graphics& g) override { g.fillAll (dark ? vx::theme::chassisDark : vx::theme::chassisLight); }

    bool dark;
};

// The colours of the built-in "light-mint" skin, read from its embedded file.
vx::theme::SkinColours lightMintSkin()
{
    // The embedded skin is parsed as JSON, and its colours sit under "colours" as "#rrggbb"
    // strings.
    const auto json = juce::JSON::parse (
        juce::String::fromUTF8 (BinaryData::lightmint_kelpwickskin, BinaryData::lightmint_kelpwickskinSize));
    const auto read = [&] (const char* key) {
        // substring (1) drops the '#', getHexValue32 reads the six hex digits as RGB, and the OR
        // adds full alpha. For example, "#3050ff" becomes 0xFF3050FF.
        return juce::Colour (0xFF000000u
                             | (juce::uint32) json["colours"][key].toString().substring (1).getHexValue32());
    };
    return { read ("accent"), read ("chassis"), read ("bay"), read ("pads"), read ("modules") };
}

// Converts the plain value to the parameter's 0..1 range with the parameter's own mapping, then
// sets it with host notification. An id the tree does not know gives a null parameter and is
// skipped.
void setPlain (KelpwickProcessor& processor, const char* id, float plain)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Writes the engine fields directly so that anything reading them sees voice 0 active at the given
// progress, with no audio processed.
void play (KelpwickProcessor& processor, float progress)
{
    processor.engine.currentVoice = 0;
    processor.engine.voices[0].publishedProgress = progress;
    processor.engine.anyVoiceActive = true;
}

// Several renders side by side in rows, on a neutral ground.
juce::Image sheet (const std::vector<juce::Image>& images, int columns)
{
    // Each cell takes the largest width and the largest height among the images, so every render
    // fits. Smaller renders sit at their cell's top-left with grey showing around them.
    int cellW = 0, cellH = 0;
    for (const auto& image : images)
    {
        cellW = juce::jmax (cellW, image.getWidth());
        cellH = juce::jmax (cellH, image.getHeight());
    }

    // Rows round up: 12 pages in 4 columns give 3 rows, 18 curves in 3 columns give 6, and 13
    // images in 4 columns would give 4. columns must be above zero.
    const int rows = ((int) images.size() + columns - 1) / columns;
    juce::Image result (juce::Image::ARGB, cellW * columns, cellH * rows, true);
    juce::Graphics g (result);
    g.fillAll (juce::Colour (0xFF808080));

    for (size_t i = 0; i < images.size(); ++i)
        g.drawImageAt (images[i], (int) (i % (size_t) columns) * cellW, (int) (i / (size_t) columns) * cellH);

    return result;
}

// page selects which module page is shown. height is 546 for the layout with the Motion bay hidden
// and 304 with it shown. scale goes straight to snapshot.
juce::Image modulePage (bool dark, int page, int height, float scale = 1.0f,
                        const vx::theme::SkinColours* skin = nullptr)
{
    Look look (dark, skin);
    KelpwickProcessor processor;
    // A Gesture with a few modules switched on, a locked module and the gate pattern 85.
    for (auto* id : { "stutter.on", "gate.on", "filter.on", "delay.on", "drive.on" })
        setPlain (processor, id, 1.0f);
    setPlain (processor, "gate.pattern", 85.0f);
    setPlain (processor, "stutter.reverse", 1.0f);
    // Module 3 is always locked, and the page being shot is locked too; when page is 3, both calls
    // lock the same module.
    processor.bank.setGenerateLock (3, true);
    processor.bank.setGenerateLock (page, true);

    // Built after the Look, so the default look is already in place during construction, before it
    // is also set explicitly below.
    ModulePanel panel (processor);
    panel.setLookAndFeel (&look.look);
    panel.setDarkMode (dark);
    // The size is set before showPage and before Chassis, which reads it.
    panel.setSize (422, height);
    panel.showPage (page);

    Chassis chassis (panel, dark);
    const auto image = vx::shots::snapshot (chassis, scale);
    // The panel drops the look before the Look member is destroyed at scope end.
    panel.setLookAndFeel (nullptr);
    return image;
}

juce::Image allModulePages (bool dark)
{
    std::vector<juce::Image> pages;
    // All twelve pages at full height give three rows of four on the sheet.
    for (int page = 0; page < 12; ++page)
        pages.push_back (modulePage (dark, page, 546));
    return sheet (pages, 4);
}

struct MotionSettings
{
    // These three have no defaults and must be given. They are stored as plain parameter values. A
    // shot such as {0, 0, 0} takes the rest from the defaults: amount 50, modules on, nothing
    // playing.
    int target, shape, direction;
    float amount = 50.0f;
    bool moduleOn = true;
    float progress = -1.0f; // below 0: nothing plays
};

juce::Image motionPanel (bool dark, const MotionSettings& s, float scale = 1.0f)
{
    Look look (dark);
    KelpwickProcessor processor;
    setPlain (processor, "motion.target", (float) s.target);
    setPlain (processor, "motion.shape", (float) s.shape);
    setPlain (processor, "motion.direction", (float) s.direction);
    setPlain (processor, "motion.amount", s.amount);
    // One flag drives all five module switches, so moduleOn false switches every one of them off
    // for the inactive shots.
    for (auto* id : { "filter.on", "pitch.on", "gate.on", "crush.on", "delay.on" })
        setPlain (processor, id, s.moduleOn ? 1.0f : 0.0f);
    // A progress of exactly 0 counts as playing; only a negative value leaves the engine idle.
    if (s.progress >= 0.0f)
        play (processor, s.progress);

    MotionPanel panel (processor);
    panel.setLookAndFeel (&look.look);
    panel.setDarkMode (dark);
    panel.setSize (422, 206);
    // Runs one direction-bank timer tick by hand, so whatever that tick refreshes is current when
    // the snapshot is taken.
    panel.getDirectionBank().timerCallback();

    Chassis chassis (panel, dark);
    const auto image = vx::shots::snapshot (chassis, scale);
    panel.setLookAndFeel (nullptr);
    return image;
}

juce::Image everyCurve (bool dark)
{
    std::vector<juce::Image> panels;
    // Six shapes times three directions gives 18 panels, all targeting 1 at amount 50 and playing
    // at 0.35. In three columns, each sheet row is one shape, with its directions across.
    for (int shape = 0; shape < 6; ++shape)
        for (int direction = 0; direction < 3; ++direction)
            panels.push_back (motionPanel (dark, { 1, shape, direction, 50.0f, true, 0.35f }));
    return sheet (panels, 3);
}

juce::Image choiceRows (bool dark)
{
    Look look (dark);
    // The getter and setter capture this local by reference, so the row must not outlive it; it is
    // declared first and so destroyed last. 1 is the middle of the three labels.
    int intensity = 1;
    ChoiceBank intensityRow ([&] { return intensity; }, [&] (int i) { intensity = i; },
                             { "SUBTLE", "CREATIVE", "EXTREME" });
    intensityRow.applyHeaderStyle();
    intensityRow.setSize (180, 26);

    // 5 lies outside the three labels' indices 0 to 2, so this row renders with an out-of-range
    // value.
    int none = 5;
    ChoiceBank outOfRange ([&] { return none; }, [&] (int i) { none = i; }, { "UP", "DOWN", "UP-DN" });
    outOfRange.setSize (180, 20);

    juce::Component holder;
    // Only the holder gets the look; the two rows find it through their parent.
    holder.setLookAndFeel (&look.look);
    // 26 + 8 + 20 = 54: the intensity row, an 8-unit gap, then the second row, which is placed at
    // y 34 = 26 + 8.
    holder.setSize (180, 26 + 8 + 20);
    holder.addAndMakeVisible (intensityRow);
    holder.addAndMakeVisible (outOfRange);
    intensityRow.setTopLeftPosition (0, 0);
    outOfRange.setTopLeftPosition (0, 34);

    Chassis chassis (holder, dark);
    // Always rendered at 2x, because the rows are small.
    const auto image = vx::shots::snapshot (chassis, 2.0f);
    holder.setLookAndFeel (nullptr);
    return image;
}
} // namespace

KELPWICK_SHOT (panels_module_pages_light) { return allModulePages (false); }
KELPWICK_SHOT (panels_module_pages_dark) { return allModulePages (true); }
KELPWICK_SHOT (panels_module_gate_light_2x) { return modulePage (false, ModulePanel::kGatePage, 546, 2.0f); }
KELPWICK_SHOT (panels_module_gate_dark_2x) { return modulePage (true, ModulePanel::kGatePage, 546, 2.0f); }
// Page 0 at 304 high, the module bay's height when the Motion bay is shown.
KELPWICK_SHOT (panels_module_stutter_short_light) { return modulePage (false, 0, 304, 2.0f); }
KELPWICK_SHOT (panels_module_gate_short_dark) { return modulePage (true, ModulePanel::kGatePage, 304, 2.0f); }
KELPWICK_SHOT (panels_module_flanger_dark_2x) { return modulePage (true, 9, 546, 2.0f); }
KELPWICK_SHOT (panels_module_delay_dark_lightmint)
{
    // The skin lives for the rest of this block. modulePage's Look clears the skin pointer in its
    // destructor before returning, so the pointer never outlives the skin.
    const auto skin = lightMintSkin();
    return modulePage (true, 6, 546, 1.0f, &skin);
}

// Fields in order: target, shape, direction, amount, moduleOn, progress.
KELPWICK_SHOT (panels_motion_playing_light_2x) { return motionPanel (false, { 1, 4, 0, 60.0f, true, 0.4f }, 2.0f); }
KELPWICK_SHOT (panels_motion_playing_dark_2x) { return motionPanel (true, { 1, 4, 1, 60.0f, true, 0.4f }, 2.0f); }
KELPWICK_SHOT (panels_motion_inactive_light_2x) { return motionPanel (false, { 1, 5, 2, 80.0f, false, 0.7f }, 2.0f); }
// No progress is given, so the default of -1 leaves nothing playing.
KELPWICK_SHOT (panels_motion_inactive_dark_2x) { return motionPanel (true, { 1, 0, 2, 80.0f, false }, 2.0f); }
// Target 0 with a progress of 0.5, so the engine plays while the target is 0.
KELPWICK_SHOT (panels_motion_off_light) { return motionPanel (false, { 0, 0, 0, 50.0f, true, 0.5f }, 2.0f); }
KELPWICK_SHOT (panels_motion_off_dark) { return motionPanel (true, { 0, 0, 0 }, 2.0f); }
KELPWICK_SHOT (panels_motion_curves_light) { return everyCurve (false); }
KELPWICK_SHOT (panels_motion_curves_dark) { return everyCurve (true); }

KELPWICK_SHOT (panels_choice_rows_light) { return choiceRows (false); }
KELPWICK_SHOT (panels_choice_rows_dark) { return choiceRows (true); }
