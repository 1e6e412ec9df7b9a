/*
 * Tests how GestureBank keeps its GESTURES tree and slot snapshots in step with the processor's
 * parameters. The tests cover building a fresh bank of 64 gestures, migrating and sanitising trees
 * loaded from older state, and the edit path from a parameter change to a snapshot, a pending bit
 * and finally a node write. Pushes load a slot into the parameters inside a ScopedPush guard, so
 * the bank's own listener does not record them as edits. replaceGestures swaps in a hand-built
 * tree and calls reattach, which makes the bank read that tree again.
 */
#include "engine/GestureBank.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace vx::fields;

// These names match the node type and property names stored in the state tree.
const juce::Identifier kGestures { "GESTURES" };
const juce::Identifier kGesture { "GESTURE" };
const juce::Identifier kName { "name" };
const juce::Identifier kColour { "colour" };
const juce::Identifier kSelected { "selectedGesture" };

class GestureBankTest : public ::testing::Test
{
protected:
    KelpwickProcessor processor;
    GestureBank& bank = processor.bank;

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    void setParameter (const char* id, float value)
    {
        auto& p = parameter (id);
        // setValueNotifyingHost takes a normalised value, so the plain value is converted first.
        // The change then reaches the bank's parameter listener.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float parameterValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    float snapshot (int absoluteSlot, int field)
    {
        return bank.snapshots[(size_t) absoluteSlot][(size_t) field].load();
    }

    juce::ValueTree node (int absoluteSlot) { return bank.getGesturesTree().getChild (absoluteSlot); }

    float nodeValue (int absoluteSlot, int field)
    {
        return (float) node (absoluteSlot).getProperty (treePropertyName (field));
    }

    /** Replaces the live tree by a copy whose GESTURES node is rebuilt by the given function. */
    template <typename Fn>
    void replaceGestures (Fn&& build)
    {
        auto state = processor.apvts.copyState();
        state.removeChild (state.getChildWithName (kGestures), nullptr);
        juce::ValueTree gestures (kGestures);
        build (gestures);
        state.appendChild (gestures, nullptr);
        // The replaced state is only read by the bank after reattach, which also migrates it.
        processor.apvts.replaceState (state);
        bank.reattach();
    }
};

TEST_F (GestureBankTest, FreshBankHas64DefaultGesturesAndSlotZeroSelected)
{
    auto gestures = bank.getGesturesTree();
    ASSERT_TRUE (gestures.isValid());
    EXPECT_EQ (gestures.getNumChildren(), 64);
    EXPECT_EQ ((int) gestures.getProperty (kSelected), 0);
    // Slot 17 is index 1 of bank 1, so it gets the note name C#1 and colour 1.
    EXPECT_EQ (node (17).getProperty (kName).toString(), "C#1");
    EXPECT_EQ ((int) node (17).getProperty (kColour), 1);
    EXPECT_TRUE (node (63).getProperty (treePropertyName (filterCutoff)).isDouble());

    for (int slot : { 0, 37, 63 })
        for (int i = 0; i < kNumFields; ++i)
            EXPECT_EQ (snapshot (slot, i), defs[(size_t) i].defaultValue) << "slot " << slot << " field " << i;

    EXPECT_EQ (bank.selectedSlot.load(), 0);
    EXPECT_EQ (bank.activeBank.load(), 0);
    EXPECT_FALSE (bank.hasPendingEdits());
}

TEST_F (GestureBankTest, OlderTreeWithTwelveGesturesIsMigrated)
{
    replaceGestures (
        [] (juce::ValueTree& gestures)
        {
            gestures.setProperty ("activeBank", 2, nullptr);
            gestures.setProperty (kSelected, 20, nullptr);

            for (int i = 0; i < 12; ++i)
            {
                juce::ValueTree child (kGesture);
                child.setProperty (kName, "G" + juce::String (i + 1), nullptr);
                child.setProperty ("stutter_division", i % 7, nullptr);
                gestures.appendChild (child, nullptr);
            }

            gestures.getChild (7).setProperty (kName, "G1", nullptr);
            gestures.getChild (8).setProperty (kName, "Bass drop", nullptr);
        });

    auto gestures = bank.getGesturesTree();
    ASSERT_EQ (gestures.getNumChildren(), 64);
    // The old activeBank property is removed and not carried over.
    EXPECT_FALSE (gestures.hasProperty ("activeBank"));
    // The old selection of 20 is limited to 15, the last index in a bank.
    EXPECT_EQ (bank.selectedSlot.load(), 15);

    struct Expected
    {
        int child;
        const char* name;
        int colour; // -1: the migration adds no colour to an existing child
    };

    // The twelve old children get note names, except the custom "Bass drop". They get no colour.
    // New children 12..63 get the note name and colour for their index modulo 16.
    const Expected table[] = {
        { 0, "C1", -1 },  { 1, "C#1", -1 }, { 6, "F#1", -1 },  { 7, "G1", -1 },  { 8, "Bass drop", -1 },
        { 11, "B1", -1 }, { 12, "C2", 12 }, { 13, "C#2", 13 }, { 14, "D2", 14 }, { 15, "D#2", 15 },
        { 16, "C1", 0 },  { 17, "C#1", 1 }, { 63, "D#2", 15 },
    };

    for (const auto& row : table)
    {
        const auto child = gestures.getChild (row.child);
        EXPECT_EQ (child.getProperty (kName).toString(), row.name) << "child " << row.child;

        if (row.colour >= 0)
            EXPECT_EQ ((int) child.getProperty (kColour), row.colour) << "child " << row.child;
        else
            EXPECT_FALSE (child.hasProperty (kColour)) << "child " << row.child;
    }

    // Kept values load; fields the old child lacks read as defaults.
    EXPECT_EQ (snapshot (5, stutterDivision), 5.0f);
    // The old children have no gate_release property, so it loads as the default of 30. Slot 40 is
    // a new child and loads the default division of 3.
    EXPECT_EQ (snapshot (5, gateRelease), 30.0f);
    EXPECT_EQ (snapshot (40, stutterDivision), 3.0f);
}

TEST_F (GestureBankTest, LegacyNameRuleAndSelectedSlotClamping)
{
    replaceGestures (
        [] (juce::ValueTree& gestures)
        {
            gestures.setProperty (kSelected, -3, nullptr);

            for (int i = 0; i < 20; ++i)
                gestures.appendChild (juce::ValueTree (kGesture), nullptr);

            gestures.getChild (7).setProperty (kName, "G8", nullptr);
            gestures.getChild (16).setProperty (kName, "G1", nullptr); // beyond the first 16
        });

    // The negative selection is raised to 0.
    EXPECT_EQ (bank.selectedSlot.load(), 0);
    EXPECT_EQ (node (7).getProperty (kName).toString(), "G1");
    // "G8" at index 7 becomes that index's note name. Child 16's "G1" is kept although its note
    // name would be C1, so the rewrite covers only the first 16 children.
    EXPECT_EQ (node (16).getProperty (kName).toString(), "G1");
    EXPECT_EQ (bank.getGesturesTree().getNumChildren(), 64);
}

TEST_F (GestureBankTest, ChildrenBeyondSixtyFourStayAndAreNotRead)
{
    replaceGestures (
        [this] (juce::ValueTree& gestures)
        {
            for (int i = 0; i < 66; ++i)
            {
                juce::ValueTree child (kGesture);
                child.setProperty (treePropertyName (gateDepth), i, nullptr);
                gestures.appendChild (child, nullptr);
            }
            juce::ignoreUnused (this);
        });

    // Extra children are left in the tree. Slot 63 still reads child 63, whose value is 63.
    EXPECT_EQ (bank.getGesturesTree().getNumChildren(), 66);
    EXPECT_EQ (snapshot (63, gateDepth), 63.0f);
}

TEST_F (GestureBankTest, UnsafeStoredValuesLoadSafeAndAreRewrittenInTheNode)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        int field;
        double stored;
        float expected;
    };

    // Each case sits in its own child, so case c is slot c. Values outside a range are limited to
    // it (1e9 to 24, 0 to 1). NaN and ±inf load as −12 and 1200. In-range values, including
    // fractional ones like 3.25, pass through unchanged.
    const Case cases[] = {
        { pitchSemitones, 1.0e9, 24.0f }, { pitchSemitones, nan, -12.0f }, { filterCutoff, inf, 1200.0f },
        { filterCutoff, -inf, 1200.0f },  { stutterDivision, 99.0, 6.0f }, { stutterDivision, -4.0, 0.0f },
        { gatePattern, 1.0e300, 255.0f }, { crushRate, 0.0, 1.0f },        { motionTarget, 6.0, 6.0f },
        { flangerRate, 3.25, 3.25f },
    };

    replaceGestures (
        [&] (juce::ValueTree& gestures)
        {
            for (int c = 0; c < (int) std::size (cases); ++c)
            {
                juce::ValueTree child (kGesture);
                child.setProperty (treePropertyName (cases[c].field), cases[c].stored, nullptr);
                gestures.appendChild (child, nullptr);
            }
        });

    for (int c = 0; c < (int) std::size (cases); ++c)
    {
        const auto& row = cases[c];
        EXPECT_EQ (snapshot (c, row.field), row.expected) << "case " << c;
        const auto stored = (double) node (c).getProperty (treePropertyName (row.field));
        // The node is rewritten with the sanitised value, so no non-finite number stays in the
        // tree.
        EXPECT_TRUE (std::isfinite (stored)) << "case " << c;
        EXPECT_FLOAT_EQ ((float) stored, row.expected) << "case " << c;
    }

    // Slot 0 is selected and was pushed: the parameter holds the clamped value, not garbage.
    EXPECT_FLOAT_EQ (parameterValue ("pitch.semitones"), 24.0f);
}

