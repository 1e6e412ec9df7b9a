/*
 * Tests how the processor's state block is saved and restored: each test builds processors, edits
 * parameters and the Gesture bank, moves state through getStateInformation and
 * setStateInformation, then checks the parameter atomics, the per-slot snapshot atomics and the
 * Gestures tree. The helpers at the top convert between blocks and XML, so a test can edit a saved
 * block as XML and feed it back as a real block. Later tests run a save or restore on a separate
 * std::thread and then pump the message loop with runDispatchLoopUntil, so that the restore's
 * completion runs. They compare the result with the same steps done wholly on the message thread.
 */
#include "engine/ModuleTables.h"
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using namespace vx::fields;

// Tag of the child tree that holds the Gesture slots, both in the saved XML and in copyState.
const juce::Identifier kGestures { "GESTURES" };

// Sets a parameter by its plain, unnormalised value through the shared test support, so every
// value in these tests is in the parameter's own units.
void setParameter (KelpwickProcessor& processor, const char* id, float value)
{
    kelpwick::testing::setPlain (processor, id, value);
}

// Reads the plain value held by the parameter's atomic, which is what the audio side reads.
float rawValue (KelpwickProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

juce::MemoryBlock saveState (KelpwickProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Passes the block's size as int. The garbage test also calls setStateInformation directly with
// null and with a negative size.
void restore (KelpwickProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Wraps XML in the framework's binary format, the one getStateInformation emits, so edited XML can
// be restored as a real block.
juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Yields null when the block is not in that binary format, so tests that need a valid block assert
// on the result first.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Serialises a copy of the live tree, so two calls compare equal only when nothing in the state
// changed.
juce::String liveStateText (KelpwickProcessor& processor) { return processor.apvts.copyState().toXmlString(); }

/** Gives every absolute slot a value of its own in a few fields, then writes all of them. */
void fillEveryGesture (KelpwickProcessor& processor)
{
    // Slot k gets cutoff 100 + 10k, division k mod 7 and pattern k + 3, so slot 38 gets a cutoff
    // of 480. Writing each slot to the tree makes these values part of any later save.
    for (int k = 0; k < GestureBank::kNumSlots; ++k)
    {
        auto& snapshot = processor.bank.snapshots[(size_t) k];
        snapshot[filterCutoff].store (100.0f + (float) k * 10.0f);
        snapshot[stutterDivision].store ((float) (k % 7));
        snapshot[gatePattern].store ((float) (k + 3));
        processor.bank.writeSlotToTreeAt (k);
    }
}

TEST (StateBlock, RoundTripIntoAFreshProcessorKeepsParametersEveryGestureAndTheBank)
{
    KelpwickProcessor source;
    fillEveryGesture (source);
    setParameter (source, "global.dryWet", 42.0f);
    setParameter (source, "clock.bpm", 133.0f);
    // With bank 2 active, slot 4 is absolute slot 36 and slot 6 is absolute slot 38, which are the
    // indices checked below (16 slots per bank).
    source.bank.setActiveBank (2);
    source.bank.selectSlot (4);

    // Edits not yet written by the timer, in two slots.
    setParameter (source, "reverb.mix", 71.0f);
    // Changing the selection between the two edits means the save must fold in both the reverb
    // edit of slot 36 and the drive edit of slot 38.
    source.bank.selectSlot (6);
    setParameter (source, "drive.tone", 12.0f);

    const auto block = saveState (source);
    // The active bank is written only into the saved block's root, never onto the live tree.
    EXPECT_FALSE (source.apvts.state.hasProperty ("uiActiveBank"));
    EXPECT_EQ ((int) xmlOf (block)->getIntAttribute ("uiActiveBank"), 2);

    KelpwickProcessor restored;
    restore (restored, block);

    EXPECT_FLOAT_EQ (rawValue (restored, "global.dryWet"), 42.0f);
    EXPECT_FLOAT_EQ (rawValue (restored, "clock.bpm"), 133.0f);
    EXPECT_EQ (restored.bank.activeBank.load(), 2);
    EXPECT_EQ (restored.bank.selectedSlot.load(), 6);

    // Every field of every slot must match exactly. The message names the first slot and field
    // that differ.
    for (int k = 0; k < GestureBank::kNumSlots; ++k)
        for (int i = 0; i < kNumFields; ++i)
            ASSERT_EQ (restored.bank.snapshots[(size_t) k][(size_t) i].load(),
                       source.bank.snapshots[(size_t) k][(size_t) i].load())
                << "slot " << k << " field " << i;

    EXPECT_FLOAT_EQ (restored.bank.snapshots[36][reverbMix].load(), 71.0f);
    EXPECT_FLOAT_EQ (restored.bank.snapshots[38][driveTone].load(), 12.0f);

    // The selected slot of the active bank is what the Gesture parameters show.
    EXPECT_FLOAT_EQ (rawValue (restored, "drive.tone"), 12.0f);
    // Slot 38's cutoff from fillEveryGesture is 100 + 38 × 10 = 480. The parameter shows it
    // because slot 6 of bank 2 is selected.
    EXPECT_FLOAT_EQ (rawValue (restored, "filter.cutoff"), 100.0f + 38.0f * 10.0f);
}

TEST (StateBlock, GarbageBlocksAndForeignRootsChangeNothing)
{
    KelpwickProcessor processor;
    fillEveryGesture (processor);
    setParameter (processor, "global.outputGain", -6.0f);
    processor.bank.setActiveBank (1);
    processor.macroCC[2].store (20);
    // Flushes the pending edit so the live text taken next already contains it and cannot differ
    // merely because of a later flush.
    processor.bank.flushPendingEdit();

    const auto before = liveStateText (processor);

    // A well-formed block whose root tag is not the processor's, carrying attributes the processor
    // would otherwise read.
    juce::XmlElement foreign ("SomeOtherPlugin");
    foreign.setAttribute ("macroCC0", 9);
    foreign.setAttribute ("uiActiveBank", 3);

    // The framework's own tag comparison ignores case.
    juce::XmlElement otherCase ("VEXLINESTATE");
    // The same root name in capitals. It must still be refused, even though only the letter case
    // differs.
    otherCase.setAttribute ("macroCC0", 9);

    auto valid = saveState (processor);
    // The first half of a valid block, so its data ends partway through.
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);

    // Four kilobytes of random bytes from a fixed seed, identical on every run.
    juce::MemoryBlock random (4096);
    juce::Random rng (7);
    rng.fillBitsRandomly (random.getData(), random.getSize());

    // Plain text that starts like the state XML but is neither in the binary format nor complete.
    const juce::String text ("<VexlineState><GESTURES");
    const juce::MemoryBlock plainText (text.toRawUTF8(), text.getNumBytesAsUTF8());

    const juce::MemoryBlock blocks[] = {
        {}, random, truncated, plainText, blockFromXml (foreign), blockFromXml (otherCase)
    };

    // Each bad block is restored, then null with size 0 and the block with size -5 are passed as
    // well. None of these calls may change any state.
    for (const auto& block : blocks)
    {
        restore (processor, block);
        processor.setStateInformation (nullptr, 0);
        processor.setStateInformation (block.getData(), -5);
    }

    EXPECT_EQ (liveStateText (processor), before);
    EXPECT_EQ (processor.bank.activeBank.load(), 1);
    EXPECT_EQ (processor.macroCC[2].load(), 20);
    // macroCC[0] keeps the value it started with, although the foreign roots set macroCC0 to 9.
    EXPECT_EQ (processor.macroCC[0].load(), -1);
}

TEST (StateBlock, HostileValuesRestoreFiniteAndInRange)
{
    KelpwickProcessor source;
    auto xml = xmlOf (saveState (source));
    ASSERT_NE (xml, nullptr);

    // Every PARAM value and Gesture field is given one of these strings: non-numbers, infinities,
    // values far outside any range, and text.
    const char* hostile[] = { "nan", "inf", "-inf", "1e39", "-1e300", "1e9", "-77", "banana" };
    int n = 0;

    // n keeps counting across both loops, so neighbouring fields receive different hostile
    // strings.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        param->setAttribute ("value", hostile[n++ % (int) std::size (hostile)]);

    auto* gestures = xml->getChildByName ("GESTURES");
    ASSERT_NE (gestures, nullptr);
    // A NaN selection, together with the infinite bank set below, must fall back to slot 0 and
    // bank 0.
    gestures->setAttribute ("selectedGesture", "nan");

    for (auto* gesture : gestures->getChildWithTagNameIterator ("GESTURE"))
        for (int i = 0; i < kNumFields; ++i)
            gesture->setAttribute (treePropertyName (i), hostile[n++ % (int) std::size (hostile)]);

    xml->setAttribute ("uiActiveBank", "inf");

    KelpwickProcessor restored;
    restore (restored, blockFromXml (*xml));

    // Every parameter must come back finite and inside its own normalisable range.
    for (auto* parameter : restored.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto value = restored.apvts.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (value)) << ranged->paramID;
        EXPECT_GE (value, range.start) << ranged->paramID;
        EXPECT_LE (value, range.end) << ranged->paramID;
    }

    for (int k = 0; k < GestureBank::kNumSlots; ++k)
    {
        for (int i = 0; i < kNumFields; ++i)
        {
            const auto value = restored.bank.snapshots[(size_t) k][(size_t) i].load();
            // Field i of a Gesture is checked against the range of the parameter that defs lists
            // at index i.
            const auto& range = restored.apvts.getParameter (defs[(size_t) i].id)->getNormalisableRange();
            ASSERT_TRUE (std::isfinite (value)) << "slot " << k << " field " << i;
            ASSERT_GE (value, range.start) << "slot " << k << " field " << i;
            ASSERT_LE (value, range.end) << "slot " << k << " field " << i;
        }
    }

    EXPECT_EQ (restored.bank.selectedSlot.load(), 0);
    EXPECT_EQ (restored.bank.activeBank.load(), 0);

    // Saved again, the block carries only the safe values.
    const auto isPlainNumber = [] (const juce::String& text) { return text.containsOnly ("0123456789.-e+"); };
    const auto saved = xmlOf (saveState (restored));

    for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
        EXPECT_TRUE (isPlainNumber (param->getStringAttribute ("value"))) << param->getStringAttribute ("id");

    for (auto* gesture : saved->getChildByName ("GESTURES")->getChildWithTagNameIterator ("GESTURE"))
        for (int i = 0; i < kNumFields; ++i)
            ASSERT_TRUE (isPlainNumber (gesture->getStringAttribute (treePropertyName (i)))) << treePropertyName (i);
}

TEST (StateBlock, ActiveBankComesFromTheBlockOrItsLegacyProperty)
{
    struct Case
    {
        juce::var uiActiveBank; // void: absent
        juce::var legacyActiveBank; // void: absent
        int expected;
    };

    // Each row gives the root's uiActiveBank, the GESTURES tree's legacy activeBank and the
    // expected bank. 7 is clamped to 3. A valid root value wins over the legacy one. -4 is
    // ignored, so the legacy 2 is used. A legacy -9 gives 0, 2.9 truncates to 2, and with neither
    // present the bank is 0.
    const Case cases[] = {
        { 7, {}, 3 }, { {}, 2, 2 }, { {}, {}, 0 }, { 1, 3, 1 }, { -4, 2, 2 }, { {}, -9, 0 }, { 2.9, {}, 2 },
    };

    for (const auto& row : cases)
    {
        KelpwickProcessor processor;
        // Bank 1 is set before saving, so a row expecting 0 shows that the restore did not keep
        // the live bank.
        processor.bank.setActiveBank (1);
        auto xml = xmlOf (saveState (processor));
        // Removed so that each row controls the root attribute on its own.
        xml->removeAttribute ("uiActiveBank");

        if (! row.uiActiveBank.isVoid())
            xml->setAttribute ("uiActiveBank", row.uiActiveBank.toString());

        if (! row.legacyActiveBank.isVoid())
            xml->getChildByName ("GESTURES")->setAttribute ("activeBank", row.legacyActiveBank.toString());

        restore (processor, blockFromXml (*xml));
        EXPECT_EQ (processor.bank.activeBank.load(), row.expected)
            << row.uiActiveBank.toString() << " / " << row.legacyActiveBank.toString();
        // The restore consumes the legacy property and does not leave it on the live tree.
        EXPECT_FALSE (processor.bank.getGesturesTree().hasProperty ("activeBank"));
    }
}

TEST (StateBlock, OlderBlockWithTwelveGesturesRestoresAsSixtyFour)
{
    KelpwickProcessor processor;
    auto xml = xmlOf (saveState (processor));
    auto* gestures = xml->getChildByName ("GESTURES");

    // Drops slot 12 onward, leaving the twelve slots an older block carried.
    while (gestures->getNumChildElements() > 12)
        gestures->removeChildElement (gestures->getChildElement (12), true);

    // The test expects slot 0 to come back named C1 and slot 12 named C2, so this name is not
    // carried over.
    gestures->getChildElement (0)->setAttribute ("name", "G1");
    gestures->getChildElement (4)->setAttribute ("filter_cutoff", 640.0);
    xml->removeAttribute ("uiActiveBank");
    // Unknown root attributes. padKey3 must not be copied onto the live tree.
    xml->setAttribute ("uiTheme", "dark");
    xml->setAttribute ("padKey3", 65);

    restore (processor, blockFromXml (*xml));

    const auto tree = processor.bank.getGesturesTree();
    EXPECT_EQ (tree.getNumChildren(), 64);
    EXPECT_EQ (tree.getChild (0).getProperty ("name").toString(), "C1");
    EXPECT_EQ (tree.getChild (12).getProperty ("name").toString(), "C2");
    // Field values of a kept slot survive the bank growing to 64 slots.
    EXPECT_FLOAT_EQ (processor.bank.snapshots[4][filterCutoff].load(), 640.0f);
    EXPECT_FALSE (processor.apvts.state.hasProperty ("padKey3"));
}

TEST (StateBlock, LegacyMappingsAreImportedOnlyFromBlocksThatCarryThem)
{
    {
        KelpwickProcessor processor;
        // Deletes the mappings file first. The last block shows that an existing file stops the
        // import.
        processor.getMappingsFile().deleteFile();
    }

    {
        // A block without them leaves the live mappings alone.
        KelpwickProcessor processor;
        processor.macroCC[5].store (33);
        // A block saved without macroCC attributes neither resets nor imports any mapping.
        restore (processor, saveState (processor));
        EXPECT_EQ (processor.macroCC[5].load(), 33);
        EXPECT_FALSE (processor.mappingsSaveRequested.load());
    }

    {
        KelpwickProcessor processor;
        processor.macroCC[5].store (33);
        auto xml = xmlOf (saveState (processor));
        xml->setAttribute ("macroCC3", 74);
        // 188 is kept as is and 9999 clamps to 255. macroCC5, absent from this block, is reset to
        // -1, and a save of the mappings is requested.
        xml->setAttribute ("macroCC7", 128 + 60);
        xml->setAttribute ("macroCC8", 9999);
        restore (processor, blockFromXml (*xml));

        EXPECT_EQ (processor.macroCC[3].load(), 74);
        EXPECT_EQ (processor.macroCC[7].load(), 188);
        EXPECT_EQ (processor.macroCC[8].load(), 255);
        EXPECT_EQ (processor.macroCC[5].load(), -1);
        EXPECT_TRUE (processor.mappingsSaveRequested.load());
        // Drops the asynchronous update still queued for this processor, so it does not run on the
        // message loop later.
        processor.cancelPendingUpdate();
    }

    {
        KelpwickProcessor processor;
        const auto file = processor.getMappingsFile();
        // With a mappings file present, the block's macroCC3 is ignored and no save is requested.
        ASSERT_TRUE (file.create().wasOk());

        const auto before = processor.macroCC[3].load();
        auto xml = xmlOf (saveState (processor));
        xml->setAttribute ("macroCC3", 74);
        restore (processor, blockFromXml (*xml));
        EXPECT_EQ (processor.macroCC[3].load(), before);
        EXPECT_FALSE (processor.mappingsSaveRequested.load());
        file.deleteFile();
    }
}

TEST (StateBlock, SavingOnAHostThreadLeavesTheLiveTreeAlone)
{
    KelpwickProcessor processor;
    processor.bank.selectSlot (2);
    // An edit of slot 2 that stays pending: flanger.mix moves from the tree's 50 to 88.
    setParameter (processor, "flanger.mix", 88.0f);

    juce::MemoryBlock block;
    std::thread host ([&] { processor.getStateInformation (block); });
    host.join();

    const auto liveNode = processor.bank.getGesturesTree().getChild (2);
    // A save on another thread must not flush the edit into the live tree, which still holds 50
    // and still reports the edit as pending.
    EXPECT_FLOAT_EQ ((float) liveNode.getProperty ("flanger_mix"), 50.0f);
    EXPECT_TRUE (processor.bank.hasPendingEdits());

    auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    // The saved block still carries the pending value 88.
    EXPECT_FLOAT_EQ ((float) xml->getChildByName ("GESTURES")->getChildElement (2)->getDoubleAttribute ("flanger_mix"),
                     88.0f);
}

TEST (StateBlock, RestoreOnAHostThreadFinishesOnTheMessageThread)
{
    KelpwickProcessor source;
    // Slot 50 is bank 3, slot 2, which is selected below, so once completion runs the parameter
    // must show this pitch.
    source.bank.snapshots[50][pitchSemitones].store (5.0f);
    source.bank.writeSlotToTreeAt (50);
    source.bank.setActiveBank (3);
    source.bank.selectSlot (2);
    const auto block = saveState (source);

    KelpwickProcessor processor;
    std::thread host ([&] { restore (processor, block); });
    host.join();

    // Before the message thread runs, the bank already plays the restored Gestures.
    EXPECT_EQ (processor.bank.activeBank.load(), 3);
    EXPECT_EQ (processor.bank.snapshots[50][pitchSemitones].load(), 5.0f);

    // A save in between already stores the restored bank.
    juce::MemoryBlock between;
    std::thread saver ([&] { processor.getStateInformation (between); });
    saver.join();
    // A block saved from another thread before completion already names the restored bank 3.
    EXPECT_EQ (xmlOf (between)->getIntAttribute ("uiActiveBank"), 3);

    // Pumps the message loop for up to 50 ms so that the restore's queued completion runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (processor.bank.activeBank.load(), 3);
    EXPECT_FLOAT_EQ (processor.bank.snapshots[50][pitchSemitones].load(), 5.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "pitch.semitones"), 5.0f);
}

