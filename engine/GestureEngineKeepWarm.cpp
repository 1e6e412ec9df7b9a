#include "engine/GestureEngine.h"

#include "engine/AudioPathCode.h"
#include "engine/MathRoutineWarmth.h"

#include <algorithm>
#include <array>
#include <utility>

KELPWICK_AUDIO_PATH
void GestureEngine::warmNextLines (int numSamples, const GestureBank& bank) noexcept
{
    constexpr size_t lineBytes = 64;
    const auto activeBank =
        std::clamp (bank.activeBank.load (std::memory_order_relaxed), 0, GestureBank::kNumBanks - 1);
    const auto* snapshots =
        reinterpret_cast<const char*> (&bank.snapshots[(size_t) activeBank * GestureBank::kSlotsPerBank]);
    constexpr auto snapshotBytes = sizeof (GestureBank::Snapshot) * GestureBank::kSlotsPerBank;

    const std::array<std::pair<const char*, size_t>, 3> stretches {
        { { vx::audiopath::codeBegin(), vx::audiopath::codeSize() },
          { reinterpret_cast<const char*> (this), sizeof (*this) },
          { snapshots, snapshotBytes } }
    };

    // The math library's routines lie outside those stretches: one of them runs a block, so all of them
    // are run again every few milliseconds.
    mathWarmth = vx::audiopath::runMathRoutine (nextMathRoutine, (float) (warmedUpTo % 4096) / 4096.0f);
    nextMathRoutine = (nextMathRoutine + 1) % vx::audiopath::kNumMathRoutines;

    // A line for every 16 samples and one more (at most four): 16-sample blocks at 192 kHz go round
    // everything within about a tenth of a second.
    for (int line = 0; line <= std::min (numSamples / 16, 3); ++line)
    {
        auto offset = warmedUpTo;

        for (const auto& [begin, bytes] : stretches)
        {
            if (offset < bytes)
            {
                vx::audiopath::prefetch (begin + offset);
                break;
            }

            offset -= bytes;
        }

        warmedUpTo += lineBytes;

        // Once a round, the lines the voices' modules touch first.
        if (warmedUpTo >= stretches[0].second + stretches[1].second + stretches[2].second)
        {
            warmedUpTo = 0;

            for (const auto& voice : voices)
                voice.warmLines();
        }
    }
}
