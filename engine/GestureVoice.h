#pragma once

#include "engine/CircularBuffer.h"
#include "engine/TempoClock.h"
#include "engine/VxParameters.h"
#include "engine/modules/CrushModule.h"
#include "engine/modules/DelayModule.h"
#include "engine/modules/DriveModule.h"
#include "engine/modules/FilterModule.h"
#include "engine/modules/FlangerModule.h"
#include "engine/modules/GateModule.h"
#include "engine/modules/PitchModule.h"
#include "engine/modules/ReverbModule.h"
#include "engine/modules/RingModModule.h"
#include "engine/modules/SegmentRamp.h"
#include "engine/modules/StutterModule.h"
#include "engine/modules/TapeStopModule.h"
#include "engine/modules/TempoDivideModule.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** Plays one triggered Gesture: runs the input through the Gesture's switched-on modules, crossfades
    the result into the output with an equal-power fade, feeds the delay and reverb sends and lets them
    ring on for four seconds after the fade-out. Audio thread only, apart from prepare (callback
    stopped) and the views' reads of publishedProgress. */
class GestureVoice
{
public:
    using Values = std::array<float, vx::fields::kNumFields>;

    /** Latch positions in moduleOn. */
    enum Module : int
    {
        stutterModule = 0,
        divideModule,
        gateModule,
        pitchModule,
        filterModule,
        flangerModule,
        driveModule,
        ringModModule,
        crushModule,
        tapeModule,
        delayModule,
        reverbModule,
        numModules
    };

    /** The field holding each module's on-switch, in moduleOn order. */
    static constexpr std::array<int, numModules> kOnSwitchFields { 0, 35, 5, 16, 11, 39, 45, 49, 25, 29, 19, 31 };

    /** Samples of a note division field (an index of the division list) of the given type at the clock's tempo. */
    static int divisionSamples (const TempoClock& clock, float divisionField, int type) noexcept;

    /** The stutter loop a Gesture asks for: its division times the Repeat factor (held to 0.25 .. 4). */
    static int stutterLoopSamples (const Values& values, const TempoClock& clock, float repeatFactor) noexcept;

    static constexpr std::array<float, 3> kDivideRates { 0.5f, 1.0f / 3.0f, 2.0f };
    static constexpr std::array<int, 3> kDivideBarMultipliers { 1, 2, 4 };

    /** Allocates every buffer the voice and its modules need; then resets. */
    void prepare (double newSampleRate, int newMaxBlockSize, int numChannels, const CircularBuffer* captureRing);

    /** Silent at once, every module's state cleared. */
    void reset() noexcept;

    /** lengthSamples is -1 for a Gesture that runs until released. samplesAfterTrigger is how much of
        the capture ring is newer than the trigger sample; the stutter and divide replay what came before it. */
    void trigger (const Values& values, const TempoClock& clock, long long lengthSamples, long long barSamples,
                  float repeatFactor, int samplesAfterTrigger = 0) noexcept;

    /** Asks for the cache lines of the modules' long lines that the next block touches first, without
        waiting for them. */
    void warmLines() const noexcept;

    /** Fades out from here; the sends ring on. */
    void release() noexcept { gateTarget = 0.0f; }

    bool isActive() const noexcept
    {
        return gateTarget > 0.5f || fade > 0.0001f || tailSamples > 0 || earlierTail[0] > 0 || earlierTail[1] > 0;
    }
    bool isGatedOn() const noexcept { return gateTarget > 0.5f; }

    /** Renders samples startSample .. startSample + numSamples - 1: crossfades the voice's wet signal
        into output (which already holds the signal so far) and adds the sends' returns. */
    void process (float* const* output, const float* const* dryInput, int numChannels, int startSample,
                  int numSamples) noexcept;

    // Live updates from the playing Gesture, applied to the current voice once per block.
    void setLiveMacros (float movement, float space, float destroy) noexcept;
    void updateLiveMotion (float target, float shape, float direction, float amount) noexcept;
    void setLiveStutterLoop (int loopSamples) noexcept;
    void setLiveDivideFactor (float rate) noexcept;

    /** The gate step and the delay time at the clock's tempo, for the modules the Gesture switched on. */
    void setTempoTimings (const Values& values, const TempoClock& clock) noexcept;

    /** Every field but the module on-switches: switching a module takes effect at the next trigger. */
    void refreshLiveParameters (const Values& values) noexcept;

    /** Turns params, the macros and the Motion curve into module settings; once per segment. */
    void applyEffectiveParameters (double progress) noexcept;

    //==============================================================================
    const CircularBuffer* capture = nullptr;
    double sampleRate = 48000.0;
    int maxBlockSize = 0;

    StutterModule stutter;
    TempoDivideModule divide;
    GateModule gate;
    PitchModule pitch;
    FilterModule filter;
    FlangerModule flanger;
    DriveModule drive;
    RingModModule ringMod;
    CrushModule crush;
    TapeStopModule tape;
    CrushModule destroyCrush;
    DelayModule delay;
    ReverbModule reverb;

    Values params {};
    std::array<bool, numModules> moduleOn {};
    int gateStepSamples = 1;
    int delayTimeSamples = 1;
    float movementNorm = 1.0f;
    float spaceNorm = 1.0f;
    float destroyNorm = 0.0f;
    float volume = 1.0f;
    uint32_t seed = 1;
    uint32_t triggerCount = 0;
    float fade = 0.0f;
    float gateTarget = 0.0f;
    float fadeStep = 0.001f;
    long long elapsed = 0;
    long long lengthForProgress = 1;
    long long tailSamples = 0;
    long long tailLength = 0;

    /** Tail left of a send that rings on from an earlier Gesture the current one lacks (delay, reverb):
        it hears no new input and fades out at its own end. */
    std::array<long long, 2> earlierTail {};
    std::atomic<float> publishedProgress { 0.0f };

private:
    static constexpr float kSilentFade = 0.0001f;

    bool isOn (const Values& values, int module) const noexcept
    {
        return values[(size_t) kOnSwitchFields[(size_t) module]] > 0.5f;
    }

    void runChain (int numChannels, int startSample, int numSamples, double progress) noexcept;
    void crossfadeInto (float* const* output, int numChannels, int startSample, int numSamples, bool sounding) noexcept;
    void runSends (float* const* output, int numChannels, int startSample, int numSamples) noexcept;
    void runSend (int send, const float* const* input, float* const* output, int numChannels, int startSample,
                  int numSamples, float returnGain) noexcept;
    static size_t tailIndex (int send) noexcept { return send == delayModule ? 0 : 1; }
    void clearSend (int send) noexcept;
    void clearSends() noexcept;

    SegmentRamp volumeRamp;

    /** Nothing has run since the last reset: every module is still cleared. */
    bool atRest = false;

    /** The send has run since it was last cleared. */
    bool delayHoldsSound = true;
    bool reverbHoldsSound = true;
    std::array<std::vector<float>, 7> workBuffers;
    std::array<float*, 2> workChannels {};
    std::array<float*, 2> sendChannels {};
    std::array<const float*, 2> silentChannels {};
};
