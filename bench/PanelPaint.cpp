// What painting the Motion curve preview and the module bay costs on the message thread, with the
// software renderer and the window's 3-D look, at the largest window (1778 x 963, content scaled by
// 1778 / 1396). The preview repaints 30 times a second whether or not a Gesture plays; its budget is
// 1 ms a paint. The module bay repaints only when something in it changes.

#include "editor/ModulePanel.h"
#include "editor/MotionPanel.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/Keld3dLookAndFeel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr float kScale = 1778.0f / 1396.0f;
constexpr int kPaints = 600;
constexpr int kRounds = 5;

// Fastest of several rounds of the mean time per paint, in milliseconds.
double millisecondsPerPaint (juce::Component& component)
{
    const auto w = juce::roundToInt ((float) component.getWidth() * kScale);
    const auto h = juce::roundToInt ((float) component.getHeight() * kScale);
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    double best = 1.0e9;

    for (int round = 0; round < kRounds; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPaints; ++i)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (kScale));
            component.paintEntireComponent (g, false);
        }
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min (best, elapsed.count() / kPaints);
    }

    return best;
}

void set (KelpwickProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    look.becomeDefaultLook();

    KelpwickProcessor processor;
    processor.engine.anyVoiceActive = true;
    processor.engine.voices[0].publishedProgress = 0.4f;
    set (processor, "motion.target", 1.0f); // Filter Cutoff, its module off: the message is drawn too

    std::printf ("Motion preview, 422 x 116 design units at scale %.3f (budget 1 ms):\n", (double) kScale);
    const char* shapes[] = { "Line", "Accel", "Decel", "S-Curve", "Impulse", "Random" };
    for (bool dark : { false, true })
    {
        for (int shape = 0; shape < 6; ++shape)
        {
            set (processor, "motion.shape", (float) shape);
            set (processor, "motion.direction", 2.0f);
            MotionCurvePreview preview (processor);
            preview.setDarkMode (dark);
            preview.setSize (422, 116);
            std::printf ("  %-5s %-8s %.3f ms\n", dark ? "dark" : "light", shapes[shape],
                         millisecondsPerPaint (preview));
        }
    }

    for (bool dark : { false, true })
    {
        ModulePanel panel (processor);
        panel.setDarkMode (dark);
        panel.setSize (422, 546);
        panel.showPage (ModulePanel::kGatePage);
        std::printf ("Module bay, Gate page, 422 x 546, %s, with its children: %.3f ms\n", dark ? "dark" : "light",
                     millisecondsPerPaint (panel));
    }

    look.stopBeingDefaultLook();
    return 0;
}
