/*
 * Lists the Auto grid lines that fall inside one block, each starting the selected slot.
 * autoLinesOf chooses the grid and the first line, continuing the last block's run through autoRan
 * and lastAutoLine. render then fires each line's sample in turn and calls advance to move on to
 * the next one.
 */
#include "engine/GestureEngine.h"

#include "engine/AudioPathCode.h"

#include <algorithm>

KELPWICK_AUDIO_PATH
GestureEngine::AutoLines GestureEngine::autoLinesOf (const BlockClock& block, const TempoClock& clock,
                                                     const GestureBank& bank, const GlobalParams& params) const noexcept
{
    // Returns an empty list: runs() is false and sample() is kNone, so Auto fires nothing in this
    // block.
    if (params.triggerMode != 1 || ! block.playing || params.gestureLength == kLengthHold)
        return {};

    const auto grid = lengthGrid (params.gestureLength, clock);

    // Written negated so that a NaN length is rejected as well.
    if (! (grid.beats > 0.0))
        return {};

    return { block.lines, grid, firstLine (grid, block, 0, autoRan, lastAutoLine),
             bank.selectedSlot.load (std::memory_order_relaxed) };
}

GestureEngine::AutoLines::AutoLines (const GridLines& block, const BeatGrid& autoGrid, LineHit first,
                                     int slotToPlay) noexcept
    : lines (block), grid (autoGrid), number (first.number), playedSlot (slotToPlay), running (true)
{
    // A first line at numSamples means no line falls in this block.
    at = first.sample < block.numSamples ? first.sample : kNone;
    held = at != kNone;
}

void GestureEngine::AutoLines::advance() noexcept
{
    if (at == kNone)
        return;

    const auto previous = at;
    number += 1.0;
    auto sample = lines.sampleOf (grid.lineAt (number));

    // Lines closer together than a sample (a tempo no music has) all start on the one they share.
    if (sample <= (double) previous)
    {
        // Jumps ahead to the first line from the next sample on. At most four more lines are then
        // tried; if none is later, the block's lines end.
        number = std::max (number, grid.firstLineFrom (lines.earliestBeatOn (previous + 1.0)));
        sample = lines.sampleOf (grid.lineAt (number));

        for (int guard = 0; sample <= (double) previous && guard < 4; ++guard)
        {
            number += 1.0;
            sample = lines.sampleOf (grid.lineAt (number));
        }

        if (sample <= (double) previous)
            sample = (double) lines.numSamples;
    }

    at = sample < (double) lines.numSamples ? (int) sample : kNone;
}
