#pragma once

#include <cmath>

/** A musical grid: a line every `beats` beats, one of them at `origin` (beat 0, or where the host
    places a bar). Lines are numbered from the origin. */
struct BeatGrid
{
    double beats = 0.0;
    double origin = 0.0;

    double lineAt (double number) const noexcept { return number * beats + origin; }

    /** Number of the first line at or after a position; a position less than a millionth of a grid step
        past a line counts as lying on it. */
    double firstLineFrom (double beat) const noexcept { return std::ceil ((beat - origin) / beats - 0.000001); }

    /** Number of the first line after a position that lies on a line of this or another grid. */
    double lineAfter (double lineBeat) const noexcept
    {
        return std::floor ((lineBeat - origin) / beats + 0.000001) + 1.0;
    }
};

/** Where the lines of a musical grid fall in one audio block. A line belongs to the sample it rounds to,
    half a sample rounding up, so a clock that runs on from one block to the next without a jump hands
    every line to exactly one block. */
struct GridLines
{
    double start = 0.0; // clock position at the block's first sample, in beats
    double samplesPerBeat = 1.0;
    int numSamples = 0;

    /** The earliest position whose line rounds to this sample of the block or to a later one. */
    double earliestBeatOn (double sample) const noexcept { return start + (sample - 0.5) / samplesPerBeat; }

    /** Sample of the block a line rounds to; below 0 or from numSamples on when it lies outside. */
    double sampleOf (double beat) const noexcept { return std::floor ((beat - start) * samplesPerBeat + 0.5); }
};
