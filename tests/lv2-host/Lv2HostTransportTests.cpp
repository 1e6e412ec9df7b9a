// The built LV2 plug-in in a host that reports its transport the way jalv and Ardour do: a
// time:Position only when the transport changes (start, stop, locate, tempo, speed), with bar and
// barBeat and never a beat count, into the atom inputs that host writes it into (Ardour on an audio
// track: only into an input that does not take MIDI). Its output must be the output of the same
// processor given the same transport in every block, as a VST3 host gives it.

#include "tests/lv2-host/BuiltPlugin.h"
#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 512;

/** The host's transport at the first sample of a block. */
struct Transport
{
    double bpm = 120.0;
    bool playing = false;
    double ppq = 0.0;
    long long frame = 0;
    double speed = 1.0; // while playing; other than 1 a vari-speed

    /** The rate the beats come at, which a host reporting every block gives as its tempo. */
    double heardBpm() const { return playing ? bpm * speed : bpm; }
};

using Feeding = Lv2PluginHost::Feeding;

const std::pair<Feeding, const char*> kFeedings[] { { Feeding::controlInputOnly, "a host filling the control input" },
                                                    { Feeding::ardourAudioTrack, "Ardour 7, audio track" },
                                                    { Feeding::ardourMidiTrack, "Ardour 7, MIDI track" } };

struct Case
{
    const char* name;
    Lv2Parameters parameters;
    Transport start;
    double seconds;
    /** Changes the host makes before the block starting at the given sample (a locate, a tempo, stop). */
    std::function<void (long long sample, Transport&)> change;
    std::function<int (int block)> blockSize;
    std::vector<std::pair<long long, int>> notes; // note 36 at a sample: on (1) or off (0)
};

struct Played
{
    std::vector<float> lv2, reference;
    std::vector<long long> referenceStarts;
};

Played play (const Case& c, Feeding feeding = Feeding::controlInputOnly)
{
    Played played;
    auto lv2 = builtPlugin (kRate, kMaxBlock, feeding);

    if (! lv2.loaded())
    {
        ADD_FAILURE() << "the built LV2 did not load: " << lv2.error();
        return played;
    }

    PlayedProcessor rig (kRate, kMaxBlock);
    TestHost everyBlock;
    rig.processor.setPlayHead (&everyBlock);

    for (const auto& [id, value] : c.parameters)
        rig.set (id, value);

    addParameters (lv2, c.parameters);

    // An audio track has no MIDI to give the plug-in.
    TimedMidi events;

    for (const auto& [at, on] : feeding == Feeding::ardourAudioTrack ? decltype (c.notes) {} : c.notes)
        events.emplace_back (at, on ? juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100)
                                    : juce::MidiMessage::noteOff (1, 36));

    auto transport = c.start;
    bool reported = false;
    Transport lastReport;
    long long expectedFrame = 0;
    const auto total = (long long) (c.seconds * kRate);

    for (int block = 0; rig.now < total; ++block)
    {
        const auto n = (int) std::min<long long> (c.blockSize ? c.blockSize (block) : kMaxBlock, total - rig.now);

        if (c.change)
            c.change (rig.now, transport);

        // jalv's and Ardour's rule: a position goes out when the playing state, the speed, the tempo or
        // the frame the host expected differs from the last one sent.
        if (! reported || transport.playing != lastReport.playing || transport.speed != lastReport.speed
            || transport.bpm != lastReport.bpm || transport.frame != expectedFrame)
        {
            Lv2PluginHost::Position position;
            position.frame = transport.frame;
            position.speed = transport.playing ? (float) transport.speed : 0.0f;
            position.bar = (long long) std::floor (transport.ppq / 4.0);
            position.barBeat = (float) (transport.ppq - (double) position.bar * 4.0);
            position.bpm = (float) transport.bpm;
            lv2.addPosition (0, position);
            reported = true;
            lastReport = transport;
        }

        everyBlock.bpm = transport.heardBpm();
        everyBlock.playing = transport.playing;
        everyBlock.ppq = transport.ppq;

        std::vector<float> input ((size_t) n);

        for (int i = 0; i < n; ++i)
            input[(size_t) i] = noiseAt (rig.now + i);

        for (const auto& [at, message] : events)
            if (at >= rig.now && at < rig.now + n)
            {
                const auto bytes = message.getRawData();
                lv2.addMidi ((int) (at - rig.now), bytes, message.getRawDataSize());
            }

        const auto triggersBefore = GestureStarts::triggersSoFar (rig.processor.engine);
        const auto reference = rig.playBlock (
            n, [] (long long i) { return noiseAt (i); }, events);
        const auto starts = GestureStarts::of (rig.processor.engine, rig.now, triggersBefore);

        if (starts.count > 1)
            played.referenceStarts.push_back (starts.beforeLatest);

        if (starts.count > 0)
            played.referenceStarts.push_back (starts.latest);

        const auto out = lv2.run (input);
        played.lv2.insert (played.lv2.end(), out.begin(), out.end());
        played.reference.insert (played.reference.end(), reference.begin(), reference.end());

        if (transport.playing)
        {
            transport.ppq += (double) n * transport.heardBpm() / 60.0 / kRate;
            transport.frame += (long long) std::llround (n * transport.speed);
        }

        expectedFrame = transport.frame;
    }

    return played;
}

