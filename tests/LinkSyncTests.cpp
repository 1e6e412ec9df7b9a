/*
 * Tests a LinkSync wrapper around an Ableton Link session and how KelpwickProcessor uses it. The
 * first group never enables the session and checks its defaults, tempo clamping, how prepare
 * treats zero, the one-block look-ahead of capture, and that a processor inside a plug-in host
 * keeps the session off. The second group joins real sessions. Each of those tests first uses
 * REQUIRE_PRIVATE_NETWORK_NAMESPACE, which reads /proc/self/net/dev and skips the test unless
 * loopback is the only interface, or fails it when KELPWICK_LINK_NAMESPACE is set. The waitFor
 * helper polls conditions while peers find each other, and StandaloneProcessor builds a processor
 * that reports the standalone wrapper type.
 */
#include "engine/LinkSync.h"
#include "engine/PluginProcessor.h"
#include "tests/support/TestHost.h"

#include <ableton/Link.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace
{
// Reads the tempo straight from the app-side session state, without going through LinkSync's
// capture.
double appTempo (const LinkSync& link) { return link.basicLink->captureAppSessionState().tempo(); }

/** True when this process's network namespace has nothing but the loopback interface, so a Link session
    cannot send multicast onto a real network. */
bool onlyLoopbackInThisNetworkNamespace()
{
    std::ifstream devices ("/proc/self/net/dev");

    // An unreadable file, as on a system without /proc, counts as not private, so the session
    // tests skip.
    if (! devices)
        return false;

    std::string line;
    int interfaces = 0;

    while (std::getline (devices, line))
    {
        const auto colon = line.find (':');

        // Lines with no colon, such as the column headers, name no interface.
        if (colon == std::string::npos)
            continue;

        const auto first = line.find_first_not_of (' ');
        // Names are padded with leading spaces: for "    lo: 1234 ...", first is 4 and name is
        // "lo".
        const auto name = line.substr (first, colon - first);

        if (name != "lo")
            return false;

        ++interfaces;
    }

    // There must be exactly one loopback line; a file that lists no interfaces gives false.
    return interfaces == 1;
}

/** Skips (or fails, when the namespace runner asked for it) unless enabling a session is harmless here. */
#define REQUIRE_PRIVATE_NETWORK_NAMESPACE()                                                       \
    if (! onlyLoopbackInThisNetworkNamespace())                                                   \
    {                                                                                             \
        if (std::getenv ("KELPWICK_LINK_NAMESPACE") != nullptr)                                   \
            FAIL() << "the namespace runner started this test outside a loopback-only namespace"; \
        GTEST_SKIP() << "enables a Link session: runs only inside its own network namespace";     \
    }

// Peers find each other within a second on an idle machine; a build machine running the whole suite on
// two cores can take several, and a condition that holds returns at once anyway.
template <typename Condition>
bool waitFor (Condition condition, std::chrono::milliseconds timeout = std::chrono::milliseconds (15000))
{
    // A steady clock is used, so changes to the wall clock neither shorten nor stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // Checks once more after the deadline, so a condition that came true during the last 10 ms
    // sleep still passes.
    return condition();
}

void playBlock (KelpwickProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    // Silent input, so the block exercises only the clock and tempo handling.
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

struct StandaloneProcessor
{
    StandaloneProcessor()
    {
        // The wrapper type is set before construction so this processor reports standalone, and it
        // is reset afterwards so processors built later read undefined again, as
        // ServiceInAPluginHost asserts.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<KelpwickProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    std::unique_ptr<KelpwickProcessor> processor;
};
} // namespace

//==============================================================================
// With the session switched off: nothing reaches the network.

TEST (LinkSync, StartsOffAtOneHundredTwentyBpm)
{
    LinkSync link;
    EXPECT_FALSE (link.enabled.load());
    EXPECT_FALSE (link.basicLink->isEnabled());
    EXPECT_FALSE (link.basicLink->isStartStopSyncEnabled());
    EXPECT_DOUBLE_EQ (appTempo (link), 120.0);
    EXPECT_EQ (link.numPeers(), 0u);
}

TEST (LinkSync, ProposedTempoIsClampedToTwentyToNineHundredNinetyNine)
{
    struct Case
    {
        double proposed;
        double expected;
    };

    LinkSync link;

    // Values below 20, including negative ones, become 20 and values above 999 become 999. A value
    // in range is kept, and so is the bound 20 itself.
    for (const auto& c : { Case { 10.0, 20.0 }, Case { 1500.0, 999.0 }, Case { 133.5, 133.5 }, Case { 20.0, 20.0 },
                           Case { -5.0, 20.0 } })
    {
        link.setTempo (c.proposed);
        EXPECT_NEAR (appTempo (link), c.expected, 1.0e-9) << c.proposed;
    }
}

TEST (LinkSync, PrepareKeepsThePreviousValuesForZero)
{
    LinkSync link;
    // 512 samples at 44100 Hz last 11609.97 microseconds, which is truncated to 11609.
    EXPECT_EQ (link.lookAheadMicros(), 11609) << "44100 Hz and 512 samples before any prepare";

    link.prepare (48000.0, 256);
    // 256 samples at 48000 Hz last 5333.33 microseconds, which gives 5333.
    EXPECT_EQ (link.lookAheadMicros(), 5333);

    // A zero rate and block size are ignored, so the values from the previous prepare remain.
    link.prepare (0.0, 0);
    EXPECT_DOUBLE_EQ (link.sampleRate, 48000.0);
    EXPECT_EQ (link.blockSize, 256);
}

TEST (LinkSync, CaptureReadsTheBeatOneBlockAhead)
{
    LinkSync link;
    link.prepare (44100.0, 512);
    const auto lookAhead = std::chrono::microseconds (11609);

    const auto& session = *link.basicLink;
    // Clock reads taken before and after capture bracket its moment, so the expected beat lies
    // between the two look-ahead beats.
    const auto before = session.clock().micros();
    const auto captured = link.capture();
    const auto after = session.clock().micros();
    const auto state = session.captureAppSessionState();

    EXPECT_DOUBLE_EQ (captured.bpm, 120.0);
    EXPECT_GE (captured.beat, state.beatAtTime (before + lookAhead, LinkSync::kQuantum));
    EXPECT_LE (captured.beat, state.beatAtTime (after + lookAhead, LinkSync::kQuantum));
    EXPECT_GT (captured.beat, state.beatAtTime (after, LinkSync::kQuantum) + 0.02)
        << "11609 microseconds at 120 BPM are 0.0232 beats";
}

TEST (LinkSync, ServiceInAPluginHostKeepsTheSessionOff)
{
    KelpwickProcessor processor;
    ASSERT_NE (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    // Switched on as a host would; serviceLink is what acts on the parameter.
    processor.apvts.getParameter ("link.enabled")->setValueNotifyingHost (1.0f);
    processor.serviceLink();

    EXPECT_FALSE (processor.link.enabled.load());
    EXPECT_FALSE (processor.link.basicLink->isEnabled());
}

//==============================================================================
// These enable sessions. CTest runs them inside a network namespace of their own (see tests/CMakeLists.txt);
// anywhere else they skip.

TEST (LinkSessionInNamespace, EnablingTwiceJoinsOnceAndDisablingLeaves)
{
    REQUIRE_PRIVATE_NETWORK_NAMESPACE();

    LinkSync link;
    link.setEnabled (true);
    // A second enable must leave the session joined only once; here that shows only as both flags
    // staying true.
    link.setEnabled (true);
    EXPECT_TRUE (link.enabled.load());
    EXPECT_TRUE (link.basicLink->isEnabled());

    link.setEnabled (false);
    EXPECT_FALSE (link.enabled.load());
    EXPECT_FALSE (link.basicLink->isEnabled());
}

TEST (LinkSessionInNamespace, TwoPeersSeeEachOtherAndShareATempo)
{
    REQUIRE_PRIVATE_NETWORK_NAMESPACE();

    LinkSync first;
    LinkSync second;
    first.setEnabled (true);
    second.setEnabled (true);

    ASSERT_TRUE (waitFor ([&] { return first.numPeers() == 1 && second.numPeers() == 1; }));

    first.setTempo (141.0);
    EXPECT_TRUE (waitFor ([&] { return std::abs (second.capture().bpm - 141.0) < 1.0e-3; })) << second.capture().bpm;

    // 5000 is clamped to 999 before it reaches the session, so the other peer sees 999.
    second.setTempo (5000.0);
    EXPECT_TRUE (waitFor ([&] { return std::abs (first.capture().bpm - 999.0) < 1.0e-3; })) << first.capture().bpm;

    first.setEnabled (false);
    // Leaving removes this peer from the other's count.
    EXPECT_TRUE (waitFor ([&] { return second.numPeers() == 0; }));
}

TEST (LinkSessionInNamespace, StandaloneServiceFollowsTheLinkSwitch)
{
    REQUIRE_PRIVATE_NETWORK_NAMESPACE();

    StandaloneProcessor standalone;
    auto& processor = *standalone.processor;
    auto* linkSwitch = processor.apvts.getParameter ("link.enabled");

    linkSwitch->setValueNotifyingHost (1.0f);
    processor.serviceLink();
    EXPECT_TRUE (processor.link.enabled.load());
    EXPECT_TRUE (processor.link.basicLink->isEnabled());

    LinkSync peer;
    peer.setEnabled (true);
    // A peer seeing the processor shows that its session really reached the network, not only that
    // the flags are set.
    ASSERT_TRUE (waitFor ([&] { return processor.link.numPeers() == 1; }));

    linkSwitch->setValueNotifyingHost (0.0f);
    processor.serviceLink();
    EXPECT_FALSE (processor.link.enabled.load());
    EXPECT_TRUE (waitFor ([&] { return peer.numPeers() == 0; }));
}

TEST (LinkSessionInNamespace, AJoinedSessionLeadsTheProcessorEvenWhileTheHostPlays)
{
    REQUIRE_PRIVATE_NETWORK_NAMESPACE();

    StandaloneProcessor standalone;
    auto& processor = *standalone.processor;
    processor.prepareToPlay (44100.0, 512);
    kelpwick::testing::TestHost host;
    host.bpm = 90.0;
    host.ppq = 17.0;
    host.numerator = 0;
    processor.setPlayHead (&host);

    playBlock (processor);
    // While Link is off, the host's play head drives the clock.
    EXPECT_EQ (processor.clockSource.load(), KelpwickProcessor::clockHost);

    processor.apvts.getParameter ("link.enabled")->setValueNotifyingHost (1.0f);
    processor.serviceLink();
    LinkSync peer;
    peer.setEnabled (true);
    ASSERT_TRUE (waitFor ([&] { return peer.numPeers() == 1; }));

    peer.setTempo (133.0);
    EXPECT_TRUE (waitFor (
        [&]
        {
            // Each poll plays a block, because the processor takes up the peer's tempo only while
            // it processes audio.
            playBlock (processor);
            return std::abs (processor.displayBpm.load() - 133.0) < 1.0e-3;
        }))
        << processor.displayBpm.load();
    EXPECT_EQ (processor.clockSource.load(), KelpwickProcessor::clockLink);
    EXPECT_TRUE (processor.tempoClock.playing);
    // The two captures happen at different moments, so the beats are compared within 0.05 beats.
    EXPECT_NEAR (processor.tempoClock.ppqPosition, peer.capture().beat, 0.05) << "both read one block ahead";

    processor.apvts.getParameter ("link.enabled")->setValueNotifyingHost (0.0f);
    processor.serviceLink();
    playBlock (processor);
    EXPECT_EQ (processor.clockSource.load(), KelpwickProcessor::clockHost);
    // After the session is left, the host's 90 BPM leads again.
    EXPECT_DOUBLE_EQ (processor.displayBpm.load(), 90.0);

    // The play head is detached because host is destroyed before standalone, which would otherwise
    // leave the processor holding a pointer to a destroyed object.
    processor.setPlayHead (nullptr);
}
