/*
 * Checks how the tempo clock turns note divisions and grid steps into whole samples at its default
 * 120 BPM and 44100 Hz. It also checks that update, setTempo and prepare keep earlier values when
 * given zero or negative ones, and that the internal clock advances by block lengths.
 */
#include "engine/TempoClock.h"

#include <gtest/gtest.h>

namespace
{
// A default clock placed at a given beat position, playing unless told otherwise.
TempoClock clockAt (double ppq, bool playing = true)
{
    TempoClock clock; // 120 BPM, 44100 Hz: 22050 samples per beat
    clock.ppqPosition = ppq;
    clock.playing = playing;
    return clock;
}
} // namespace

TEST (TempoClock, DivisionLengthsRoundHalfUpToWholeSamples)
{
    struct Case
    {
        int denominator;
        TempoClock::DivisionType type;
        int samples;
    };

    // A 1/N note is 4/N beats of 22050 samples, times 1.5 when dotted or 2/3 as a triplet. So 1/64
    // triplet is 918.75, giving 919, and 1/32 dotted is 4134.375, giving 4134.
    const Case cases[] = {
        { 16, TempoClock::straight, 5513 }, // 5512.5 rounds up
        { 8, TempoClock::dotted, 16538 },   { 4, TempoClock::triplet, 14700 }, { 1, TempoClock::straight, 88200 },
        { 64, TempoClock::triplet, 919 },   { 32, TempoClock::dotted, 4134 },
    };

    const TempoClock clock;

    for (const auto& c : cases)
        EXPECT_EQ (clock.samplesForDivision (c.denominator, c.type), c.samples)
            << "1/" << c.denominator << " type " << (int) c.type;
}

TEST (TempoClock, GridDistancesCountAPositionJustPastALineAsOnIt)
{
    struct Case
    {
        double position;
        double grid;
        bool playing;
        int samples;
    };

    // The grid is in beats: from 0.1 to 0.25 is 0.15 * 22050 = 3307.5, rounding to 3308. At 1e-5
    // beats past a line the next line is 0.24999 beats on, 5512.28 samples, while 1e-8 past or
    // 1e-7 short counts as on the line. A stopped transport, or a grid of zero or less, gives 0.
    const Case cases[] = {
        { 0.1, 0.25, true, 3308 },
        { 0.0, 0.25, true, 0 },
        { 0.25 + 1.0e-8, 0.25, true, 0 },
        { 0.2499999, 0.25, true, 0 },
        { 3.9, 4.0, true, 2205 },
        { 0.1, 0.25, false, 0 },
        { 0.1, 0.0, true, 0 },
        { 0.1, -1.0, true, 0 },
        { 0.25 + 1.0e-5, 0.25, true, 5512 }, // well past the line: the next line is almost a step away
    };

    for (const auto& c : cases)
        EXPECT_EQ (clockAt (c.position, c.playing).samplesUntilNextBoundary (c.grid), c.samples)
            << "position " << c.position << " grid " << c.grid << " playing " << c.playing;
}

TEST (TempoClock, UpdateKeepsWhatASourceDoesNotKnow)
{
    TempoClock clock;
    // A zero tempo and a zero time signature keep 120 BPM and 4/4.
    clock.update (0.0, 7.5, true, 0, 0);
    EXPECT_DOUBLE_EQ (clock.bpm, 120.0);
    EXPECT_DOUBLE_EQ (clock.ppqPosition, 7.5);
    EXPECT_TRUE (clock.playing);
    EXPECT_EQ (clock.numerator, 4);
    EXPECT_EQ (clock.denominator, 4);

    clock.update (90.0, 1.0, false, 6, 8);
    EXPECT_DOUBLE_EQ (clock.bpm, 90.0);
    EXPECT_FALSE (clock.playing);
    // Beats per bar counts quarter notes, so 6/8 is 3.
    EXPECT_DOUBLE_EQ (clock.beatsPerBar(), 3.0);

    clock.update (-5.0, 2.0, true, 7, 0);
    EXPECT_DOUBLE_EQ (clock.bpm, 90.0);
    // A zero denominator keeps the earlier 8, so numerator 7 gives 7/8.
    EXPECT_DOUBLE_EQ (clock.beatsPerBar(), 3.5); // 7/8

    clock.setTempo (0.0);
    clock.prepare (-48000.0);
    EXPECT_DOUBLE_EQ (clock.bpm, 90.0);
    EXPECT_DOUBLE_EQ (clock.sampleRate, 44100.0);
}

TEST (TempoClock, InternalClockAlwaysPlaysAndMovesByTheBlock)
{
    TempoClock clock;
    clock.advanceInternal (0);
    EXPECT_TRUE (clock.playing);
    EXPECT_DOUBLE_EQ (clock.ppqPosition, 0.0);

    clock.prepare (48000.0);
    clock.setTempo (150.0); // 19200 samples per beat
    // 4800 samples is a quarter of a 19200-sample beat.
    clock.advanceInternal (4800);
    EXPECT_DOUBLE_EQ (clock.ppqPosition, 0.25);
    // A negative sample count leaves the position where it was.
    clock.advanceInternal (-10);
    EXPECT_DOUBLE_EQ (clock.ppqPosition, 0.25);
}
