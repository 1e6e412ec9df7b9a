#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelpwickProcessor;

/** The Motion curve of the selected Gesture as the playing voice applies it over the Gesture's length,
    with a playhead at the playing voice's progress. It reads the parameters and the engine's published
    state on every paint, 30 times a second, and keeps nothing between paints. */
class MotionCurvePreview
    : public juce::Component
    , public juce::Timer
{
public:
    /** Random is drawn with this seed in place of the voice's per-trigger one, so it looks the same on
        every paint. */
    static constexpr unsigned int kPreviewSeed = 12345;
    static constexpr int kCurveSegments = 96;

    explicit MotionCurvePreview (KelpwickProcessor& processor);
    ~MotionCurvePreview() override;

    void setDarkMode (bool dark);
    bool isDarkMode() const noexcept { return darkMode; }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The curve of a shape and direction through the plot of the given bounds: the value 0 on the
        bottom edge of a band half the inner height high and centred, 1 on its top edge. */
    static juce::Path curvePath (juce::Rectangle<float> bounds, int shape, int direction);

    /** The text shown under the curve when the targeted module is off; empty when there is none. */
    juce::String inactiveModuleMessage() const;

private:
    KelpwickProcessor& processor;
    bool darkMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionCurvePreview)
};
