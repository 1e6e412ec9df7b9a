#include "engine/GestureVoice.h"

#include "engine/AudioPathCode.h"
#include "engine/modules/SendTail.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kHalfPi = juce::MathConstants<float>::halfPi;

int truncatedIndex (float value, int highest) noexcept { return std::clamp ((int) value, 0, highest); }

int clampToInt (long long value) noexcept
{
    return (int) std::clamp (value, 0LL, (long long) std::numeric_limits<int>::max());
}
} // namespace

KELPWICK_AUDIO_PATH
int GestureVoice::divisionSamples (const TempoClock& clock, float divisionField, int type) noexcept
{
    const auto& denominators = vx::params::divisionDenominators;
    const auto denominator = denominators[(size_t) truncatedIndex (divisionField, (int) denominators.size() - 1)];
    return clock.samplesForDivision (denominator, (TempoClock::DivisionType) std::clamp (type, 0, 2));
}

KELPWICK_AUDIO_PATH
int GestureVoice::stutterLoopSamples (const Values& values, const TempoClock& clock, float repeatFactor) noexcept
{
    using namespace vx::fields;
    const auto division = divisionSamples (clock, values[stutterDivision], (int) values[stutterDivisionType]);
    const auto repeat = repeatFactor >= 0.25f ? std::min (repeatFactor, 4.0f) : 0.25f;
    return (int) (repeat * (float) division);
}

void GestureVoice::prepare (double newSampleRate, int newMaxBlockSize, int numChannels,
                            const CircularBuffer* captureRing)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    maxBlockSize = std::max (0, newMaxBlockSize);
    capture = captureRing;

    const auto channels = std::clamp (numChannels, 1, 2);

    stutter.prepare (sampleRate, channels, (int) (12.0 * sampleRate) + 1, maxBlockSize);
    divide.prepare (sampleRate, channels, maxBlockSize);
    gate.prepare (sampleRate, channels);
    pitch.prepare (sampleRate, channels);
    filter.prepare (sampleRate, channels);
    flanger.prepare (sampleRate, channels);
    drive.prepare (sampleRate, channels);
    ringMod.prepare (sampleRate, channels);
    crush.prepare (sampleRate, channels);
    tape.prepare (sampleRate, channels);
    destroyCrush.prepare (sampleRate, channels);
    delay.prepare (sampleRate, channels);
    reverb.prepare (sampleRate, channels);

    for (auto& buffer : workBuffers)
        buffer.assign ((size_t) maxBlockSize, 0.0f);

    workChannels = { workBuffers[0].data(), workBuffers[1].data() };
    sendChannels = { workBuffers[2].data(), workBuffers[3].data() };
    silentChannels = { workBuffers[6].data(), workBuffers[6].data() };

    tailLength = (long long) (4.0 * sampleRate);
    atRest = false;
    delayHoldsSound = reverbHoldsSound = true;
    reset();
}

KELPWICK_AUDIO_PATH
void GestureVoice::reset() noexcept
{
    // The processor resets every block while switched off; a voice already at rest has nothing to
    // clear, and clearing its long delay, tape and pitch lines again would cost megabytes a block.
    if (atRest)
        return;

    stutter.reset();
    divide.reset();
    gate.reset();
    pitch.reset();
    filter.reset();
    flanger.reset();
    drive.reset();
    ringMod.reset();
    crush.reset();
    tape.reset();
    destroyCrush.reset();
    clearSends();

    fade = 0.0f;
    gateTarget = 0.0f;
    elapsed = 0;
    tailSamples = 0;
    earlierTail = {};
    publishedProgress.exchange (0.0f);
    volume = 1.0f;
    volumeRamp.snapToNext();
    moduleOn.fill (false);
    atRest = true;
}

