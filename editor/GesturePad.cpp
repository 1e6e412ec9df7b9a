/*
 * A single pad of the grid: it shows its slot's name, division and key letter, posts press and
 * release events to the engine for a left press, and opens a menu of slot actions for a right or
 * Ctrl click. pressPosted pairs each posted press with one release, whether that comes from
 * mouseUp, a repeated press or the destructor. The grid drives the lit, selected and pending flags
 * and the cached texts, each of which repaints only when it changes, while paint reads the bank
 * again for what it draws.
 */
#include "editor/GesturePad.h"

#include "editor/WindowStateIds.h"

#include "engine/PluginProcessor.h"
#include "engine/SafeValues.h"
#include "lookandfeel/ContextMenuLookAndFeel.h"
#include "lookandfeel/DrovakLookAndFeel.h"
#include "lookandfeel/Keld3dLookAndFeel.h"
#include "lookandfeel/ReadableText.h"
#include "lookandfeel/Theme.h"

namespace
{
// The key letter's own colour, before a skin turns it into one that reads over its pads.
const juce::Colour kKey { 0xff9d9e9b };

constexpr float kCorner = 5.0f;
// How far the sprite spreads beyond the pad's inner rectangle on each side.
constexpr float kSpriteOverhang = 4.0f;

// Indices into the colour array that DrovakLookAndFeel::neutralsFor returns.
enum NeutralRole
{
    padName = 8,
    padDivision = 9,
    padBodyStart = 10,
    padBodyMiddle = 11,
    padBodyEnd = 12
};

// The 3-D look's pad body or accent sprite; a null image when another look draws the pad or the
// sprite did not load, and the pad then draws itself with vectors.
juce::Image padSprite (const juce::Component& component, bool accent)
{
    if (auto* look = dynamic_cast<const Keld3dLookAndFeel*> (&component.getLookAndFeel()))
        return accent ? look->padAccentImage() : look->padImage (false);

    return {};
}
} // namespace

GesturePad::GesturePad (KelpwickProcessor& p, int padIndex, ContextMenuLookAndFeel& menuLook)
    : processor (p), index (padIndex), menuLookAndFeel (menuLook)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

GesturePad::~GesturePad()
{
    // A window closed under a held pad must not leave a Hold Gesture playing for ever.
    if (pressPosted)
        processor.engine.postUiEvent (index, false);
}

bool GesturePad::asksForMenu (const juce::ModifierKeys& modifiers) noexcept
{
    // On Linux the framework's isPopupMenu() means the right button only; a Ctrl-click opens the menu too.
    return modifiers.isRightButtonDown() || modifiers.isCtrlDown();
}

void GesturePad::mouseDown (const juce::MouseEvent& event)
{
    // Every button selects the slot first, so the menu opens on the selected slot.
    processor.bank.selectSlot (index);

    if (asksForMenu (event.mods))
    {
        auto menu = createMenu();
        menu.setLookAndFeel (&menuLookAndFeel);
        menu.showMenuAsync (juce::PopupMenu::Options().withDeletionCheck (*this), createMenuResultHandler());
        return;
    }

    // A press arriving while an earlier one is still posted releases that one first, so the engine
    // never gets two presses in a row from one pad.
    if (pressPosted)
        processor.engine.postUiEvent (index, false);

    processor.engine.postUiEvent (index, true);
    pressPosted = true;

    // The component holding the grid takes the keyboard focus, so the keys typed next go to it
    // rather than to whatever held the focus before.
    if (auto* grid = getParentComponent())
        if (auto* content = grid->getParentComponent())
            content->grabKeyboardFocus();
}

void GesturePad::mouseUp (const juce::MouseEvent&)
{
    // The release follows the press, not the modifiers held when the button comes up: a left press
    // let go with Ctrl down still ends its Hold Gesture, and a menu click posts nothing.
    if (! pressPosted)
        return;

    pressPosted = false;
    processor.engine.postUiEvent (index, false);
}

juce::String GesturePad::noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Notes outside 0..127 get the no-note text; otherwise octaves are counted from -2, so note 60
    // is C3 and note 0 is C-2.
    if (note < 0 || note > 127)
        return "aucune note";

    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

