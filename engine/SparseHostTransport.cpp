#include "engine/SparseHostTransport.h"

#include <cmath>

void SparseHostTransport::receive (const Report& report) noexcept
{
    last = report;
    hasReport = true;
    samplesSinceReport = 0;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SparseHostTransport::takeBlock (int numSamples,
                                                                                  double sampleRate) noexcept
{
    if (! hasReport)
        return {};

    juce::AudioPlayHead::PositionInfo info;
    const auto moving = last.speed != 0.0;
    const auto elapsed = (double) samplesSinceReport * last.speed;

    // At a vari-speed the beats come at the tempo times the speed: that is the tempo the lines inside
    // the block, the loops and the lengths have to follow. Played backwards, the tempo stays as given.
    if (last.bpm > 0.0)
        info.setBpm (last.speed > 0.0 ? last.bpm * last.speed : last.bpm);

    info.setIsPlaying (moving);

    if (last.numerator > 0 && last.denominator > 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { last.numerator, last.denominator });

    // Measured from the report, not summed block by block, so a long stretch without one drifts by
    // no more than a single step's rounding.
    auto ppq = last.ppq;

    if (last.hasPpq && moving && last.bpm > 0.0 && sampleRate > 0.0)
        ppq += elapsed * last.bpm / (60.0 * sampleRate);

    if (last.hasPpq)
        info.setPpqPosition (ppq);

    if (last.hasBarStart)
    {
        auto barStart = last.barStartPpq;
        auto bar = last.bar;

        // A bar the carried position has entered since the report starts where the reported one ends.
        if (last.hasPpq && last.numerator > 0 && last.denominator > 0)
        {
            const auto barLength = last.numerator * 4.0 / last.denominator;
            const auto barsOn = std::floor ((ppq - barStart) / barLength + 1.0e-9);
            barStart += barsOn * barLength;

            if (bar >= 0)
                bar += (long long) barsOn;
        }

        info.setPpqPositionOfLastBarStart (barStart);

        if (bar >= 0)
            info.setBarCount (bar);
    }

    if (last.hasFrame)
    {
        const auto frame = last.frame + (long long) std::llround (elapsed);
        info.setTimeInSamples (frame);

        if (sampleRate > 0.0)
            info.setTimeInSeconds ((double) frame / sampleRate);
    }

    skipBlock (numSamples);
    return info;
}

void SparseHostTransport::skipBlock (int numSamples) noexcept
{
    if (hasReport && numSamples > 0)
        samplesSinceReport += numSamples;
}
