#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KelpwickProcessor;
class ContextMenuLookAndFeel;

/** Commands of the pad menu; the window's Ctrl shortcuts pass the same ids. */
enum PadAction : int
{
    padRegenerate = 1,
    padClear = 2,
    padCopy = 3,
    padPaste = 4,
    padLearnNote = 5,
    padDefaultNote = 6
};

/** One of the sixteen pads of the grid: plays slot `index` of the active bank while pressed, shows
    whether that slot plays, is selected or waits for the quantize grid, and opens the pad menu on a
    right-click or a Ctrl-click. Its three flags, and the texts it shows, change only through the grid's
    refresh. */
class GesturePad : public juce::Component
{
public:
    GesturePad (KelpwickProcessor& processor, int index, ContextMenuLookAndFeel& menuLookAndFeel);
    ~GesturePad() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Selects the pad's slot, then carries out one PadAction; other ids only select. */
    void performAction (int id);

    void setLit (bool shouldBeLit);
    void setSelected (bool shouldBeSelected);
    void setPending (bool shouldBePending);

    /** Repaints the pad when its slot's name or division text differs from what the last call found:
        whatever replaced the Gestures (a preset, undo, a paste, a host restoring its project, a bank
        switch), the pad shows it. */
    void refreshTexts();

    bool isLit() const noexcept { return lit; }
    bool isSelected() const noexcept { return selected; }
    bool isPending() const noexcept { return pending; }
    int getIndex() const noexcept { return index; }

    /** The pad menu as it would open now (the paste item follows the slot clipboard, the return to
        the default note exists only while the pad is off its default note). */
    juce::PopupMenu createMenu() const;

    /** What the pad menu calls with the picked id (0: dismissed). It holds the pad weakly: a menu that
        reports back after the pad or its grid was destroyed does nothing. */
    std::function<void (int)> createMenuResultHandler();

    /** The name the pad menu gives a MIDI note: sharps, and note 36 is "C1". */
    static juce::String noteName (int note);

    /** Whether a press was posted that still waits for its release. */
    bool isHoldingPress() const noexcept { return pressPosted; }

private:
    static bool asksForMenu (const juce::ModifierKeys& modifiers) noexcept;

    KelpwickProcessor& processor;
    const int index;
    ContextMenuLookAndFeel& menuLookAndFeel;
    bool lit = false;
    bool selected = false;
    bool pending = false;
    juce::String shownName, shownDivision;

    // A press reaches the engine only as a pair: whatever the modifiers or buttons are when the
    // mouse comes up, a posted press gets its release, and a menu click gets neither.
    bool pressPosted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GesturePad)
};