TEST (StateBlock, AnOlderRestoreFinishingLateDoesNotUndoANewerOne)
{
    KelpwickProcessor first;
    first.bank.setActiveBank (1);
    first.bank.snapshots[16][reverbSize].store (10.0f);
    first.bank.writeSlotToTreeAt (16);

    KelpwickProcessor second;
    second.bank.setActiveBank (2);

    KelpwickProcessor processor;
    // The first restore runs on a host thread and leaves its completion queued. The second, on the
    // message thread, finishes at once.
    std::thread host ([&] { restore (processor, saveState (first)); });
    host.join();
    restore (processor, saveState (second)); // on the message thread: finishes at once

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (processor.bank.activeBank.load(), 2);
    // Slot 16 keeps reverb size 50 rather than the first block's 10, so the first restore's late
    // completion changed nothing.
    EXPECT_FLOAT_EQ (processor.bank.snapshots[16][reverbSize].load(), 50.0f);
    EXPECT_EQ (xmlOf (saveState (processor))->getIntAttribute ("uiActiveBank"), 2);
}

TEST (StateBlock, RestoreOnAHostThreadSurvivesTheProcessorBeingDeleted)
{
    KelpwickProcessor source;
    source.bank.setActiveBank (2);
    const auto block = saveState (source);

    auto processor = std::make_unique<KelpwickProcessor>();
    std::thread host ([&] { restore (*processor, block); });
    host.join();
    // The processor is destroyed before its queued completion can run. The test passes if pumping
    // the loop afterwards does not fail.
    processor.reset();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    SUCCEED();
}

