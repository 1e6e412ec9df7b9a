/*
 * Keeps a published copy of the live tree and any restore waiting for the message thread behind
 * one lock, so host threads can read a whole tree without touching the live one. Each listener
 * callback sets the changed flag, and publishIfChanged turns that flag into a fresh copy.
 * restoreQueued and restoreFinished bracket a host restore by generation number.
 */
#include "engine/HostThreadState.h"

HostThreadState::HostThreadState (juce::ValueTree& liveStateHandle) : live (liveStateHandle)
{
    live.addListener (this);
}

HostThreadState::~HostThreadState() { live.removeListener (this); }

void HostThreadState::publishIfChanged (juce::AudioProcessorValueTreeState& state)
{
    if (! changed.load())
        return;

    // Copying first flushes the parameters into the tree, which marks it changed once more; the
    // flag is cleared after the copy so that only later edits count.
    auto copy = state.copyState();
    changed.store (false);

    const juce::ScopedLock sl (lock);
    published = copy;
}

juce::ValueTree HostThreadState::latestCopy (int newestRestore, bool& isWaitingRestore) const
{
    const juce::ScopedLock sl (lock);
    // Only a restore of the newest generation counts; an older one still waiting falls back to the
    // published tree.
    isWaitingRestore = waitingRestore.isValid() && waitingGeneration == newestRestore;
    return (isWaitingRestore ? waitingRestore : published).createCopy();
}

juce::ValueTree HostThreadState::waitingRestoreCopy (int newestRestore) const
{
    const juce::ScopedLock sl (lock);
    return waitingRestore.isValid() && waitingGeneration == newestRestore ? waitingRestore.createCopy()
                                                                          : juce::ValueTree();
}

void HostThreadState::restoreQueued (const juce::ValueTree& restoredTree, int generation)
{
    // The deep copy is made before taking the lock, so readers wait only for the two assignments.
    auto copy = restoredTree.createCopy();

    const juce::ScopedLock sl (lock);
    waitingRestore = copy;
    waitingGeneration = generation;
}

void HostThreadState::restoreFinished (int generation)
{
    {
        const juce::ScopedLock sl (lock);

        // Finishing generation n drops a waiting restore of n or older. If 5 waits and 4 finishes,
        // 5 stays.
        if (waitingGeneration <= generation)
            waitingRestore = {};
    }

    // Forces the next publishIfChanged to copy the tree as the restore left it.
    changed.store (true);
}
