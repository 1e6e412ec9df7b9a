#pragma once

#include "DrovakLookAndFeel.h"

// The compact style of the window's own pop-up menus: a dark panel with a thin frame, left-aligned
// item text, right-aligned shortcuts, a faint accent band under the highlighted item and short
// separators. It draws no ticks, sub-menu arrows or icons: a menu that shows a current choice marks it
// in the item's text.
class ContextMenuLookAndFeel : public DrovakLookAndFeel
{
public:
    using DrovakLookAndFeel::DrovakLookAndFeel;
    ~ContextMenuLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
};
