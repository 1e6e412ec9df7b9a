#include "engine/PluginProcessor.h"

#include "engine/AudioPathCode.h"
#include "engine/ProcessorInlineSteps.h"

#include <algorithm>

KELPWICK_AUDIO_PATH
void KelpwickProcessor::processWithBypassRamp (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                               bool bypassed) noexcept
{
    const auto target = bypassed ? 1.0f : 0.0f;

    // Nothing was heard since prepareToPlay: there is nothing to glide from, whatever was restored when, so
    // the level, the mix, the host's bypass and the On switch all start where they are set.
    if (smoothersAwaitFirstBlock)
    {
        smoothersAwaitFirstBlock = false;
        targetGainDb = valueOf (cached.outputGain, 0.0f);
        mixSmoother.setCurrentAndTargetValue (0.01f * valueOf (cached.dryWet, 100.0f));
        gainSmoother.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (targetGainDb, -100.0f));
        bypassAmount = target;
        switchedOffAmount = valueOf (cached.enabled, 1.0f) < 0.5f ? 1.0f : 0.0f;
    }

    if (bypassAmount == target)
    {
        if (bypassed)
            passBypassedBlock (buffer, midi);
        else
            processActive (buffer, midi);

        return;
    }

    // The block in which the bypass moves is processed as usual and glides between that and its input.
    const auto channels = std::min ({ buffer.getNumChannels(), bypassInput.getNumChannels(), kMaxChannels });

    if (channels > 0)
        completeInputChannels (buffer);

    const auto kept = keepInputForGlide (buffer, bypassInput, channels);
    processActive (buffer, midi);
    glideToInput (buffer, bypassInput, channels, kept, bypassAmount, bypassed ? bypassStep : -bypassStep);

    if (bypassAmount >= 1.0f)
        engine.reset();
}

KELPWICK_AUDIO_PATH
int KelpwickProcessor::keepInputForGlide (const juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& store,
                                          int channels) noexcept
{
    const auto kept = std::min (buffer.getNumSamples(), store.getNumSamples());
    float* input[kMaxChannels] {};

    for (int c = 0; c < channels; ++c)
    {
        store.copyFrom (c, 0, buffer, c, 0, kept);
        input[c] = store.getWritePointer (c);
    }

    replaceNonFinite (input, channels, kept);
    return kept;
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::glideToInput (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& store,
                                      int channels, int kept, float& amount, float step) noexcept
{
    const float* input[kMaxChannels] {};
    float* out[kMaxChannels] {};

    for (int c = 0; c < channels; ++c)
    {
        input[c] = store.getReadPointer (c);
        out[c] = buffer.getWritePointer (c);
    }

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        amount = std::clamp (amount + step, 0.0f, 1.0f);

        // A host block longer than promised keeps what it was processed to beyond the stored input.
        if (i >= kept)
            continue;

        for (int c = 0; c < channels; ++c)
            out[c][i] += (input[c][i] - out[c][i]) * amount;
    }
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::forgetPressesWhileSilent() noexcept
{
    // Nothing pressed while the effect is bypassed or switched off may start once it plays again: waiting
    // pad events go, and the trigger parameter's state becomes the one a new press has to change.
    engine.discardPresses();
    lastManualTrigger = valueOf (cached.trigger, 0.0f) > 0.5f;
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::passBypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    forgetPressesWhileSilent();

    // The input passes unchanged; the clocks run on and the capture ring takes it in.
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() < 1 || numSamples < 1)
        return;

    completeInputChannels (buffer);
    feedMidiClock (midi, numSamples);
    updateTempoClock (numSamples);
    engine.reset();

    const auto channels = std::min (buffer.getNumChannels(), kMaxChannels);
    const float* input[kMaxChannels] {};

    for (int c = 0; c < channels; ++c)
        input[c] = buffer.getReadPointer (c);

    captureBuffer.write (input, channels, numSamples);
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::processOnSwitchGlide (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                              bool switchedOff, bool noMidi, vx::LazyNoDenormals& noDenormals) noexcept
{
    // Once the glide out has ended every voice stops, also when the switch is already on again (a voice
    // at rest costs nothing to reset); while off the input passes unchanged and nothing is captured.
    if (switchedOffAmount >= 1.0f)
    {
        engine.reset();

        if (switchedOff)
        {
            forgetPressesWhileSilent();
            return;
        }
    }

    // Gliding out, nothing pressed since the switch may start. Releases are not passed on either, so what
    // sounds is let go at once and fades under the glide: switched on again before the glide ends, no
    // held Gesture plays on that its player has let go meanwhile.
    if (switchedOff)
    {
        forgetPressesWhileSilent();
        engine.requestStop (GestureEngine::kStopAll);
    }

    const auto channels = std::min ({ buffer.getNumChannels(), switchInput.getNumChannels(), kMaxChannels });
    const auto kept = keepInputForGlide (buffer, switchInput, channels);
    processSwitchedOn (buffer, switchedOff ? noEvents : midi, noMidi || switchedOff, noDenormals);

    // The engine is reset in the next block: the block that ends the glide does not also pay for
    // stopping every voice.
    glideToInput (buffer, switchInput, channels, kept, switchedOffAmount, switchedOff ? bypassStep : -bypassStep);
}
