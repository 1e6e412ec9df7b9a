/*
 * Tests the processor's undo and redo history and its A/B toggle by driving them through parameter
 * writes and gesture-bank edits. Each test owns a fresh processor, so the histories start empty.
 * captureUndoSnapshot pushes a copy of the state, undoState and redoState move between the two
 * stacks, and restoreState loads a tree. The checks read back raw parameter values, the bank's
 * atomic snapshots and the gestures tree.
 */
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vx::fields;

class UndoRedoTest : public ::testing::Test
{
protected:
    KelpwickProcessor processor;

    void setParameter (const char* id, float value)
    {
        // Writes a plain (unnormalised) value through the shared test helper, so the processor
        // sees it as an ordinary parameter change.
        kelpwick::testing::setPlain (processor, id, value);
    }

    float rawValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
    float snapshot (int slot, int field) { return processor.bank.snapshots[(size_t) slot][(size_t) field].load(); }

    float nodeValue (int slot, int field)
    {
        // Reads the slot's property from the gestures tree rather than the atomic snapshot, so
        // tests can check that both copies agree.
        return (float) processor.bank.getGesturesTree().getChild (slot).getProperty (treePropertyName (field));
    }

    /** Marks the state by the output gain, so each history entry can be told apart. */
    void snapshotWithGain (float gain)
    {
        setParameter ("global.outputGain", gain);
        processor.captureUndoSnapshot();
    }
};

TEST_F (UndoRedoTest, SeventeenSnapshotsKeepTheNewestSixteen)
{
    // Gains -20 to -4: the seventeenth push drops the oldest entry, -20.
    for (int i = 0; i < 17; ++i)
        snapshotWithGain (-20.0f + (float) i);

    EXPECT_EQ (processor.undoStack.size(), KelpwickProcessor::kMaxUndoSnapshots);

    setParameter ("global.outputGain", 5.0f);

    // The first undo brings back -4, the newest entry; the sixteenth brings back -19, the oldest
    // one kept.
    for (int i = 16; i >= 1; --i)
    {
        ASSERT_TRUE (processor.undoState()) << i;
        EXPECT_FLOAT_EQ (rawValue ("global.outputGain"), -20.0f + (float) i);
    }

    // With the undo stack empty, a further undo fails and leaves the gain at -19.
    EXPECT_FALSE (processor.undoState());
    EXPECT_FLOAT_EQ (rawValue ("global.outputGain"), -19.0f);
    EXPECT_EQ (processor.redoStack.size(), 16u);
    EXPECT_TRUE (processor.undoStack.empty());
}

