#include "engine/GestureEngine.h"

#include "engine/AudioPathCode.h"

#include <cmath>

KELPWICK_AUDIO_PATH
void GestureEngine::noteBarAlignedStart (const TempoClock& clock, int atSample, const GlobalParams& params) noexcept
{
    barLinesToGo = 0;
    const auto index = params.gestureLength;

    if (index < 4 || index > 6 || ! clock.playing || ! clock.barStartKnown)
        return;

    const BeatGrid bars { clock.beatsPerBar(), clock.barGridOrigin (1) };
    const auto samplesPerBeat = clock.samplesPerBeat();
    const auto at = clock.ppqPosition + (double) atSample / samplesPerBeat;
    const auto number = std::round ((at - bars.origin) / bars.beats);

    // Only a start on a bar line is measured in bar lines; any other runs its length in beats.
    if (std::abs (bars.lineAt (number) - at) * samplesPerBeat > 1.0)
        return;

    const int barsOfLength[] = { 1, 2, 4 };
    barLinesToGo = barsOfLength[index - 4];
    lastBarLine = bars.lineAt (number);
}

KELPWICK_AUDIO_PATH
void GestureEngine::followBarLength (const BlockClock& block, const TempoClock& clock) noexcept
{
    if (barLinesToGo <= 0 || activeSlot < 0 || remainingSamples < 0)
        return;

    // A jump of the clock leaves the Gesture its length in samples.
    if (! block.continuesRun || ! clock.barStartKnown)
    {
        barLinesToGo = 0;
        return;
    }

    // The bars from here on as the host now places them: a change of signature shows only from the
    // block after it.
    const BeatGrid bars { clock.beatsPerBar(), clock.barGridOrigin (1) };
    auto number = bars.lineAfter (lastBarLine);
    const auto end = block.lines.sampleOf (bars.lineAt (number + barLinesToGo - 1));

    if (end >= 0.0)
        remainingSamples = (long long) end;

    while (barLinesToGo > 1 && block.lines.sampleOf (bars.lineAt (number)) < (double) block.lines.numSamples)
    {
        lastBarLine = bars.lineAt (number);
        --barLinesToGo;
        number += 1.0;
    }
}
