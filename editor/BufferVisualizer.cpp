#include "editor/BufferVisualizer.h"

#include "engine/PluginProcessor.h"
#include "lookandfeel/DrovakLookAndFeel.h"
#include "lookandfeel/Theme.h"

#include <algorithm>

namespace
{
constexpr int kRefreshHz = 30;
constexpr float kCornerSize = 4.0f;

// The newest fifth of the ring: 2.4 seconds of the 12 it keeps.
constexpr uint64_t kSpanDivisor = 5;

// Reads per column once a column covers 16 samples or more.
constexpr uint64_t kReadsPerColumn = 8;

constexpr float kDimAlpha = 0.45f;
constexpr float kPlayheadAlpha = 0.8f;
} // namespace

BufferVisualizer::BufferVisualizer (KelpwickProcessor& processorToShow) : processor (processorToShow)
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (kRefreshHz);
}

BufferVisualizer::~BufferVisualizer() { stopTimer(); }

void BufferVisualizer::setDarkMode (bool shouldBeDark)
{
    if (darkMode == shouldBeDark)
        return;

    darkMode = shouldBeDark;
    repaint();
}

void BufferVisualizer::timerCallback()
{
    // Redraw only when the picture would change: a host that has stopped, or silence coming in, leaves
    // it as it is, and a redraw costs the window a repaint of everything under the display well.
    readPicture (next);
    if (shownValid && next == shown)
        return;

    // The paint that follows shows what was just read rather than reading the ring again.
    std::swap (shown, next);
    shownFromTimer = true;
    repaint();
}

void BufferVisualizer::readPicture (Picture& picture) const
{
    picture.columns.clear();
    picture.sounding = false;
    picture.progress = 0.0f;

    const auto& ring = processor.captureBuffer;
    const auto written = ring.totalWritten.load (std::memory_order_acquire);
    const auto width = getWidth();

    if (written == 0 || width <= 0)
        return;

    const auto capacity = (uint64_t) std::max (0, ring.capacity.load());
    const auto span = std::min (capacity / kSpanDivisor, written);
    const auto start = written - span;

    const auto samplesPerColumn = std::max ((uint64_t) 1, span / (uint64_t) width);
    const auto step = std::max ((uint64_t) 1, samplesPerColumn / kReadsPerColumn);
    const auto& reader = processor.captureReader;

    for (int column = 0; column < width; ++column)
    {
        const auto first = start + (uint64_t) column * samplesPerColumn;
        const auto end = first + samplesPerColumn;

        // Both start at the centre line, so every column draws at least a pixel there. Comparisons
        // written this way pass over a NaN in the input instead of carrying it into the drawing.
        auto lowest = 0.0f;
        auto highest = 0.0f;

        for (auto index = first; index < end; index += step)
        {
            const auto value = reader.read (0, index);
            lowest = value < lowest ? value : lowest;
            highest = value > highest ? value : highest;
        }

        picture.columns.push_back ({ lowest, highest });
    }

    const auto& engine = processor.engine;
    picture.sounding = engine.anyVoiceActive.load();
    if (! picture.sounding)
        return;

    const auto voice = std::clamp (engine.currentVoice.load(), 0, (int) engine.voices.size() - 1);
    const auto progress = engine.voices[(size_t) voice].publishedProgress.load();
    picture.progress = progress > 0.0f ? std::min (progress, 1.0f) : 0.0f;
}

void BufferVisualizer::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    DrovakLookAndFeel::drawScreenBackground (g, bounds, darkMode, kCornerSize,
                                             darkMode ? juce::Colours::transparentBlack : vx::theme::padGrey);

    if (! shownFromTimer || shown.columns.size() != (size_t) std::max (0, getWidth()))
        readPicture (shown);
    shownFromTimer = false;
    shownValid = true;

    if (shown.columns.empty())
        return;

    g.setColour (shown.sounding ? vx::theme::accent : vx::theme::accent.withAlpha (kDimAlpha));

    const auto mid = bounds.getY() + 0.5f * bounds.getHeight();
    const auto amp = 0.48f * bounds.getHeight();

    for (size_t column = 0; column < shown.columns.size(); ++column)
    {
        const auto [lowest, highest] = shown.columns[column];
        const auto top = mid - std::clamp (highest * amp, 0.0f, amp);
        const auto bottom = mid + std::clamp (-lowest * amp, 0.0f, amp) + 1.0f;
        g.drawVerticalLine ((int) bounds.getX() + (int) column, top, bottom);
    }

    if (! shown.sounding)
        return;

    // The playhead runs across the whole width over the Gesture's length; it is not a time axis.
    g.setColour (vx::theme::screenText.withAlpha (kPlayheadAlpha));
    g.fillRect (juce::Rectangle<float> (bounds.getX() + shown.progress * bounds.getWidth() - 1.0f, bounds.getY(), 2.0f,
                                        bounds.getHeight()));
}
