/*
 * Checks MidiClockSync, which turns MIDI clock ticks into a tempo and a song position in quarter
 * notes. Each test calls prepare with a sample rate, then drives time with advance (a sample
 * count) and messages with tick, start, continueRunning, stop and songPosition, and reads the
 * public fields and getPpq. The tempo must be the exact mean of the last beat of accepted tick
 * intervals, and more than one second without a tick drops it. The transport tests pin down when
 * the position moves, holds or rewinds, and when leads and isMoving report the clock as in charge.
 */
#include "engine/MidiClockSync.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Sends ticks at the exact positions of a steady clock, so the rounded intervals vary by one sample. */
void sendSteadyClock (MidiClockSync& clock, double bpm, int numTicks)
{
    // Samples between ticks of an ideal clock, e.g. 44100 * 60 / (120 * 24) = 918.75.
    const auto interval = clock.sampleRate * 60.0 / (bpm * MidiClockSync::kTicksPerBeat);
    // Positions restart at zero on every call, so a call's first tick lands on the previous call's
    // last tick with a zero-sample interval, which the tests rely on being ignored.
    long long previous = 0;

    for (int i = 0; i < numTicks; ++i)
    {
        // Rounding the ideal positions keeps the error from piling up: at 918.75 the positions 0,
        // 919, 1838, 2756, 3675 give intervals 919, 919, 918, 919, and 24 of them sum to exactly
        // 22050, one beat.
        const auto position = (long long) std::llround (i * interval);
        clock.advance ((int) (position - previous));
        clock.tick();
        previous = position;
    }
}
} // namespace

TEST (MidiClockSync, TwentyFourEvenTicksGiveTheExactTempo)
{
    struct Case
    {
        double sampleRate;
        double bpm;
    };

    // Each pair makes a beat a whole number of samples (22050, 22500 and 64000), so the mean of 24
    // rounded intervals can equal the tempo exactly.
    for (const auto& c : { Case { 44100.0, 120.0 }, Case { 48000.0, 128.0 }, Case { 96000.0, 90.0 } })
    {
        MidiClockSync clock;
        clock.prepare (c.sampleRate);
        clock.start();

        sendSteadyClock (clock, c.bpm, 1);
        EXPECT_FALSE (clock.hasTempo) << "one tick cannot measure an interval";

        // The first of these ticks comes zero samples after the previous one, so only the
        // remaining 24 intervals are measured, exactly one beat.
        sendSteadyClock (clock, c.bpm, 1 + MidiClockSync::kTicksPerBeat);
        EXPECT_TRUE (clock.hasTempo);
        // A tolerance of 1e-9 demands the exact mean, not a value near it.
        EXPECT_NEAR (clock.bpm, c.bpm, 1.0e-9) << c.sampleRate;
        EXPECT_TRUE (clock.running);
    }
}

TEST (MidiClockSync, IntervalsOutsideTwentyToFourHundredBpmAreIgnoredButStillCount)
{
    struct Case
    {
        int interval;
        bool accepted;
    };

    // At 48000 Hz the accepted tick interval is 300..6000 samples, both ends included.
    for (const auto& c : { Case { 299, false }, Case { 300, true }, Case { 6000, true }, Case { 6001, false } })
    {
        MidiClockSync clock;
        clock.prepare (48000.0);
        clock.start();
        // The first tick only arms the measurement; the interval is taken at the second.
        clock.tick();
        clock.advance (c.interval);
        clock.tick();

        EXPECT_EQ (clock.hasTempo, c.accepted) << c.interval;
        // intervalCount counts accepted intervals only, so a rejected one leaves it at zero while
        // tickCount still grows.
        EXPECT_EQ (clock.intervalCount, c.accepted ? 1 : 0) << c.interval;
        EXPECT_EQ (clock.tickCount, 2) << "every tick moves the position";

        if (c.accepted)
        {
            // The bounds follow from the tempo limits: 48000 * 60 / (300 * 24) = 400 BPM and 48000
            // * 60 / (6000 * 24) = 20 BPM.
            EXPECT_NEAR (clock.bpm, 48000.0 * 60.0 / (c.interval * 24.0), 1.0e-9);
        }
    }
}

TEST (MidiClockSync, ClocksAtExactlyTwentyAndFourHundredBpmAreMeasuredExactly)
{
    // At 44.1 kHz their tick intervals (5512.5 and 275.625 samples) are no whole number of samples: the
    // ticks come a sample either side of the bound, and every one of those intervals is the clock's own.
    // A beat of either is a whole number of samples at these rates, so its 24 intervals give the tempo.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto bpm : { 20.0, 400.0 })
        {
            MidiClockSync clock;
            clock.prepare (rate);
            clock.start();
            sendSteadyClock (clock, bpm, 1 + MidiClockSync::kTicksPerBeat);

            // A fresh clock arms on the first of the 25 ticks, so all 24 following intervals must
            // be accepted.
            EXPECT_EQ (clock.intervalCount, MidiClockSync::kTicksPerBeat) << rate << " Hz, " << bpm << " BPM";
            EXPECT_NEAR (clock.bpm, bpm, 1.0e-9) << rate << " Hz";
        }
    }
}

