#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

class KelpwickProcessor;

/** The capture view: the newest 2.4 seconds of input from the processor's capture ring as a
    waveform, bright while a Gesture sounds and dimmed otherwise, with a playhead at the playing
    voice's progress. Read-only: it takes no mouse input and changes nothing.

    It reads the ring on the message thread through the processor's captureReader, never through
    the audio thread's own read, and looks 30 times a second, redrawing when the picture changes. */
class BufferVisualizer
    : public juce::Component
    , private juce::Timer
{
public:
    explicit BufferVisualizer (KelpwickProcessor& processorToShow);
    ~BufferVisualizer() override;

    void setDarkMode (bool shouldBeDark);
    bool isDarkMode() const noexcept { return darkMode; }

    void paint (juce::Graphics& g) override;

private:
    /** What one frame shows: each column's lowest and highest sample, and the playhead. */
    struct Picture
    {
        std::vector<std::pair<float, float>> columns;
        bool sounding = false;
        float progress = 0.0f;

        bool operator== (const Picture& other) const noexcept
        {
            return sounding == other.sounding && progress == other.progress && columns == other.columns;
        }
    };

    void timerCallback() override;
    void readPicture (Picture& picture) const;

    KelpwickProcessor& processor;
    bool darkMode = false;

    Picture shown, next;
    bool shownValid = false;
    bool shownFromTimer = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferVisualizer)
};