TEST (StateBlock, EditsBetweenAHostThreadRestoreAndItsCompletionDoNotLeakIntoTheNewTree)
{
    KelpwickProcessor source;
    source.bank.snapshots[0][delayFeedback].store (11.0f);
    source.bank.writeSlotToTreeAt (0);
    const auto block = saveState (source);

    KelpwickProcessor processor;
    // The processor's slot 0 holds feedback 90 before the restore, while the block holds 11.
    processor.bank.snapshots[0][delayFeedback].store (90.0f);
    processor.bank.writeSlotToTreeAt (0);

    std::thread host ([&] { restore (processor, block); });
    host.join();

    // A knob moves before the restore reaches the message thread; the timer must not write the
    // previous Gesture over the restored one.
    setParameter (processor, "drive.mix", 40.0f);
    // This flush does what the timer would do. It must write into the restored Gesture, not the
    // one the restore replaced.
    processor.bank.flushPendingEdit();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FLOAT_EQ (processor.bank.snapshots[0][delayFeedback].load(), 11.0f);
    EXPECT_FLOAT_EQ ((float) processor.bank.getGesturesTree().getChild (0).getProperty ("delay_feedback"), 11.0f);

    // The knob moved after the restore had returned: an edit of the restored Gesture, which the
    // message thread's completion keeps.
    EXPECT_FLOAT_EQ (processor.bank.snapshots[0][driveMix].load(), 40.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "drive.mix"), 40.0f);
    processor.bank.flushPendingEdit();
    // The drive edit reaches the tree only when it is flushed after completion.
    EXPECT_FLOAT_EQ ((float) processor.bank.getGesturesTree().getChild (0).getProperty ("drive_mix"), 40.0f);
}