KELPWICK_AUDIO_PATH
void GestureVoice::trigger (const Values& values, const TempoClock& clock, long long lengthSamples,
                            long long barSamples, float repeatFactor, int samplesAfterTrigger) noexcept
{
    using namespace vx::fields;

    atRest = false;
    const bool wasSounding = gateTarget > 0.5f || fade > kSilentFade;
    const auto previouslyOn = moduleOn;
    const bool sendsWereRinging = tailSamples > 0;

    params = values;

    const auto smoothingMs = std::clamp (values[stutterSmoothing], 1.0f, 50.0f);
    fadeStep = 1.0f / (float) std::max ((double) smoothingMs * 0.001 * sampleRate, 1.0);

    for (int m = 0; m < numModules; ++m)
        moduleOn[(size_t) m] = isOn (values, m);

    if (moduleOn[stutterModule] && capture != nullptr)
    {
        const auto loop = stutterLoopSamples (values, clock, repeatFactor);

        // The newest bar (or the whole loop when longer), plus the longest seam crossfade of input
        // before it, so even a loop as long as that can keep its time at the seam.
        const auto seamLeadIn = (int) (0.05 * sampleRate) + 1;
        stutter.trigger (*capture, std::max (clampToInt (barSamples), loop), loop, smoothingMs,
                         values[stutterReverse] > 0.5f, samplesAfterTrigger, seamLeadIn);
    }
    else
    {
        stutter.stop();
    }

    if (moduleOn[divideModule] && capture != nullptr)
    {
        const auto bars = kDivideBarMultipliers[(size_t) truncatedIndex (values[divideBars], 2)];
        const auto rate = kDivideRates[(size_t) truncatedIndex (values[divideFactor], 2)];
        divide.trigger (*capture, clampToInt ((long long) bars * barSamples), rate, values[divideSmoothing],
                        samplesAfterTrigger);
    }
    else
    {
        divide.stop();
    }

    setTempoTimings (values, clock);

    // Glide in from the unshifted pitch. The taps must never replay an earlier Gesture's audio, nor wait
    // over an empty line for this one's: a voice that was silent starts from the input heard before the
    // first sample the shifter is given, as if it had been listening all along. When the divide or the
    // stutter replays, that is the input just before the replay's start, not before the press: the
    // taps then run from it into the replay without a step.
    if (moduleOn[pitchModule])
    {
        uint64_t triggerIndex = 0;

        if (divide.isActive())
        {
            triggerIndex = divide.firstPlayedIndex();
        }
        else if (stutter.isActive())
        {
            triggerIndex = stutter.firstPlayedIndex();
        }
        else if (capture != nullptr)
        {
            const auto total = capture->totalWritten.load (std::memory_order_relaxed);
            triggerIndex = total - std::min (total, (uint64_t) std::max (0, samplesAfterTrigger));
        }

        pitch.trigger (! (wasSounding && previouslyOn[pitchModule]), capture, triggerIndex);
    }

    // Nor may the flanger's line, nor a value either crusher still holds.
    if (moduleOn[flangerModule])
        flanger.trigger (! (wasSounding && previouslyOn[flangerModule]));

    crush.restartHold();
    destroyCrush.restartHold();

    if (moduleOn[tapeModule])
    {
        tape.curveExponent = 1.0 + 3.0 * std::clamp ((double) values[tapeCurve] * 0.01, 0.0, 1.0);
        tape.restartReadHead();
    }

    // A send that is still ringing from this voice's last Gesture carries on; one that stopped being
    // processed starts clean, so echoes of an older Gesture never come back. One the new Gesture lacks
    // rings out on its own, hearing nothing new, rather than stopping in the middle of its tail.
    for (const auto send : { delayModule, reverbModule })
    {
        auto& earlier = earlierTail[tailIndex (send)];
        const bool ringing = earlier > 0 || (sendsWereRinging && previouslyOn[(size_t) send]);

        if (moduleOn[(size_t) send])
        {
            if (! ringing)
                clearSend (send);

            earlier = 0;
        }
        else if (ringing && earlier <= 0)
        {
            earlier = tailSamples;
        }
    }

    seed = triggerCount * 2246822519u + 1218345140u;
    ++triggerCount;

    setLiveMacros (values[macroMovement] / 50.0f, values[macroSpace] / 50.0f, values[macroDestroy] / 100.0f);

    elapsed = 0;
    lengthForProgress = std::max (1LL, lengthSamples > 0 ? lengthSamples : barSamples);
    gateTarget = 1.0f;
    tailSamples = (moduleOn[delayModule] || moduleOn[reverbModule]) ? tailLength : 0;

    applyEffectiveParameters (0.0);
}

void GestureVoice::warmLines() const noexcept
{
    pitch.warmLines();
    flanger.warmLines();
    tape.warmLines();
    delay.warmLines();
}

KELPWICK_AUDIO_PATH
void GestureVoice::setLiveMacros (float movement, float space, float destroy) noexcept
{
    movementNorm = std::clamp (movement, 0.0f, 2.0f);
    spaceNorm = std::clamp (space, 0.0f, 2.0f);
    destroyNorm = std::clamp (destroy, 0.0f, 1.0f);
}

KELPWICK_AUDIO_PATH
void GestureVoice::updateLiveMotion (float target, float shape, float direction, float amount) noexcept
{
    params[vx::fields::motionTarget] = target;
    params[vx::fields::motionShape] = shape;
    params[vx::fields::motionDirection] = direction;
    params[vx::fields::motionAmount] = amount;
}

