#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The transport of a host that reports it only when it changes (start, stop, locate, tempo or time
    signature), as LV2 hosts do: the last report is carried on to every later block at its tempo and
    speed, so each block sees the position a host that reports every block would give.

    A report is what the host said, moved to the first sample of the block it arrived in. It is
    received and read on the audio thread, before and inside the block's processing. */
class SparseHostTransport
{
public:
    struct Report
    {
        double bpm = 0.0; // 0: the host gave no tempo
        double speed = 0.0; // transport speed: 0 stopped, 1 playing, other values vari-speed
        bool hasPpq = false;
        double ppq = 0.0; // quarter notes at the block's first sample
        bool hasBarStart = false;
        double barStartPpq = 0.0; // quarter notes at the start of the bar the position lies in
        long long bar = -1; // bar count since the song's start, -1 unknown
        int numerator = 0; // 0: no time signature
        int denominator = 0;
        bool hasFrame = false;
        long long frame = 0; // the host's transport position in samples at the block's first sample
    };

    /** A new report for the block about to be processed; replaces the one carried so far. */
    void receive (const Report& report) noexcept;

    /** The host's transport at the first sample of a block of numSamples samples, carried on from the
        last report; nothing before the first report. Its tempo is the rate the beats come at: the
        reported tempo times a forward speed. Moves the carried position past the block. */
    juce::Optional<juce::AudioPlayHead::PositionInfo> takeBlock (int numSamples, double sampleRate) noexcept;

    /** Moves the carried position past a block in which another clock led: the host's transport runs on
        whatever the plug-in follows. */
    void skipBlock (int numSamples) noexcept;

    /** Whether a report ever came: from then on this, not the framework's play head, is the host's
        transport. */
    bool hasReports() const noexcept { return hasReport; }

private:
    Report last;
    bool hasReport = false;
    long long samplesSinceReport = 0;
};