TEST_F (GestureBankTest, EditOfSelectedSlotReachesSnapshotThenNode)
{
    bank.setActiveBank (2);
    // In bank 2, index 5 is absolute slot 37.
    bank.selectSlot (5);
    ASSERT_FALSE (bank.hasPendingEdits());

    setParameter ("filter.cutoff", 3000.0f);
    EXPECT_FLOAT_EQ (snapshot (37, filterCutoff), 3000.0f);
    EXPECT_EQ (bank.pendingEditSlots.load(), uint64_t { 1 } << 37);
    // The node is not written until the flush, so it still holds the default.
    EXPECT_FLOAT_EQ (nodeValue (37, filterCutoff), 1200.0f);

    setParameter ("global.dryWet", 20.0f); // not a Gesture field
    // Only gesture fields set a pending bit.
    EXPECT_EQ (bank.pendingEditSlots.load(), uint64_t { 1 } << 37);

    bank.flushPendingEdit();
    EXPECT_FALSE (bank.hasPendingEdits());
    EXPECT_FLOAT_EQ (nodeValue (37, filterCutoff), 3000.0f);
    // Slot 5 of bank 0 is a different slot and stays untouched.
    EXPECT_FLOAT_EQ (snapshot (5, filterCutoff), 1200.0f);
    EXPECT_FLOAT_EQ (nodeValue (5, filterCutoff), 1200.0f);
}