KELPWICK_AUDIO_PATH
void GestureVoice::setLiveStutterLoop (int loopSamples) noexcept
{
    if (moduleOn[stutterModule] && gateTarget > 0.5f)
        stutter.setLoopLength (loopSamples);
}

KELPWICK_AUDIO_PATH
void GestureVoice::setLiveDivideFactor (float rate) noexcept
{
    if (moduleOn[divideModule] && gateTarget > 0.5f)
        divide.rate = std::clamp ((double) rate, 0.2, 4.0);
}

KELPWICK_AUDIO_PATH
void GestureVoice::setTempoTimings (const Values& values, const TempoClock& clock) noexcept
{
    using namespace vx::fields;
    gateStepSamples = divisionSamples (clock, values[gateDivision], TempoClock::straight);
    delayTimeSamples = divisionSamples (clock, values[delayDivision], TempoClock::straight);
}

KELPWICK_AUDIO_PATH
void GestureVoice::refreshLiveParameters (const Values& values) noexcept
{
    // The on-switches are latched at the trigger; after it only moduleOn is consulted.
    static constexpr auto kLatchedAtTrigger = []
    {
        std::array<bool, vx::fields::kNumFields> latched {};

        for (auto field : kOnSwitchFields)
            latched[(size_t) field] = true;

        return latched;
    }();

    for (size_t i = 0; i < values.size(); ++i)
        if (! kLatchedAtTrigger[i])
            params[i] = values[i];
}

KELPWICK_AUDIO_PATH
void GestureVoice::process (float* const* output, const float* const* dryInput, int numChannels, int startSample,
                            int numSamples) noexcept
{
    const bool gated = gateTarget > 0.5f;
    const bool sounding = gated || fade > kSilentFade;

    if (numSamples < 1 || (! sounding && tailSamples <= 0 && earlierTail[0] <= 0 && earlierTail[1] <= 0))
        return;

    // Segments never reach past the prepared block (the engine cuts blocks to it).
    numSamples = std::min (numSamples, maxBlockSize - startSample);

    if (numSamples < 1)
        return;

    const auto channels = std::clamp (numChannels, 0, 2);
    const auto progress = std::clamp ((double) elapsed / (double) lengthForProgress, 0.0, 1.0);
    publishedProgress.store (gated ? (float) progress : 0.0f);

    if (sounding)
    {
        applyEffectiveParameters (progress);

        for (int c = 0; c < channels; ++c)
            std::copy (dryInput[c] + startSample, dryInput[c] + startSample + numSamples,
                       workChannels[(size_t) c] + startSample);

        runChain (channels, startSample, numSamples, progress);
    }

    crossfadeInto (output, channels, startSample, numSamples, sounding);

    runSends (output, channels, startSample, numSamples);

    elapsed += numSamples;

    if (gateTarget < 0.5f && fade <= kSilentFade)
    {
        stutter.stop();
        divide.stop();

        const bool wasRinging = tailSamples > 0;
        tailSamples = std::max (0LL, tailSamples - numSamples);
        publishedProgress.store (0.0f);

        // Once the tail has run out nothing of this Gesture may ring again later.
        if (wasRinging && tailSamples == 0)
            for (const auto send : { delayModule, reverbModule })
                if (earlierTail[tailIndex (send)] <= 0)
                    clearSend (send);
    }
}

KELPWICK_AUDIO_PATH
void GestureVoice::runChain (int channels, int start, int n, double progress) noexcept
{
    auto* const* work = workChannels.data();
    const auto progressStep = 1.0 / (double) lengthForProgress;

    stutter.process (work, channels, start, n);
    divide.process (work, channels, start, n);

    if (moduleOn[gateModule])
        gate.process (work, channels, start, n, elapsed);

    if (moduleOn[pitchModule])
        pitch.process (work, channels, start, n);

    if (moduleOn[filterModule])
        filter.process (work, channels, start, n, progress, progressStep);

    if (moduleOn[flangerModule])
        flanger.process (work, channels, start, n);

    if (moduleOn[ringModModule])
        ringMod.process (work, channels, start, n);

    if (moduleOn[crushModule])
        crush.process (work, channels, start, n);

    if (moduleOn[driveModule])
        drive.process (work, channels, start, n);

    if (moduleOn[tapeModule])
        tape.process (work, channels, start, n, progress, progressStep);

    if (destroyNorm > 0.005f)
        destroyCrush.process (work, channels, start, n);
}