TEST (StateBlock, AHostThreadRestoreOfAnOlderBlockGivesMissingParametersTheirDefaultsAtOnce)
{
    // Blocks from older versions lack parameters; a host reading them right after its restore must
    // find what a restore on the message thread gives: their defaults.
    KelpwickProcessor source;
    setParameter (source, "global.outputGain", -4.0f);
    setParameter (source, "clock.bpm", 97.0f);
    auto xml = xmlOf (saveState (source));

    // Removes four parameters, as a block saved before they existed would lack them.
    for (const auto* id : { "global.dryWet", "global.quantize", "global.limiter", "delay.mix" })
        xml->removeChildElement (xml->getChildByAttribute ("id", id), true);

    const auto block = blockFromXml (*xml);
    // Moves the removed parameters and outputGain off their values in the block. The restore must
    // reset the removed ones to defaults and take outputGain from the block.
    const auto editEverything = [] (KelpwickProcessor& p)
    {
        setParameter (p, "global.dryWet", 33.0f);
        setParameter (p, "global.quantize", 5.0f);
        setParameter (p, "global.limiter", 0.0f);
        setParameter (p, "delay.mix", 80.0f);
        setParameter (p, "global.outputGain", 2.0f);
    };

    KelpwickProcessor onMessageThread;
    editEverything (onMessageThread);
    restore (onMessageThread, block);

    KelpwickProcessor onHostThread;
    editEverything (onHostThread);
    std::thread host ([&] { restore (onHostThread, block); });
    host.join();

    for (auto* parameter : onHostThread.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        EXPECT_EQ (rawValue (onHostThread, id.toRawUTF8()), rawValue (onMessageThread, id.toRawUTF8())) << id;
    }

    // The expected values are dryWet's default of 100 and quantize's default of 2, while
    // outputGain below takes the block's -4.
    EXPECT_FLOAT_EQ (rawValue (onHostThread, "global.dryWet"), 100.0f);
    EXPECT_FLOAT_EQ (rawValue (onHostThread, "global.quantize"), 2.0f);
    EXPECT_FLOAT_EQ (rawValue (onHostThread, "global.outputGain"), -4.0f);

    // A save before the message thread has run carries them too.
    juce::MemoryBlock between;
    // Saved from another thread before the message loop runs, the block already carries those
    // defaults.
    std::thread saver ([&] { onHostThread.getStateInformation (between); });
    saver.join();
    const auto saved = xmlOf (between);
    const auto* dryWet = saved->getChildByAttribute ("id", "global.dryWet");
    ASSERT_NE (dryWet, nullptr);
    EXPECT_FLOAT_EQ ((float) dryWet->getDoubleAttribute ("value"), 100.0f);
}

