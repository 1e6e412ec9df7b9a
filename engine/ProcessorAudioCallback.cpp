#include "engine/PluginProcessor.h"

#include "engine/AudioPathCode.h"
#include "engine/LazyNoDenormals.h"
#include "engine/ProcessorInlineSteps.h"

#include <algorithm>
#include <limits>

inline int KelpwickProcessor::triggerModeOf (float value) noexcept { return (int) value > 0 ? 1 : 0; }

inline int KelpwickProcessor::processedChannels (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return std::min ({ buffer.getNumChannels(), dryBuffer.getNumChannels(), kMaxChannels });
}

void KelpwickProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processWithBypassRamp (buffer, midi, false);
}

void KelpwickProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processWithBypassRamp (buffer, midi, true);
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::processActive (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    vx::LazyNoDenormals noDenormals;

    // A buffer without channels carries nothing to capture, process or hand back.
    if (buffer.getNumChannels() < 1)
        return;

    const auto numSamples = buffer.getNumSamples();

    // Compared inline; asking the buffer whether it is empty is a call.
    const bool noMidi = midi.cbegin() == midi.cend();

    completeInputChannels (buffer);

    // Clock messages move the MIDI clock at their own sample positions before the tempo source is chosen,
    // so a clock that falls silent is dropped in the very block in which its second runs out.
    auto midiClockMovesFrom = 0;

    if (noMidi)
    {
        midiClock.advance (numSamples);
        midiClockStartBeat = -1.0;
    }
    else
    {
        midiClockMovesFrom = feedMidiClock (midi, numSamples);
    }

    const auto source = updateTempoClock (numSamples);

    // The tick that starts the clock (a Start's downbeat) plays its own beat on its own sample: the clock is
    // placed from it, not from the block's last tick through the tempo measured since, which leaves out the
    // intervals too short or too long to count (a jittering fast clock sends some) and so, in a long block,
    // puts the downbeat off that tick's sample, or past it, where it never plays. While the tempo only
    // stands in, the clock is placed from the last tick, where it waits for the next.
    if (source == clockMidi && tempoClock.playing && midiClockStartBeat >= 0.0 && ! midiClock.tempoAssumed)
        tempoClock.ppqPosition = midiClockStartBeat - (double) midiClockMovesFrom / tempoClock.samplesPerBeat();

    // The MIDI clock gives the position of the block's first sample as if it had moved all along; before the
    // tick that started it no line may play, however long the block, nor beyond the beat of the next tick
    // while the tempo only stands in.
    clockStandsUntil = source == clockMidi && tempoClock.playing ? midiClockMovesFrom : 0;
    clockWaitsFrom = source == clockMidi && tempoClock.playing ? midiClock.waitsFrom (numSamples) : numSamples;

    if (clockWaitsFrom < numSamples)
    {
        // Each piece starts less than half a tick before the beat it ends on: the engine takes it as the
        // clock running on, and no line before that beat (the last tick's) comes into one.
        clockWaitsAtBeat = midiClock.nextTickBeat();
        clockWaitPiece = std::max (1, (int) (tempoClock.samplesPerBeat() / (2.0 * MidiClockSync::kTicksPerBeat)));
    }

    // Stored only when they change, which the window cannot tell apart from every block.
    if (clockSource.load (std::memory_order_relaxed) != source)
        clockSource.store (source);

    if (displayBpm.load (std::memory_order_relaxed) != tempoClock.bpm)
        displayBpm.store (tempoClock.bpm);

    // Learning and mapped controls; the pad notes handed to the engine below already include a note
    // learned in this block.
    if (! noMidi)
        applyMidiControls (midi);

    const bool switchedOff = valueOf (cached.enabled, 1.0f) < 0.5f;

    if (switchedOff || switchedOffAmount != 0.0f)
        processOnSwitchGlide (buffer, midi, switchedOff, noMidi, noDenormals);
    else
        processSwitchedOn (buffer, midi, noMidi, noDenormals);
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::processSwitchedOn (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool noMidi,
                                           vx::LazyNoDenormals& noDenormals) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    // Waiting pad events stay queued for a block that has samples to play them in.
    if (numSamples < 1 || preparedBlockSize < 1)
        return;

    // Most blocks on stage have nothing to play, start or follow: their input is captured and goes
    // through the output stage, and the engine is not asked.
    if (noMidi && numSamples <= preparedBlockSize && (valueOf (cached.trigger, 0.0f) > 0.5f) == lastManualTrigger
        && engine.restsThrough (tempoClock, triggerModeOf (valueOf (cached.triggerMode, 0.0f))))
    {
        engine.keepWarm (numSamples, bank);
        auto* const* channels = buffer.getArrayOfWritePointers();
        const auto numChannels = processedChannels (buffer);
        finishOutput (channels, nullptr, numChannels, numSamples, captureInput (channels, numChannels, numSamples),
                      noDenormals);
        return;
    }

    // The engine looks notes up in the table only for the block's note messages.
    int padNoteTable[kNumPads];

    if (! noMidi)
        for (int pad = 0; pad < kNumPads; ++pad)
            padNoteTable[pad] = padNotes[(size_t) pad].load();

    auto engineParams = makeEngineParams (padNoteTable);

    // A host block longer than promised is played in pieces the prepared buffers can hold, and one in which
    // the clock begins to move is split where it does.
    for (int start = 0; start < numSamples;)
    {
        auto end = std::min (start + preparedBlockSize, numSamples);

        if (start < clockStandsUntil && clockStandsUntil < end)
            end = clockStandsUntil;

        if (start < clockWaitsFrom && clockWaitsFrom < end)
            end = clockWaitsFrom;
        else if (start >= clockWaitsFrom)
            end = std::min (end, start + clockWaitPiece);

        renderPiece (buffer, start, end - start, midi, end >= numSamples, engineParams, noDenormals);
        start = end;

        // The trigger parameter's edge belongs to the block's first sample only.
        engineParams.triggerEdge = 0;
    }
}