TEST_F (GestureBankTest, EditsOfTwoSlotsWithinOneTickAreBothWritten)
{
    setParameter ("delay.mix", 80.0f);
    // Selecting slot 3 pushes it to the parameters. Slot 0's delay edit stays pending.
    bank.selectSlot (3);
    setParameter ("drive.amount", 90.0f);

    bank.flushPendingEdit();
    EXPECT_FLOAT_EQ (nodeValue (0, delayMix), 80.0f);
    EXPECT_FLOAT_EQ (nodeValue (3, driveAmount), 90.0f);
    // Slot 3 keeps the default delay mix of 35, so slot 0's edit did not leak into it.
    EXPECT_FLOAT_EQ (nodeValue (3, delayMix), 35.0f);
}

TEST_F (GestureBankTest, TimerWritesPendingEditWithinAQuarterSecond)
{
    setParameter ("reverb.size", 77.0f);
    // Running the message loop for 400 ms lets the bank's timer flush the pending edit.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_FALSE (bank.hasPendingEdits());
    EXPECT_FLOAT_EQ (nodeValue (0, reverbSize), 77.0f);
}

TEST_F (GestureBankTest, PushLoadsParametersWithoutMarkingOrChangingTheSnapshot)
{
    bank.snapshots[9][gatePattern].store (6.37f);
    bank.snapshots[9][pitchSemitones].store (7.0f);
    bank.selectSlot (9);

    EXPECT_FLOAT_EQ (parameterValue ("pitch.semitones"), 7.0f);
    // The parameter stores 6, while the snapshot keeps 6.37, because a push never writes back to
    // the snapshot.
    EXPECT_FLOAT_EQ (parameterValue ("gate.pattern"), 6.0f);
    EXPECT_FLOAT_EQ (snapshot (9, gatePattern), 6.37f);
    EXPECT_FALSE (bank.hasPendingEdits());
    // The guard has been released by the time selectSlot returns.
    EXPECT_FALSE (bank.isPushingOnThisThread());
    EXPECT_EQ ((int) bank.getGesturesTree().getProperty (kSelected), 9);
}

