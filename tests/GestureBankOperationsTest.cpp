/*
 * Tests the GestureBank operations that act on whole slots and banks: clearing, copying and
 * pasting slots and banks, the generate-lock mask, names, pad keys, colours and the stutter
 * division label. Each slot has three places where its values live: an atomic per-field snapshot,
 * a GESTURE child node in the state tree, and the live parameters when the slot is pushed. The
 * tests check which of these each operation changes. Slots are numbered absolutely, 16 per bank,
 * and many calls take an index that is relative to the active bank. Edits that have not yet been
 * written to a node still count as the slot's values when copying or pasting.
 */
#include "engine/GestureBank.h"
#include "engine/ModuleTables.h"
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace vx::fields;

// Owns a whole processor and works on its bank, so each test starts from a freshly built bank.
class GestureBankOperationsTest : public ::testing::Test
{
protected:
    KelpwickProcessor processor;
    GestureBank& bank = processor.bank;

    juce::RangedAudioParameter& parameter (int field)
    {
        // defs is indexed by field number and gives the parameter id. The returned pointer is
        // dereferenced without a check.
        return *processor.apvts.getParameter (defs[(size_t) field].id);
    }

    void setParameter (const char* id, float value)
    {
        kelpwick::testing::setPlain (processor, id, value);
    }

    float rawValue (int field) { return processor.apvts.getRawParameterValue (defs[(size_t) field].id)->load(); }
    float snapshot (int slot, int field) { return bank.snapshots[(size_t) slot][(size_t) field].load(); }
    juce::ValueTree node (int slot) { return bank.getGesturesTree().getChild (slot); }
    // Reads the node property whose name treePropertyName gives for the field, such as
    // "gate_depth".
    float nodeValue (int slot, int field) { return (float) node (slot).getProperty (treePropertyName (field)); }

    /** Every module on and every field away from its default, in range. */
    void scramble (int slot)
    {
        for (int i = 0; i < kNumFields; ++i)
        {
            const auto& range = parameter (i).getNormalisableRange();
            // Each field is set 37% of the way across its parameter range; for a 0..100 range that
            // is 37.
            bank.snapshots[(size_t) slot][(size_t) i].store (range.start + 0.37f * (range.end - range.start));
        }

        // The first field of each module range is that module's on switch.
        for (const auto& module : kModuleRanges)
            bank.snapshots[(size_t) slot][(size_t) module.first].store (1.0f);

        // Writes the slot to its node as well, so the snapshot and the tree agree before the
        // operation under test.
        bank.writeSlotToTreeAt (slot);
    }

    std::array<float, kNumFields> copyOf (int slot)
    {
        // Copies the values out as plain floats so that they stay fixed after the slot is changed.
        std::array<float, kNumFields> values {};

        for (int i = 0; i < kNumFields; ++i)
            values[(size_t) i] = snapshot (slot, i);

        return values;
    }
};

TEST_F (GestureBankOperationsTest, ClearingSparesLockedModulesOnly)
{
    const int masks[] = { 0, 1, 8, 0x0a5, 0x800, 0xfff };

    for (const auto mask : masks)
    {
        // Bit m of the lock mask protects module m. For example, 0x0a5 locks modules 0, 2, 5 and
        // 7.
        processor.apvts.state.setProperty ("generateLocks", mask, nullptr);
        scramble (5);
        const auto before = copyOf (5);
        bank.clearSlotAt (5);

        for (int module = 0; module < kNumModules; ++module)
        {
            const auto range = kModuleRanges[(size_t) module];
            const bool locked = (mask & (1 << module)) != 0;

            for (int field = range.first; field <= range.last; ++field)
            {
                const auto expected =
                    locked ? before[(size_t) field] : (field == range.first ? 0.0f : defs[(size_t) field].defaultValue);
                EXPECT_EQ (snapshot (5, field), expected) << "mask " << mask << " field " << field;
            }
        }

        // Fields from motionTarget onward are outside every module range and reset whatever the
        // mask is.
        for (int field = motionTarget; field < kNumFields; ++field)
            EXPECT_EQ (snapshot (5, field), defs[(size_t) field].defaultValue) << "mask " << mask;
    }
}

