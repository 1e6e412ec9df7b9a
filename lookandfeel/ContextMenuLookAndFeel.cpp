#include "ContextMenuLookAndFeel.h"

ContextMenuLookAndFeel::~ContextMenuLookAndFeel() = default;

void ContextMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (vx::theme::kNeutrals[13]);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRect (0, 0, width, height, 1);
}

void ContextMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                bool isActive, bool isHighlighted, bool, bool, const juce::String& text,
                                                const juce::String& shortcutKeyText, const juce::Drawable*,
                                                const juce::Colour*)
{
    const auto& neutrals = vx::theme::kNeutrals;

    if (isSeparator)
    {
        const float ym = static_cast<float> (area.getY() + area.getHeight() / 2);
        g.setColour (neutrals[0].withAlpha (0.2f));
        g.drawLine (static_cast<float> (area.getX() + 8), ym, static_cast<float> (area.getRight() - 8), ym, 1.0f);
        return;
    }

    // A disabled item is never highlighted, even under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour (theme.accent.withAlpha (0.18f));
        g.fillRect (area);
    }

    const juce::Rectangle<int> textArea (area.getX() + 12, area.getY(), juce::jmax (area.getWidth() - 24, 0),
                                         juce::jmax (area.getHeight(), 0));

    g.setColour (isActive ? neutrals[0] : neutrals[1].withAlpha (0.4f));
    const auto font = withEmbeddedTypeface (juce::Font (13.0f));
    g.setFont (font);

    // The embedded typeface has no black circle, the mark of a menu's current choice: it is drawn
    // as a dot in the room of two blanks, so the text after it lines up with items without one.
    if (text[0] == 0x25CF)
    {
        const float diameter = font.getHeight() * 0.42f;
        g.fillEllipse ((float) textArea.getX() + 1.0f, (float) area.getCentreY() - diameter * 0.5f, diameter, diameter);
        g.drawText ("  " + text.substring (1), textArea, juce::Justification::centredLeft, true);
    }
    else
    {
        g.drawText (text, textArea, juce::Justification::centredLeft, true);
    }

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (neutrals[1].withAlpha (isActive ? 0.75f : 0.3f));
        g.setFont (withEmbeddedTypeface (juce::Font (11.0f)));
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}
