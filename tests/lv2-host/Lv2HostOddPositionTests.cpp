// The built LV2 plug-in given time:Position objects as hosts other than jalv and Ardour forge them (other
// atom types for the same numbers) and as a broken or hostile host might (values out of range, sizes
// that lie, events out of order). The same numbers in any type play the same; nothing plays a
// non-finite sample or stops the plug-in.

#include "tests/lv2-host/BuiltPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

using Properties = std::vector<Lv2PluginHost::Property>;

/** Bar 2, beat 1.5 of 4/4 at 90 BPM, playing: the keys and types jalv sends. */
Properties jalvPosition()
{
    return { { LV2_TIME__frame, 'l', 300000.0 },     { LV2_TIME__speed, 'f', 1.0 },
             { LV2_TIME__barBeat, 'f', 1.5 },        { LV2_TIME__bar, 'l', 2.0 },
             { LV2_TIME__beatUnit, 'i', 4.0 },       { LV2_TIME__beatsPerBar, 'f', 4.0 },
             { LV2_TIME__beatsPerMinute, 'f', 90.0 } };
}

Properties with (Properties properties, const std::string& key, char type, double value)
{
    for (auto& p : properties)
        if (p.key == key)
            p = { key, type, value };

    return properties;
}

Properties without (Properties properties, const std::string& key)
{
    properties.erase (
        std::remove_if (properties.begin(), properties.end(), [&key] (const auto& p) { return p.key == key; }),
        properties.end());
    return properties;
}

/** `seconds` of Auto 1/4 in a fresh instance, with one report at the first block. */
std::vector<float> play (double seconds, const Properties& report)
{
    auto lv2 = builtPlugin (kRate, kBlock);

    if (! lv2.loaded())
    {
        ADD_FAILURE() << "the built LV2 did not load: " << lv2.error();
        return {};
    }

    addParameters (lv2, kAutoQuarters);
    lv2.addPosition (0, report);
    return playNoise (lv2, (long long) (seconds * kRate), kBlock);
}

void expectPlayable (const std::vector<float>& output)
{
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_TRUE (std::isfinite (output[i]) && std::abs (output[i]) <= 1.0f) << "sample " << i << ": " << output[i];
}
} // namespace

TEST (Lv2HostOddPositions, TheSameNumbersAsIntLongFloatOrDoubleAtomsPlayTheSame)
{
    const auto reference = play (1.0, jalvPosition());
    ASSERT_FALSE (reference.empty());
    expectPlayable (reference);

    // The report is heard: another tempo plays other lines.
    ASSERT_NE (firstDifference (play (1.0, with (jalvPosition(), LV2_TIME__beatsPerMinute, 'f', 150.0)), reference),
               -1);

    struct Variant
    {
        const char* key;
        char type;
        double value;
    };

    const Variant variants[] {
        { LV2_TIME__frame, 'd', 300000.0 },
        { LV2_TIME__frame, 'i', 300000.0 },
        { LV2_TIME__speed, 'd', 1.0 },
        { LV2_TIME__speed, 'i', 1.0 },
        { LV2_TIME__barBeat, 'd', 1.5 },
        { LV2_TIME__bar, 'i', 2.0 },
        { LV2_TIME__bar, 'd', 2.0 },
        { LV2_TIME__beatUnit, 'l', 4.0 },
        { LV2_TIME__beatUnit, 'f', 4.0 },
        { LV2_TIME__beatUnit, 'd', 4.0 },
        { LV2_TIME__beatsPerBar, 'd', 4.0 },
        { LV2_TIME__beatsPerBar, 'i', 4.0 },
        { LV2_TIME__beatsPerMinute, 'd', 90.0 },
        { LV2_TIME__beatsPerMinute, 'i', 90.0 },
        { LV2_TIME__beatsPerMinute, 'l', 90.0 },
    };

    for (const auto& v : variants)
    {
        SCOPED_TRACE (std::string (v.key) + " as " + v.type);
        EXPECT_EQ (firstDifference (play (1.0, with (jalvPosition(), v.key, v.type, v.value)), reference), -1);
    }

    // A host that also counts beats since the start says the same in another way.
    auto withBeat = jalvPosition();
    withBeat.push_back ({ LV2_TIME__beat, 'd', 9.5 });
    EXPECT_EQ (firstDifference (play (1.0, withBeat), reference), -1);
}

