#include "engine/PluginProcessor.h"

#include "engine/AudioPathCode.h"
#include "engine/LazyNoDenormals.h"
#include "engine/PeakLevel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Single-precision limiter constants: with this knee the output never exceeds 0.9886 in magnitude.
constexpr float kLimiterThreshold = 0.977f;
constexpr float kLimiterKnee = 0.9886f - 0.977f;

// More channels than any supported layout has; the pointer tables live on the stack.
constexpr int kMaxChannels = 8;

float valueOf (const std::atomic<float>* value, float fallback) noexcept
{
    return value != nullptr ? value->load() : fallback;
}
} // namespace

inline void KelpwickProcessor::completeInputChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto outputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    // A mono input feeds both sides of a stereo output.
    for (int channel = std::max (1, getTotalNumInputChannels()); channel < outputs; ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
}

inline KelpwickProcessor::ClockSource KelpwickProcessor::updateTempoClock (int numSamples) noexcept
{
    // With no Link session, no host position and no MIDI clock the internal clock leads, as below.
    if (! link.enabled.load() && getPlayHead() == nullptr && ! midiClock.leads())
    {
        if (cached.clockBpm != nullptr)
            tempoClock.setTempo ((double) cached.clockBpm->load());

        tempoClock.startInternalBlock (numSamples);
        sparseHostTransport.skipBlock (numSamples);
        return clockInternal;
    }

    return updateTempoClockFromSources (numSamples);
}

inline int KelpwickProcessor::triggerModeOf (float value) noexcept { return (int) value > 0 ? 1 : 0; }

inline int KelpwickProcessor::processedChannels (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return std::min ({ buffer.getNumChannels(), dryBuffer.getNumChannels(), kMaxChannels });
}

inline void KelpwickProcessor::updateMixAndGainTargets() noexcept
{
    const auto mix = 0.01f * valueOf (cached.dryWet, 100.0f);

    // The power function is the dearest step of an idle block; the gain changes only with its parameter.
    const auto gainDb = valueOf (cached.outputGain, 0.0f);

    mixSmoother.setTargetValue (mix);

    if (gainDb != targetGainDb)
    {
        targetGainDb = gainDb;
        gainSmoother.setTargetValue (juce::Decibels::decibelsToGain (gainDb, -100.0f));
    }
}

inline float KelpwickProcessor::captureInput (float* const* channels, int numChannels, int numSamples) noexcept
{
    auto inputPeak = numChannels > 0 ? captureBuffer.write (channels, numChannels, numSamples) : -1.0f;

    // The ring took a NaN or Inf in as 0; so does the dry path, or the block would carry it to the host.
    if (! (inputPeak < std::numeric_limits<float>::infinity()))
    {
        replaceNonFinite (channels, numChannels, numSamples);
        inputPeak = -1.0f;
    }

    return inputPeak;
}