/** The first sample at which the two outputs part, or -1. */
long long firstDifference (const Played& played, float tolerance)
{
    for (size_t i = 0; i < std::min (played.lv2.size(), played.reference.size()); ++i)
        if (std::abs (played.lv2[i] - played.reference[i]) > tolerance)
            return (long long) i;

    return played.lv2.size() == played.reference.size() ? -1 : (long long) played.lv2.size();
}

/** A change the host makes before the block that starts at the given sample. */
template <typename Action>
std::function<void (long long, Transport&)> at (long long sample, Action action)
{
    return [sample, action] (long long now, Transport& t)
    {
        if (now == sample)
            action (t);
    };
}

/** The LV2 played sample for sample what the processor played with the transport in every block, and
    that started Gestures. */
void expectPlaysTheReference (const Played& played)
{
    ASSERT_FALSE (played.reference.empty());
    ASSERT_FALSE (played.referenceStarts.empty()) << "the reference started no Gesture";
    EXPECT_EQ (firstDifference (played, 1.0e-5f), -1)
        << "the LV2's output parts from the reference (" << played.referenceStarts.size() << " Gestures started there)";
}

/** Each case played in each host's way of feeding the plug-in, as expectPlaysTheReference asks. */
void expectEveryHostPlaysTheReference (const std::vector<Case>& cases)
{
    for (const auto& [feeding, host] : kFeedings)
    {
        for (const auto& c : cases)
        {
            // Presses come as MIDI notes, which an audio track does not carry.
            if (feeding == Feeding::ardourAudioTrack && ! c.notes.empty())
                continue;

            SCOPED_TRACE (std::string (host) + ": " + c.name);
            expectPlaysTheReference (play (c, feeding));
        }
    }
}

/** Every start lies on a line of the grid of `spacing` samples from `first`, and they come one line apart. */
void expectStartsEvery (const std::vector<long long>& starts, long long first, long long spacing, long long until)
{
    ASSERT_FALSE (starts.empty());
    EXPECT_EQ (starts.front(), first);

    for (size_t k = 1; k < starts.size(); ++k)
        EXPECT_EQ (starts[k] - starts[k - 1], spacing) << "start " << k;

    EXPECT_GE (starts.back(), until - spacing);
}
} // namespace

TEST (Lv2HostTransport, FollowsAHostThatReportsOnlyChangesAsAHostReportingEveryBlockIsFollowed)
{
    // The host, stopped until then, locates to beat 6.5 (frame 104,000) and plays.
    const auto playsFromALocate = at (48128,
                                      [] (Transport& t)
                                      {
                                          t.playing = true;
                                          t.ppq = 6.5;
                                          t.frame = 104000;
                                      });

    const std::vector<Case> cases {
        { "Auto 1/4 at 90 BPM", kAutoQuarters, { 90.0, true, 0.0, 0 }, 6.0, {}, {}, {} },
        { "Auto 1/4 at 150 BPM", kAutoQuarters, { 150.0, true, 0.0, 0 }, 6.0, {}, {}, {} },
        { "Auto 1/16 at 90 BPM", kAutoSixteenths, { 90.0, true, 0.0, 0 }, 4.0, {}, {}, {} },
        { "Auto 1/4 at 90 BPM, stopped after 3 s",
          kAutoQuarters,
          { 90.0, true, 0.0, 0 },
          6.0,
          at (143872, [] (Transport& t) { t.playing = false; }),
          {},
          {} },
        { "Auto 1/16, stopped, then played from a locate at 90 BPM",
          kAutoSixteenths,
          { 90.0, false, 0.0, 0 },
          4.0,
          playsFromALocate,
          {},
          {} },
        { "Auto 1/4, started in the middle of bar 3 at 90 BPM",
          kAutoQuarters,
          { 90.0, true, 9.375, 200000 },
          5.0,
          {},
          {},
          {} },
        { "quantized presses, started in the middle of bar 3 at 90 BPM",
          { { "global.triggerMode", 0.0f }, { "global.gestureLength", 7.0f }, { "global.quantize", 4.0f } },
          { 90.0, true, 9.375, 200000 },
          5.0,
          {},
          {},
          { { 7000, 1 }, { 30000, 0 }, { 61234, 1 }, { 100000, 0 }, { 150001, 1 }, { 170000, 0 } } },
        { "Auto 1/4, 90 then 150 BPM from 2.5 s, blocks of any size",
          kAutoQuarters,
          { 90.0, true, 0.0, 0 },
          6.0,
          [] (long long now, Transport& t)
          {
              if (now >= 120000 && t.bpm != 150.0)
                  t.bpm = 150.0;
          },
          [] (int block) { return 1 + (block * 7919) % kMaxBlock; },
          {} },
        { "Auto 1/16, 120 then 150 BPM from 2 s",
          kAutoSixteenths,
          { 120.0, true, 0.0, 0 },
          4.0,
          at (96256, [] (Transport& t) { t.bpm = 150.0; }),
          {},
          {} },
        { "Auto 1/4, stopped, then played from a locate",
          kAutoQuarters,
          { 90.0, false, 0.0, 0 },
          5.0,
          playsFromALocate,
          {},
          {} },
    };

    expectEveryHostPlaysTheReference (cases);
}

