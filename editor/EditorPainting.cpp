// How the window is painted: the chassis, the bays and their titles, the caption colours of each mode, and the
// standalone application's frame.
#include "editor/PluginEditor.h"

#include "editor/EditorSupport.h"
#include "editor/WindowStateIds.h"

#include "lookandfeel/ReadableText.h"
#include "lookandfeel/Theme.h"

using namespace vx::ui;
using namespace vx::editor;

juce::Colour KelpwickEditor::titleColourOnBays() const
{
    using namespace vx::theme;
    if (skinActive)
        return skinColours.bay.getPerceivedBrightness() < 0.5f ? bayTextDark : juce::Colour (0xFF3D3D3D);
    return darkToggle.getToggleState() ? bayTextDark : chassisLight;
}

juce::Colour KelpwickEditor::captionColourOnChassis() const
{
    using namespace vx::theme;
    if (darkToggle.getToggleState())
        return chassisTextDark;
    if (skinActive)
        return skinColours.chassis.getPerceivedBrightness() < 0.5f ? chassisTextDark : juce::Colour (0xFF3D3D3D);
    return bayLight;
}

void KelpwickEditor::paint (juce::Graphics& g)
{
    // Every paint of this window, whatever part of it is dirty, comes through here before its children
    // paint: they, the looks and the pads all read the theme globals, which must hold this window's
    // colours and not those of another window that painted last.
    lookAndFeel3d.usePalette();

    using namespace vx::theme;
    const bool dark = darkToggle.getToggleState();
    const auto bounds = getLocalBounds().toFloat();

    if (frameConfigured)
    {
        juce::Path clip;
        clip.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 10.0f, 10.0f,
                                  false, false, true, true);
        g.reduceClipRegion (clip);
    }

    const bool onChassis = skinDocument.has_value() && skinDocument->imageOnChassis;
    const bool onBays = skinDocument.has_value() && skinDocument->imageOnBays;

    g.fillAll (dark ? chassisDark : chassisLight);
    if (onChassis)
        drawSkinImage (g, bounds);

    // The bays and texts use the content's own uniform scale, so they stay on the controls they frame
    // when a host ignores the aspect ratio; the uncovered strip shows plain chassis.
    const float s = contentScale();
    auto scaled = [s] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (x * s, y * s, w * s, h * s); };
    // The capture view and the pads repaint many times a second; what lies outside their area is skipped.
    auto drawBay = [&] (juce::Rectangle<float> area)
    {
        if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            return;
        g.setColour (dark ? bayDark : bayLight);
        g.fillRoundedRectangle (area, 4.0f);
        if (onBays)
            drawSkinImage (g, area);
    };

    if (liteToggle.getToggleState())
    {
        const bool spectrum = spectrumToggle.getToggleState();
        const auto l = vx::layout::computeLite (spectrum);
        drawBay (scaled (15, 50, 506, 264));
        if (spectrum)
        {
            const auto v = l.visualizer.expanded (4);
            drawBay (scaled ((float) v.getX(), (float) v.getY(), (float) juce::jmax (0, v.getWidth()),
                             (float) juce::jmax (0, v.getHeight())));
        }
        const int padTop = l.banks[0].getY() - 4;
        drawBay (scaled (15.0f, (float) padTop, 506.0f, (float) (l.grid.getBottom() + 4 - padTop)));
        juce::Rectangle<int> output;
        for (auto r : { l.dryWetCaption, l.dryWet })
            if (! r.isEmpty())
                output = output.isEmpty() ? r : output.getUnion (r);
        drawBay (output.expanded (4).toFloat() * s);
        return;
    }

    const bool motion = motionToggle.getToggleState();
    drawBay (scaled (19, 114, 516, 570));
    drawBay (scaled (546, 114, 379, 570));
    drawBay (scaled (937, 114, 439, motion ? 328.0f : 570.0f));
    if (motion)
        drawBay (scaled (937, 454, 439, 230));
    drawBay (scaled (19, 699, 1357, 40));

    const auto titleColour = titleColourOnBays();
    g.setColour (titleColour);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    auto drawTitle = [&] (const char* text, float x, float y, float w)
    {
        const int left = juce::roundToInt (x * s + 9.0f);
        const int right = juce::roundToInt ((x + w) * s);
        const juce::Rectangle<int> area (left, juce::roundToInt (y * s), juce::jmax (0, right - left),
                                         juce::roundToInt (16.0f * s));
        if (g.clipRegionIntersects (area))
            g.drawText (text, area, juce::Justification::centredLeft, true);
    };
    drawTitle ("GESTURES", 19, 114, 90);
    drawTitle ("ENGINE", 546, 114, 90);
    drawTitle ("MODULES", 937, 114, 110);
    if (motion)
        drawTitle ("MOTION", 937, 455, 100);
    drawTitle ("OUTPUT", 19, 699, 110);

    const auto subtitleArea = scaled (1000, 703, 364, 34).toNearestInt();
    if (g.clipRegionIntersects (subtitleArea))
    {
        g.setColour (titleColour.withAlpha (dark ? 0.6f : 0.75f));
        g.setFont (juce::Font (11.0f));
        g.drawText ("16 GESTURES  " + kMiddleDot + "  12 MODULES  " + kMiddleDot + "  MOTION PER GESTURE", subtitleArea,
                    juce::Justification::centredRight, true);
    }
}

