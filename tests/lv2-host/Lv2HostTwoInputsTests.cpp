// The built LV2 plug-in in a host that writes its transport reports into both atom inputs that take
// them, the control input and the transport input, and shares them out between the two in any way.
// Each report tells where the transport is at its own moment: the plug-in must follow the latest
// moment, whichever input carries it, and a report that comes twice must count once.

#include "tests/lv2-host/Lv2PluginHost.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
const std::string kUri = "https://drovak.audio/plugins/kelpwick";

/** Where a report goes: the control input, the transport input, or both. */
enum class Into
{
    control,
    transport,
    both
};

/** The transport playing at `bpm` from the song's start, as at `frame`, where it stood at beat
    `beatsAtFrame` of bar 1 in 4/4. */
Lv2PluginHost::Position playingAt (float bpm, long long frame, double beatsAtFrame)
{
    Lv2PluginHost::Position position;
    position.frame = frame;
    position.speed = 1.0f;
    position.bar = 0;
    position.barBeat = (float) beatsAtFrame;
    position.bpm = bpm;
    return position;
}

void report (Lv2PluginHost& lv2, Into into, int offset, const Lv2PluginHost::Position& position)
{
    if (into != Into::transport)
        lv2.addPositionTo ("in", offset, position);

    if (into != Into::control)
        lv2.addPositionTo ("transport", offset, position);
}

/** Three seconds of Auto 1/16 in a host that reports only changes: the start at 90 BPM, and in the run
    from sample 5,120 on (bar 1, beat 0.16) the position at the run's start followed, 256 samples into the
    run, by a change to 150 BPM. When `withChange` is false that change never comes. */
std::vector<float> play (Into start, Into runStart, Into change, bool withChange = true)
{
    Lv2PluginHost lv2 (std::string (KELPWICK_ARTEFACTS) + "/LV2/Kelpwick.lv2", kUri, kRate, kBlock);

    if (! lv2.loaded())
    {
        ADD_FAILURE() << "the built LV2 did not load: " << lv2.error();
        return {};
    }

    lv2.addParameter (0, kUri + ":global_triggerMode", 1.0f);
    lv2.addParameter (0, kUri + ":global_gestureLength", 0.0f);
    lv2.addParameter (0, kUri + ":global_quantize", 2.0f);
    report (lv2, start, 0, playingAt (90.0f, 0, 0.0));

    std::vector<float> output;

    for (long long now = 0; now < (long long) (3.0 * kRate); now += kBlock)
    {
        if (now == 5120)
        {
            report (lv2, runStart, 0, playingAt (90.0f, 5120, 5120.0 * 1.5 / kRate));

            if (withChange)
                report (lv2, change, 256, playingAt (150.0f, 5376, 5376.0 * 1.5 / kRate));
        }

        std::vector<float> input ((size_t) kBlock);

        for (int i = 0; i < kBlock; ++i)
            input[(size_t) i] = noiseAt (now + i);

        const auto out = lv2.run (input);
        output.insert (output.end(), out.begin(), out.end());
    }

    return output;
}

long long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return (long long) i;

    return a.size() == b.size() ? -1 : (long long) std::min (a.size(), b.size());
}
} // namespace

TEST (Lv2HostTwoInputs, TheLatestMomentCountsWhicheverInputCarriesItAndAReportInBothCountsOnce)
{
    // Every report in both inputs, as Ardour writes them on a MIDI track and jalv always does.
    const auto reference = play (Into::both, Into::both, Into::both);
    ASSERT_FALSE (reference.empty());

    // The change to 150 BPM is heard: the Gestures start elsewhere without it.
    ASSERT_NE (firstDifference (play (Into::both, Into::both, Into::both, false), reference), -1);

    struct Sharing
    {
        const char* name;
        Into start, runStart, change;
    };

    const Sharing sharings[] {
        { "everything into the control input", Into::control, Into::control, Into::control },
        { "everything into the transport input", Into::transport, Into::transport, Into::transport },
        { "the run's start into the transport input, the change into the control input", Into::both, Into::transport,
          Into::control },
        { "the run's start into the control input, the change into the transport input", Into::both, Into::control,
          Into::transport },
        { "the run's start into both, the change into the control input", Into::both, Into::both, Into::control },
        { "the start into the control input, the rest into the transport input", Into::control, Into::transport,
          Into::transport },
    };

    for (const auto& sharing : sharings)
        EXPECT_EQ (firstDifference (play (sharing.start, sharing.runStart, sharing.change), reference), -1)
            << sharing.name;
}