TEST_F (GestureBankOperationsTest, ClearSelectedWritesAndPushes)
{
    bank.selectSlot (2);
    scramble (2);
    bank.pushSlotToParams (2);
    // Clearing the selected slot writes its node and pushes it to the parameters. The push is not
    // recorded as an edit, so nothing is left pending.
    bank.clearSelected();

    EXPECT_EQ (nodeValue (2, stutterOn), 0.0f);
    EXPECT_EQ (nodeValue (2, filterCutoff), 1200.0f);
    EXPECT_EQ (rawValue (stutterOn), 0.0f);
    EXPECT_FALSE (bank.hasPendingEdits());
}

TEST_F (GestureBankOperationsTest, ClearBankTouchesOnlyThatBankAndPushesOnlyWhenActive)
{
    scramble (0);
    scramble (15);
    scramble (16);
    scramble (47);
    bank.pushSlotToParams (0);

    // Bank 2 covers slots 32..47. Slot 16 in bank 1 keeps its scrambled value.
    bank.clearBank (2);
    EXPECT_EQ (nodeValue (47, stutterOn), 0.0f);
    EXPECT_EQ (snapshot (16, stutterOn), 1.0f);
    // Parameters only follow a clear of the active bank, and bank 0 still holds slot 0's pushed
    // values.
    EXPECT_NE (rawValue (gateDepth), 100.0f); // bank 0 is active: no push

    // Slot 15 is cleared and the parameters are pushed back to defaults, yet slot 16 keeps its
    // scrambled value.
    bank.clearAll();
    EXPECT_EQ (nodeValue (15, stutterOn), 0.0f);
    EXPECT_EQ (rawValue (gateDepth), 100.0f);
    EXPECT_EQ (snapshot (16, stutterOn), 1.0f);

    // Bank 99 is accepted without failing; slot 63 reads 0 for its stutter switch afterwards.
    bank.clearBank (99);
    EXPECT_EQ (snapshot (63, stutterOn), 0.0f);
}

TEST_F (GestureBankOperationsTest, CopiedSlotPastedElsewhereKeepsTheTargetsNameAndColour)
{
    node (9).setProperty ("name", "Big Drop", nullptr);
    scramble (4);
    bank.copySlotToClipboard (4);
    ASSERT_TRUE (bank.slotClipboard.isValid());
    // The clipboard carries field values only. Name and colour stay with the slot.
    EXPECT_FALSE (bank.slotClipboard.hasProperty ("name"));
    EXPECT_FALSE (bank.slotClipboard.hasProperty ("colour"));

    bank.pasteClipboardToSlot (9);
    EXPECT_EQ (bank.getName (9), "Big Drop");
    // Slot 9 keeps colour 9; the colour of a slot equals its index within its bank.
    EXPECT_EQ ((int) node (9).getProperty ("colour"), 9);

    for (int i = 0; i < kNumFields; ++i)
        EXPECT_EQ (snapshot (9, i), snapshot (4, i)) << i;
}

TEST_F (GestureBankOperationsTest, CopyingASlotTakesItsUnflushedEdit)
{
    bank.selectSlot (6);
    // The edit reaches only the snapshot and the pending mask, not the node, yet the copy still
    // includes it.
    setParameter ("reverb.damp", 12.0f);
    bank.copySlotToClipboard (6);
    EXPECT_FLOAT_EQ ((float) bank.slotClipboard.getProperty ("reverb_damp"), 12.0f);
}

TEST_F (GestureBankOperationsTest, PasteOfAnOlderNodeLeavesMissingFieldsAndPushesTheSelectedSlot)
{
    juce::ValueTree older ("GESTURE");
    older.setProperty ("filter_cutoff", 321.0, nullptr);
    // Each odd value is sanitised on paste. NaN pitch loads as −12, and a division of 40 is
    // limited to 6, as the expectations below show.
    older.setProperty ("pitch_semitones", std::numeric_limits<double>::quiet_NaN(), nullptr);
    older.setProperty ("stutter_division", 40.0, nullptr);
    bank.slotClipboard = older;

    // An edit still waiting for the timer must survive in the fields the clipboard lacks.
    setParameter ("gate.depth", 22.0f);
    bank.pasteClipboardToSlot (0);

    EXPECT_FLOAT_EQ (snapshot (0, filterCutoff), 321.0f);
    // gate_depth is not in the clipboard, so the pending edit of 22 stays.
    EXPECT_FLOAT_EQ (snapshot (0, gateDepth), 22.0f);
    EXPECT_FLOAT_EQ (snapshot (0, pitchSemitones), -12.0f);
    EXPECT_FLOAT_EQ (snapshot (0, stutterDivision), 6.0f);
    EXPECT_FLOAT_EQ (nodeValue (0, pitchSemitones), -12.0f);
    // Slot 0 is selected, so the paste also pushes it to the parameters.
    EXPECT_FLOAT_EQ (rawValue (filterCutoff), 321.0f);
}

