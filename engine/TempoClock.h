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

    double samplesPerBeat() const noexcept;
    double beatsPerBar() const noexcept;
    double beatsForDivision (int divisionDenominator, DivisionType type) const noexcept;
    int samplesForDivision (int divisionDenominator, DivisionType type) const noexcept;

    /** Samples to the first grid line at or after the position, 0 when not playing or gridBeats <= 0. */
    int samplesUntilNextBoundary (double gridBeats) const noexcept;

private:
    // The internal clock's step for one block, kept while tempo, rate and block length stay: its two
    // divisions are the dearest part of an idle block.
    struct Step
    {
        double bpm = 0.0, sampleRate = 0.0, beats = 0.0;
        int samples = 0;
    };
    Step lastStep;
};
