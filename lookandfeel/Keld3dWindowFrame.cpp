#include "Keld3dLookAndFeel.h"

// The standalone application's window: a borderless rounded body, a title strip in the chassis
// colour and small glyph buttons at the right end of the strip. No title text, no icon.

namespace
{
constexpr float kWindowCorner = 10.0f;
const juce::Colour kFactoryStrip { 0xFF929390 };
const juce::Colour kGlyphOnLight { 0xFF3D3D3D };

// A title-bar button that draws only its glyph: the title strip shows through.
class FrameButton : public juce::Button
{
public:
    explicit FrameButton (int kind) : juce::Button (juce::String()), buttonType (kind) {}

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const float alpha = down ? 1.0f : (highlighted ? 0.95f : 0.7f);
        g.setColour (Keld3dLookAndFeel::titleGlyphColour().withAlpha (alpha));

        const auto bounds = getLocalBounds().toFloat();
        const auto c = bounds.getCentre();
        const float r = 0.2f * juce::jmin (bounds.getWidth(), bounds.getHeight());
        constexpr float thickness = 1.4f;

        if (buttonType == juce::DocumentWindow::closeButton)
        {
            g.drawLine (c.x - r, c.y - r, c.x + r, c.y + r, thickness);
            g.drawLine (c.x - r, c.y + r, c.x + r, c.y - r, thickness);
        }
        else
        {
            g.drawLine (c.x - r, c.y, c.x + r, c.y, thickness);
        }
    }

    const int buttonType;
};
} // namespace

juce::Colour Keld3dLookAndFeel::titleStripColour()
{
    return vx::theme::skinActive ? vx::theme::skinColours.chassis : kFactoryStrip;
}

juce::Colour Keld3dLookAndFeel::titleGlyphColour()
{
    return titleStripColour().getPerceivedBrightness() < 0.5f ? vx::theme::chassisTextDark : kGlyphOnLight;
}

void Keld3dLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int width, int height,
                                                       const juce::BorderSize<int>& border,
                                                       juce::ResizableWindow& window)
{
    // The frame paints before the window inside it: it starts from this look's colours.
    usePalette();
    const auto body = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (darkMode ? vx::theme::chassisDark : vx::theme::chassisLight);
    g.fillRoundedRectangle (body, kWindowCorner);

    int stripHeight = border.getTop();
    if (auto* documentWindow = dynamic_cast<juce::DocumentWindow*> (&window))
        stripHeight += documentWindow->getTitleBarHeight();

    juce::Path strip;
    strip.addRoundedRectangle (0.0f, 0.0f, (float) width, (float) stripHeight, kWindowCorner, kWindowCorner, true, true,
                               false, false);
    g.setColour (titleStripColour());
    g.fillPath (strip);
}

void Keld3dLookAndFeel::drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                                   juce::ResizableWindow&)
{
}

void Keld3dLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int,
                                                    const juce::Image*, bool)
{
}

juce::Button* Keld3dLookAndFeel::createDocumentWindowButton (int buttonType) { return new FrameButton (buttonType); }

void Keld3dLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                       int titleBarWidth, int titleBarHeight,
                                                       juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                       juce::Button* closeButton, bool)
{
    // Always at the right end, close outermost; an absent button leaves its place to the next one.
    const int side = titleBarHeight;
    int x = titleBarX + titleBarWidth - side - 4;
    for (auto* button : { closeButton, maximiseButton, minimiseButton })
    {
        if (button == nullptr)
            continue;
        button->setBounds (x, titleBarY, side, side);
        x -= side;
    }
}
