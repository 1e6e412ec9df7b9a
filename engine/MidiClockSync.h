#pragma once

#include <array>
#include <cstdint>

/** Follows incoming MIDI clock (24 ticks per quarter note), Start, Continue, Stop and Song Position
    Pointer: a tempo measured from the tick intervals, a position in beats and a running flag.
    The tempo is the mean of the last 24 accepted tick intervals; a second without any tick forgets it.
    Audio thread only, apart from prepare. Nothing allocates. */
class MidiClockSync
{
public:
    static constexpr int kTicksPerBeat = 24;

    void prepare (double newSampleRate) noexcept;

    /** Forgets the measured tempo, the interval history and the position; keeps the sample rate. */
    void reset() noexcept;

    /** Lets time pass: samples since the last tick, and the time-out after one second without one. */
    void advance (int numSamples) noexcept;

    void tick() noexcept;
    void start() noexcept;
    void continueRunning() noexcept;

    /** Holds the clock: later ticks keep the tempo measured, but only Start or Continue run it again. */
    void stop() noexcept;

    void songPosition (int sixteenths) noexcept;

    /** Position in beats. While running with a tempo it is interpolated from the last tick to the time
        advance has reached; otherwise it is the position of the last tick. */
    double getPpq() const noexcept;

    double samplesPerBeat() const noexcept;

    double sampleRate = 44100.0;
    double bpm = 120.0;
    bool hasTempo = false;
    bool running = false;
    int64_t tickCount = 0;
    double ppq = 0.0;
    double samplesSinceTick = 0.0;
    bool haveLastTick = false;
    std::array<double, kTicksPerBeat> intervals {};
    int intervalCount = 0;
    int intervalWrite = 0;

private:
    void forgetMeasurement() noexcept;
};