KELPWICK_AUDIO_PATH
void GestureVoice::crossfadeInto (float* const* output, int channels, int start, int n, bool sounding) noexcept
{
    auto shownFade = -1.0f;
    auto s = 0.0f, c = 1.0f;

    // The Motion curve moves the volume once per segment; glide across it so a fast curve does not click.
    const auto volumeStep = volumeRamp.begin (volume, n);
    auto segmentVolume = volumeRamp.current;

    // Most segments neither fade nor glide: then every gain holds for the whole segment, and each channel
    // is one plain loop doing what the sample-by-sample path below does.
    const bool volumeHolds = volumeStep == 0.0f && ! (segmentVolume == 0.0f && std::signbit (segmentVolume));

    if (fade == gateTarget && volumeHolds)
    {
        s = fade >= 1.0f ? 1.0f : std::sin (fade * kHalfPi);
        c = fade >= 1.0f ? 0.0f : std::cos (fade * kHalfPi);

        for (int ch = 0; ch < channels; ++ch)
        {
            const float* work = workChannels[(size_t) ch];
            float* send = sendChannels[(size_t) ch];
            float* out = output[ch];

            if (! sounding)
                std::fill (send + start, send + start + n, 0.0f);
            else
                for (int j = start; j < start + n; ++j)
                    send[j] = s * work[j] * segmentVolume;

            if (fade > 0.0f)
                for (int j = start; j < start + n; ++j)
                    out[j] = out[j] * c + send[j];
        }

        volumeRamp.end (volume);
        return;
    }

    for (int j = start; j < start + n; ++j)
    {
        segmentVolume += volumeStep;
        fade = gateTarget > fade ? std::min (gateTarget, fade + fadeStep) : std::max (gateTarget, fade - fadeStep);

        // Between fades the gains hold still; only a moving fade needs new ones.
        if (fade != shownFade)
        {
            shownFade = fade;
            // Fully in, the voice replaces the output: cos of the float quarter turn is not quite 0.
            s = fade >= 1.0f ? 1.0f : std::sin (fade * kHalfPi);
            c = fade >= 1.0f ? 0.0f : std::cos (fade * kHalfPi);
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto wet = sounding ? s * workChannels[(size_t) ch][j] * segmentVolume : 0.0f;
            sendChannels[(size_t) ch][j] = wet;

            if (fade > 0.0f)
                output[ch][j] = output[ch][j] * c + wet;
        }
    }

    volumeRamp.end (volume);
}

KELPWICK_AUDIO_PATH
void GestureVoice::runSends (float* const* output, int channels, int start, int n) noexcept
{
    if (tailSamples > 0)
    {
        // While the voice fades, the tail is not counting down yet; the return fades out only at its end.
        const auto remainingAfter = gateTarget < 0.5f && fade <= kSilentFade ? tailSamples - n : tailSamples;
        const auto returnGain = vx::sends::tailReturnGain (remainingAfter, sampleRate);

        for (const auto send : { delayModule, reverbModule })
            if (moduleOn[(size_t) send])
                runSend (send, sendChannels.data(), output, channels, start, n, returnGain);
    }

    for (const auto send : { delayModule, reverbModule })
    {
        auto& earlier = earlierTail[tailIndex (send)];

        if (earlier <= 0)
            continue;

        earlier = std::max (0LL, earlier - n);
        runSend (send, silentChannels.data(), output, channels, start, n,
                 vx::sends::tailReturnGain (earlier, sampleRate));

        if (earlier == 0)
            clearSend (send);
    }
}

KELPWICK_AUDIO_PATH
void GestureVoice::runSend (int send, const float* const* input, float* const* output, int channels, int start, int n,
                            float returnGain) noexcept
{
    if (send == delayModule)
    {
        delay.processSend (input, output, channels, start, n, returnGain);
        delayHoldsSound = true;
    }
    else
    {
        reverb.processSend (input, output, channels, start, n, workBuffers[4].data(), workBuffers[5].data(),
                            returnGain);
        reverbHoldsSound = true;
    }
}

KELPWICK_AUDIO_PATH
void GestureVoice::clearSend (int send) noexcept
{
    // Clearing the delay's 4-second lines is megabytes of writes; a send not run since its last
    // clear is silent already.
    if (send == delayModule && delayHoldsSound)
    {
        delay.reset();
        delayHoldsSound = false;
    }

    if (send == reverbModule && reverbHoldsSound)
    {
        reverb.reset();
        reverbHoldsSound = false;
    }
}

KELPWICK_AUDIO_PATH
void GestureVoice::clearSends() noexcept
{
    clearSend (delayModule);
    clearSend (reverbModule);
}
