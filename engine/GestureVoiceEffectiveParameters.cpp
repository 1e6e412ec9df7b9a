/*
 * Turns the Gesture's stored fields, the live macros (movementNorm, spaceNorm, destroyNorm) and
 * the Motion curve's factors at the given progress into settings on each module whose latch in
 * moduleOn is on, then takes the voice volume from the Motion factors. A module whose latch is off
 * is not touched and keeps whatever it was last given. The destroy crush runs apart from the crush
 * latch and is set only while Destroy is above a small threshold.
 */
#include "engine/GestureVoice.h"

#include "engine/AudioPathCode.h"
#include "engine/MotionCurve.h"
#include "engine/VxParameters.h"
#include "engine/modules/OnePole.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace vx::fields;

constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

float clamp01 (float value) noexcept { return std::clamp (value, 0.0f, 1.0f); }
} // namespace

KELPWICK_AUDIO_PATH
void GestureVoice::applyEffectiveParameters (double progress) noexcept
{
    const auto& p = params;
    const auto motion = vx::motion::factorsFor (p[motionTarget], p[motionShape], p[motionDirection], p[motionAmount],
                                                movementNorm, progress, seed);
    const double rate = sampleRate;

    if (moduleOn[stutterModule])
    {
        stutter.setSmoothingMs (p[stutterSmoothing]);
        stutter.setReverse (p[stutterReverse] > 0.5f);
    }

    // The crossfade is held to a quarter of the fragment, so a 4800-sample fragment gets at most
    // 1200. It is skipped while no fragment has been set.
    if (moduleOn[divideModule] && divide.fragmentLength > 0)
        divide.crossfade = std::min (divide.fragmentLength / 4, divide.smoothingSamplesFor (p[divideSmoothing]));

    // Maps the curve percentage onto an exponent from 1 to 4; a curve of 50 gives 2.5.
    if (moduleOn[tapeModule])
        tape.curveExponent = 1.0 + 3.0 * (double) clamp01 (p[tapeCurve] * 0.01f);

    if (moduleOn[gateModule])
    {
        const float depth = p[gateDepth] * 0.01f * motion.gateDepth;
        gate.stepSamples = std::max (1, gateStepSamples);
        // A negative depth leaves the gate fully open (closed level 1), and a depth past 1 shuts
        // it fully. A depth of 60 with a Motion factor of 1 closes it to 0.4.
        gate.closedLevel = depth < 0.0f ? 1.0f : 1.0f - std::min (depth, 1.0f);
        gate.attackCoefficient = vx::dsp::onePoleCoefficientForMs (p[gateAttack], rate);
        gate.releaseCoefficient = vx::dsp::onePoleCoefficientForMs (p[gateRelease], rate);
        // Only the low eight bits of the pattern field are kept.
        gate.pattern = (int) p[gatePattern] & 0xFF;
    }

    if (moduleOn[pitchModule])
    {
        // Semitones become a frequency ratio, with the Motion offset added first: 12 gives 2.0 and
        // -12 gives 0.5.
        pitch.targetRatio = std::pow (2.0, ((double) p[pitchSemitones] + motion.pitchSemitones) / 12.0);
        pitch.glide = vx::dsp::onePoleCoefficientForMs (p[pitchGlide], rate);
    }

    if (moduleOn[filterModule])
    {
        filter.type = (int) p[filterType];
        filter.cutoff = (float) ((double) p[filterCutoff] * motion.cutoffFactor);
        filter.resonance = clamp01 (p[filterResonance] * 0.01f);
        filter.sweep = p[filterMod] * movementNorm;
    }

    if (moduleOn[flangerModule])
    {
        const double lfoRate = std::clamp ((double) p[flangerRate], 0.02, 10.0);
        // The depth field is in milliseconds, capped at 20; anything below 0.1 becomes 0.1 ms. At
        // 48000 Hz, 5 ms sweeps 240 samples around a centre of 242, which keeps the shortest delay
        // two samples long.
        const double depthSeconds = p[flangerDepth] < 0.1f ? 0.0001 : std::min ((double) p[flangerDepth], 20.0) * 0.001;
        // Radians per sample: a 1 Hz LFO at 48000 Hz advances about 0.000131 each sample.
        flanger.phaseStep = lfoRate * kTwoPi / rate;
        flanger.sweepDepth = (float) (rate * depthSeconds);
        flanger.centre = flanger.sweepDepth + 2.0f;
        flanger.feedback = std::clamp (p[flangerFeedback] * 0.01f, 0.0f, 0.95f);
        flanger.mix = clamp01 (p[flangerMix] * 0.01f);
        flanger.stereo = p[flangerStereo] > 0.5f;
    }

    if (moduleOn[driveModule])
        drive.configure (p[driveAmount] * 0.01f, p[driveTone] * 0.01f, p[driveMix] * 0.01f);

    if (moduleOn[ringModModule])
    {
        const double frequency = std::clamp ((double) p[ringmodFreq], 1.0, 4000.0);
        ringMod.phaseStep = frequency * kTwoPi / rate;
        ringMod.mix = clamp01 (p[ringmodMix] * 0.01f);
    }

    if (moduleOn[crushModule])
    {
        // Bits below 1 give a single level; otherwise 2^(bits-1) levels, with bits capped at 16.
        // For example, 8 bits gives 128.
        crush.levels = p[crushBits] < 1.0f ? 1.0f : std::exp2 (std::min (p[crushBits], 16.0f) - 1.0f);
        crush.holdSamples = std::max (1, (int) p[crushRate]);
        crush.mix = clamp01 (p[crushMix] * 0.01f * motion.crushMix);
    }

    const float destroy = destroyNorm;

    // Below the threshold the destroy crush keeps its last settings. Destroy 0.5 gives about 362
    // levels and a hold of 11 samples. Destroy 1 gives 4 levels, a hold of 21 and full mix.
    if (destroy > 0.005f)
    {
        destroyCrush.levels = std::exp2 (std::min (16.0f - 13.0f * destroy, 16.0f) - 1.0f);
        destroyCrush.holdSamples = std::max (1, (int) (20.0f * destroy + 1.0f));
        destroyCrush.mix = std::min (destroy, 1.0f);
    }

    if (moduleOn[delayModule])
    {
        // The delay stays inside its line, at most lineLength - 1. A time of zero or less falls
        // back to one sample.
        delay.delaySamples = delayTimeSamples > 0 ? std::min (delayTimeSamples, delay.lineLength - 1) : 1;
        delay.feedback = std::clamp (p[delayFeedback] * 0.01f, 0.0f, 0.95f);
        // One-pole coefficient 1 - exp(-2πf/rate); 1000 Hz at 48000 Hz gives about 0.123.
        delay.filterCoefficient = 1.0f - std::exp ((float) ((double) p[delayFilterFreq] * -6.2831853 / rate));
        delay.level = clamp01 (p[delayMix] * 0.01f * motion.delayMix * spaceNorm);
        delay.pingPong = p[delayPingpong] > 0.5f;
    }

    if (moduleOn[reverbModule])
    {
        // The reverb returns only its wet signal. The amount comes from sendLevel, which the Space
        // macro scales.
        juce::Reverb::Parameters settings;
        settings.roomSize = clamp01 (p[reverbSize] * 0.01f);
        settings.damping = clamp01 (p[reverbDamp] * 0.01f);
        settings.wetLevel = 1.0f;
        settings.dryLevel = 0.0f;
        settings.width = 1.0f;
        settings.freezeMode = 0.0f;
        reverb.reverb.setParameters (settings);
        reverb.sendLevel = clamp01 (p[reverbMix] * 0.01f * spaceNorm);
    }

    volume = motion.volume;
}