inline void KelpwickProcessor::finishOutput (float* const* channels, const float* const* dry, int numChannels,
                                             int numSamples, float inputPeak, vx::LazyNoDenormals& noDenormals) noexcept
{
    updateMixAndGainTargets();

    // Whether the block still holds exactly what the capture ring measured on the way in.
    auto untouched = false;

    if (dry != nullptr)
        mixDryAndWet (channels, dry, numChannels, numSamples);
    else if (mixSmoother.isSmoothing() || gainSmoother.isSmoothing() || gainSmoother.getCurrentValue() != 1.0f)
        untouched = ! applyGainToInput (channels, numChannels, numSamples, noDenormals);
    else
        untouched = true;

    if (valueOf (cached.limiter, 1.0f) > 0.5f)
    {
        const auto knownPeak = untouched ? inputPeak : -1.0f;

        // At rest with nothing above the threshold the limiter changes no sample.
        if (limiterEnvelope.gain != 1.0f || ! (knownPeak >= 0.0f && knownPeak <= kLimiterThreshold))
            runLimiter (channels, numChannels, numSamples, knownPeak, noDenormals);
    }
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
KelpwickProcessor::ClockSource KelpwickProcessor::updateTempoClockFromSources (int numSamples) noexcept
{
    // A Link session, once joined, leads even while the host plays; its beat is read one block ahead.
    if (link.enabled.load())
    {
        // The session's beat is the block's first sample: once the session is left, the internal clock
        // carries on from where this block ends.
        const auto session = link.capture();
        tempoClock.update (session.bpm, session.beat, true, 0, 0, numSamples);

        // The host's transport runs on meanwhile: once Link is left, the host's beat is where it is now.
        sparseHostTransport.skipBlock (numSamples);
        return clockLink;
    }

    if (auto* head = getPlayHead())
    {
        if (const auto position = hostPosition (*head, numSamples))
        {
            if (const auto bpm = position->getBpm())
            {
                const auto signature = position->getTimeSignature();
                const auto numerator = signature ? signature->numerator : 0;
                const auto denominator = signature ? signature->denominator : 0;
                const auto ppq = position->getPpqPosition();

                // A host that plays at a tempo but does not say where: the grid runs on from where it stood,
                // counted at that tempo as the internal clock counts, or it would stand on one line (and
                // Auto start there again) while the music plays.
                if (! ppq && position->getIsPlaying())
                {
                    tempoClock.setTempo (*bpm);
                    tempoClock.setSignature (numerator, denominator);
                    tempoClock.startInternalBlock (numSamples);
                    return clockHost;
                }

                tempoClock.update (*bpm, ppq.orFallback (tempoClock.positionAfterBlock()), position->getIsPlaying(),
                                   numerator, denominator, numSamples);

                // Bars count from where the host says one starts: after a change of signature or a pickup.
                if (const auto barStart = position->getPpqPositionOfLastBarStart())
                    tempoClock.placeBars (*barStart, position->getBarCount().hasValue(),
                                          position->getBarCount().orFallback (0));

                return clockHost;
            }
        }
    }

    // The engine is given the position at the block's first sample, whatever the source: the MIDI clock
    // has been fed up to the block's end already, and the internal clock moves on only after the block.
    if (midiClock.leads())
    {
        tempoClock.update (midiClock.bpm, midiClock.getPpqBefore (numSamples), midiClock.isMoving(), 0, 0, numSamples);
        return clockMidi;
    }

    if (cached.clockBpm != nullptr)
        tempoClock.setTempo ((double) cached.clockBpm->load());

    tempoClock.startInternalBlock (numSamples);
    return clockInternal;
}

KELPWICK_AUDIO_PATH
juce::Optional<juce::AudioPlayHead::PositionInfo> KelpwickProcessor::hostPosition (juce::AudioPlayHead& head,
                                                                                   int numSamples) noexcept
{
    // An LV2 host reports its transport only when it changes, and the framework's client forgets the
    // report after the block it came in: between reports the last one is carried on.
    if (sparseHostTransport.hasReports())
        return sparseHostTransport.takeBlock (numSamples, tempoClock.sampleRate);

    return head.getPosition();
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

KELPWICK_AUDIO_PATH
void KelpwickProcessor::replaceNonFinite (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (channels[c][i]))
                channels[c][i] = 0.0f;
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::mixDryAndWet (float* const* channels, const float* const* dry, int numChannels,
                                      int numSamples) noexcept
{
    if (! mixSmoother.isSmoothing() && ! gainSmoother.isSmoothing())
    {
        const auto mix = mixSmoother.getCurrentValue();
        const auto gain = gainSmoother.getCurrentValue();

        // Fully wet at unity gain: the engine's output is already the result.
        if (mix == 1.0f && gain == 1.0f)
            return;

        for (int c = 0; c < numChannels; ++c)
        {
            juce::FloatVectorOperations::multiply (channels[c], mix * gain, numSamples);
            juce::FloatVectorOperations::addWithMultiply (channels[c], dry[c], (1.0f - mix) * gain, numSamples);
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mix = mixSmoother.getNextValue();
        const auto gain = gainSmoother.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = (channels[c][i] * mix + dry[c][i] * (1.0f - mix)) * gain;
    }
}

KELPWICK_AUDIO_PATH
bool KelpwickProcessor::applyGainToInput (float* const* channels, int numChannels, int numSamples,
                                          vx::LazyNoDenormals& noDenormals) noexcept
{
    // Nothing sounded: wet and dry are both the input, so any mix of them is the input too.
    if (mixSmoother.isSmoothing())
        mixSmoother.skip (numSamples);

    if (! gainSmoother.isSmoothing())
    {
        const auto gain = gainSmoother.getCurrentValue();

        if (gain == 1.0f)
            return false;

        noDenormals.engage();

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c], gain, numSamples);

        return true;
    }

    noDenormals.engage();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = gainSmoother.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }

    return true;
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::runLimiter (float* const* channels, int numChannels, int numSamples, float knownPeak,
                                    vx::LazyNoDenormals& noDenormals) noexcept
{
    auto envelope = limiterEnvelope.gain;

    // At rest with nothing above the threshold the limiter changes no sample.
    if (envelope == 1.0f)
    {
        const auto peak = knownPeak >= 0.0f ? knownPeak : vx::peakMagnitude (channels, numChannels, numSamples);

        if (peak <= kLimiterThreshold)
            return;
    }

    noDenormals.engage();

    for (int i = 0; i < numSamples; ++i)
    {
        auto peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            peak = std::max (peak, std::abs (channels[c][i]));

        const auto target = peak > kLimiterThreshold ? kLimiterThreshold / peak : 1.0f;
        const auto moved =
            envelope
            + (target - envelope)
                  * (envelope > target ? limiterEnvelope.attackCoefficient : limiterEnvelope.releaseCoefficient);

        // In single precision the release toward unity stalls a hair below it (about 1e-4 at 48 kHz), where
        // a step no longer changes the gain. There it becomes unity, so quiet blocks skip the limiter again.
        envelope = moved == envelope && target == 1.0f ? 1.0f : moved;

        for (int c = 0; c < numChannels; ++c)
        {
            auto s = channels[c][i] * envelope;
            const auto magnitude = std::abs (s);

            if (magnitude > kLimiterThreshold)
                s = std::copysign (
                    kLimiterThreshold + kLimiterKnee * std::tanh ((magnitude - kLimiterThreshold) / kLimiterKnee), s);
            else if (! (magnitude <= kLimiterThreshold))
                s = 0.0f; // NaN: the limiter never hands one to the host

            channels[c][i] = s;
        }
    }

    limiterEnvelope.gain = envelope;
}
