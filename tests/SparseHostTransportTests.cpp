#include "engine/SparseHostTransport.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace kelpwick::testing;

namespace
{
constexpr double kRate = 48000.0;

SparseHostTransport::Report playingAt (double bpm, double ppq, double speed = 1.0)
{
    SparseHostTransport::Report report;
    report.bpm = bpm;
    report.speed = speed;
    report.hasPpq = true;
    report.ppq = ppq;
    report.hasBarStart = true;
    report.barStartPpq = 8.0;
    report.bar = 2;
    report.numerator = 3;
    report.denominator = 4;
    report.hasFrame = true;
    report.frame = 1000;
    return report;
}
} // namespace

TEST (SparseHostTransport, CarriesTheLastReportAtItsTempoAndSpeedAndMovesTheBarStartOn)
{
    SparseHostTransport transport;
    EXPECT_FALSE (transport.takeBlock (512, kRate).hasValue()) << "nothing before the first report";

    // 90 BPM: 32,000 samples a beat. Bars of 3/4 from quarter note 8.
    transport.receive (playingAt (90.0, 10.5));
    auto first = transport.takeBlock (16000, kRate);
    ASSERT_TRUE (first.hasValue());
    EXPECT_DOUBLE_EQ (*first->getPpqPosition(), 10.5);
    EXPECT_DOUBLE_EQ (*first->getPpqPositionOfLastBarStart(), 8.0);
    EXPECT_EQ (*first->getBarCount(), 2);
    EXPECT_EQ (*first->getTimeInSamples(), 1000);
    EXPECT_TRUE (first->getIsPlaying());

    // Half a beat on, the carried position has entered the bar that starts at 11.
    const auto second = transport.takeBlock (512, kRate);
    EXPECT_DOUBLE_EQ (*second->getPpqPosition(), 11.0);
    EXPECT_DOUBLE_EQ (*second->getPpqPositionOfLastBarStart(), 11.0);
    EXPECT_EQ (*second->getBarCount(), 3);
    EXPECT_EQ (*second->getTimeInSamples(), 17000);
    EXPECT_EQ (second->getTimeSignature()->numerator, 3);
    EXPECT_DOUBLE_EQ (*second->getBpm(), 90.0);

    // A vari-speed of one half moves the position at half the tempo's rate, and the beats come at half
    // the tempo: that is the tempo the lines inside a block are placed at.
    transport.receive (playingAt (90.0, 10.5, 0.5));
    transport.takeBlock (32000, kRate);
    const auto slow = transport.takeBlock (512, kRate);
    EXPECT_DOUBLE_EQ (*slow->getPpqPosition(), 11.0);
    EXPECT_DOUBLE_EQ (*slow->getBpm(), 45.0);

    // Stopped: the position stays where the report put it, block after block.
    transport.receive (playingAt (90.0, 10.5, 0.0));
    transport.takeBlock (32000, kRate);
    const auto stopped = transport.takeBlock (512, kRate);
    EXPECT_FALSE (stopped->getIsPlaying());
    EXPECT_DOUBLE_EQ (*stopped->getPpqPosition(), 10.5);
}

/** The framework's LV2 play head between the host's reports: no position; the reports reach the
    processor through the LV2 glue. */
struct SilentPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return {}; }
};

TEST (SparseHostTransport, TheHostsBeatRunsOnWhileAnotherClockLeads)
{
    // An LV2 host at 120 BPM reports its transport once, at its start. Whatever the plug-in follows
    // meanwhile, once the host leads again the clock stands where the host is: two beats a second from
    // the report on.
    PlayedProcessor rig (kRate, 512);
    SilentPlayHead head;
    rig.processor.setPlayHead (&head);

    auto report = playingAt (120.0, 0.0);
    report.hasBarStart = false;
    report.numerator = 4;
    report.denominator = 4;
    rig.processor.sparseHostTransport.receive (report);

    const auto silence = [] (long long) { return 0.0f; };
    const auto hostBeat = [&rig] { return (double) rig.now / kRate * 2.0; };

    rig.play (48128, silence);

    // A Link session leads for three seconds (never switched on in the library: the processor is only
    // told that it leads, and nothing goes onto the network).
    rig.processor.link.enabled.store (true);
    rig.play (144384, silence);
    EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockLink);
    rig.processor.link.enabled.store (false);

    const auto beforeBlock = hostBeat();
    rig.playBlock (512, silence);
    EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockHost);
    EXPECT_NEAR (rig.processor.tempoClock.ppqPosition, beforeBlock, 1.0e-9);
    EXPECT_DOUBLE_EQ (rig.processor.tempoClock.bpm, 120.0);
}
