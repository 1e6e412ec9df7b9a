// A GESTURES node may hold children of other types before, between and after its GESTURE children:
// a later version may write them, and hand-edited files have them. Slot k is the k-th GESTURE
// child whatever stands around it, in every path that reads or writes a slot's node: the bank's
// load, the edit written back, copy and paste, the randomiser, clearing, undo and redo, state
// blocks saved and restored on the message thread and on a host's thread. The other children
// keep their places and their contents.
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>

namespace
{
using namespace vx::fields;

const juce::Identifier kGestures { "GESTURES" };
const juce::Identifier kGesture { "GESTURE" };

/** Children of GESTURES that are not slots, with the place each one takes among them. */
struct OtherChild
{
    int place;
    const char* type;
    const char* note;
};

constexpr OtherChild kOtherChildren[] = { { 0, "MORPH", "first" },
                                          { 1, "LAYER", "second" },
                                          { 13, "MORPH", "between slots 10 and 11" },
                                          { 67, "SCENE", "after every slot" } };

/** A state block of a later version: 64 Gestures, each with values and a name of its own, among the
    other children above. */
juce::MemoryBlock laterVersionsBlock()
{
    juce::XmlElement root ("VexlineState");
    auto* gestures = root.createNewChildElement (kGestures.toString());
    gestures->setAttribute ("selectedGesture", 0);
    int slot = 0;

    for (int place = 0; place < 68; ++place)
    {
        const auto* other = std::find_if (std::begin (kOtherChildren), std::end (kOtherChildren),
                                          [place] (const OtherChild& c) { return c.place == place; });

        if (other != std::end (kOtherChildren))
        {
            gestures->createNewChildElement (other->type)->setAttribute ("note", other->note);
            continue;
        }

        auto* gesture = gestures->createNewChildElement (kGesture.toString());
        gesture->setAttribute ("name", "Slot " + juce::String (slot));
        gesture->setAttribute (treePropertyName (filterCutoff), 100.0 + 10.0 * slot);
        gesture->setAttribute (treePropertyName (pitchSemitones), (double) (slot % 24) - 12.0);
        gesture->setAttribute (treePropertyName (stutterDivision), (double) (slot % 7));
        ++slot;
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

void restore (KelpwickProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock saveState (KelpwickProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** The slots as the bank plays them agree with the GESTURE children that hold them, and the other
    children are where they were, as they were. */
void expectSlotsInTheirNodes (KelpwickProcessor& processor, const juce::ValueTree& gestures)
{
    int slot = 0;

    for (int place = 0; place < gestures.getNumChildren(); ++place)
    {
        const auto child = gestures.getChild (place);
        const auto* other = std::find_if (std::begin (kOtherChildren), std::end (kOtherChildren),
                                          [place] (const OtherChild& c) { return c.place == place; });

        if (other != std::end (kOtherChildren))
        {
            EXPECT_TRUE (child.hasType (other->type)) << "place " << place;
            EXPECT_EQ (child["note"].toString(), other->note) << "place " << place;
            EXPECT_EQ (child.getNumProperties(), 1) << "place " << place;
            continue;
        }

        ASSERT_TRUE (child.hasType (kGesture)) << "place " << place;
        ASSERT_LT (slot, GestureBank::kNumSlots);

        // A field the node lacks plays its default.
        for (int field = 0; field < kNumFields; ++field)
        {
            const juce::Identifier property { treePropertyName (field) };
            const auto stored =
                child.hasProperty (property) ? (float) (double) child[property] : defs[(size_t) field].defaultValue;
            EXPECT_FLOAT_EQ (stored, processor.bank.snapshots[(size_t) slot][(size_t) field].load())
                << "slot " << slot << ", field " << field;
        }

        ++slot;
    }

    EXPECT_EQ (slot, GestureBank::kNumSlots);
}

void expectSlotsInTheirNodes (KelpwickProcessor& processor)
{
    processor.bank.flushPendingEdit();
    expectSlotsInTheirNodes (processor, processor.bank.getGesturesTree());
}

void expectSameSlots (KelpwickProcessor& a, KelpwickProcessor& b)
{
    for (int slot = 0; slot < GestureBank::kNumSlots; ++slot)
        for (int field = 0; field < kNumFields; ++field)
            ASSERT_EQ (a.bank.snapshots[(size_t) slot][(size_t) field].load(),
                       b.bank.snapshots[(size_t) slot][(size_t) field].load())
                << "slot " << slot << ", field " << field;
}
} // namespace

TEST (GestureSlotsAmongOtherChildren, EveryPathAddressesTheSameNodeForASlot)
{
    KelpwickProcessor processor;
    auto& bank = processor.bank;
    restore (processor, laterVersionsBlock());

    SCOPED_TRACE ("restored");
    EXPECT_EQ (bank.getName (0), "Slot 0");
    EXPECT_FLOAT_EQ (bank.snapshots[0][filterCutoff].load(), 100.0f);
    EXPECT_FLOAT_EQ (bank.snapshots[63][filterCutoff].load(), 730.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("filter.cutoff")->load(), 100.0f);
    expectSlotsInTheirNodes (processor);

    {
        SCOPED_TRACE ("an edit of slot 12 written back");
        bank.selectSlot (12);
        kelpwick::testing::setPlain (processor, "filter.cutoff", 5555.0f);
        expectSlotsInTheirNodes (processor);
        EXPECT_FLOAT_EQ ((float) (double) bank.getGesturesTree().getChild (15)[treePropertyName (filterCutoff)],
                         5555.0f);
    }
    {
        SCOPED_TRACE ("copy and paste of a slot and of a bank");
        bank.copySlotToClipboard (12);
        bank.pasteClipboardToSlot (1);
        EXPECT_FLOAT_EQ (bank.snapshots[1][filterCutoff].load(), 5555.0f);
        EXPECT_EQ (bank.getName (1), "Slot 1");
        bank.copyBankToClipboard (0);
        bank.pasteBankFromClipboard (3);
        EXPECT_FLOAT_EQ (bank.snapshots[48 + 12][filterCutoff].load(), 5555.0f);
        expectSlotsInTheirNodes (processor);
    }
    {
        SCOPED_TRACE ("randomised and cleared");
        processor.captureUndoSnapshot();
        bank.generateSelected (2);
        bank.regenerateBank (1, 1);
        expectSlotsInTheirNodes (processor);
        bank.selectSlot (0);
        bank.clearSelected();
        expectSlotsInTheirNodes (processor);
    }
    {
        SCOPED_TRACE ("undone and redone");
        ASSERT_TRUE (processor.undoState());
        EXPECT_FLOAT_EQ (bank.snapshots[12][filterCutoff].load(), 5555.0f);
        expectSlotsInTheirNodes (processor);
        ASSERT_TRUE (processor.redoState());
        expectSlotsInTheirNodes (processor);
    }
    {
        SCOPED_TRACE ("an edit still pending, saved on a host's thread");
        const auto saveOnHostThread = [&processor]
        {
            juce::MemoryBlock block;
            std::thread host ([&] { processor.getStateInformation (block); });
            host.join();
            return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        };

        // Host threads save the copy the message thread publishes as it runs: first, that copy.
        for (int tick = 0; tick < 1000; ++tick)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            const auto published = saveOnHostThread();

            if (published != nullptr && published->getChildByName ("GESTURES") != nullptr
                && published->getChildByName ("GESTURES")->getChildElement (0)->hasTagName ("MORPH"))
                break;
        }

        bank.selectSlot (9);
        kelpwick::testing::setPlain (processor, "pitch.semitones", 7.0f);
        const auto saved = saveOnHostThread();
        ASSERT_NE (saved, nullptr);
        expectSlotsInTheirNodes (processor, juce::ValueTree::fromXml (*saved->getChildByName ("GESTURES")));
    }
    {
        SCOPED_TRACE ("saved, and restored by another instance on the message thread");
        const auto block = saveState (processor);
        KelpwickProcessor other;
        restore (other, block);
        expectSameSlots (processor, other);
        expectSlotsInTheirNodes (other);
    }
    {
        SCOPED_TRACE ("saved, and restored by another instance on a host's thread");
        const auto block = saveState (processor);
        KelpwickProcessor other;
        std::thread host ([&] { restore (other, block); });
        host.join();
        expectSameSlots (processor, other);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        expectSameSlots (processor, other);
        expectSlotsInTheirNodes (other);
    }
}

TEST (GestureSlotsAmongOtherChildren, MissingSlotsAreAddedAfterTheOtherChildren)
{
    // Twelve Gestures after a child of another type, as an older version with a newer neighbour wrote.
    juce::XmlElement root ("VexlineState");
    auto* gestures = root.createNewChildElement (kGestures.toString());
    gestures->createNewChildElement ("MORPH")->setAttribute ("note", "first");

    for (int slot = 0; slot < 12; ++slot)
    {
        auto* gesture = gestures->createNewChildElement (kGesture.toString());
        gesture->setAttribute ("name", slot == 0 ? "G1" : "Mine");
        gesture->setAttribute (treePropertyName (filterCutoff), 300.0 + slot);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    KelpwickProcessor processor;
    restore (processor, block);

    const auto tree = processor.bank.getGesturesTree();
    ASSERT_EQ (tree.getNumChildren(), 65);
    EXPECT_TRUE (tree.getChild (0).hasType ("MORPH"));
    EXPECT_EQ (processor.bank.getName (0), "C1"); // the legacy name of the first slot
    EXPECT_EQ (processor.bank.getName (11), "Mine");
    EXPECT_EQ (processor.bank.getName (12), "C2");
    EXPECT_EQ ((int) tree.getChild (13)["colour"], 12);
    EXPECT_FLOAT_EQ (processor.bank.snapshots[11][filterCutoff].load(), 311.0f);
    EXPECT_FLOAT_EQ (processor.bank.snapshots[12][filterCutoff].load(), 1200.0f);
}