TEST (Lv2HostTransport, AtAVariSpeedTheLinesComeAtTheTempoTimesTheSpeed)
{
    const std::vector<Case> cases {
        { "Auto 1/4 at 90 BPM, half speed", kAutoQuarters, { 90.0, true, 0.0, 0, 0.5 }, 6.0, {}, {}, {} },
        { "Auto 1/16 at 90 BPM, half speed", kAutoSixteenths, { 90.0, true, 0.0, 0, 0.5 }, 4.0, {}, {}, {} },
        { "Auto 1/16 at 120 BPM, speed 1.5, then 1 from 2 s, then 0.75 from 3 s",
          kAutoSixteenths,
          { 120.0, true, 0.0, 0, 1.5 },
          4.0,
          [] (long long now, Transport& t)
          {
              if (now == 96256)
                  t.speed = 1.0;

              if (now == 144384)
                  t.speed = 0.75;
          },
          {},
          {} },
        { "Auto 1/4 at 150 BPM, half speed, started in the middle of bar 3",
          kAutoQuarters,
          { 150.0, true, 9.375, 200000, 0.5 },
          5.0,
          {},
          {},
          {} },
    };

    expectEveryHostPlaysTheReference (cases);

    // What the LV2 is compared with: at half speed the beat of 90 BPM lasts 64,000 samples, and Auto 1/4
    // starts on every one of them.
    const Case half { "half speed", kAutoQuarters, { 90.0, true, 0.0, 0, 0.5 }, 6.0, {}, {}, {} };
    expectStartsEvery (play (half, Feeding::ardourAudioTrack).referenceStarts, 0, 64000, 288000);
}

TEST (Lv2HostTransport, TheReferenceStartsOnTheHostsGridAndNothingAfterTheHostStops)
{
    // What the LV2 is compared with above: Auto 1/4 starts every beat of the host (32,000 samples at
    // 90 BPM, 19,200 at 150), Auto 1/16 every sixteenth (8,000 samples at 90 BPM, 6,000 at 120, 4,800
    // at 150), and none once the host has stopped.
    const Case at90 { "90", kAutoQuarters, { 90.0, true, 0.0, 0 }, 3.0, {}, {}, {} };
    expectStartsEvery (play (at90).referenceStarts, 0, 32000, 144000);

    const Case at150 { "150", kAutoQuarters, { 150.0, true, 0.0, 0 }, 3.0, {}, {}, {} };
    expectStartsEvery (play (at150).referenceStarts, 0, 19200, 144000);

    const Case sixteenths { "1/16 at 90", kAutoSixteenths, { 90.0, true, 0.0, 0 }, 2.0, {}, {}, {} };
    expectStartsEvery (play (sixteenths, Feeding::ardourAudioTrack).referenceStarts, 0, 8000, 96000);

    // From the first sixteenth at 150 BPM on (beat 4 at sample 96,000), one every 4,800 samples.
    const Case faster { "1/16, 120 then 150",
                        kAutoSixteenths,
                        { 120.0, true, 0.0, 0 },
                        3.0,
                        at (96000, [] (Transport& t) { t.bpm = 150.0; }),
                        [] (int) { return 500; },
                        {} };
    auto starts = play (faster, Feeding::ardourAudioTrack).referenceStarts;
    const auto firstFaster = std::find (starts.begin(), starts.end(), 96000LL);
    ASSERT_NE (firstFaster, starts.end());
    expectStartsEvery ({ starts.begin(), firstFaster + 1 }, 0, 6000, 96000);
    expectStartsEvery ({ firstFaster, starts.end() }, 96000, 4800, 144000);

    const Case stopped { "stopped",
                         kAutoQuarters,
                         { 90.0, true, 0.0, 0 },
                         4.0,
                         [] (long long now, Transport& t)
                         {
                             if (now >= 96256)
                                 t.playing = false;
                         },
                         {},
                         {} };
    const auto stoppedStarts = play (stopped).referenceStarts;
    ASSERT_FALSE (stoppedStarts.empty());
    EXPECT_LT (stoppedStarts.back(), 96256);
}
