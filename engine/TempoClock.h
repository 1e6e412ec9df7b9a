#pragma once

/** The musical clock of one audio block. A beat is always a quarter note. Audio thread only. */
struct TempoClock
{
    enum DivisionType : int
    {
        straight = 0,
        dotted = 1,
        triplet = 2
    };

    double bpm = 120.0;
    double sampleRate = 44100.0;
    double ppqPosition = 0.0;
    bool playing = false;
    int numerator = 4;
    int denominator = 4;

    void prepare (double newSampleRate) noexcept;
    void setTempo (double newBpm) noexcept;

    /** A source that knows no time signature passes 0 for both parts and the previous one stays. */
    void update (double newBpm, double ppq, bool isPlaying, int newNumerator, int newDenominator) noexcept;

    /** The internal clock always plays and moves by exactly the samples it is given. */
    void advanceInternal (int numSamples) noexcept;

    /** The internal clock for a block of numSamples: the position is where the last internal block
        ended (where this one starts), and the clock moves on past this block for the next. Another
        source in between hands its position on. */
    void startInternalBlock (int numSamples) noexcept;

    double samplesPerBeat() const noexcept;
    double beatsPerBar() const noexcept;
    double beatsForDivision (int divisionDenominator, DivisionType type) const noexcept;
    int samplesForDivision (int divisionDenominator, DivisionType type) const noexcept;

    /** Samples to the first grid line at or after the position, 0 when not playing or gridBeats <= 0. */
    int samplesUntilNextBoundary (double gridBeats) const noexcept;

private:
    double internalNext = 0.0; // where the next internal block starts
    bool internalRan = false; // the last block was an internal one
};
