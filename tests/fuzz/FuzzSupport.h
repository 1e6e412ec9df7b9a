#pragma once

#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

/** Shared set-up of the fuzz targets: each runs in a temporary home folder (the processor reads
    and writes its mapping file and presets there) with the framework started on the fuzzer's
    thread, which thus is the message thread. */
namespace fuzz
{
constexpr double kSampleRate = 16000.0;
constexpr int kBlockSize = 256;

inline void startFramework()
{
    static bool started = false;

    if (started)
        return;

    started = true;
    const auto home = juce::File::createTempFile ("kelpwick-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);

    // Lives as long as the process; the fuzzer ends it with exit().
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
}

/** Puts a processor back to its starting point, so that one processor can serve every input:
    constructing one per input (with its Link session) or restoring a whole state block each time
    would take most of the fuzzer's time. Parameters and Gestures go back to their defaults. */
inline void resetProcessor (KelpwickProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (auto& snapshot : processor.bank.snapshots)
        for (int field = 0; field < vx::fields::kNumFields; ++field)
            snapshot[(size_t) field].store (vx::fields::defs[(size_t) field].defaultValue);

    processor.bank.setActiveBank (0);
    processor.bank.selectSlot (0);

    // Silence and the clocks' starting points without preparing again, which would be the
    // slowest part of every input.
    processor.engine.reset();
    processor.midiClock.reset();
    processor.tempoClock.prepare (kSampleRate);

    for (auto& mapping : processor.macroCC)
        mapping.store (-1);

    for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
        processor.padNotes[(size_t) pad].store (KelpwickProcessor::kFirstPadNote + pad);

    processor.midiLearnTarget.store (-1);
    processor.learnRejectedNote.store (-1);
    processor.pendingBankRequest.store (-1);
    processor.mappingsSaveRequested.store (false);
    processor.deliverMappedValuesToHost();
    processor.bankTriggerHeld = {};
    processor.lastManualTrigger = false;
}

inline std::unique_ptr<KelpwickProcessor> makePreparedProcessor()
{
    auto processor = std::make_unique<KelpwickProcessor>();
    processor->enableAllBuses();
    processor->setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
    processor->prepareToPlay (kSampleRate, kBlockSize);
    return processor;
}

/** Runs the message-thread work the audio thread asked for (bank switches, mapping saves) and
    whatever the framework has queued, as the message loop would between blocks. */
inline void serviceMessageThread (KelpwickProcessor& processor)
{
    processor.handleUpdateNowIfNeeded();
    processor.handleAsyncUpdate();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

/** One block of noise through the processor; a sample that is not finite, or one beyond the
    limiter's ceiling while the limiter is on, is a finding. */
inline void processAndCheck (KelpwickProcessor& processor, juce::MidiBuffer& midi, int numSamples, uint32_t seed)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random ((juce::int64) seed);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    const bool limiterOn = processor.cached.limiter->load() > 0.5f && processor.cached.enabled->load() >= 0.5f
                           && numSamples <= processor.getPreparedBlockSize();

    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = buffer.getSample (channel, i);

            if (! std::isfinite (sample) || (limiterOn && std::abs (sample) > 0.98861f))
            {
                std::fprintf (stderr, "output sample %d of channel %d is %g\n", i, channel, (double) sample);
                std::abort();
            }
        }
}

/** Presses pad 1 and plays a few blocks, so that whatever was just read also gets played. */
inline void playAFewBlocks (KelpwickProcessor& processor)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, KelpwickProcessor::kFirstPadNote, (juce::uint8) 100), 0);
    processAndCheck (processor, midi, kBlockSize, 1);
    midi.clear();

    for (uint32_t block = 2; block < 6; ++block)
        processAndCheck (processor, midi, kBlockSize, block);

    midi.addEvent (juce::MidiMessage::noteOff (1, KelpwickProcessor::kFirstPadNote), 0);
    processAndCheck (processor, midi, kBlockSize, 7);
}
} // namespace fuzz
