#pragma once

#include "engine/PluginProcessor.h"
#include "tests/XTestInput.h"
#include "tests/support/ProcessorTestSupport.h"

#include <cmath>

namespace kelpwick::testing
{
/** The processor behind a window that a test drives with real input, played between inputs as a host
    plays it, and the slot its engine plays read back. TestBase: the GoogleTest fixture base, plain or
    parameterised. */
template <typename TestBase>
class WindowTestProcessor : public TestBase
{
protected:
    /** Prepares the processor to play; presses then start at once and last while held. */
    void prepareForHeldPresses()
    {
        processor.prepareToPlay (kSampleRate, kBlockSize);
        setPlain (processor, "global.quantize", 0.0f);
        setPlain (processor, "global.gestureLength", 7.0f);
    }

    /** Runs audio as a host would. */
    void play (int blocks = 2)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < kBlockSize; ++s)
                    buffer.setSample (ch, s, 0.25f * std::sin ((float) (sampleCount + s) * 0.05f));
            sampleCount += kBlockSize;
            processor.processBlock (buffer, midi);
        }
    }

    int playingSlot() const { return processor.engine.publishedActiveSlot.load(); }

    /** Lets the window handle its input while audio runs, until the engine shows the expected slot. */
    bool playsSlot (int slot)
    {
        return waitUntil ([this, slot] { return playingSlot() == slot; }, [this] { play(); });
    }

    /** For what must not happen: the input gets a fair while to have an effect. */
    void handleInputAndPlay (int blocks = 8)
    {
        pumpMessages (150);
        play (blocks);
    }

    KelpwickProcessor processor;

private:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSize = 256;

    juce::AudioBuffer<float> buffer { 2, kBlockSize };
    int sampleCount = 0;
};
} // namespace kelpwick::testing