TEST (Lv2HostOddPositions, ValuesOutOfRangeAndBrokenAtomsPlayFiniteSamples)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Odd
    {
        const char* name;
        Properties report;
    };

    const auto p = jalvPosition();
    const std::vector<Odd> odds {
        { "beatsPerBar missing", without (p, LV2_TIME__beatsPerBar) },
        { "beatsPerBar 0", with (p, LV2_TIME__beatsPerBar, 'f', 0.0) },
        { "beatsPerBar -3", with (p, LV2_TIME__beatsPerBar, 'f', -3.0) },
        { "beatsPerBar NaN", with (p, LV2_TIME__beatsPerBar, 'f', nan) },
        { "beatsPerBar inf", with (p, LV2_TIME__beatsPerBar, 'd', inf) },
        { "beatsPerBar 1e300", with (p, LV2_TIME__beatsPerBar, 'd', 1.0e300) },
        { "beatsPerBar 0.25", with (p, LV2_TIME__beatsPerBar, 'f', 0.25) },
        { "beatUnit 0", with (p, LV2_TIME__beatUnit, 'i', 0.0) },
        { "beatUnit 1e-300", with (p, LV2_TIME__beatUnit, 'd', 1.0e-300) },
        { "beatUnit 1e300", with (p, LV2_TIME__beatUnit, 'd', 1.0e300) },
        { "bpm 0", with (p, LV2_TIME__beatsPerMinute, 'f', 0.0) },
        { "bpm -90", with (p, LV2_TIME__beatsPerMinute, 'f', -90.0) },
        { "bpm 1e9", with (p, LV2_TIME__beatsPerMinute, 'f', 1.0e9) },
        { "bpm 1e-9", with (p, LV2_TIME__beatsPerMinute, 'd', 1.0e-9) },
        { "bpm NaN", with (p, LV2_TIME__beatsPerMinute, 'd', nan) },
        { "speed -1", with (p, LV2_TIME__speed, 'f', -1.0) },
        { "speed 0.5", with (p, LV2_TIME__speed, 'f', 0.5) },
        { "speed 1e9", with (p, LV2_TIME__speed, 'd', 1.0e9) },
        { "bar 2^62", with (p, LV2_TIME__bar, 'l', 4.6e18) },
        { "bar 1e300", with (p, LV2_TIME__bar, 'd', 1.0e300) },
        { "bar -5", with (p, LV2_TIME__bar, 'l', -5.0) },
        { "barBeat 9 in 4/4", with (p, LV2_TIME__barBeat, 'f', 9.0) },
        { "barBeat -1", with (p, LV2_TIME__barBeat, 'f', -1.0) },
        { "barBeat 1e300", with (p, LV2_TIME__barBeat, 'd', 1.0e300) },
        { "beat -1e300", with (p, LV2_TIME__beat, 'd', -1.0e300) },
        { "frame 1e300", with (p, LV2_TIME__frame, 'd', 1.0e300) },
        { "frame -1e300", with (p, LV2_TIME__frame, 'd', -1.0e300) },
        { "speed as a Bool", with (p, LV2_TIME__speed, 'b', 1.0) },
        { "nothing but a tempo", { { LV2_TIME__beatsPerMinute, 'f', 140.0 } } },
        { "empty", {} },
    };

    // One instance takes every odd report in turn, each after a sound one, as a change while playing.
    auto lv2 = builtPlugin (kRate, kBlock);
    ASSERT_TRUE (lv2.loaded()) << lv2.error();
    addParameters (lv2, kAutoQuarters);

    std::vector<float> input ((size_t) kBlock);
    long long now = 0;

    const auto runBlocks = [&] (int blocks, const std::function<void (LV2_Atom_Sequence&)>& tamper)
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < kBlock; ++i)
                input[(size_t) i] = noiseAt (now + i);

            expectPlayable (lv2.run (input, block == 0 ? tamper : std::function<void (LV2_Atom_Sequence&)> {}));
            now += kBlock;
        }
    };

    const auto playOdd =
        [&] (const Properties& report, int offset, const std::function<void (LV2_Atom_Sequence&)>& tamper)
    {
        lv2.addPosition (0, p);
        runBlocks (8, {});
        lv2.addPosition (offset, report);
        runBlocks (12, tamper);

        // A host may run a block of no samples at all.
        lv2.addPosition (0, report);
        EXPECT_TRUE (lv2.run ({}).empty());
    };

    for (const auto& odd : odds)
    {
        SCOPED_TRACE (odd.name);
        playOdd (odd.report, 0, {});
    }

    {
        SCOPED_TRACE ("a report far past the end of its block");
        playOdd (p, 1 << 30, {});
    }

    const std::pair<const char*, std::function<void (LV2_Atom_Sequence&)>> tampered[] {
        { "an event whose time lies past its block and comes before an earlier one",
          [] (LV2_Atom_Sequence& s)
          {
              LV2_ATOM_SEQUENCE_FOREACH (&s, event)
              event->time.frames = 1000000 - event->time.frames;
          } },
        { "the position object cut short in the middle of its properties",
          [] (LV2_Atom_Sequence& s)
          {
              LV2_ATOM_SEQUENCE_FOREACH (&s, event)
              if (event->body.type != 0 && event->body.size > 40)
                  event->body.size = 40;
          } },
        { "number atoms whose sizes say they are empty",
          [] (LV2_Atom_Sequence& s)
          {
              LV2_ATOM_SEQUENCE_FOREACH (&s, event)
              {
                  auto* object = reinterpret_cast<LV2_Atom_Object*> (&event->body);

                  // The first property's value only: what follows is then read from inside it.
                  LV2_ATOM_OBJECT_FOREACH (object, property)
                  {
                      property->value.size = 0;
                      break;
                  }
              }
          } },
        { "a sequence whose size ends inside its last event", [] (LV2_Atom_Sequence& s) { s.atom.size -= 12; } },
    };

    for (const auto& [name, tamper] : tampered)
    {
        SCOPED_TRACE (name);
        playOdd (p, 0, tamper);
    }
}

