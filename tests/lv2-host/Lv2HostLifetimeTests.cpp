// Instances made and cleaned up by a host's threads in turn while other instances run, each one left
// right after a state restore or after parameter changes: nothing the plug-in's own message thread
// still does for an instance may run into it once the host has cleaned it up.
#include "tests/lv2-host/Lv2PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

using kelpwick::testing::Lv2PluginHost;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
const std::string kUri = "https://drovak.audio/plugins/kelpwick";
// The bundle path comes from the KELPWICK_ARTEFACTS build macro.
const std::string kBundle = std::string (KELPWICK_ARTEFACTS) + "/LV2/Kelpwick.lv2";

// True when every sample is finite; an empty block counts as playable.
bool playable (const std::vector<float>& block)
{
    for (auto sample : block)
        if (! std::isfinite (sample))
            return false;

    return true;
}
} // namespace

TEST (Lv2HostLifetime, InstancesCleanedUpRightAfterARestoreOrParameterChangesWhileOthersRun)
{
    // Saved once, from an instance that has had one parameter change and one run; the scope
    // destroys it before any thread starts.
    std::vector<Lv2PluginHost::StoredProperty> state;
    {
        Lv2PluginHost source (kBundle, kUri, kRate, kBlock);
        ASSERT_TRUE (source.loaded()) << source.error();
        source.addParameter (0, kUri + ":filter_cutoff", 800.0f);
        source.run (std::vector<float> ((size_t) kBlock, 0.1f));
        ASSERT_TRUE (source.saveState (state));
        ASSERT_FALSE (state.empty());
    }

    // unplayable counts both instances that failed to load and blocks holding a non-finite sample;
    // the test wants zero.
    std::atomic<bool> stop { false };
    std::atomic<int> unplayable { 0 };

    // Instances that keep running on audio threads of their own meanwhile.
    std::vector<std::thread> audio;

    for (int a = 0; a < 2; ++a)
        audio.emplace_back (
            [&]
            {
                // Each audio thread makes, runs and destroys its instance on that thread; a failed
                // load counts once and ends the thread.
                Lv2PluginHost running (kBundle, kUri, kRate, kBlock);

                if (! running.loaded())
                {
                    ++unplayable;
                    return;
                }

                while (! stop.load())
                {
                    running.addParameter (0, kUri + ":filter_cutoff", 400.0f);
                    if (! playable (running.run (std::vector<float> ((size_t) kBlock, 0.2f))))
                        ++unplayable;
                }
            });

    // Thread h acts only while turn % 3 == h, so the three take turns 0, 1, 2, 0 and so on, 40
    // rounds each, 120 instances in all.
    std::atomic<int> turn { 0 };
    constexpr int kHostThreads = 3;
    constexpr int kRounds = 40;
    std::vector<std::thread> hosts;

    for (int h = 0; h < kHostThreads; ++h)
        hosts.emplace_back (
            [&, h]
            {
                // Seeded by the thread index, so each thread's block counts, cutoffs and restores
                // repeat from run to run.
                std::mt19937 random ((unsigned) h);

                for (int round = 0; round < kRounds; ++round)
                {
                    while (turn.load() % kHostThreads != h)
                        std::this_thread::yield();

                    {
                        // The inner scope destroys this instance before turn is passed on, so the
                        // next thread's instance is only made afterwards.
                        Lv2PluginHost lv2 (kBundle, kUri, kRate, kBlock);

                        if (! lv2.loaded())
                        {
                            ++unplayable;
                            // A failed load still passes the turn; otherwise the other threads
                            // would spin forever.
                            ++turn;
                            continue;
                        }

                        // Zero to three blocks, so some instances are destroyed without ever
                        // running; cutoffs range from 200 to 5199.
                        const auto blocks = (int) (random() % 4);

                        for (int b = 0; b < blocks; ++b)
                        {
                            lv2.addParameter (0, kUri + ":filter_cutoff", 200.0f + (float) (random() % 5000));
                            lv2.run (std::vector<float> ((size_t) kBlock, 0.1f));
                        }

                        if (random() % 2 == 0)
                            lv2.restoreState (state);
                    }

                    ++turn;
                }
            });

    // Audio threads are stopped only after every host round, so they run alongside all 120
    // instances.
    for (auto& host : hosts)
        host.join();

    stop.store (true);

    for (auto& thread : audio)
        thread.join();

    EXPECT_EQ (unplayable.load(), 0);
}