TEST (MidiClockSync, TheMeanCoversOnlyTheLastBeatOfIntervals)
{
    MidiClockSync clock;
    clock.prepare (48000.0);
    clock.start();
    // At 48 kHz, 100 BPM ticks are 1200 samples apart: 39 intervals, more than a beat.
    sendSteadyClock (clock, 100.0, 40);
    // 150 BPM ticks are 800 samples apart; after the zero-sample interval that opens the call come
    // 24 of them.
    sendSteadyClock (clock, 150.0, 1 + MidiClockSync::kTicksPerBeat);

    // The count stays at one beat rather than growing, and the exact 150 shows every 1200-sample
    // interval has left the mean.
    EXPECT_EQ (clock.intervalCount, MidiClockSync::kTicksPerBeat);
    EXPECT_NEAR (clock.bpm, 150.0, 1.0e-9);
}

TEST (MidiClockSync, SongPositionSetsBeatsAndTicks)
{
    MidiClockSync clock;
    clock.prepare (44100.0);
    clock.start();
    // Song position counts sixteenth notes: 16 of them are 4 quarter notes, 96 ticks at 24 a beat.
    clock.songPosition (16);

    EXPECT_DOUBLE_EQ (clock.getPpq(), 4.0);
    EXPECT_EQ (clock.tickCount, 96);

    // The first tick after the song position plays it; the next one moves on by a tick.
    clock.advance (900);
    clock.tick();
    EXPECT_DOUBLE_EQ (clock.ppq, 4.0);
    clock.advance (900);
    clock.tick();
    // 96 ticks plus one gives 97/24 quarter notes.
    EXPECT_DOUBLE_EQ (clock.ppq, 97.0 / 24.0);

    clock.songPosition (-1);
    EXPECT_DOUBLE_EQ (clock.ppq, 97.0 / 24.0) << "a negative position is ignored";
}

TEST (MidiClockSync, StartRewindsContinueResumesAndStopHolds)
{
    MidiClockSync clock;
    clock.prepare (44100.0);
    clock.start();
    // 48 ticks after Start: the first is tick 0, the last tick 47.
    sendSteadyClock (clock, 120.0, 48);
    ASSERT_TRUE (clock.hasTempo);
    const auto ppqBeforeStop = clock.ppq;
    EXPECT_NEAR (ppqBeforeStop, 47.0 / 24.0, 1.0e-12) << "the first tick after Start is beat 0";

    clock.stop();
    EXPECT_FALSE (clock.running);

    // A device that keeps sending clock after Stop: the tempo follows it, the position does not move.
    clock.advance (100);
    // The first of these ticks comes 100 samples after the last one, below the range, so only the
    // 29 intervals of 787.5 samples count; their last 24 make a whole beat of 18900 samples and
    // the tempo comes out exact.
    sendSteadyClock (clock, 140.0, 30);
    // Time passing while stopped must not move the interpolated position either.
    clock.advance (500);
    EXPECT_FALSE (clock.running);
    EXPECT_TRUE (clock.hasTempo);
    EXPECT_NEAR (clock.bpm, 140.0, 1.0e-9);
    EXPECT_DOUBLE_EQ (clock.ppq, ppqBeforeStop);
    EXPECT_DOUBLE_EQ (clock.getPpq(), ppqBeforeStop);

    // Continue keeps the position as it stood; unlike the first tick after a song position, the
    // next tick moves it on.
    clock.continueRunning();
    EXPECT_TRUE (clock.running);
    EXPECT_DOUBLE_EQ (clock.getPpq(), ppqBeforeStop);
    clock.tick();
    EXPECT_DOUBLE_EQ (clock.ppq, ppqBeforeStop + 1.0 / 24.0);
    EXPECT_NEAR (clock.bpm, 140.0, 1.0e-9) << "Continue keeps the measured tempo";

    clock.stop();
    clock.start();
    EXPECT_TRUE (clock.running);
    // Start rewinds to zero at once, before any tick arrives.
    EXPECT_DOUBLE_EQ (clock.getPpq(), 0.0);
    EXPECT_TRUE (clock.hasTempo) << "Start keeps the measured tempo";
    EXPECT_NEAR (clock.bpm, 140.0, 1.0e-9);
}

