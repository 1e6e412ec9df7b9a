// Renders of the pad grid as the editor places it: the 498-unit grid inside its GESTURES bay, at the
// design size and at the scales of the default full window (1237 wide) and the default compact window
// (412 wide), light and dark, with a playing, a waiting and a selected pad, names, division labels,
// module tags and keys; the pads without sprites; close-ups; and the pad menu.
#include "Shots.h"

#include "editor/GestureGridView.h"
#include "engine/GestureTreeIds.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/ContextMenuLookAndFeel.h"
#include "lookandfeel/Keld3dLookAndFeel.h"
#include "lookandfeel/Theme.h"


#include <memory>

namespace
{
namespace fields = vx::fields;

constexpr float kDefaultFullScale = 1237.0f / 1396.0f;
constexpr float kDefaultCompactScale = 412.0f / 536.0f;

// Design units: the GESTURES bay (19, 114, 516, 570) and the grid (29, 163, 498, 498), with a margin of
// chassis around the bay.
const juce::Rectangle<int> kShownArea { 9, 104, 536, 590 };
const juce::Rectangle<int> kBay { 19, 114, 516, 570 };
const juce::Rectangle<int> kGrid { 29, 163, 498, 498 };

/** The chassis and the pad bay behind the grid, painted as the window paints them. */
struct BayBackdrop : juce::Component
{
    bool dark = false;

    void paint (juce::Graphics& g) override
    {
        g.fillAll (dark ? vx::theme::chassisDark : vx::theme::chassisLight);
        g.setColour (dark ? vx::theme::bayDark : vx::theme::bayLight);
        g.fillRoundedRectangle (kBay.translated (-kShownArea.getX(), -kShownArea.getY()).toFloat(), 4.0f);
    }
};

struct PadScene
{
    explicit PadScene (bool dark, bool sprites = true)
    {
        look.setDarkMode (dark);
        look.setAccentVariant (false);
        look.becomeDefaultLook();

        backdrop.dark = dark;
        backdrop.setSize (kShownArea.getWidth(), kShownArea.getHeight());
        backdrop.addAndMakeVisible (grid);
        grid.setBounds (kGrid.translated (-kShownArea.getX(), -kShownArea.getY()));
        grid.setLookAndFeel (sprites ? static_cast<juce::LookAndFeel*> (&look) : &flatLook);

        fillGestures();
    }

    ~PadScene()
    {
        grid.setLookAndFeel (nullptr);
        look.stopBeingDefaultLook();
    }

    void setGesture (int slot, const juce::String& name, std::initializer_list<std::pair<int, float>> values)
    {
        auto& snapshot = processor.bank.snapshots[(size_t) slot];
        for (const auto& [field, value] : values)
            snapshot[(size_t) field].store (value);

        if (name.isNotEmpty())
            processor.bank.getGesturesTree().getChild (slot).setProperty (vx::gesturetree::kNameId, name, nullptr);
    }

    void fillGestures()
    {
        setGesture (1, "Riser", { { fields::stutterDivision, 4.0f }, { fields::filterOn, 1.0f } });
        setGesture (2, "Glitch Roll",
                    { { fields::stutterDivisionType, 1.0f },
                      { fields::stutterReverse, 1.0f },
                      { fields::gateOn, 1.0f },
                      { fields::delayOn, 1.0f } });
        setGesture (5, "Tape Crash",
                    { { fields::tapeOn, 1.0f }, { fields::driveOn, 1.0f }, { fields::crushOn, 1.0f } });
        setGesture (6, "A very long Gesture name", { { fields::stutterDivision, 2.0f } });
        setGesture (9, "Wash",
                    { { fields::stutterDivision, 0.0f },
                      { fields::stutterDivisionType, 2.0f },
                      { fields::reverbOn, 1.0f },
                      { fields::flangerOn, 1.0f } });
        setGesture (10, "Everything",
                    { { fields::gateOn, 1.0f },
                      { fields::pitchOn, 1.0f },
                      { fields::filterOn, 1.0f },
                      { fields::crushOn, 1.0f },
                      { fields::tapeOn, 1.0f },
                      { fields::delayOn, 1.0f },
                      { fields::reverbOn, 1.0f },
                      { fields::divideOn, 1.0f },
                      { fields::flangerOn, 1.0f },
                      { fields::driveOn, 1.0f },
                      { fields::ringmodOn, 1.0f } });
        setGesture (13, "Half", { { fields::stutterDivision, 1.0f }, { fields::ringmodOn, 1.0f } });

        // Pad 6 plays, pad 11 waits for the grid, pad 3 is selected.
        processor.bank.selectSlot (2);
        processor.engine.publishedActiveSlot.store (5);
        processor.engine.publishedPendingSlot.store (10);
        grid.refresh();
    }

