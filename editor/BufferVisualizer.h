#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelpwickProcessor;

/** The capture view: the newest 2.4 seconds of input from the processor's capture ring as a
    waveform, bright while a Gesture sounds and dimmed otherwise, with a playhead at the playing
    voice's progress. Read-only: it takes no mouse input and changes nothing.

    It reads the ring on the message thread through the processor's captureReader, never through
    the audio thread's own read, and redraws 30 times a second. */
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
    void timerCallback() override;

    KelpwickProcessor& processor;
    bool darkMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferVisualizer)
};
