#include "engine/PluginProcessor.h"

#include "engine/GestureTreeIds.h"
#include "engine/SafeValues.h"
#include "engine/SavedStateBounds.h"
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
        copy = bank.copyLiveState();
    else
        copy = stateCopyForHostThread();

    if (! copy.isValid())
        return;

    copy.setProperty (kActiveBankId, bank.activeBank.load(), nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

juce::ValueTree KelpwickProcessor::stateCopyForHostThread() const
{
    // The live tree belongs to the message thread. A restore still on its way there is what the
    // host saves; otherwise the copy the message thread last published. Either is brought up to
    // date with the atomics, so edits that are still pending go into the copy only and stay pending
    // for the bank's timer.
    bool isWaitingRestore = false;
    auto copy = hostThreadState.latestCopy (restoreGeneration.load(), isWaitingRestore);
    bringUpToDateWithAtomics (copy);
    return copy;
}

void KelpwickProcessor::bringUpToDateWithAtomics (juce::ValueTree& copy) const
{
    if (! copy.isValid())
        return;

    // A restored block from an older version may lack parameters; they hold their defaults, or
    // what was set since, and a save must carry them.
    const auto nodes = vx::safe::parameterNodes (copy);

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        auto* value = ranged != nullptr ? apvts.getRawParameterValue (ranged->paramID) : nullptr;

        if (value == nullptr)
            continue;

        const auto found = nodes.find (ranged->paramID);
        auto node = found != nodes.end() ? found->second : juce::ValueTree();

        if (! node.isValid())
        {
            node = juce::ValueTree (kParamType);
            node.setProperty (kParamIdId, ranged->paramID, nullptr);
            copy.appendChild (node, nullptr);
        }

        node.setProperty (kParamValueId, (double) value->load(), nullptr);
    }

    bank.writeSlotsInto (copy, ~uint64_t { 0 });
    copy.getChildWithName (kGesturesId).setProperty (kSelectedId, bank.selectedSlot.load(), nullptr);
}

void KelpwickProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = vx::xml::parseStateBlock (data, sizeInBytes);

    // Compared exactly: the framework's hasTagName ignores case, and the bank refuses a tree of
    // another type only after the block's legacy mappings would have been imported.
    if (xml == nullptr || xml->getTagName() != kStateType.toString())
        return;

    auto tree = vx::xml::treeFromXml (*xml);

    // Refused whole, as a block the reader refuses: taken, it would be saved as one the next
    // restore refuses, and the session lost then.
    if (! tree.isValid() || vx::state::problemRestoringOnceSaved (tree, apvts).isNotEmpty())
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
        if (bank.replaceState (tree))
        {
            bank.resyncParametersFromState();
            bank.activeBank.store (clampedBank);
            bank.reattach();
        }

        // An older restore from a host thread that still waits has been overtaken.
        hostThreadState.restoreFinished (generation);
        return;
    }

    // The live tree belongs to the message thread, so replacing it happens there; until it has, a
    // save from a host thread returns the restored state. The parameters and the Gestures the audio
    // thread plays are atomics: they take the restored values before this call returns, as a host
    // that reads them right after expects.
    bank.applyRestoreNow (tree, clampedBank);
    hostThreadState.restoreQueued (tree, generation);

    std::weak_ptr<bool> alive = lifetimeToken;

    juce::MessageManager::callAsync (
        [this, alive]
        {
            if (const auto stillAlive = alive.lock())
                completeHostThreadRestore();
        });
}

void KelpwickProcessor::completeHostThreadRestore()
{
    // Putting the restore in place uses the live tree, whose every use comes here first.
    if (completingRestore)
        return;

    const juce::ScopedValueSetter<bool> completing (completingRestore, true);
    const auto generation = restoreGeneration.load();
    auto tree = hostThreadState.waitingRestoreCopy (generation);

    if (! tree.isValid())
        return;

    // The parameters, the Gestures, the selection and the bank took the restore when the host's
    // call returned, and whatever was edited since is in them too: the live tree takes them as they
    // are, so nothing jumps back and nothing edited meanwhile is lost.
    bringUpToDateWithAtomics (tree);

    if (bank.replaceState (tree))
        bank.reattach();

    // Host threads read the waiting restore until the live tree is published.
    hostThreadState.publishIfChanged (apvts);
    hostThreadState.restoreFinished (generation);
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
void KelpwickProcessor::captureUndoSnapshot() { pushUndoSnapshot (bank.copyLiveState()); }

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

bool KelpwickProcessor::loadPresetWithUndo (const juce::String& name, juce::String* problem)
{
    juce::ValueTree before;

    const auto loaded = presetManager.loadPreset (
        name, [this, &before] { before = bank.copyLiveState(); }, problem);

    if (! loaded)
        return false;

    bank.liveState().setProperty (PresetManager::kPresetNameProperty, name, nullptr);

    if (! bank.copyLiveState().isEquivalentTo (before))
        pushUndoSnapshot (std::move (before));

    return true;
}

bool KelpwickProcessor::undoState()
{
    if (undoStack.empty())
        return false;

    redoStack.push_back (bank.copyLiveState());

    auto previous = undoStack.back().createCopy();
    undoStack.pop_back();
    // The history is of the sound; the window's own settings stay as they are now.
    PresetManager::keepInstallationProperties (bank.liveState(), previous);
    bank.replaceState (previous);
    bank.reattach();
    return true;
}

bool KelpwickProcessor::redoState()
{
    if (redoStack.empty())
        return false;

    undoStack.push_back (bank.copyLiveState());

    auto next = redoStack.back().createCopy();
    redoStack.pop_back();
    PresetManager::keepInstallationProperties (bank.liveState(), next);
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
    const auto current = bank.copyLiveState();

    if (! abOtherState.isValid())
        abOtherState = current.createCopy();

    captureUndoSnapshot();
    bank.replaceState (abOtherState.createCopy());
    bank.reattach();

    abOtherState = current;
    abIsB = ! abIsB;
}

void KelpwickProcessor::copyCurrentToOther() { abOtherState = bank.copyLiveState(); }