juce::PopupMenu GesturePad::createMenu() const
{
    const auto addItem =
        [] (juce::PopupMenu& menu, int id, const juce::String& text, const juce::String& shortcut, bool enabled)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.shortcutKeyDescription = shortcut;
        item.isEnabled = enabled;
        menu.addItem (std::move (item));
    };

    juce::PopupMenu menu;
    addItem (menu, padRegenerate, "Regenerate", "Ctrl+R", true);
    addItem (menu, padClear, "Clear", "Ctrl+Backspace", true);
    addItem (menu, padCopy, "Copier", "Ctrl+C", true);
    // Paste is offered only while the clipboard holds a valid slot.
    addItem (menu, padPaste, "Coller", "Ctrl+V", processor.bank.slotClipboard.isValid());
    menu.addSeparator();

    const auto note = processor.padNotes[(size_t) index].load();
    addItem (menu, padLearnNote, "MIDI Learn (note : " + noteName (note) + ")", {}, true);

    // The reset item appears only once the pad's note differs from its default, kFirstPadNote plus
    // the pad's index.
    const auto defaultNote = KelpwickProcessor::kFirstPadNote + index;
    if (note != defaultNote)
        addItem (menu, padDefaultNote, "Retablir la note d'origine (" + noteName (defaultNote) + ")", {}, true);

    return menu;
}

std::function<void (int)> GesturePad::createMenuResultHandler()
{
    // The pad is held weakly, so a pad deleted while its menu is open runs nothing, and neither
    // does a dismissed menu (id 0).
    return [weakPad = juce::Component::SafePointer<GesturePad> (this)] (int id)
    {
        if (id != 0 && weakPad != nullptr)
            weakPad->performAction (id);
    };
}

void GesturePad::performAction (int id)
{
    auto& bank = processor.bank;
    // Reselects this slot because the regenerate and clear actions work on whichever slot is
    // selected.
    bank.selectSlot (index);

    switch (id)
    {
        case padRegenerate:
        {
            // Each action that changes the slot's content takes an undo snapshot first; copying
            // and note learning do not.
            processor.captureUndoSnapshot();
            // The intensity comes from the window's live state, 1 when unset, and is clamped to
            // -1..3.
            const auto intensity = processor.bank.liveState().getProperty (vx::ui::kGenerateIntensity, 1);
            bank.generateSelected (vx::safe::clampedInt (intensity, -1, 3, 1));
            repaint();
            break;
        }

        case padClear:
            processor.captureUndoSnapshot();
            bank.clearSelected();
            // The engine is asked to stop this slot as it is emptied.
            processor.engine.requestStop (index);
            repaint();
            break;

        case padCopy:
            bank.copySlotToClipboard (index);
            break;

        case padPaste:
            // Checked again because the clipboard can change between building the menu and
            // choosing the item.
            if (bank.slotClipboard.isValid())
            {
                processor.captureUndoSnapshot();
                bank.pasteClipboardToSlot (index);
                repaint();
            }
            break;

        case padLearnNote:
            // Pad targets follow the mapping targets: pad i learns as target kNumMappingTargets +
            // i.
            processor.midiLearnTarget.exchange (KelpwickProcessor::kNumMappingTargets + index);
            break;

        case padDefaultNote:
            processor.resetPadNote (index);
            repaint();
            break;

        default:
            break;
    }
}

void GesturePad::setLit (bool shouldBeLit)
{
    if (lit != shouldBeLit)
    {
        lit = shouldBeLit;
        repaint();
    }
}

