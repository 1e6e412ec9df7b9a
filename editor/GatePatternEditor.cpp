/*
 * Draws the eight gate steps and toggles one per click, with the pattern held only in the bound
 * parameter. A click writes the new bitmask to the parameter as a complete gesture, and the
 * attachment's callback copies the value back into pattern and repaints.
 */
#include "editor/GatePatternEditor.h"

#include "lookandfeel/Theme.h"

GatePatternEditor::GatePatternEditor (juce::RangedAudioParameter* parameter) : param (parameter)
{
    if (param == nullptr)
    {
        jassertfalse; // the gate pattern editor needs the "gate.pattern" parameter
        setEnabled (false);
        return;
    }

    attachment = std::make_unique<juce::ParameterAttachment> (
        *param,
        [this] (float value)
        {
            pattern = (int) value;
            repaint();
        },
        nullptr);
    // Without this initial update the steps would show 0 until the parameter next changed.
    attachment->sendInitialUpdate();
}

int GatePatternEditor::stepAt (int x) const noexcept
{
    // For example, a width of 160 and x of 45 give 360 / 160 = step 2. A zero width divides by 1,
    // and positions outside the editor are clamped to the end steps.
    return juce::jlimit (0, 7, (x * 8) / juce::jmax (getWidth(), 1));
}

void GatePatternEditor::mouseDown (const juce::MouseEvent& event)
{
    // Every button toggles the step: there is no menu here, so a right-click or a Ctrl-click is a click.
    if (attachment == nullptr)
        return;

    // XOR flips only the clicked step's bit, and the round trip through 0..1 keeps the value
    // within the parameter's range.
    const int newPattern = pattern ^ (1 << stepAt (event.x));
    attachment->setValueAsCompleteGesture (param->convertFrom0to1 (param->convertTo0to1 ((float) newPattern)));
}

void GatePatternEditor::paint (juce::Graphics& g)
{
    const float stepWidth = (float) getWidth() / 8.0f;
    const float h = (float) juce::jmax (getHeight(), 0);

    for (int i = 0; i < 8; ++i)
    {
        const float x = (float) i * stepWidth + 1.5f;
        const float w = juce::jmax (stepWidth - 3.0f, 0.0f);
        const juce::Rectangle<float> cell (x, 0.0f, w, h);
        const bool open = ((pattern >> i) & 1) != 0;

        // Open steps get an accent halo and fill; closed ones get the screen gradient and a faint
        // top highlight.
        if (open)
        {
            g.setColour (vx::theme::accent.withAlpha (0.28f));
            g.fillRoundedRectangle (cell.expanded (1.5f), 3.0f);
            g.setColour (vx::theme::accent);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient::vertical (vx::theme::kKelpwickTheme.screenTop, 0.0f,
                                                               vx::theme::kKelpwickTheme.screenBot, h));
        }

        g.fillRoundedRectangle (cell, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (cell, 2.0f, 1.0f);

        if (! open)
        {
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            g.drawLine (x + 2.0f, 1.0f, x + w - 2.0f, 1.0f, 1.0f);
        }
    }
}