TEST (StateBlock, CopiesOnTheMessageThreadAfterAHostThreadRestoreHoldTheRestoredStateWhole)
{
    // Right after a host thread's restore the message thread copies the state before it has run the
    // restore's completion: every copy holds the restored state, never its parameters beside the
    // Gestures it replaced.
    KelpwickProcessor source;
    // Renames slot 3 directly in the tree and selects it, so the cutoff edit below belongs to slot
    // 3.
    source.bank.getGesturesTree().getChild (3).setProperty ("name", "Restored", nullptr);
    source.bank.selectSlot (3);
    setParameter (source, "filter.cutoff", 333.0f);
    setParameter (source, "global.dryWet", 44.0f);
    const auto block = saveState (source);

    // Each row is one way the state gets copied, returning the copy as a ValueTree.
    struct Copy
    {
        const char* route;
        std::function<juce::ValueTree (KelpwickProcessor&)> take;
    };

    const Copy copies[] = {
        { "state block", [] (KelpwickProcessor& p) { return juce::ValueTree::fromXml (*xmlOf (saveState (p))); } },
        { "undo snapshot",
          [] (KelpwickProcessor& p)
          {
              p.captureUndoSnapshot();
              return p.undoStack.back();
          } },
        { "preset",
          [] (KelpwickProcessor& p)
          {
              EXPECT_TRUE (p.presetManager.savePreset ("Copied between", {}));
              auto preset = juce::ValueTree::fromXml (*p.presetManager.parsePreset ("Copied between"));
              // Deletes the preset file it wrote, so the preset directory is left as it was.
              p.presetManager.getPresetDirectory().getChildFile ("Copied between.vexline").deleteFile();
              return preset;
          } },
        { "A/B copy",
          [] (KelpwickProcessor& p)
          {
              p.copyCurrentToOther();
              return p.abOtherState;
          } },
    };

    for (const auto& copy : copies)
    {
        KelpwickProcessor processor;
        // A fresh processor names slot 3 D#1, so finding Restored below shows the copy came from
        // the block.
        ASSERT_EQ (processor.bank.getName (3), "D#1");

        std::thread host ([&] { restore (processor, block); });
        host.join();

        // Taken before the message loop runs, so the copy must already hold the restored
        // parameters together with the restored Gestures.
        const auto taken = copy.take (processor);
        const auto gestures = taken.getChildWithName (kGestures);
        EXPECT_EQ (gestures.getChild (3).getProperty ("name").toString(), juce::String ("Restored")) << copy.route;
        EXPECT_FLOAT_EQ ((float) gestures.getChild (3).getProperty ("filter_cutoff"), 333.0f) << copy.route;
        EXPECT_EQ ((int) gestures.getProperty ("selectedGesture"), 3) << copy.route;
        EXPECT_FLOAT_EQ ((float) taken.getChildWithProperty ("id", "global.dryWet").getProperty ("value"), 44.0f)
            << copy.route;

        // The live state and what plays stay the restored ones once the message thread has run.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (processor.bank.getName (3), "Restored") << copy.route;
        EXPECT_FLOAT_EQ (processor.bank.snapshots[3][filterCutoff].load(), 333.0f) << copy.route;
        EXPECT_FLOAT_EQ (rawValue (processor, "filter.cutoff"), 333.0f) << copy.route;
    }
}

