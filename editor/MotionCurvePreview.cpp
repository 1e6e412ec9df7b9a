/*
 * Draws the Motion preview. Each paint reads the target, shape and direction parameters and
 * strokes the matching curve through a band inset 6 pixels from the edges. It adds a notice when
 * the targeted module's on-parameter is off, and marks the playing voice's progress with a
 * playhead. The timer only repaints and nothing is cached, so a parameter or voice change shows
 * within a thirtieth of a second.
 */
#include "editor/MotionCurvePreview.h"

#include "engine/MotionCurve.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/DrovakLookAndFeel.h"
#include "lookandfeel/Theme.h"

namespace
{
// Truncates the raw parameter value to a choice index; a missing parameter reads as 0.
int choiceIndex (juce::AudioProcessorValueTreeState& state, const char* id)
{
    if (const auto* value = state.getRawParameterValue (id))
        return (int) value->load();

    return 0;
}

// The modules whose settings a Motion target moves, by target index; Volume (6) belongs to none.
constexpr const char* kOnParamIds[] = { nullptr, "filter.on", "pitch.on", "gate.on", "crush.on", "delay.on" };
// Indexed like kOnParamIds; entry 0 is never read, since inactiveModuleMessage rejects targets
// below 1.
constexpr const char* kModuleNames[] = { nullptr, "Filter", "Pitch", "Gate", "Crush", "Delay" };
} // namespace

MotionCurvePreview::MotionCurvePreview (KelpwickProcessor& processorToUse) : processor (processorToUse)
{
    // Clicks on the preview pass through to the components under it, because it only displays.
    setInterceptsMouseClicks (false, false);
    startTimerHz (30);
}

MotionCurvePreview::~MotionCurvePreview() { stopTimer(); }

void MotionCurvePreview::setDarkMode (bool dark)
{
    if (dark == darkMode)
        return;

    darkMode = dark;
    repaint();
}

void MotionCurvePreview::timerCallback() { repaint(); }

juce::Path MotionCurvePreview::curvePath (juce::Rectangle<float> bounds, int shape, int direction)
{
    // Six pixels of margin on each side. The inner sizes are clamped at zero, so bounds under 12
    // pixels give a zero-size plot instead of a negative one.
    const double x0 = bounds.getX() + 6.0;
    const double y0 = bounds.getY() + 6.0;
    const double innerWidth = juce::jmax (bounds.getWidth() - 12.0, 0.0);
    const double innerHeight = juce::jmax (bounds.getHeight() - 12.0, 0.0);

    auto pointAt = [&] (double t)
    {
        const double v = vx::motion::curveValue (shape, direction, t, kPreviewSeed);
        // Worked example: with innerHeight 100, value 0 lands at y0 + 75 and value 1 at y0 + 25,
        // the bottom and top edges of the centred band.
        return juce::Point<float> ((float) (x0 + t * innerWidth),
                                   (float) (y0 + 0.75 * innerHeight - v * innerHeight * 0.5));
    };

    juce::Path path;
    path.startNewSubPath (pointAt (0.0));

    // 96 segments give 97 points, at t = 0, 1/96, 2/96 and so on up to 1.
    for (int i = 1; i <= kCurveSegments; ++i)
        path.lineTo (pointAt ((double) i / kCurveSegments));

    return path;
}

juce::String MotionCurvePreview::inactiveModuleMessage() const
{
    auto& state = processor.apvts;
    const int target = choiceIndex (state, "motion.target");

    // Volume (6) and any index past the table give no message, because no module's switch belongs
    // to them.
    if (target < 1 || target >= (int) std::size (kOnParamIds))
        return {};

    const auto* on = state.getRawParameterValue (kOnParamIds[target]);
    // A missing on-parameter counts as on, so no message is shown for it.
    if (on == nullptr || on->load() >= 0.5f)
        return {};

    return juce::String ("Module ") + kModuleNames[target] + " inactive: turn it on to hear the movement";
}

void MotionCurvePreview::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    DrovakLookAndFeel::drawScreenBackground (g, bounds, darkMode, 4.0f,
                                             darkMode ? juce::Colours::transparentBlack : vx::theme::padGrey);

    auto& state = processor.apvts;
    const int target = choiceIndex (state, "motion.target");
    const int shape = choiceIndex (state, "motion.shape");
    const int direction = choiceIndex (state, "motion.direction");

    // With Motion off there is only the notice: no curve, no module message and no playhead.
    if (target == vx::motion::targetOff)
    {
        g.setColour (vx::theme::screenTextDim);
        g.setFont (juce::Font (12.0f));
        g.drawText ("Motion off", bounds, juce::Justification::centred, false);
        return;
    }

    g.setColour (vx::theme::accent);
    g.strokePath (curvePath (bounds, shape, direction),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const auto inner = bounds.reduced (6.0f);

    if (const auto message = inactiveModuleMessage(); message.isNotEmpty())
    {
        g.setColour (vx::theme::accent);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        // The message goes into the bottom 16 pixels of the 6-pixel-inset area and is cut with an
        // ellipsis when it does not fit.
        g.drawText (message, inner.withTop (inner.getBottom() - 16.0f), juce::Justification::centred, true);
    }

    auto& engine = processor.engine;
    if (engine.anyVoiceActive.load())
    {
        // A stale voice index from the audio thread is tolerated, but never used out of range.
        const auto voice = (size_t) juce::jlimit (0, (int) engine.voices.size() - 1, engine.currentVoice.load());
        const float progress = engine.voices[voice].publishedProgress.load();
        g.setColour (vx::theme::screenText.withAlpha (0.8f));
        // Uses the same x mapping as curvePath, shifted left by 1 so the 2-pixel bar is centred on
        // the curve's x. Example: width 212 gives innerWidth 200, and progress 0.5 fills x 105 to
        // 107 around 106.
        g.fillRect (bounds.getX() + 6.0f + progress * juce::jmax (bounds.getWidth() - 12.0f, 0.0f) - 1.0f,
                    bounds.getY() + 2.0f, 2.0f, bounds.getHeight() - 4.0f);
    }
}
