#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The state tree belongs to the message thread: the Gesture bank, the presets, the window and the
    parameter state's own timer all write it there, and a tree is not safe to read while another
    thread writes it. Hosts may still save and restore from threads of their own, so this keeps what
    those threads need away from the live tree: a copy of the tree that the message thread publishes
    whenever the tree changed, and the tree of a restore that waits for the message thread. */
class HostThreadState : private juce::ValueTree::Listener
{
public:
    /** Watches the live tree through this handle, which follows every replacement of the tree. */
    explicit HostThreadState (juce::ValueTree& liveStateHandle);
    ~HostThreadState() override;

    /** Message thread: copies the live tree (with the parameters' current values) when it changed. */
    void publishIfChanged (juce::AudioProcessorValueTreeState& state);

    /** Any thread: a deep copy of the restore of generation `newestRestore` while it still waits
        for the message thread (isWaitingRestore is then true), or else of the last published tree. */
    juce::ValueTree latestCopy (int newestRestore, bool& isWaitingRestore) const;

    /** Any thread: a deep copy of the restore of generation `newestRestore` while it still waits
        for the message thread; an invalid tree otherwise. */
    juce::ValueTree waitingRestoreCopy (int newestRestore) const;

    /** Host thread: restore number `generation` is on its way to the message thread. */
    void restoreQueued (const juce::ValueTree& restoredTree, int generation);

    /** Message thread: restore number `generation` has been carried out, or overtaken by a restore
        on the message thread; a restore that waits from before it is given up too. */
    void restoreFinished (int generation);

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed.store (true); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed.store (true); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed.store (true); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed.store (true); }
    void valueTreeRedirected (juce::ValueTree&) override { changed.store (true); }

    juce::ValueTree& live;
    std::atomic<bool> changed { true };

    mutable juce::CriticalSection lock;
    juce::ValueTree published;
    juce::ValueTree waitingRestore;
    int waitingGeneration = -1;

    JUCE_DECLARE_NON_COPYABLE (HostThreadState)
};