TEST_F (GestureBankOperationsTest, PasteWithEmptyClipboardOrMissingNodeDoesNothing)
{
    const auto before = processor.apvts.copyState().toXmlString();
    bank.pasteClipboardToSlot (3);
    bank.pasteBankFromClipboard (1);
    // With neither clipboard filled, both pastes leave the whole state unchanged.
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);

    scramble (1);
    bank.copySlotToClipboard (1);
    bank.getGesturesTree().removeChild (63, nullptr);
    bank.setActiveBank (3);
    // Index 15 in bank 3 is absolute slot 63. Its node was removed, so the paste writes nothing
    // and the snapshot keeps its default.
    bank.pasteClipboardToSlot (15);
    EXPECT_EQ (snapshot (63, gateDepth), 100.0f);
}

TEST_F (GestureBankOperationsTest, CopyingABankTakesEveryPendingEdit)
{
    bank.selectSlot (3);
    setParameter ("crush.mix", 10.0f);
    bank.selectSlot (5);
    setParameter ("crush.mix", 20.0f);

    // Slots 3 and 5 both have pending edits, and the copy takes both, not only the selected
    // slot's.
    bank.copyBankToClipboard (0);
    ASSERT_TRUE (bank.hasBankClipboard);
    EXPECT_FLOAT_EQ ((float) bank.bankClipboard[3].getProperty ("crush_mix"), 10.0f);
    EXPECT_FLOAT_EQ ((float) bank.bankClipboard[5].getProperty ("crush_mix"), 20.0f);
    EXPECT_FALSE (bank.bankClipboard[3].hasProperty ("name"));

    bank.pasteBankFromClipboard (2);
    EXPECT_FLOAT_EQ (snapshot (35, crushMix), 10.0f);
    EXPECT_FLOAT_EQ (snapshot (37, crushMix), 20.0f);
    // Slot 35 is index 3 in bank 2 and keeps its own name, D#1.
    EXPECT_EQ (bank.getGesturesTree().getChild (35).getProperty ("name").toString(), "D#1");
}

TEST_F (GestureBankOperationsTest, CopyOfAnotherBankTakesItsNodesAsTheyStand)
{
    bank.snapshots[20][driveMix].store (5.0f); // snapshot only, not written
    bank.copyBankToClipboard (1);
    // Slot 20 is entry 4 of bank 1. Its unwritten snapshot change is not taken; the node's default
    // of 100 is.
    EXPECT_FLOAT_EQ ((float) bank.bankClipboard[4].getProperty ("drive_mix"), 100.0f);
}

TEST_F (GestureBankOperationsTest, BankPasteSkipsEmptyEntriesAndPushesTheActiveBank)
{
    scramble (16);
    bank.copyBankToClipboard (1);
    // An empty entry is skipped, so slot 0 keeps its own values.
    bank.bankClipboard[0] = {};
    bank.bankClipboard[2].setProperty ("gate_depth", 3.0, nullptr);

    bank.pasteBankFromClipboard (0);
    EXPECT_EQ (snapshot (0, stutterOn), 1.0f);
    EXPECT_EQ (snapshot (0, gateDepth), 100.0f);
    EXPECT_EQ (snapshot (2, gateDepth), 3.0f);

    bank.selectSlot (2);
    bank.bankClipboard[2].setProperty ("gate_depth", 4.0, nullptr);
    // A bank of −3 pastes into bank 0 here. Bank 0 is active, so the selected slot 2 is pushed and
    // gate.depth reads 4.
    bank.pasteBankFromClipboard (-3);
    EXPECT_EQ (rawValue (gateDepth), 4.0f);
}

TEST_F (GestureBankOperationsTest, LockMask)
{
    EXPECT_EQ (bank.getGenerateLocks(), 0);
    bank.setGenerateLock (3, true);
    // Lock 3 sets bit 3, which is the value 8.
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("generateLocks"), 8);
    bank.setGenerateLock (11, true);
    bank.setGenerateLock (12, true);
    bank.setGenerateLock (-1, true);
    // Lock indexes 12, −1 and 31 are ignored. Only bits 3 and 11 are set, giving 8 | 2048.
    bank.setGenerateLock (31, true);
    EXPECT_EQ (bank.getGenerateLocks(), 8 | 2048);
    bank.setGenerateLock (3, false);
    EXPECT_EQ (bank.getGenerateLocks(), 2048);

    processor.apvts.state.setProperty ("generateLocks", "nan", nullptr);
    // A property that is not a number reads as a mask of 0.
    EXPECT_EQ (bank.getGenerateLocks(), 0);
}