TEST_F (UndoRedoTest, EmptyHistoriesChangeNothing)
{
    setParameter ("global.dryWet", 33.0f);
    const auto before = processor.apvts.copyState().toXmlString();

    // Both calls return false when there is nothing to move, and the state XML must match the copy
    // taken before them.
    EXPECT_FALSE (processor.undoState());
    EXPECT_FALSE (processor.redoState());
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST_F (UndoRedoTest, ANewSnapshotClearsRedo)
{
    snapshotWithGain (-3.0f);
    snapshotWithGain (-4.0f);
    ASSERT_TRUE (processor.undoState());
    ASSERT_FALSE (processor.redoStack.empty());

    processor.captureUndoSnapshot();
    EXPECT_TRUE (processor.redoStack.empty());
    EXPECT_FALSE (processor.redoState());
}

TEST_F (UndoRedoTest, AStateAlreadyOnTopOfTheHistoryIsNotTakenAgain)
{
    // A command that changed nothing (all modules locked, say) followed by another.
    snapshotWithGain (-3.0f);
    // This state equals the top entry, so the stack stays at one.
    processor.captureUndoSnapshot();
    ASSERT_EQ (processor.undoStack.size(), 1u);

    setParameter ("global.outputGain", -5.0f);
    ASSERT_TRUE (processor.undoState());
    EXPECT_FLOAT_EQ (rawValue ("global.outputGain"), -3.0f);
    // The one entry has been used, so nothing is left to undo.
    EXPECT_FALSE (processor.undoState());

    // It still starts a new branch: the redo history goes.
    processor.captureUndoSnapshot();
    EXPECT_TRUE (processor.redoStack.empty());
    // The state now matches a fresh push, giving exactly one entry.
    EXPECT_EQ (processor.undoStack.size(), 1u);
}

TEST_F (UndoRedoTest, UndoBringsBackGesturesAndPushesTheSelectedSlot)
{
    processor.bank.selectSlot (3);
    processor.captureUndoSnapshot();

    // A rewrite of the kind a command makes: snapshot and node together.
    processor.bank.snapshots[3][filterCutoff].store (250.0f);
    processor.bank.snapshots[20][gateDepth].store (5.0f);
    // Writing the tree as well as the snapshot keeps the two in step, as a real command would.
    processor.bank.writeSlotToTreeAt (3);
    processor.bank.writeSlotToTreeAt (20);
    processor.bank.pushSlotToParams (3);
    ASSERT_FLOAT_EQ (rawValue ("filter.cutoff"), 250.0f);

    ASSERT_TRUE (processor.undoState());
    // 1200 and 100 are the defaults held when the snapshot was captured.
    EXPECT_FLOAT_EQ (snapshot (3, filterCutoff), 1200.0f);
    EXPECT_FLOAT_EQ (snapshot (20, gateDepth), 100.0f);
    EXPECT_FLOAT_EQ (rawValue ("filter.cutoff"), 1200.0f);
    // Undo leaves no edit pending.
    EXPECT_FALSE (processor.bank.hasPendingEdits());

    ASSERT_TRUE (processor.redoState());
    EXPECT_FLOAT_EQ (snapshot (3, filterCutoff), 250.0f);
    EXPECT_FLOAT_EQ (snapshot (20, gateDepth), 5.0f);
    EXPECT_FLOAT_EQ (rawValue ("filter.cutoff"), 250.0f);
}

TEST_F (UndoRedoTest, UndoThenRedoRestoresAnEditThatWasStillPending)
{
    processor.captureUndoSnapshot();
    setParameter ("delay.feedback", 77.0f);
    // Selecting another slot moves 77 into slot 0; the 66 written next is still pending on slot 1.
    processor.bank.selectSlot (1);
    setParameter ("delay.feedback", 66.0f);
    ASSERT_TRUE (processor.bank.hasPendingEdits());

    ASSERT_TRUE (processor.undoState());
    // Both slots go back to the default of 40.
    EXPECT_FLOAT_EQ (snapshot (0, delayFeedback), 40.0f);
    EXPECT_FLOAT_EQ (snapshot (1, delayFeedback), 40.0f);

    ASSERT_TRUE (processor.redoState());
    EXPECT_FLOAT_EQ (snapshot (0, delayFeedback), 77.0f);
    // Redo brings back 66 in both snapshot and tree, so the state pushed at undo already held the
    // pending edit.
    EXPECT_FLOAT_EQ (snapshot (1, delayFeedback), 66.0f);
    EXPECT_FLOAT_EQ (nodeValue (0, delayFeedback), 77.0f);
    EXPECT_FLOAT_EQ (nodeValue (1, delayFeedback), 66.0f);
}

TEST_F (UndoRedoTest, UndoKeepsTheActiveBank)
{
    processor.captureUndoSnapshot();
    processor.bank.setActiveBank (2);
    ASSERT_TRUE (processor.undoState());
    // The active bank is outside the restored state and keeps the value set after the capture.
    EXPECT_EQ (processor.bank.activeBank.load(), 2);
}

TEST_F (UndoRedoTest, SnapshotsAreIndependentOfLaterEdits)
{
    processor.captureUndoSnapshot();
    setParameter ("pitch.glide", 300.0f);
    processor.bank.flushPendingEdit();

    // The stored entry still shows the default 80 after the live edit is flushed, so it is a copy
    // and not shared.
    EXPECT_FLOAT_EQ ((float) processor.undoStack.back()
                         .getChildWithName ("GESTURES")
                         .getChild (0)
                         .getProperty (treePropertyName (pitchGlide)),
                     80.0f);
}

TEST_F (UndoRedoTest, RestoreStateReplacesEverythingAndIgnoresForeignTrees)
{
    auto stored = processor.apvts.copyState();
    setParameter ("crush.bits", 3.0f);
    setParameter ("global.dryWet", 10.0f);

    processor.restoreState (juce::ValueTree ("NotOurs"));
    // A tree with another type or an invalid tree is ignored, so dryWet stays at 10.
    processor.restoreState ({});
    EXPECT_FLOAT_EQ (rawValue ("global.dryWet"), 10.0f);

    processor.restoreState (stored);
    // 100 and 8 are the values held when the tree was copied; the bank snapshot is rebuilt as
    // well.
    EXPECT_FLOAT_EQ (rawValue ("global.dryWet"), 100.0f);
    EXPECT_FLOAT_EQ (rawValue ("crush.bits"), 8.0f);
    EXPECT_FLOAT_EQ (snapshot (0, crushBits), 8.0f);

    // The live tree is a copy: editing it leaves the caller's tree alone.
    setParameter ("global.dryWet", 60.0f);
    processor.apvts.copyState();
    EXPECT_NE (stored.getChildWithProperty ("id", "global.dryWet").getProperty ("value").toString(), "60.0");
}

TEST_F (UndoRedoTest, FirstToggleKeepsTheSoundAndSecondSwitchesBack)
{
    setParameter ("ringmod.freq", 500.0f);
    // The first toggle copies the current sound into B and pushes one undo entry.
    processor.toggleAB();

    EXPECT_TRUE (processor.abIsB);
    EXPECT_EQ (processor.undoStack.size(), 1u);
    EXPECT_FLOAT_EQ (rawValue ("ringmod.freq"), 500.0f);
    EXPECT_FLOAT_EQ (snapshot (0, ringmodFreq), 500.0f);

    setParameter ("ringmod.freq", 900.0f);
    // Switching back loads A's 500 and keeps 900 in B.
    processor.toggleAB();
    EXPECT_FALSE (processor.abIsB);
    EXPECT_FLOAT_EQ (rawValue ("ringmod.freq"), 500.0f);

    processor.toggleAB();
    EXPECT_FLOAT_EQ (rawValue ("ringmod.freq"), 900.0f);
    // Each of the three toggles pushed one entry.
    EXPECT_EQ (processor.undoStack.size(), 3u);
}

TEST_F (UndoRedoTest, CopyCurrentToOtherMakesTheNextToggleLoadIt)
{
    setParameter ("tape.curve", 10.0f);
    // The other side now holds 10, so the next toggle loads it in place of the 90 written
    // afterwards.
    processor.copyCurrentToOther();
    setParameter ("tape.curve", 90.0f);

    processor.toggleAB();
    EXPECT_FLOAT_EQ (rawValue ("tape.curve"), 10.0f);
    processor.toggleAB();
    EXPECT_FLOAT_EQ (rawValue ("tape.curve"), 90.0f);
}
} // namespace