TEST (MidiClockSync, ClockWithoutStartRunsFromItsFirstMeasuredTick)
{
    // A sender of clock alone: the first tick only arms the measurement, the second runs the clock at
    // beat 0, and every later one moves on by a tick.
    MidiClockSync clock;
    clock.prepare (44100.0);
    sendSteadyClock (clock, 128.0, 30);

    EXPECT_TRUE (clock.hasTempo);
    // A beat at 128 BPM and 44.1 kHz is 20671.875 samples, not a whole number, so the rounded
    // intervals give only an approximate tempo.
    EXPECT_NEAR (clock.bpm, 128.0, 0.01);
    EXPECT_TRUE (clock.running);
    // Of 30 ticks the first arms and the second plays beat 0, leaving 28 ticks of movement.
    EXPECT_DOUBLE_EQ (clock.ppq, 28.0 / 24.0);
}

TEST (MidiClockSync, TicksResumingAfterATimeOutRunTheClockButAStopHolds)
{
    for (const bool stopped : { false, true })
    {
        MidiClockSync clock;
        clock.prepare (48000.0);
        clock.start();
        // 25 ticks at 120 BPM and 48 kHz, 1000 samples apart.
        sendSteadyClock (clock, 120.0, 25);

        if (stopped)
            clock.stop();

        // 48001 samples is one more than a second, just past the time-out, which stops the clock
        // in both cases.
        clock.advance (48001);
        ASSERT_FALSE (clock.running);
        const auto held = clock.ppq;

        sendSteadyClock (clock, 120.0, 10);
        EXPECT_TRUE (clock.hasTempo);
        // Stopped, the resumed ticks measure a tempo but do not run the clock.
        EXPECT_EQ (clock.running, ! stopped);
        EXPECT_EQ (clock.isMoving(), ! stopped);
        // Resumed, the position carries on from where it stood: the second tick plays the next one.
        EXPECT_DOUBLE_EQ (clock.ppq, stopped ? held : held + 9.0 / 24.0);
    }
}

TEST (MidiClockSync, OneSecondWithoutTicksForgetsTheTempo)
{
    MidiClockSync clock;
    clock.prepare (48000.0);
    clock.start();
    sendSteadyClock (clock, 120.0, 25);
    const auto ppq = clock.ppq;

    // Exactly 48000 samples since the last tick at 48 kHz.
    clock.advance (48000);
    EXPECT_TRUE (clock.hasTempo) << "exactly one second is not yet a time-out";

    clock.advance (1);
    EXPECT_FALSE (clock.hasTempo);
    EXPECT_FALSE (clock.running);
    EXPECT_EQ (clock.intervalCount, 0);
    EXPECT_DOUBLE_EQ (clock.bpm, 120.0) << "the last tempo value stays";
    EXPECT_DOUBLE_EQ (clock.ppq, ppq);

    // The first tick after a time-out only arms the next measurement.
    clock.tick();
    EXPECT_FALSE (clock.hasTempo);
    // 1000 samples at 48 kHz is 48000 * 60 / (1000 * 24) = 120 BPM again.
    clock.advance (1000);
    clock.tick();
    EXPECT_TRUE (clock.hasTempo);
    EXPECT_NEAR (clock.bpm, 120.0, 1.0e-9);
}

TEST (MidiClockSync, PositionIsInterpolatedFromTheLastTick)
{
    MidiClockSync clock;
    clock.prepare (44100.0);
    clock.start();
    sendSteadyClock (clock, 120.0, 25);
    const auto atTick = clock.ppq;

    clock.advance (11025); // a quarter second: half a beat at 120 BPM
    // A beat at 120 BPM is 22050 samples, so 11025 samples add 0.5 to what getPpq returns, while
    // the stored ppq keeps the tick's own.
    EXPECT_NEAR (clock.getPpq(), atTick + 0.5, 1.0e-9);
    EXPECT_DOUBLE_EQ (clock.ppq, atTick);

    clock.advance (0);
    clock.advance (-50);
    EXPECT_NEAR (clock.getPpq(), atTick + 0.5, 1.0e-9) << "no time passes for zero or negative counts";
}

TEST (MidiClockSync, PrepareForgetsTheMeasurementAndIgnoresABadRate)
{
    MidiClockSync clock;
    clock.prepare (48000.0);
    clock.start();
    sendSteadyClock (clock, 100.0, 30);

    // A rate of zero is not taken, yet the call still forgets the measurement: bpm back to 120,
    // not running, position and tick count zero.
    clock.prepare (0.0);
    EXPECT_DOUBLE_EQ (clock.sampleRate, 48000.0);
    EXPECT_FALSE (clock.hasTempo);
    EXPECT_FALSE (clock.running);
    EXPECT_DOUBLE_EQ (clock.bpm, 120.0);
    EXPECT_DOUBLE_EQ (clock.getPpq(), 0.0);
    EXPECT_EQ (clock.tickCount, 0);
}

