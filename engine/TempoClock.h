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

    void setTempo (double newBpm) noexcept
    {
        // Stored only on a change: a store just before the block's step would hold up its read of the tempo.
        if (newBpm > 0.0 && newBpm != bpm)
            bpm = newBpm;
    }

    /** A source that knows no time signature passes 0 for both parts and the previous one stays. */
    void update (double newBpm, double ppq, bool isPlaying, int newNumerator, int newDenominator) noexcept;

    /** The internal clock always plays and moves by exactly the samples it is given. */
    void advanceInternal (int numSamples) noexcept;

    /** The internal clock for a block of numSamples: the position is where the last internal block
        ended (where this one starts), and the clock moves on past this block for the next. Another
        source in between hands its position on. */
    void startInternalBlock (int numSamples) noexcept
    {
        // A block from another source leaves its own position behind: the internal clock carries on from it.
        if (internalRan)
            ppqPosition = internalNext;

        playing = true;
        const auto spb = samplesPerBeat();
        internalNext = ppqPosition + (numSamples > 0 && spb > 0.0 ? (double) numSamples / spb : 0.0);
        internalRan = true;
    }

    double samplesPerBeat() const noexcept { return 60.0 / bpm * sampleRate; }
    double beatsPerBar() const noexcept;
    double beatsForDivision (int divisionDenominator, DivisionType type) const noexcept;
    int samplesForDivision (int divisionDenominator, DivisionType type) const noexcept;

    /** Samples to the first grid line at or after the position, 0 when not playing or gridBeats <= 0. */
    int samplesUntilNextBoundary (double gridBeats) const noexcept;

private:
    double internalNext = 0.0; // where the next internal block starts
    bool internalRan = false; // the last block was an internal one
};
