// The whole plug-in window, built with a real processor, at the sizes and in the views a user meets.
#include "Shots.h"

#include "editor/PluginEditor.h"

namespace
{
struct WindowSetup
{
    bool lite = false, spectrum = true, motion = false, dark = false;
    int width = 1237;
    juce::Rectangle<int> forcedBounds; // a host that sizes the window itself, ignoring the aspect ratio
};

/** What an LV2 wrapper puts around the editor: it lays the editor into its own size through the editor's
    constrainer, and shows black where the editor does not cover it. */
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e) { addAndMakeVisible (editor); }
    void resized() override { editor.setBoundsConstrained ({ getWidth(), getHeight() }); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    juce::AudioProcessorEditor& editor;
};

/** hostWindow: the size of an LV2 host's window, which the wrapper lays the editor into. */
juce::Image renderWindow (const WindowSetup& setup, juce::Rectangle<int> hostWindow = {})
{
    KelpwickProcessor processor;
    auto& state = processor.apvts.state;
    state.setProperty ("uiLiteMode", setup.lite, nullptr);
    state.setProperty ("uiLiteSpectrum", setup.spectrum, nullptr);
    state.setProperty ("uiMotionEnabled", setup.motion, nullptr);
    state.setProperty ("uiDarkMode", setup.dark, nullptr);
    state.setProperty (setup.lite ? "uiLiteWidth" : "uiWidth", setup.width, nullptr);

    juce::Image image;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        if (! setup.forcedBounds.isEmpty())
            editor->setBounds (setup.forcedBounds);
        if (auto* window = dynamic_cast<KelpwickEditor*> (editor.get()))
            window->timerCallback();
        if (! hostWindow.isEmpty())
        {
            HostWindow host (*editor);
            host.setSize (editor->getWidth(), editor->getHeight());
            host.setBounds (hostWindow);
            image = vx::shots::snapshot (host);
        }
        else
        {
            image = vx::shots::snapshot (*editor);
        }
    }
    return image;
}
} // namespace

KELPWICK_SHOT (editor_full_1108_light) { return renderWindow ({ false, true, false, false, 1108, {} }); }
KELPWICK_SHOT (editor_full_1237_light) { return renderWindow ({ false, true, false, false, 1237, {} }); }
KELPWICK_SHOT (editor_full_1778_light) { return renderWindow ({ false, true, false, false, 1778, {} }); }
KELPWICK_SHOT (editor_full_1108_dark) { return renderWindow ({ false, true, false, true, 1108, {} }); }
KELPWICK_SHOT (editor_full_1237_dark) { return renderWindow ({ false, true, false, true, 1237, {} }); }
KELPWICK_SHOT (editor_full_1778_dark) { return renderWindow ({ false, true, false, true, 1778, {} }); }
KELPWICK_SHOT (editor_full_1108_light_motion) { return renderWindow ({ false, true, true, false, 1108, {} }); }
KELPWICK_SHOT (editor_full_1237_light_motion) { return renderWindow ({ false, true, true, false, 1237, {} }); }
KELPWICK_SHOT (editor_full_1778_light_motion) { return renderWindow ({ false, true, true, false, 1778, {} }); }
KELPWICK_SHOT (editor_full_1108_dark_motion) { return renderWindow ({ false, true, true, true, 1108, {} }); }
KELPWICK_SHOT (editor_full_1237_dark_motion) { return renderWindow ({ false, true, true, true, 1237, {} }); }
KELPWICK_SHOT (editor_full_1778_dark_motion) { return renderWindow ({ false, true, true, true, 1778, {} }); }
KELPWICK_SHOT (editor_lite_spectrum_light) { return renderWindow ({ true, true, false, false, 412, {} }); }
KELPWICK_SHOT (editor_lite_nospectrum_light) { return renderWindow ({ true, false, false, false, 412, {} }); }
KELPWICK_SHOT (editor_lite_spectrum_dark) { return renderWindow ({ true, true, false, true, 412, {} }); }
KELPWICK_SHOT (editor_lite_nospectrum_dark) { return renderWindow ({ true, false, false, true, 412, {} }); }
KELPWICK_SHOT (editor_aspect_ignored_1500x756)
{
    return renderWindow ({ false, true, true, false, 1237, { 0, 0, 1500, 756 } });
}

// Sizes an LV2 host gives the window, taller and wider than the view's proportions.
KELPWICK_SHOT (editor_host_full_1237x824)
{
    return renderWindow ({ false, true, false, false, 1237, {} }, { 0, 0, 1237, 824 });
}
KELPWICK_SHOT (editor_host_full_1500x800)
{
    return renderWindow ({ false, true, false, false, 1237, {} }, { 0, 0, 1500, 800 });
}
KELPWICK_SHOT (editor_host_lite_1237x824)
{
    return renderWindow ({ true, true, false, false, 412, {} }, { 0, 0, 1237, 824 });
}
KELPWICK_SHOT (editor_host_lite_1237x670)
{
    return renderWindow ({ true, true, false, true, 412, {} }, { 0, 0, 1237, 670 });
}
KELPWICK_SHOT (editor_host_lite_nospectrum_412x1000)
{
    return renderWindow ({ true, false, false, false, 412, {} }, { 0, 0, 412, 1000 });
}