void KelpwickEditor::lookAndFeelChanged()
{
    // Also called when another window becomes the default look; its children hear of it after this.
    lookAndFeel3d.usePalette();
    const auto c = captionColourOnChassis();
    for (auto* label : { &titleLabel, &lengthLabel, &quantLabel })
        label->setColour (juce::Label::textColourId, c);
    for (auto* toggle :
         { &enabledToggle, &latchToggle, &keysToggle, &linkToggle, &darkToggle, &liteToggle, &spectrumToggle })
        toggle->setColour (juce::ToggleButton::textColourId, c);

    tempoLabel.setColour (juce::Label::textColourId, tempoLabel.findColour (juce::ComboBox::textColourId));
    selectedLabel.setColour (juce::Label::textColourId, vx::theme::accent);
    favouriteButton.setColour (juce::TextButton::buttonOnColourId, vx::theme::accent);

    // The captions, values and switch labels on the bays: in the look's own colours on the window's
    // bays, and in colours that read on a skin's.
    const auto bay = darkToggle.getToggleState() ? vx::theme::bayDark : vx::theme::bayLight;
    const auto readOnBay = [&bay] (juce::Component& component, int colourId)
    {
        component.removeColour (colourId);

        if (vx::theme::skinActive)
            component.setColour (colourId, vx::theme::readableTextOver (bay, component.findColour (colourId)));
    };

    for (auto* labels : { &macroLabels, &macroLabels2 })
        for (auto& label : *labels)
            readOnBay (label, juce::Label::textColourId);

    for (auto* sliders : { &macroSliders, &macroSliders2 })
        for (auto& slider : *sliders)
            readOnBay (slider, juce::Slider::textBoxTextColourId);

    for (auto* label : { &dryWetLabel, &outputLabel })
        readOnBay (*label, juce::Label::textColourId);

    for (auto* slider : { &dryWetSlider, &outputSlider })
        readOnBay (*slider, juce::Slider::textBoxTextColourId);

    for (auto* toggle : { &divToggle, &limitToggle, &motionToggle })
        readOnBay (*toggle, juce::ToggleButton::textColourId);

    for (int index = 0; index < modulePanel.getNumPages(); ++index)
        for (auto* toggle :
             { modulePanel.getPage (index).activeToggle.get(), modulePanel.getPage (index).lockToggle.get() })
            if (toggle != nullptr)
                readOnBay (*toggle, juce::ToggleButton::textColourId);
}

void KelpwickEditor::parentHierarchyChanged()
{
    if (frameConfigured || ! runsStandalone (processorRef))
        return;

    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (parent))
        {
            configureStandaloneFrame (*window);
            return;
        }
}

void KelpwickEditor::configureStandaloneFrame (juce::DocumentWindow& window)
{
    frameConfigured = true;

    // Restyling can make the wrapper rebuild its native window, which passes through the smallest
    // size: keep the window's size, and do not store the passing one as the user's choice.
    const auto sizeBefore = getLocalBounds();
    const juce::ScopedValueSetter<bool> keepStoredSize (sizePersistenceEnabled, false);
    window.setTitleBarHeight (26);
    window.setTitleBarTextCentred (true);

    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText().equalsIgnoreCase ("Options"))
            {
                button->setButtonText ("OPTIONS");
                button->getProperties().set ("drovakHeaderButton", true);
                button->setColour (juce::TextButton::textColourOffId, kHeaderTextOff);
            }

    setOpaque (false);
    window.setOpaque (false);
    window.setBackgroundColour (juce::Colours::transparentBlack);
    window.setDropShadowEnabled (false);
    window.setDropShadowEnabled (true);
    if (getLocalBounds() != sizeBefore)
        setSize (sizeBefore.getWidth(), sizeBefore.getHeight());
    window.repaint();
}