    KelpwickProcessor processor;
    Keld3dLookAndFeel look { vx::theme::kKelpwickTheme };
    DrovakLookAndFeel flatLook { vx::theme::kKelpwickTheme };
    BayBackdrop backdrop;
    GestureGridView grid { processor };
};

juce::Image render (bool dark, float scale, bool sprites = true)
{
    PadScene scene (dark, sprites);
    return vx::shots::snapshot (scene.backdrop, scale);
}

/** Four pads of the top rows, three times larger, to look at the text and the outlines. */
juce::Image closeUp (bool dark)
{
    PadScene scene (dark);
    const auto area = scene.grid.getBoundsInParent().withSize (252, 252).translated (0, 126);
    return scene.backdrop.createComponentSnapshot (area, true, 3.0f);
}

/** The pad menu of pad 7 as it opens (with a display), else its items drawn by the same look. */
juce::Image padMenu()
{
    PadScene scene (true);
    scene.processor.padNotes[6] = 60;
    scene.processor.bank.copySlotToClipboard (2);
    auto& pad = scene.grid.getPad (6);

    {
        auto menu = pad.createMenu();
        ContextMenuLookAndFeel menuLook (vx::theme::kKelpwickTheme);
        menu.setLookAndFeel (&menuLook);
        if (const auto shot = vx::shots::snapshotOpenMenu (menu); shot.isValid())
            return shot;
    }

    // No display: the items at the look's ideal sizes, as the menu lays them out.
    ContextMenuLookAndFeel menuLook (vx::theme::kKelpwickTheme);
    struct Row
    {
        juce::PopupMenu::Item item;
        int height;
    };
    std::vector<Row> rows;
    int width = 0, height = 0;
    const auto menu = pad.createMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        menuLook.getIdealPopupMenuItemSize (item.text, item.isSeparator, -1, w, h);
        width = juce::jmax (width, w + 60);
        rows.push_back ({ item, h });
        height += h;
    }

    juce::Image image (juce::Image::ARGB, width * 2, height * 2, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    menuLook.drawPopupMenuBackground (g, width, height);
    int y = 0;
    for (const auto& row : rows)
    {
        const auto& item = row.item;
        menuLook.drawPopupMenuItem (g, { 0, y, width, row.height }, item.isSeparator, item.isEnabled, false, false,
                                    false, item.text, item.shortcutKeyDescription, nullptr, nullptr);
        y += row.height;
    }
    return image;
}
} // namespace

KELPWICK_SHOT (pad_grid_design_light) { return render (false, 1.0f); }
KELPWICK_SHOT (pad_grid_design_dark) { return render (true, 1.0f); }
KELPWICK_SHOT (pad_grid_full_default_light) { return render (false, kDefaultFullScale); }
KELPWICK_SHOT (pad_grid_full_default_dark) { return render (true, kDefaultFullScale); }
KELPWICK_SHOT (pad_grid_compact_default_light) { return render (false, kDefaultCompactScale); }
KELPWICK_SHOT (pad_grid_compact_default_dark) { return render (true, kDefaultCompactScale); }
KELPWICK_SHOT (pad_grid_no_sprites_dark) { return render (true, 1.0f, false); }
KELPWICK_SHOT (pad_grid_closeup_light) { return closeUp (false); }
KELPWICK_SHOT (pad_grid_closeup_dark) { return closeUp (true); }
KELPWICK_SHOT (pad_menu) { return padMenu(); }
