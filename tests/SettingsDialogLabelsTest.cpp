// The standalone's audio and MIDI settings are the framework's device selector, drawn by the window's
// look, which writes labels in capitals: every caption the framework places beside a field must be
// wide enough for what is drawn.
#include "editor/PluginEditor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

namespace
{
void collectCaptionsBeside (juce::Component& parent, juce::Array<juce::Label*>& captions)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getAttachedComponent() != nullptr && label->isAttachedOnLeft() && label->isVisible())
                captions.add (label);

        collectCaptionsBeside (*child, captions);
    }
}
} // namespace

TEST (SettingsDialog, EveryCaptionBesideAFieldHasRoomForItsCapitals)
{
    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        KelpwickProcessor processor;
        processor.apvts.state.setProperty ("uiDarkMode", dark, nullptr);

        // The window makes its look the default one, which the settings dialog draws with.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

        juce::AudioDeviceManager devices;
        devices.initialise (0, 0, nullptr, false);
        // As the standalone wrapper builds it: MIDI inputs listed, 500 px wide.
        juce::AudioDeviceSelectorComponent selector (devices, 0, 2, 0, 2, true, false, true, false);
        selector.setSize (500, 550);

        juce::Array<juce::Label*> captions;
        collectCaptionsBeside (selector, captions);
        ASSERT_GE (captions.size(), 2);

        for (auto* caption : captions)
        {
            const auto text = caption->getText().toUpperCase();
            // Measured in the typeface the look draws with.
            auto& look = caption->getLookAndFeel();
            const auto asked = look.getLabelFont (*caption);
            juce::Font drawn (look.getTypefaceForFont (asked));
            drawn.setHeight (asked.getHeight());
            EXPECT_LE (drawn.getStringWidthFloat (text), (float) caption->getWidth()) << text;
        }
    }
}
