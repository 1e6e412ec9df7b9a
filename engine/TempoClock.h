#pragma once

#include <cmath>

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

    // Where a bar starts, when the source says (a host that reports the last bar's start): after a change
    // of time signature or a pickup the bars no longer lie on whole bars counted from beat 0.
    bool barStartKnown = false;
    double barStartPpq = 0.0;
    bool barCountKnown = false;
    long long barCount = 0; // number of that bar since the start of the timeline

    void prepare (double newSampleRate) noexcept;

    void setTempo (double newBpm) noexcept
    {
        // Stored only on a change: a store just before the block's step would hold up its read of the tempo.
        if (newBpm > 0.0 && newBpm != bpm)
            bpm = newBpm;
    }

    /** A source that knows no time signature passes 0 for both parts and the previous one stays. The
        bars go back to lying on whole bars from beat 0 until placeBars says otherwise. blockSamples: the
        length of the block the position is for, where the internal clock carries on should the source
        fall silent after it (0: from the position itself). */
    void update (double newBpm, double ppq, bool isPlaying, int newNumerator, int newDenominator,
                 int blockSamples = 0) noexcept;

    /** After update: a bar starts at barStart, and (when the source counts them) it is bar number
        barNumber of the timeline. A bar start that is not the start of the bar holding the position (not a
        number, after the position, or a whole bar or more before it) is ignored, as if none was given. */
    void placeBars (double barStart, bool hasBarNumber, long long barNumber) noexcept
    {
        // A host that reports garbage here would otherwise place bar lines nowhere near the music, or where
        // no sample can be told from the next, and a grid of bars would play on every block or never.
        const auto intoBar = ppqPosition - barStart;
        constexpr double tolerance = 1.0e-6;

        if (! (intoBar >= -tolerance && intoBar < beatsPerBar() + tolerance))
            return;

        barStartKnown = true;
        barStartPpq = barStart;
        barCountKnown = hasBarNumber;
        barCount = barNumber;
    }

    /** The internal clock always plays and moves by exactly the samples it is given: the position
        after them. */
    void advanceInternal (int numSamples) noexcept;

    /** The internal clock for a block of numSamples (or a host's that plays at a tempo without saying
        where): the position is where the last such block ended (where this one starts), and the clock
        moves on past this block for the next. Another source in between hands its position on. */
    void startInternalBlock (int numSamples) noexcept
    {
        const auto spb = samplesPerBeat();

        // The position is counted in whole samples from the last change of tempo or source, never summed
        // block by block: rounding would pile up over a long session and move the grid off the samples.
        if (! internalRan)
        {
            // A block from another source leaves its own position behind: the internal clock carries on
            // from where that block ended.
            internalBase = ppqPosition + sourceBlockBeats;
            internalBaseError = 0.0;
            internalSamples = 0;
            internalSamplesPerBeat = spb;
        }
        else if (spb != internalSamplesPerBeat)
        {
            carryOnFromHere();
            internalSamplesPerBeat = spb;
        }

        sourceBlockBeats = 0.0;
        barStartKnown = false;
        playing = true;
        internalRan = true;

        ppqPosition = internalPosition();

        if (numSamples > 0)
            internalSamples += numSamples;
    }

    /** Where the clock stands after the last block: the position the next one starts from when its source
        gives none of its own. */
    double positionAfterBlock() const noexcept
    {
        return internalRan ? internalPosition() : ppqPosition + sourceBlockBeats;
    }

    /** Parts of 0 or less keep the signature's part as it is. */
    void setSignature (int newNumerator, int newDenominator) noexcept
    {
        if (newNumerator > 0)
            numerator = newNumerator;

        if (newDenominator > 0)
            denominator = newDenominator;
    }

    double samplesPerBeat() const noexcept { return 60.0 / bpm * sampleRate; }
    double beatsPerBar() const noexcept;
    double beatsForDivision (int divisionDenominator, DivisionType type) const noexcept;
    int samplesForDivision (int divisionDenominator, DivisionType type) const noexcept;

    /** Samples to the first grid line at or after the position, 0 when not playing or gridBeats <= 0.
        The lines lie on whole multiples of gridBeats, or on origin plus those. */
    int samplesUntilNextBoundary (double gridBeats, double origin = 0.0) const noexcept;

    /** Where a grid of bars lines up: a position on one of its lines (every `bars` bars), counted from the
        bar the source placed, or beat 0 when it placed none. Groups of several bars count from bar 0 of
        the timeline, or, when the source does not number its bars, from whole bars before the one it
        placed. */
    double barGridOrigin (int bars) const noexcept;

private:
    double internalPosition() const noexcept { return internalBase + (internalBaseError + beatsSinceChange()); }

    double beatsSinceChange() const noexcept
    {
        return internalSamplesPerBeat > 0.0 ? (double) internalSamples / internalSamplesPerBeat : 0.0;
    }

    /** A change of tempo: the count starts again from the position reached. A tempo automated in every
        block changes it in every block, and the position is then a sum of blocks after all; what each
        sum rounds off is kept aside and carried on, or the rounding of millions of equal blocks, all in
        one direction, moves the grid off the samples again. */
    void carryOnFromHere() noexcept
    {
        const auto step = beatsSinceChange();
        const auto sum = internalBase + step;
        const auto lost =
            std::abs (internalBase) >= std::abs (step) ? (internalBase - sum) + step : (step - sum) + internalBase;
        const auto error = internalBaseError + lost;

        // The base stays the position rounded, the error what that rounding left out.
        internalBase = sum + error;
        internalBaseError = error - (internalBase - sum);
        internalSamples = 0;
    }

    double internalBase = 0.0; // the internal clock's position at its last change of tempo or source
    double internalBaseError = 0.0; // what the sums of the changes so far rounded off internalBase
    long long internalSamples = 0; // samples it has moved since then, up to where the next block starts
    double internalSamplesPerBeat = 0.0; // the tempo since then
    bool internalRan = false; // the last block was an internal one
    double sourceBlockBeats = 0.0; // how far another source's last block moved on from its position
};
