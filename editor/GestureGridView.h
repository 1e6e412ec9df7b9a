#pragma once

#include "editor/GesturePad.h"
#include "lookandfeel/ContextMenuLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelpwickProcessor;

/** The pad grid: sixteen pads in four rows of four, pad 0 bottom-left and pad 15 top-right, one per
    slot of the active bank. It has no timer: its owner calls refresh to show which slot plays, which
    is selected and which waits for the quantize grid, and what each slot now holds. */
class GestureGridView : public juce::Component
{
public:
    explicit GestureGridView (KelpwickProcessor& processor);
    ~GestureGridView() override;

    void resized() override;

    /** Copies the engine's playing and waiting slots and the bank's selected slot into the pads, and
        lets each pad compare its slot's name and division with what it shows; only pads whose flags
        or texts change repaint. */
    void refresh();

    GesturePad& getPad (int index) { return *pads.getUnchecked (index); }

    /** The look of the pad menu; the window gives it the accent and skin it gives its own menus. */
    ContextMenuLookAndFeel& getMenuLookAndFeel() noexcept { return menuLookAndFeel; }

private:
    KelpwickProcessor& processor;
    ContextMenuLookAndFeel menuLookAndFeel;
    juce::OwnedArray<GesturePad> pads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureGridView)
};