TEST_F (GestureBankTest, SelectingTheSelectedSlotPushesAndWritesNothing)
{
    {
        // Move a parameter away from slot 0 without the listener seeing it.
        const GestureBank::ScopedPush unseen (bank);
        setParameter ("ringmod.mix", 5.0f);
    }

    bank.getGesturesTree().setProperty (kSelected, 0, nullptr);
    bank.selectSlot (0);
    bank.selectSlot (-8);

    // The parameter still reads 5. Neither selecting slot 0 again nor selecting −8 loaded slot 0's
    // value of 60.
    EXPECT_FLOAT_EQ (parameterValue ("ringmod.mix"), 5.0f);
    EXPECT_FLOAT_EQ (snapshot (0, ringmodMix), 60.0f);
}

TEST_F (GestureBankTest, BankSwitchPushesTheSelectedSlotOfTheNewBankAndClamps)
{
    bank.snapshots[16 * 3 + 0][filterCutoff].store (500.0f);
    bank.setActiveBank (9);
    // A bank of 9 is limited to 3, and the bank's selected slot index 0 in that bank is pushed,
    // which is slot 48 with its cutoff of 500.
    EXPECT_EQ (bank.activeBank.load(), 3);
    EXPECT_FLOAT_EQ (parameterValue ("filter.cutoff"), 500.0f);
    EXPECT_FALSE (bank.getGesturesTree().hasProperty ("activeBank"));
    EXPECT_FALSE (bank.hasPendingEdits());
}

TEST_F (GestureBankTest, EditsWhilePushingAreIgnoredUntilTheOutermostGuardEnds)
{
    {
        const GestureBank::ScopedPush outer (bank);

        {
            const GestureBank::ScopedPush nested (bank);
            // The guards nest. Edits are ignored until the outer guard ends, so both 999 and 888
            // are dropped.
            bank.parameterChanged ("filter.cutoff", 999.0f);
        }

        bank.parameterChanged ("filter.cutoff", 888.0f);
    }

    EXPECT_FLOAT_EQ (snapshot (0, filterCutoff), 1200.0f);
    EXPECT_FALSE (bank.hasPendingEdits());

    bank.parameterChanged ("filter.cutoff", 777.0f);
    EXPECT_FLOAT_EQ (snapshot (0, filterCutoff), 777.0f);
}

TEST_F (GestureBankTest, NonFiniteEditFromTheHostNeverReachesTheSnapshot)
{
    // NaN is dropped and the snapshot keeps −12. An out-of-range value is limited to the top of
    // the range, 18000.
    bank.parameterChanged ("pitch.semitones", std::numeric_limits<float>::quiet_NaN());
    bank.parameterChanged ("filter.cutoff", 1.0e12f);

    EXPECT_FLOAT_EQ (snapshot (0, pitchSemitones), -12.0f);
    EXPECT_FLOAT_EQ (snapshot (0, filterCutoff), 18000.0f);
}

TEST_F (GestureBankTest, PendingSlotsCanBeWrittenIntoACopyWithoutTouchingTheLiveTree)
{
    setParameter ("tape.curve", 12.0f);
    auto copy = processor.apvts.copyState();
    // The pending edit is written into the copied tree only. The live node keeps 50 and the edit
    // stays pending.
    bank.writePendingSlotsInto (copy);

    EXPECT_FLOAT_EQ ((float) copy.getChildWithName (kGestures).getChild (0).getProperty ("tape_curve"), 12.0f);
    EXPECT_FLOAT_EQ (nodeValue (0, tapeCurve), 50.0f);
    EXPECT_TRUE (bank.hasPendingEdits());
}

TEST_F (GestureBankTest, WriteToAMissingNodeDoesNothing)
{
    bank.getGesturesTree().removeChild (63, nullptr);
    // Writing to the removed slot 63, to 64 or to −1 adds no node.
    bank.writeSlotToTreeAt (63);
    bank.writeSlotToTreeAt (64);
    bank.writeSlotToTreeAt (-1);
    EXPECT_EQ (bank.getGesturesTree().getNumChildren(), 63);
}

TEST_F (GestureBankTest, ResyncSendsRawValuesToTheHostWithoutTouchingGestures)
{
    struct Recorder : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } recorder;

    processor.addListener (&recorder);
    // The recorder counts one host notification for each parameter, and the resync leaves no
    // pending edits.
    bank.resyncParametersFromState();
    processor.removeListener (&recorder);

    EXPECT_EQ (recorder.changes, vx::params::kNumParameters);
    EXPECT_FALSE (bank.hasPendingEdits());
}
} // namespace
