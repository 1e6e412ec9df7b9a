#include "engine/PluginProcessor.h"

#include "engine/SafeValues.h"

namespace
{
const juce::Identifier kActiveBankId { "uiActiveBank" };
const juce::Identifier kGesturesId { "GESTURES" };
const juce::Identifier kLegacyActiveBankId { "activeBank" };

constexpr int kNumPadKeys = 16;
constexpr int kHighestMappingCode = 255; // 128 + note 127

juce::Identifier legacyMappingId (int target) { return "macroCC" + juce::String (target); }
juce::Identifier padKeyId (int pad) { return "padKey" + juce::String (pad); }

bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

void KelpwickProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;

    if (onMessageThread())
    {
        bank.flushPendingEdit();
        copy = apvts.copyState();
    }
    else
    {
        // The live tree belongs to the message thread: pending edits go into the copy only and
        // stay pending for the bank's timer. The mask is taken first, so an edit the timer writes
        // in between is in the copy either way.
        const auto pending = bank.pendingEditSlots.load();
        copy = apvts.copyState();
        bank.writeSlotsInto (copy, pending);
    }

    const auto awaited = bankAwaitingRestore.load();
    copy.setProperty (kActiveBankId, awaited >= 0 ? awaited : bank.activeBank.load(), nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void KelpwickProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    importLegacyMappings (tree);

    auto bankNumber = vx::safe::clampedInt (tree.getProperty (kActiveBankId), -1, GestureBank::kNumBanks - 1, -1);

    if (bankNumber < 0)
        bankNumber = vx::safe::clampedInt (tree.getChildWithName (kGesturesId).getProperty (kLegacyActiveBankId), 0,
                                           GestureBank::kNumBanks - 1, 0);

    // The active bank lives in the bank, not in the tree; a stale copy would only mislead.
    tree.removeProperty (kActiveBankId, nullptr);

    for (int pad = 0; pad < kNumPadKeys; ++pad)
        tree.removeProperty (padKeyId (pad), nullptr);

    const auto clampedBank = juce::jlimit (0, GestureBank::kNumBanks - 1, bankNumber);
    const auto generation = restoreGeneration.fetch_add (1) + 1;
    const auto finishesLater = ! onMessageThread();

    if (finishesLater)
        bankAwaitingRestore.store (clampedBank);

    bank.replaceState (tree);

    bank.resyncParametersFromState();

    if (! finishesLater)
    {
        finishStateRestore (clampedBank, generation);
        return;
    }

    std::weak_ptr<bool> alive = lifetimeToken;

    juce::MessageManager::callAsync (
        [this, alive, clampedBank, generation]
        {
            if (const auto stillAlive = alive.lock())
                finishStateRestore (clampedBank, generation);
        });
}

void KelpwickProcessor::finishStateRestore (int bankNumber, int generation)
{
    // The live tree is the newest restore's; an older restore that finishes late has nothing left to do.
    if (generation != restoreGeneration.load())
        return;

    bank.activeBank.store (bankNumber);
    bank.reattach();
    bankAwaitingRestore.store (-1);
}

void KelpwickProcessor::importLegacyMappings (const juce::ValueTree& state)
{
    // Only a block written by a version that kept the mappings in the state may set them; any
    // other block leaves the live mappings alone.
    bool blockHasMappings = false;

    for (int target = 0; target < kNumMappingTargets; ++target)
        blockHasMappings = blockHasMappings || state.hasProperty (legacyMappingId (target));

    // When the mapping file exists, it, not a state block, holds the mappings.
    if (! blockHasMappings || getMappingsFile().existsAsFile())
        return;

    bool anyMapped = false;

    for (int target = 0; target < kNumMappingTargets; ++target)
    {
        const auto code =
            vx::safe::clampedInt (state.getProperty (legacyMappingId (target)), -1, kHighestMappingCode, -1);
        macroCC[(size_t) target].store (code);
        anyMapped = anyMapped || code != -1;
    }

    if (anyMapped)
    {
        mappingsSaveRequested.store (true);
        triggerAsyncUpdate();
    }
}

//==============================================================================
void KelpwickProcessor::captureUndoSnapshot()
{
    bank.flushPendingEdit();
    undoStack.push_back (apvts.copyState());

    if (undoStack.size() > kMaxUndoSnapshots)
        undoStack.erase (undoStack.begin());

    redoStack.clear();
}

bool KelpwickProcessor::undoState()
{
    if (undoStack.empty())
        return false;

    bank.flushPendingEdit();
    redoStack.push_back (apvts.copyState());

    const auto previous = undoStack.back();
    undoStack.pop_back();
    bank.replaceState (previous.createCopy());
    bank.reattach();
    return true;
}

bool KelpwickProcessor::redoState()
{
    if (redoStack.empty())
        return false;

    bank.flushPendingEdit();
    undoStack.push_back (apvts.copyState());

    const auto next = redoStack.back();
    redoStack.pop_back();
    bank.replaceState (next.createCopy());
    bank.reattach();
    return true;
}

void KelpwickProcessor::restoreState (const juce::ValueTree& state)
{
    if (bank.replaceState (state.createCopy()))
        bank.reattach();
}

void KelpwickProcessor::toggleAB()
{
    bank.flushPendingEdit();
    const auto current = apvts.copyState();

    if (! abOtherState.isValid())
        abOtherState = current.createCopy();

    captureUndoSnapshot();
    bank.replaceState (abOtherState.createCopy());
    bank.reattach();

    abOtherState = current;
    abIsB = ! abIsB;
}

void KelpwickProcessor::copyCurrentToOther()
{
    bank.flushPendingEdit();
    abOtherState = apvts.copyState();
}
