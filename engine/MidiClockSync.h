#pragma once

#include <array>
#include <cstdint>

/** Follows incoming MIDI clock (24 ticks per quarter note), Start, Continue, Stop and Song Position
    Pointer: a tempo measured from the tick intervals, a position in beats and a running flag.
    The tempo is the mean of the last 24 accepted tick intervals; a second without any tick forgets it.

    A tick marks the position it plays: the first tick after Start is beat 0, the first after a Song
    Position Pointer is that position, and each one after moves on by a 24th of a beat. Until that
    first tick arrives the position stands still.

    Audio thread only, apart from prepare. Nothing allocates. */
class MidiClockSync
{
public:
    static constexpr int kTicksPerBeat = 24;

    void prepare (double newSampleRate) noexcept;

    /** Forgets the measured tempo, the interval history and the position; keeps the sample rate. */
    void reset() noexcept;

    /** Lets time pass: samples since the last tick, and the time-out after one second without one. */
    void advance (int numSamples) noexcept
    {
        if (numSamples >= 1)
            samplesSinceTick += numSamples;

        // Every block after the time-out comes here; only the first has anything to forget.
        if (samplesSinceTick > sampleRate
            && (hasTempo || tempoAssumed || (running && ! awaitingTick) || haveLastTick || intervalCount != 0))
            forgetMeasurement();
    }

    void tick() noexcept;
    void start() noexcept;
    void continueRunning() noexcept;

    /** Holds the clock: later ticks keep the tempo measured, but only Start or Continue run it again.
        Without a Stop, every accepted tick runs it (a sender of clock alone, or one resuming after the
        one-second time-out). A stopped clock leads, standing, while its ticks go on; a second without
        one drops it like any clock that falls silent. */
    void stop() noexcept;

    void songPosition (int sixteenths) noexcept;

    /** Position in beats. While moving with a tempo it is interpolated from the last tick to the time
        advance has reached; otherwise it is the position of the last tick. */
    double getPpq() const noexcept;

    /** Position in beats samplesEarlier samples before the time advance has reached (the start of the
        block just fed), as the interpolation gives it while the clock moves; else getPpq(). */
    double getPpqBefore (int samplesEarlier) const noexcept;

    /** Running, and the first tick since Start, Continue or a song position has arrived. */
    bool isMoving() const noexcept { return running && ! awaitingTick; }

    /** The sample of the block just fed (numSamples long, up to the time advance has reached) from which
        the clock waits for its next tick, having run at a tempo that only stands in up to that tick's
        beat (nextTickBeat): a tick marks the beat it plays, and a line there must not play before it
        comes. numSamples when it does not wait in the block. */
    int waitsFrom (int numSamples) const noexcept;

    double nextTickBeat() const noexcept { return ppq + 1.0 / kTicksPerBeat; }

    /** Whether this clock gives the tempo (bpm) and the transport: it has measured a tempo, or the first
        tick after a Start or Continue plays at the tempo it measured last (120 before any) until the ticks
        measure one anew. Start, Continue or Stop alone, with no tick, never make it lead. */
    bool leads() const noexcept { return hasTempo || (tempoAssumed && ! awaitingTick); }

    double samplesPerBeat() const noexcept;

    double sampleRate = 44100.0;
    double bpm = 120.0;
    bool hasTempo = false;
    bool running = false;
    int64_t tickCount = 0; // the tick the next clock message plays
    double ppq = 0.0; // position of the last tick played (or where the next one starts)
    bool awaitingTick = false;
    bool heldByStop = false;
    bool tempoAssumed = false; // since Start or Continue no tempo is measured yet: the last one stands in
    double samplesSinceTick = 0.0;
    bool haveLastTick = false;
    std::array<double, kTicksPerBeat> intervals {};
    int intervalCount = 0;
    int intervalWrite = 0;

private:
    void forgetMeasurement() noexcept;
    void resume() noexcept;
};