void GesturePad::setSelected (bool shouldBeSelected)
{
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void GesturePad::setPending (bool shouldBePending)
{
    if (pending != shouldBePending)
    {
        pending = shouldBePending;
        repaint();
    }
}

void GesturePad::refreshTexts()
{
    // The key letter is left out: presets and restored states bring no pad keys (they are stripped),
    // so nothing changes them while the window is open.
    const auto& bank = processor.bank;
    auto name = bank.getName (index);
    auto division = bank.getDivisionText (index, 0);

    // Unchanged texts return before repainting, so each refresh costs a repaint only when a slot's
    // name or division changes.
    if (name == shownName && division == shownDivision)
        return;

    shownName = std::move (name);
    shownDivision = std::move (division);
    repaint();
}

void GesturePad::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const auto* neutrals = DrovakLookAndFeel::neutralsFor (*this);
    const auto spriteArea = r.expanded (kSpriteOverhang);

    // The 3-D look's body sprite is stretched over the grown area. Without one, the body is a
    // diagonal three-colour gradient with a dark outline and a faint top highlight.
    if (const auto sprite = padSprite (*this, false); sprite.isValid())
    {
        g.drawImage (sprite, spriteArea, juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        juce::ColourGradient body (neutrals[padBodyStart], r.getTopLeft(), neutrals[padBodyEnd], r.getBottomRight(),
                                   false);
        body.addColour (0.45, neutrals[padBodyMiddle]);
        g.setGradientFill (body);
        g.fillRoundedRectangle (r, kCorner);

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawRoundedRectangle (r, kCorner, 1.0f);

        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.drawLine (r.getX() + 5.0f, r.getY() + 1.0f, r.getRight() - 5.0f, r.getY() + 1.0f, 1.0f);
    }

    // Lit and selected pads look the same: the accent sprite, or a rounded accent fill when there
    // is no sprite.
    if (lit || selected)
    {
        if (const auto highlight = padSprite (*this, true); highlight.isValid())
        {
            g.drawImage (highlight, spriteArea, juce::RectanglePlacement::stretchToFit);
        }
        else
        {
            g.setColour (vx::theme::accentFill);
            g.fillRoundedRectangle (r, kCorner);
        }
    }

    // A pad waiting for the quantize grid gets a dashed accent outline of 4 px dashes and 3 px
    // gaps.
    if (pending)
    {
        juce::Path outline;
        outline.addRoundedRectangle (r, kCorner);
        juce::Path dashed;
        const float dashes[] = { 4.0f, 3.0f };
        juce::PathStrokeType (1.6f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (vx::theme::accent.withAlpha (0.85f));
        g.fillPath (dashed);
    }

    // The texts' colours were chosen for the window's own pad body. Over a skin's pads, and over the
    // highlight (the accent itself for the tags, which are accent-coloured), each takes the colour that
    // reads there.
    const bool highlighted = lit || selected;
    // Without a skin the colours stay their own; with one, each becomes a colour that reads over
    // the skin's pad colour or, when highlighted, over the accent fill.
    const auto surface = highlighted ? vx::theme::accentFill : vx::theme::skinColours.pads;
    const auto textColour = [&] (juce::Colour own)
    { return vx::theme::skinActive ? vx::theme::readableTextOver (surface, own) : own; };
    const auto tagColour = highlighted ? vx::theme::readableTextOver (surface, vx::theme::accent)
                                       : textColour (vx::theme::accent.withAlpha (0.7f));

    const auto keyCode = processor.bank.getPadKeyCode (index);
    // Only codes above space and within the Unicode range draw a letter, so 0 and space show none.
    if (keyCode > 0x20 && keyCode <= 0x10ffff)
    {
        g.setColour (textColour (kKey.withAlpha (0.75f)));
        g.setFont (juce::Font (8.5f, juce::Font::plain));
        g.drawText (juce::String::charToString ((juce::juce_wchar) keyCode), getLocalBounds().reduced (9, 6),
                    juce::Justification::topRight, false);
    }

    const auto divisionText = processor.bank.getDivisionText (index, 0);
    // Anything from the first '[' onward is drawn as a smaller tag line under the division.
    const auto bracket = divisionText.indexOfChar ('[');
    const bool hasTag = bracket >= 0;
    const auto label = hasTag ? divisionText.substring (0, bracket).trim() : divisionText;
    const auto tag = hasTag ? divisionText.substring (bracket) : juce::String();

    // The text block is centred vertically: the name takes 24 px, the division 16 and the tag 14,
    // so a 100 px pad with a tag starts at (100 - 54) / 2 = 23.
    const auto top = (h - (hasTag ? 54 : 40)) / 2;
    const auto x = 16;
    const auto width = juce::jmax (w - 30, 0);

    g.setColour (textColour (neutrals[padName]));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText (processor.bank.getName (index), x, top, width, 24, juce::Justification::centredLeft, true);

    g.setColour (textColour (neutrals[padDivision]));
    g.setFont (juce::Font ("Courier New", 11.5f, juce::Font::plain));
    g.drawText (label, x, top + 24, width, 16, juce::Justification::topLeft, true);

    if (hasTag)
    {
        g.setColour (tagColour);
        g.setFont (juce::Font ("Courier New", 10.0f, juce::Font::plain));
        g.drawText (tag, x, top + 40, width, 14, juce::Justification::topLeft, true);
    }
}
