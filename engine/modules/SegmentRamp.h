#pragma once

/** A value that glides linearly to its new setting across one processing segment instead of jumping
    at the segment's first sample, so settings that change every block (a fast Motion curve, a macro
    move) do not click at block edges. Until it has run once (after construction or snapToNext) it starts
    right at its first target. Audio thread only. */
struct SegmentRamp
{
    float current = 0.0f;
    bool primed = false;

    /** Starts a segment of numSamples that ends on target; returns the change per sample. */
    float begin (float target, int numSamples) noexcept
    {
        if (! primed || numSamples < 1)
        {
            current = target;
            primed = true;
            return 0.0f;
        }

        return (target - current) / (float) numSamples;
    }

    /** Lands exactly on the target at the end of the segment (no rounding drift between segments). */
    void end (float target) noexcept { current = target; }

    /** The next segment starts at its target without gliding. */
    void snapToNext() noexcept { primed = false; }
};