/** Everything an operation may leave behind: the live state with its Gestures and bank, the
    histories, the A/B copy and a state block saved on the message thread. */
juce::String everythingOf (KelpwickProcessor& processor, juce::Range<int> drawnSlots = {})
{
    // Flushing first makes any pending edit part of the compared text on both processors.
    processor.bank.flushPendingEdit();
    auto state = processor.apvts.copyState();

    // What the randomiser drew is compared by what it must keep: names, colours and locked modules.
    const auto locked = vx::fields::kModuleRanges[3];

    // In each drawn slot, every field outside module 3 is dropped, since random draws differ
    // between the two processors.
    for (auto slot = drawnSlots.getStart(); slot < drawnSlots.getEnd(); ++slot)
    {
        auto node = state.getChildWithName (kGestures).getChild (slot);

        for (int field = 0; field < vx::fields::kNumFields; ++field)
            if (field < locked.first || field > locked.last)
                node.removeProperty (vx::fields::treePropertyName (field), nullptr);
    }

    // The selected Gesture's fields are in the parameters too.
    if (! drawnSlots.isEmpty())
        for (int field = 0; field < vx::fields::kNumFields; ++field)
            if (field < locked.first || field > locked.last)
                state.removeChild (state.getChildWithProperty ("id", vx::fields::defs[(size_t) field].id), nullptr);

    // The active bank lives in an atomic rather than the tree, so it is appended to the text
    // explicitly.
    auto text = state.toXmlString() + "\nbank " + juce::String (processor.bank.activeBank.load());

    for (const auto& step : processor.undoStack)
        text << "\nundo " << step.toXmlString();

    for (const auto& step : processor.redoStack)
        text << "\nredo " << step.toXmlString();

    // The A/B copy is included only once one exists.
    if (processor.abOtherState.isValid())
        text << "\nother " << processor.abOtherState.toXmlString();

    return text;
}