TEST_F (GestureBankOperationsTest, NamesPadKeysAndColour)
{
    EXPECT_EQ (bank.getName (0), "C1");
    EXPECT_EQ (bank.getName (15), "D#2");
    // Index 40 reads the same name as 15, the last slot of the bank.
    EXPECT_EQ (bank.getName (40), "D#2");
    node (7).removeProperty ("name", nullptr);
    // With the name removed, the slot falls back to the note name for its index; index 7 is G1.
    EXPECT_EQ (bank.getName (7), "G1");

    bank.setActiveBank (1);
    node (16 + 7).setProperty ("name", "Riser", nullptr);
    // Names are read from the active bank, so index 7 in bank 1 is node 23.
    EXPECT_EQ (bank.getName (7), "Riser");

    EXPECT_EQ (bank.getPadKeyCode (0), 'Q');
    EXPECT_EQ (bank.getPadKeyCode (15), 80);
    // 80 and 81 are the codes for 'P' and 'Q'. Index −4 reads the same key as index 0.
    EXPECT_EQ (bank.getPadKeyCode (-4), 81);
    bank.setPadKeyCode (2, 'W');
    EXPECT_EQ (bank.getPadKeyCode (2), 'W');
    // Each pad key is stored on the state root as "padKey" followed by the index.
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("padKey2"), 'W');

    EXPECT_EQ (bank.getColour (3), juce::Colour (0xff9d9e9b));
}

TEST_F (GestureBankOperationsTest, DivisionTextTable)
{
    struct Case
    {
        float division, type, reverse;
        std::vector<int> onFields;
        int step;
        const char* expected;
    };

    // Division d reads as 1/2^d, from 0 (1/1) up to 6 (1/64), after adding step and clamping to
    // 0..6. For example, 3 + 5 = 8 clamps to 6, giving 1/64. Type 1 adds ".", type 2 adds "T", and
    // type 7 adds nothing. Reverse adds " R". Modules that are on appear as letters in brackets,
    // in a fixed order whatever order they are listed in, and the stutter switch adds no letter.
    const Case cases[] = {
        { 3, 0, 0, {}, 0, "1/8" },
        { 3, 1, 1, { gateOn, delayOn }, 0, "1/8. R  [GD]" },
        { 3, 0, 0, {}, 5, "1/64" },
        { 3, 0, 0, {}, -9, "1/1" },
        { 6, 2, 0, {}, std::numeric_limits<int>::max(), "1/64T" },
        { 0, 0, 0, {}, std::numeric_limits<int>::min(), "1/1" },
        { 4, 0, 0, { stutterOn }, 0, "1/16" },
        { 2, 7, 0, {}, 1, "1/8" },
        { 4,
          0,
          1,
          { ringmodOn, gateOn, driveOn, flangerOn, divideOn, reverbOn, tapeOn, crushOn, filterOn, pitchOn },
          0,
          "1/16 R  [GPFCTRHLOM]" },
    };

    for (const auto& row : cases)
    {
        // The cases write straight into the selected slot's snapshot. All module switches are
        // turned off first so that no letters carry over from the previous case.
        auto& slot = bank.snapshots[(size_t) bank.selectedAbsoluteSlot()];

        for (const auto& module : kModuleRanges)
            slot[(size_t) module.first].store (0.0f);

        slot[stutterDivision].store (row.division);
        slot[stutterDivisionType].store (row.type);
        slot[stutterReverse].store (row.reverse);

        for (auto field : row.onFields)
            slot[(size_t) field].store (1.0f);

        EXPECT_EQ (bank.getDivisionText (0, row.step), row.expected);
    }
}

TEST_F (GestureBankOperationsTest, DivisionTextReadsTheActiveBank)
{
    // Slot 50 is index 2 in bank 3.
    bank.snapshots[16 * 3 + 2][stutterDivision].store (5.0f);
    bank.setActiveBank (3);
    EXPECT_EQ (bank.getDivisionText (2, 0), "1/32");
    // Index 99 reads the bank's last slot, whose division is still at its default and gives 1/8.
    EXPECT_EQ (bank.getDivisionText (99, 0), "1/8");
}
} // namespace
