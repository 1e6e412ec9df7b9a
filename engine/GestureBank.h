#pragma once

#include "engine/VxParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

/** The 64 Gestures (4 banks of 16 slots), kept twice: as lock-free snapshots the audio thread
    reads, and as GESTURE nodes of the parameter state's tree, which the plug-in state, presets and
    undo snapshots store. The bank keeps the snapshots, the tree and the 60 live parameters of the
    selected Gesture in step. */
class GestureBank
    : public juce::AudioProcessorValueTreeState::Listener
    , public juce::Timer
{
public:
    static constexpr int kNumBanks = 4;
    static constexpr int kSlotsPerBank = 16;
    static constexpr int kNumSlots = kNumBanks * kSlotsPerBank;
    static constexpr int kNumFields = vx::fields::kNumFields;
    static constexpr int kTimerHz = 4;

    using Snapshot = std::array<std::atomic<float>, kNumFields>;

    explicit GestureBank (juce::AudioProcessorValueTreeState& parameterState);
    ~GestureBank() override;

    /** Re-binds the bank to whatever tree the parameter state now holds: shapes it, reloads every
        snapshot from it and pushes the selected slot of the active bank into the parameters.
        Whoever replaces the parameter state's tree calls this afterwards. Message thread. */
    void reattach();

    /** The live state tree. Message thread: every read, copy, edit or replacement of the tree goes
        through here (or through copyLiveState and replaceState, which come here), so that a restore
        a host thread made, whose tree still waits for the message thread, is put in place before
        anything meets the tree it replaces. Other threads get the tree as it stands and must not
        touch it. */
    juce::ValueTree& liveState() const;

    /** A copy of the live state with every pending Gesture edit written into it (message thread). */
    juce::ValueTree copyLiveState();

    /** Set by the owner: puts a waiting host-thread restore in place. Called on the message thread
        only, before every use of the live tree; it may itself use the tree (calls while it runs do
        nothing more). */
    std::function<void()> completeWaitingRestore;

    /** Replaces the parameter state's tree with newState for a restore, an undo or a preset load:
        unsafe parameter values in it are made safe first, the parameter changes of the swap are not
        taken for edits, and edits of the old tree that were not flushed are dropped. Until the next
        reattach nothing is written into the new tree, whose GESTURE nodes the snapshots do not
        hold yet. An invalid tree or one of another type changes nothing and returns false. */
    bool replaceState (juce::ValueTree newState);

    /** Migrates older trees: creates GESTURES and the 64 GESTURE children, renames legacy slot
        names, adds "selectedGesture" and drops the legacy "activeBank". Children of GESTURES of
        other types stay; slot k is always the k-th GESTURE child (vx::gesturetree::gestureNode). */
    void ensureTreeShape();

    /** Reads all 64 snapshots and the selected slot from the tree; unsafe values are made safe
        (in the snapshot and in the node). Leaves the active bank alone. */
    void loadSnapshotsFromTree();

    /** Any thread, for a restore whose tree reaches the live state only later (on the message thread):
        every parameter (its value in restoredState, or its default where the state has none, as the
        live state's replacement will give it), the 64 snapshots (missing Gestures at their defaults),
        the selected slot and the active bank take the restored values now, and the selected
        slot is pushed into the parameters, so the host and the audio thread see the restore at once.
        restoredState must be this thread's own; bad values in it are made safe in place. */
    void applyRestoreNow (juce::ValueTree restoredState, int bankNumber);

    /** While one is alive, the parameter changes that its thread makes are the bank's own writes of
        stored values and are not taken for edits. Only that thread is affected: edits from other
        threads meanwhile (a host's automation, MIDI-mapped controls on the audio thread) still reach
        the selected Gesture. Guards nest, on one thread and across threads. Not for the audio thread,
        which never writes stored values into the parameters. */
    class ScopedPush
    {
    public:
        explicit ScopedPush (GestureBank& bankToGuard);
        ~ScopedPush();

    private:
        GestureBank& bank;
        int place = -1; // this guard's entry in pushingThreads; -1 when an outer guard of its thread holds one

        JUCE_DECLARE_NON_COPYABLE (ScopedPush)
    };

    /** Whether the calling thread holds a ScopedPush of this bank. Lock-free, no allocation. */
    bool isPushingOnThisThread() const noexcept;

    /** Counts the loads of stored values into the parameters (pushes, state replacements and
        restores). A host notice of an edit is stale once the count has moved past the one read
        after the edit: the parameter shows another Gesture, or another state, since. */
    uint32_t parameterLoadCount() const noexcept { return parameterLoads.load(); }

    /** Loads slot 0..15 of the active bank into the parameters, with the push guard raised. */
    void pushSlotToParams (int slot);

    /** Selects slot 0..15 of the active bank and pushes it; selecting the selected slot does nothing. */
    void selectSlot (int slot);

    /** Switches to bank 0..3 and pushes its selected slot; nothing is written to the tree. */
    void setActiveBank (int bank);

    /** Re-sends every parameter's current value to the host, ignoring the echoes. May run on the
        thread that restores the state. */
    void resyncParametersFromState();

    /** The edit path: stores an edit of a Gesture field into the selected slot's snapshot and
        marks the slot pending. Runs on any thread (the audio thread for MIDI-mapped controls), so it
        takes no lock and allocates nothing. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Writes every pending slot into its GESTURE node. */
    void timerCallback() override;

    /** Writes every pending slot into its GESTURE node now. Call before copying the state. */
    void flushPendingEdit();

    /** Writes the pending slots into a copy of the state tree instead of the live one, for copies
        taken away from the message thread; the slots stay pending for the live tree. */
    void writePendingSlotsInto (juce::ValueTree& stateCopy) const
    {
        writeSlotsInto (stateCopy, pendingEditSlots.load());
    }

    /** Writes the snapshots of the slots in slotMask (bit k = absolute slot k) into a copy of the state. */
    void writeSlotsInto (juce::ValueTree& stateCopy, uint64_t slotMask) const;

    /** Whether any slot holds an edit not yet in its GESTURE node. */
    bool hasPendingEdits() const noexcept { return pendingEditSlots.load() != 0; }

    /** Writes the 60 fields of absolute slot 0..63 into its GESTURE node; name and colour stay. */
    void writeSlotToTreeAt (int absoluteSlot);

    /** The GESTURES child of the state's root (invalid when missing). */
    juce::ValueTree getGesturesTree() const;

    /** Absolute slot of slot 0..15 (clamped) in the active bank. */
    int absoluteSlotInActiveBank (int slot) const noexcept;

    /** Absolute slot of the selected slot of the active bank. */
    int selectedAbsoluteSlot() const noexcept { return absoluteSlotInActiveBank (selectedSlot.load()); }

    //==============================================================================
    // Operations that rewrite or describe Gestures (message thread). Slots are 0..15 of the active
    // bank and banks 0..3, both clamped; whenever the selected slot of the active bank is rewritten,
    // it is pushed into the parameters. Callers take the undo snapshot.

    /** Resets absolute slot 0..63 in the snapshot only: unlocked modules off and at their defaults,
        Motion and macros at their defaults. Other slots are ignored. */
    void clearSlotAt (int absoluteSlot);
    void clearSelected();
    void clearAll();
    void clearBank (int bank);

    void copySlotToClipboard (int slot);
    void pasteClipboardToSlot (int slot);
    void copyBankToClipboard (int bank);
    void pasteBankFromClipboard (int bank);

    /** Bit k locks module k of vx::fields::kModuleRanges against clearing and randomising. */
    int getGenerateLocks() const;
    void setGenerateLock (int module, bool locked);

    juce::String getName (int slot) const;
    int getPadKeyCode (int pad) const;
    void setPadKeyCode (int pad, int keyCode);
    juce::Colour getColour (int slot) const;

    /** The pad label: the stutter division (moved by divisionStep), its type, reverse, and the
        letters of the modules switched on, e.g. "1/8. R  [GD]". */
    juce::String getDivisionText (int slot, int divisionStep) const;

    //==============================================================================
    // The randomiser. Intensity 0 subtle, 1 creative, 2 extreme; below or above acts as the nearest.

    /** Draws one Gesture into the snapshot of absolute slot 0..63, sparing locked modules. */
    void generateSlotAt (int absoluteSlot, int intensity);
    void generateSelected (int intensity);
    void generateAll (int intensity);
    void regenerateBank (int bank, int intensity);

    //==============================================================================
    juce::AudioProcessorValueTreeState& apvts;

    /** The Gestures: snapshots[bank * 16 + slot][field], fields in the order of vx::fields::defs,
        values in parameter units. Never reallocated, read by the audio thread with relaxed loads. */
    std::array<Snapshot, kNumSlots> snapshots;

    std::array<juce::Identifier, kNumFields> propertyIds;

    std::atomic<int> selectedSlot { 0 };
    std::atomic<int> activeBank { 0 };

    /** Absolute slots whose snapshot holds an edit not yet in the tree, one bit per slot. A set,
        not a single slot, so that an edit survives when the selection moves before the next tick. */
    std::atomic<uint64_t> pendingEditSlots { 0 };

    /** Raised between a replaceState and the reattach that follows it. */
    std::atomic<bool> awaitingReattach { false };

    juce::ValueTree slotClipboard;
    std::array<juce::ValueTree, kSlotsPerBank> bankClipboard;
    bool hasBankClipboard = false;

private:
    /** The threads that hold a ScopedPush now, one entry each (null: free). A thread's entry is
        written only by that thread, so no thread can leave another one's guard raised. */
    static constexpr int kMaxPushingThreads = 8;
    std::array<std::atomic<juce::Thread::ThreadID>, kMaxPushingThreads> pushingThreads {};
    std::atomic<uint32_t> parameterLoads { 0 };

    /** The GESTURE node of absolute slot 0..63: the slot's place among the GESTURE children only. */
    juce::ValueTree gestureNodeAt (int absoluteSlot) const;
    void loadSnapshotsFromNodes (const juce::ValueTree& gestures);
    void loadSnapshotFromNode (int absoluteSlot, juce::ValueTree node);
    void writeSnapshotToNode (int absoluteSlot, juce::ValueTree& node) const;
    void writePendingSlots (uint64_t mask);

    std::array<juce::RangedAudioParameter*, kNumFields> fieldParameters {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureBank)
};