TEST (StateBlock, EveryOperationRightAfterAHostThreadRestoreActsAsAfterARestoreOnTheMessageThread)
{
    // The project the host restores differs from what the processor holds before in everything the
    // tree alone keeps (preset name, Gesture names and colours, locks, intensity) and in what lives in
    // atomics (active bank, selection, parameters).
    KelpwickProcessor project;
    project.apvts.state.setProperty ("currentPresetName", "The project", nullptr);
    project.apvts.state.setProperty ("generateIntensity", 2, nullptr);
    project.bank.setGenerateLock (3, true);
    project.bank.setActiveBank (2);
    project.bank.selectSlot (4);
    project.bank.getGesturesTree().getChild (36).setProperty ("name", "Restored", nullptr);
    project.bank.getGesturesTree().getChild (36).setProperty ("colour", 9, nullptr);
    setParameter (project, "macro.repeatDiv", 0.0f);
    setParameter (project, "filter.cutoff", 333.0f);
    const auto block = saveState (project);

    // Makes the processor differ from the project in everything the restore must replace, so any
    // leftover from before shows up in the comparison.
    const auto before = [] (KelpwickProcessor& p)
    {
        p.apvts.state.setProperty ("currentPresetName", "Before", nullptr);
        p.apvts.state.setProperty ("generateIntensity", 0, nullptr);
        p.bank.setGenerateLock (6, true);
        p.bank.setActiveBank (1);
        p.bank.getGesturesTree().getChild (36).setProperty ("name", "Replaced", nullptr);
        setParameter (p, "macro.repeatDiv", 1.0f);
        setParameter (p, "delay.mix", 12.0f);
    };

    struct Operation
    {
        const char* name;
        std::function<void (KelpwickProcessor&)> run;
        juce::Range<int> drawnSlots {};
    };

    // Each operation runs right after the restore. drawnSlots marks what an operation randomises:
    // slot 36, the selected pad of bank 2, or slots 32 to 47 for the whole of bank 2.
    const Operation operations[] = {
        { "preset load", [] (KelpwickProcessor& p) { EXPECT_TRUE (p.loadPresetWithUndo ("Chaos Engine")); } },
        { "preset load, then undo",
          [] (KelpwickProcessor& p)
          {
              p.loadPresetWithUndo ("Chaos Engine");
              p.undoState();
          } },
        { "undo snapshot", [] (KelpwickProcessor& p) { p.captureUndoSnapshot(); } },
        { "undo and redo",
          [] (KelpwickProcessor& p)
          {
              p.captureUndoSnapshot();
              setParameter (p, "filter.cutoff", 1000.0f);
              p.undoState();
              p.redoState();
          } },
        { "restore of a snapshot",
          [] (KelpwickProcessor& p)
          {
              p.captureUndoSnapshot();
              p.restoreState (p.undoStack.back());
          } },
        { "A/B switch", [] (KelpwickProcessor& p) { p.toggleAB(); } },
        { "A/B copy", [] (KelpwickProcessor& p) { p.copyCurrentToOther(); } },
        { "state block saved and restored",
          [] (KelpwickProcessor& p)
          {
              const auto saved = saveState (p);
              restore (p, saved);
          } },
        { "preset save and load",
          [] (KelpwickProcessor& p)
          {
              EXPECT_TRUE (p.presetManager.savePreset ("After a restore", "Ambient"));
              EXPECT_TRUE (p.loadPresetWithUndo ("After a restore"));
              p.presetManager.userPresetFile ("After a restore").deleteFile();
          } },
        { "pad selected", [] (KelpwickProcessor& p) { p.bank.selectSlot (9); } },
        { "bank switched", [] (KelpwickProcessor& p) { p.switchBank (0); } },
        { "pad cleared", [] (KelpwickProcessor& p) { p.bank.clearSelected(); } },
        { "bank cleared", [] (KelpwickProcessor& p) { p.bank.clearBank (2); } },
        { "pad copied and pasted",
          [] (KelpwickProcessor& p)
          {
              p.bank.copySlotToClipboard (4);
              p.bank.pasteClipboardToSlot (11);
          } },
        { "bank copied and pasted",
          [] (KelpwickProcessor& p)
          {
              p.bank.copyBankToClipboard (2);
              p.bank.pasteBankFromClipboard (0);
          } },
        { "pad randomised", [] (KelpwickProcessor& p) { p.bank.generateSelected (1); }, { 36, 37 } },
        { "bank randomised", [] (KelpwickProcessor& p) { p.bank.regenerateBank (2, 2); }, { 32, 48 } },
        { "module locked", [] (KelpwickProcessor& p) { p.bank.setGenerateLock (1, true); } },
        { "names read", [] (KelpwickProcessor& p) { EXPECT_EQ (p.bank.getName (4), "Restored"); } },
    };

    for (const auto& operation : operations)
    {
        // The reference: the same restore on the message thread, then the operation.
        KelpwickProcessor sequential;
        before (sequential);
        restore (sequential, block);
        operation.run (sequential);
        // The reference also pumps the loop, so any asynchronous work either processor queued has
        // run before they are compared.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        KelpwickProcessor processor;
        before (processor);
        std::thread host ([&] { restore (processor, block); });
        host.join();
        // Runs before the message loop has handled the restore's completion, which is the window
        // this test covers.
        operation.run (processor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        EXPECT_EQ (everythingOf (processor, operation.drawnSlots), everythingOf (sequential, operation.drawnSlots))
            << operation.name;
    }
}

TEST (StateBlock, AHostThreadRestoreThatArrivesWhileAPresetLoadsGoesInBeforeThePreset)
{
    // What the two projects differ in is kept from the state a preset replaces: the window's settings.
    const auto projectBlock = [] (bool dark, const char* skin)
    {
        KelpwickProcessor project;
        project.apvts.state.setProperty ("uiDarkMode", dark, nullptr);
        project.apvts.state.setProperty ("uiSkin", skin, nullptr);
        return saveState (project);
    };
    const auto first = projectBlock (false, "First.kelpwickskin");
    const auto second = projectBlock (true, "Second.kelpwickskin");

    KelpwickProcessor sequential;
    restore (sequential, first);
    restore (sequential, second);
    // Reference: both restores, then the preset, all on the message thread.
    ASSERT_TRUE (sequential.presetManager.loadPreset ("Chaos Engine"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The host restores on its own thread while the preset file is being read.
    KelpwickProcessor processor;
    restore (processor, first);
    // The callback runs the second restore while loadPreset is under way. The preset must still
    // end up applied on top of the second project's window settings, as in the reference.
    ASSERT_TRUE (processor.presetManager.loadPreset ("Chaos Engine",
                                                     [&]
                                                     {
                                                         std::thread host ([&] { restore (processor, second); });
                                                         host.join();
                                                     }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (everythingOf (processor), everythingOf (sequential));
}
} // namespace