TEST (Lv2HostOddPositions, AnInstanceWithoutItsOptionalPortsPlaysAndOneNeverRunIsCleanedUp)
{
    {
        auto neverRun = builtPlugin (kRate, kBlock);
        ASSERT_TRUE (neverRun.loaded()) << neverRun.error();
    }

    auto lv2 = builtPlugin (kRate, kBlock);
    ASSERT_TRUE (lv2.loaded()) << lv2.error();
    lv2.addPosition (0, jalvPosition());
    expectPlayable (lv2.run (std::vector<float> ((size_t) kBlock, 0.25f)));

    // The ports the description calls optional; the atom ports are not, and a host must connect them.
    lv2.disconnect ("latency");
    lv2.disconnect ("freeWheeling");
    lv2.disconnect ("enabled");
    lv2.disconnect ("transport");
    lv2.addPosition (0, with (jalvPosition(), LV2_TIME__beatsPerMinute, 'f', 150.0));

    for (int block = 0; block < 20; ++block)
        expectPlayable (lv2.run (std::vector<float> ((size_t) kBlock, 0.25f)));
}

TEST (Lv2HostOddPositions, InstancesMadeAndRunOnTwoThreadsAtOnceEachFollowTheirOwnHost)
{
    // Each instance gets a tempo of its own: an instance whose glue fed the other's processor, or read
    // the other's reports, would play the other's grid.
    const auto at90 = jalvPosition();
    const auto at150 = with (jalvPosition(), LV2_TIME__beatsPerMinute, 'f', 150.0);
    const auto alone90 = play (1.0, at90);
    const auto alone150 = play (1.0, at150);
    ASSERT_NE (firstDifference (alone90, alone150), -1);

    for (int round = 0; round < 4; ++round)
    {
        std::vector<float> together90, together150;
        std::thread other ([&] { together150 = play (1.0, at150); });
        together90 = play (1.0, at90);
        other.join();

        EXPECT_EQ (firstDifference (together90, alone90), -1) << "round " << round;
        EXPECT_EQ (firstDifference (together150, alone150), -1) << "round " << round;
    }
}
