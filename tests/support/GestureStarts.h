#pragma once

#include "engine/GestureEngine.h"

namespace kelpwick::testing
{
/** Every Gesture of the bank with the delay send as its only module: each trigger then keeps its voice
    counting samples for the send's 4-second tail, however short the Gesture, and costs little. */
inline void giveEveryGestureOnlyADelaySend (GestureBank& bank)
{
    for (auto& gesture : bank.snapshots)
    {
        for (auto field : GestureVoice::kOnSwitchFields)
            gesture[(size_t) field].store (0.0f);

        gesture[vx::fields::delayOn].store (1.0f);
    }
}

/** The Gestures an engine started in the block just played, read from outside: the two voices take
    the triggers in turn and count the samples since their own, so (with a send on in every Gesture)
    the samples of a block's last two starts can be read back. */
struct GestureStarts
{
    int count = 0;
    long long latest = -1; // sample of the last start, when count > 0
    long long beforeLatest = -1; // sample of the start before it, when count > 1

    static unsigned long long triggersSoFar (const GestureEngine& engine)
    {
        return (unsigned long long) engine.voices[0].triggerCount + engine.voices[1].triggerCount;
    }

    /** blockEnd: the sample just after the block; triggersBefore: triggersSoFar before it. */
    static GestureStarts of (const GestureEngine& engine, long long blockEnd, unsigned long long triggersBefore)
    {
        GestureStarts starts;
        starts.count = (int) (triggersSoFar (engine) - triggersBefore);
        const auto current = (size_t) engine.currentVoice.load();

        if (starts.count > 0)
            starts.latest = blockEnd - engine.voices[current].elapsed;

        if (starts.count > 1)
            starts.beforeLatest = blockEnd - engine.voices[1 - current].elapsed;

        return starts;
    }
};
} // namespace kelpwick::testing
