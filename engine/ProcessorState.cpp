#include "engine/PluginProcessor.h"

#include "engine/GestureTreeIds.h"
#include "engine/SafeValues.h"
#include "engine/UntrustedXml.h"

namespace
{
using namespace vx::gesturetree;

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
        copy = stateCopyForHostThread();
    }

    if (! copy.isValid())
        return;

    const auto awaited = bankAwaitingRestore.load();
    copy.setProperty (kActiveBankId, awaited >= 0 ? awaited : bank.activeBank.load(), nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

juce::ValueTree KelpwickProcessor::stateCopyForHostThread() const
{
    // The live tree belongs to the message thread. A restore still on its way there is what the
    // host saves; otherwise the copy the message thread last published, brought up to date with
    // the parameters and the Gestures, which are atomics. Edits that are still pending thus go into
    // the copy only and stay pending for the bank's timer.
    bool isWaitingRestore = false;
    auto copy = hostThreadState.latestCopy (restoreGeneration.load(), isWaitingRestore);

    if (isWaitingRestore || ! copy.isValid())
        return copy;

    for (auto child : copy)
    {
        if (! child.hasType (kParamType))
            continue;

        if (auto* value = apvts.getRawParameterValue (child.getProperty (kParamIdId).toString()))
            child.setProperty (kParamValueId, (double) value->load(), nullptr);
    }

    bank.writeSlotsInto (copy, ~uint64_t { 0 });
    copy.getChildWithName (kGesturesId).setProperty (kSelectedId, bank.selectedSlot.load(), nullptr);
    return copy;
}

void KelpwickProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = vx::xml::parseStateBlock (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (kStateType.toString()))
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

    if (onMessageThread())
    {
        restoreOnMessageThread (tree, clampedBank, generation);
        return;
    }

    // The live tree belongs to the message thread, so replacing it happens there; until it has, a
    // save from a host thread returns the restored state. The parameters and the Gestures the audio
    // thread plays are atomics: they take the restored values before this call returns, as a host
    // that reads them right after expects.
    bank.applyRestoreNow (tree, clampedBank);
    bankAwaitingRestore.store (clampedBank);
    hostThreadState.restoreQueued (tree, generation);

    std::weak_ptr<bool> alive = lifetimeToken;

    juce::MessageManager::callAsync (
        [this, alive, tree, clampedBank, generation]
        {
            if (const auto stillAlive = alive.lock())
            {
                restoreOnMessageThread (tree, clampedBank, generation);
                hostThreadState.restoreFinished (generation);
            }
        });
}

void KelpwickProcessor::restoreOnMessageThread (const juce::ValueTree& tree, int bankNumber, int generation)
{
    // An older restore that arrives after a newer one has nothing left to do.
    if (generation != restoreGeneration.load() || ! bank.replaceState (tree))
        return;

    bank.resyncParametersFromState();
    finishStateRestore (bankNumber, generation);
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
    pushUndoSnapshot (apvts.copyState());
}

void KelpwickProcessor::pushUndoSnapshot (juce::ValueTree snapshot)
{
    if (undoStack.empty() || ! undoStack.back().isEquivalentTo (snapshot))
    {
        undoStack.push_back (std::move (snapshot));

        if (undoStack.size() > kMaxUndoSnapshots)
            undoStack.erase (undoStack.begin());
    }

    redoStack.clear();
}

bool KelpwickProcessor::loadPresetWithUndo (const juce::String& name)
{
    juce::ValueTree before;

    const auto loaded = presetManager.loadPreset (name,
                                                  [this, &before]
                                                  {
                                                      bank.flushPendingEdit();
                                                      before = apvts.copyState();
                                                  });

    if (! loaded)
        return false;

    apvts.state.setProperty (PresetManager::kPresetNameProperty, name, nullptr);

    if (! apvts.copyState().isEquivalentTo (before))
        pushUndoSnapshot (std::move (before));

    return true;
}

bool KelpwickProcessor::undoState()
{
    if (undoStack.empty())
        return false;

    bank.flushPendingEdit();
    redoStack.push_back (apvts.copyState());

    auto previous = undoStack.back().createCopy();
    undoStack.pop_back();
    // The history is of the sound; the window's own settings stay as they are now.
    PresetManager::keepInstallationProperties (apvts.state, previous);
    bank.replaceState (previous);
    bank.reattach();
    return true;
}

bool KelpwickProcessor::redoState()
{
    if (redoStack.empty())
        return false;

    bank.flushPendingEdit();
    undoStack.push_back (apvts.copyState());

    auto next = redoStack.back().createCopy();
    redoStack.pop_back();
    PresetManager::keepInstallationProperties (apvts.state, next);
    bank.replaceState (next);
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