KELPWICK_AUDIO_PATH
GestureEngine::GlobalParams KelpwickProcessor::makeEngineParams (const int* padNoteTable) noexcept
{
    GestureEngine::GlobalParams params;
    params.triggerMode = triggerModeOf (valueOf (cached.triggerMode, 0.0f));
    params.padNotes = padNoteTable;
    params.gestureLength = std::clamp ((int) valueOf (cached.gestureLength, 7.0f), 0, 7);
    params.quantize = std::clamp ((int) valueOf (cached.quantize, 2.0f), 0, 6);
    params.latch = valueOf (cached.latch, 0.0f) > 0.5f;
    params.repeatDiv = valueOf (cached.macroRepeatDiv, 1.0f) > 0.5f;

    const bool triggerOn = valueOf (cached.trigger, 0.0f) > 0.5f;
    params.triggerEdge = triggerOn == lastManualTrigger ? 0 : (triggerOn ? 1 : -1);
    lastManualTrigger = triggerOn;

    return params;
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                     const juce::MidiBuffer& midi, bool lastPiece,
                                     const GestureEngine::GlobalParams& engineParams,
                                     vx::LazyNoDenormals& noDenormals) noexcept
{
    const auto channels = processedChannels (buffer);

    float* wet[kMaxChannels] {};
    float* dryStore[kMaxChannels] {};

    for (int c = 0; c < channels; ++c)
    {
        wet[c] = buffer.getWritePointer (c) + startSample;
        dryStore[c] = dryBuffer.getWritePointer (c);
    }

    const auto inputPeak = captureInput (wet, channels, numSamples);

    // Later pieces of a long block see the clock where they start.
    auto pieceClock = tempoClock;

    if (startSample < clockStandsUntil)
        pieceClock.playing = false;
    else if (startSample >= clockWaitsFrom)
        pieceClock.ppqPosition = clockWaitsAtBeat - (double) numSamples / pieceClock.samplesPerBeat();
    else if (startSample > 0 && pieceClock.playing)
        pieceClock.ppqPosition += (double) startSample / pieceClock.samplesPerBeat();

    // Most blocks on stage have nothing to play or start, and their output stays their input.
    const bool engineWorks = engine.hasWork (midi, pieceClock, engineParams);

    if (engineWorks)
    {
        noDenormals.engage();

        // The buffer still holds the input. Its dry copy waits until a voice sounds, so a block in which
        // nothing ends up sounding costs no copy.
        engine.deferDryCopy (dryStore);
        engine.process (wet, dryStore, channels, numSamples, midi, pieceClock, bank, engineParams, startSample,
                        lastPiece ? std::numeric_limits<int>::max() : startSample + numSamples);
    }

    finishOutput (wet, engineWorks && engine.dryInputFilled() ? dryStore : nullptr, channels, numSamples, inputPeak,
                  noDenormals);
}
