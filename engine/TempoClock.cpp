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
void TempoClock::update (double newBpm, double ppq, bool isPlaying, int newNumerator, int newDenominator,
                         int blockSamples) noexcept
{
    internalRan = false;
    barStartKnown = false;
    setTempo (newBpm);
    ppqPosition = ppq;
    playing = isPlaying;

    const auto spb = samplesPerBeat();
    sourceBlockBeats = isPlaying && blockSamples > 0 && spb > 0.0 ? (double) blockSamples / spb : 0.0;

    setSignature (newNumerator, newDenominator);
}

KELPWICK_AUDIO_PATH
void TempoClock::advanceInternal (int numSamples) noexcept
{
    startInternalBlock (numSamples);
    ppqPosition = internalPosition();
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
int TempoClock::samplesUntilNextBoundary (double gridBeats, double origin) const noexcept
{
    if (gridBeats <= 0.0 || ! playing)
        return 0;

    // A position less than a millionth of a grid step past a line counts as lying on it.
    const auto next = std::ceil ((ppqPosition - origin) / gridBeats - 0.000001) * gridBeats + origin;
    const auto distance = ppqPosition < next ? next - ppqPosition : 0.0;

    return (int) (samplesPerBeat() * distance + 0.5);
}

KELPWICK_AUDIO_PATH
double TempoClock::barGridOrigin (int bars) const noexcept
{
    const auto bar = beatsPerBar();

    if (! barStartKnown || bars < 1 || ! (bar > 0.0))
        return 0.0;

    // Without the source's numbering the bars are counted as whole bars of this signature from beat 0:
    // the same count for every bar from the last change of signature on, so the groups hold their place.
    const auto number = barCountKnown ? barCount : (long long) std::floor (barStartPpq / bar + 0.5);
    const auto intoGroup = ((number % bars) + bars) % bars;
    return barStartPpq - (double) intoGroup * bar;
}
