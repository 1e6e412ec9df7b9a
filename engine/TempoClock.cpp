#include "engine/TempoClock.h"

#include "engine/AudioPathCode.h"

#include <cmath>

KELPWICK_AUDIO_PATH
void TempoClock::prepare (double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
}

KELPWICK_AUDIO_PATH
void TempoClock::update (double newBpm, double ppq, bool isPlaying, int newNumerator, int newDenominator) noexcept
{
    internalRan = false;
    setTempo (newBpm);
    ppqPosition = ppq;
    playing = isPlaying;

    if (newNumerator > 0)
        numerator = newNumerator;

    if (newDenominator > 0)
        denominator = newDenominator;
}

KELPWICK_AUDIO_PATH
void TempoClock::advanceInternal (int numSamples) noexcept
{
    const auto spb = samplesPerBeat();

    if (numSamples > 0 && spb > 0.0)
        ppqPosition += (double) numSamples / spb;

    playing = true;
}

KELPWICK_AUDIO_PATH
double TempoClock::beatsPerBar() const noexcept { return (double) numerator * 4.0 / (double) denominator; }

KELPWICK_AUDIO_PATH
double TempoClock::beatsForDivision (int divisionDenominator, DivisionType type) const noexcept
{
    auto beats = 4.0 / (double) divisionDenominator;

    if (type == dotted)
        beats *= 1.5;
    else if (type == triplet)
        beats *= 0.6666666666666666;

    return beats;
}

KELPWICK_AUDIO_PATH
int TempoClock::samplesForDivision (int divisionDenominator, DivisionType type) const noexcept
{
    return (int) (samplesPerBeat() * beatsForDivision (divisionDenominator, type) + 0.5);
}

KELPWICK_AUDIO_PATH
int TempoClock::samplesUntilNextBoundary (double gridBeats) const noexcept
{
    if (gridBeats <= 0.0 || ! playing)
        return 0;

    // A position less than a millionth of a grid step past a line counts as lying on it.
    const auto next = std::ceil (ppqPosition / gridBeats - 0.000001) * gridBeats;
    const auto distance = ppqPosition < next ? next - ppqPosition : 0.0;

    return (int) (samplesPerBeat() * distance + 0.5);
}