TEST (MidiClockSync, AStartAfterATimeOutPlaysItsFirstTickAtTheTempoMeasuredBefore)
{
    for (const bool continues : { false, true })
    {
        MidiClockSync clock;
        clock.prepare (48000.0);
        clock.start();
        // 49 ticks at 100 BPM, 1200 samples apart, measure the tempo before the pause.
        sendSteadyClock (clock, 100.0, 49);
        clock.stop();
        // 96000 samples is two seconds, past the time-out, so hasTempo is gone while bpm keeps
        // 100.
        clock.advance (96000);
        ASSERT_FALSE (clock.hasTempo);

        if (continues)
            clock.continueRunning();
        else
            clock.start();

        EXPECT_FALSE (clock.leads()) << "a Start or Continue alone does not take the grid";
        EXPECT_FALSE (clock.isMoving());

        // The 37 samples after a time-out are not measured: this first tick only arms, so bpm
        // stays 100.
        clock.advance (37);
        clock.tick();
        EXPECT_TRUE (clock.leads()) << "the sequencer leads from its first tick on";
        EXPECT_TRUE (clock.isMoving()) << "the first tick plays";
        EXPECT_DOUBLE_EQ (clock.bpm, 100.0) << "at the tempo measured before the pause";

        // A beat at 100 BPM and 48 kHz is 28800 samples, so 600 samples add 600/28800 of a quarter
        // note.
        clock.advance (600);
        EXPECT_NEAR (clock.getPpq(), clock.ppq + 600.0 / 28800.0, 1.0e-12);
        // After 3600 samples the tempo kept from before the pause would put the position 3/24
        // ahead, yet it stops one tick past the last tick.
        clock.advance (3000);
        EXPECT_NEAR (clock.getPpq(), clock.ppq + 1.0 / 24.0, 1.0e-12)
            << "a tempo that only stands in never runs the position past the next tick";

        // This tick is 3600 samples after the last, giving 48000 * 60 / (3600 * 24), about 33.3
        // BPM.
        clock.tick();
        EXPECT_TRUE (clock.hasTempo);
        EXPECT_NEAR (clock.bpm, 48000.0 * 60.0 / (3600.0 * 24.0), 1.0e-9) << "the next tick measures anew";
    }
}

TEST (MidiClockSync, AStoppedClockLeadsWhileItsTicksGoOnAndASecondWithoutOneDropsIt)
{
    for (const bool ticksGoOn : { false, true })
    {
        MidiClockSync clock;
        clock.prepare (48000.0);
        clock.start();
        sendSteadyClock (clock, 120.0, 30);
        clock.stop();

        EXPECT_TRUE (clock.leads()) << "stopped, the sequencer still gives the tempo";
        EXPECT_FALSE (clock.isMoving());

        if (ticksGoOn)
            sendSteadyClock (clock, 120.0, 200);
        else
            clock.advance (48001);

        EXPECT_EQ (clock.leads(), ticksGoOn)
            << (ticksGoOn ? "its ticks keep it leading" : "a second without a tick drops it, stopped or not");
        EXPECT_FALSE (clock.isMoving()) << "only Start or Continue run it again";

        clock.start();
        EXPECT_EQ (clock.leads(), ticksGoOn);
        // 48001 samples without a tick is past the time-out.
        clock.advance (48001);
        EXPECT_FALSE (clock.leads()) << "a Start whose clock never comes holds nothing";
    }
}

TEST (MidiClockSync, StartContinueOrStopWithoutATickNeverLead)
{
    for (const int first : { 0, 1, 2 })
    {
        MidiClockSync clock;
        clock.prepare (48000.0);

        // A controller's transport buttons, in any order, and no clock.
        for (int message = 0; message < 6; ++message)
        {
            // Each starting value rotates the order, so the Start, Continue, Stop cycle is tried
            // from each first message.
            switch ((first + message) % 3)
            {
                case 0:
                    clock.start();
                    break;
                case 1:
                    clock.continueRunning();
                    break;
                default:
                    clock.stop();
                    break;
            }

            // Half a second at 48 kHz, short of the time-out, so only the lack of ticks keeps
            // leads false.
            clock.advance (24000);
            EXPECT_FALSE (clock.leads()) << first << ", message " << message;
        }
    }
}

TEST (MidiClockSync, AStopWithoutAClockHoldsNothing)
{
    MidiClockSync clock;
    clock.prepare (48000.0);
    clock.stop();
    EXPECT_FALSE (clock.leads()) << "a device resetting its transport does not take over the grid";

    clock.start();
    sendSteadyClock (clock, 120.0, 30);
    // Past the time-out with no Stop having come.
    clock.advance (48001);
    ASSERT_FALSE (clock.leads()) << "vanished without Stop";
    clock.stop();
    EXPECT_FALSE (clock.leads()) << "a Stop after the clock has gone holds nothing";
}
