#include "engine/GestureBank.h"

#include "engine/GestureNodes.h"
#include "engine/GestureTreeIds.h"
#include "engine/NumberText.h"
#include "engine/SafeValues.h"

#include <cmath>
#include <thread>

using namespace vx::gesturetree;

GestureBank::GestureBank (juce::AudioProcessorValueTreeState& parameterState) : apvts (parameterState)
{
    for (int i = 0; i < kNumFields; ++i)
    {
        const auto& def = vx::fields::defs[(size_t) i];
        propertyIds[(size_t) i] = juce::Identifier (vx::fields::treePropertyName (i));
        fieldParameters[(size_t) i] = apvts.getParameter (def.id);
        apvts.addParameterListener (def.id, this);

        for (auto& snapshot : snapshots)
            snapshot[(size_t) i].store (def.defaultValue);
    }

    reattach();
    startTimerHz (kTimerHz);
}

GestureBank::~GestureBank()
{
    stopTimer();

    for (const auto& def : vx::fields::defs)
        apvts.removeParameterListener (def.id, this);
}

void GestureBank::reattach()
{
    // The snapshots are about to be reloaded from the tree, so edits of the previous tree that
    // nobody flushed have nowhere left to go.
    pendingEditSlots.store (0);
    awaitingReattach.store (false);

    ensureTreeShape();
    loadSnapshotsFromTree();
    pushSlotToParams (selectedSlot.load());
}

juce::ValueTree& GestureBank::liveState() const
{
    // The audio thread never reaches the tree; a host thread reads only copies of it.
    if (completeWaitingRestore && juce::MessageManager::existsAndIsCurrentThread())
        completeWaitingRestore();

    return apvts.state;
}

juce::ValueTree GestureBank::copyLiveState()
{
    liveState();
    flushPendingEdit();
    return apvts.copyState();
}

bool GestureBank::replaceState (juce::ValueTree newState)
{
    if (! newState.isValid() || ! newState.hasType (liveState().getType()))
        return false;

    vx::safe::sanitiseParameterNodes (apvts, newState);

    const ScopedPush guard (*this);
    parameterLoads.fetch_add (1);
    awaitingReattach.store (true);
    pendingEditSlots.store (0);
    apvts.replaceState (newState);
    return true;
}

void GestureBank::ensureTreeShape()
{
    auto gestures = getGesturesTree();

    if (! gestures.isValid())
    {
        gestures = juce::ValueTree (kGesturesId);
        liveState().appendChild (gestures, nullptr);
    }

    const auto firstBank = firstGestureNodes (gestures, kSlotsPerBank);

    for (int i = 0; i < (int) firstBank.size(); ++i)
    {
        auto child = firstBank[(size_t) i];

        if (child.getProperty (kNameId).toString() == "G" + juce::String (i + 1))
            child.setProperty (kNameId, kNoteNames[(size_t) i], nullptr);
    }

    // Children of other types stay where they are; the missing slots are added after everything.
    for (auto k = numGestureNodes (gestures, kNumSlots); k < kNumSlots; ++k)
    {
        juce::ValueTree node (kGestureId);
        node.setProperty (kNameId, kNoteNames[(size_t) (k % kSlotsPerBank)], nullptr);
        node.setProperty (kColourId, k % kSlotsPerBank, nullptr);

        for (int i = 0; i < kNumFields; ++i)
            node.setProperty (propertyIds[(size_t) i], (double) vx::fields::defs[(size_t) i].defaultValue, nullptr);

        gestures.appendChild (node, nullptr);
    }

    if (! gestures.hasProperty (kSelectedId))
        gestures.setProperty (kSelectedId, 0, nullptr);

    gestures.removeProperty (kLegacyActiveBankId, nullptr);
}

void GestureBank::loadSnapshotsFromTree()
{
    loadSnapshotsFromNodes (getGesturesTree());

    selectedSlot.store (vx::safe::clampedInt (getGesturesTree().getProperty (kSelectedId), 0, kSlotsPerBank - 1, 0));
}

void GestureBank::loadSnapshotsFromNodes (const juce::ValueTree& gestures)
{
    const auto nodes = firstGestureNodes (gestures, kNumSlots);

    // A slot without a node of its own plays the default Gesture.
    for (int k = 0; k < kNumSlots; ++k)
        loadSnapshotFromNode (k, k < (int) nodes.size() ? nodes[(size_t) k] : juce::ValueTree());
}

void GestureBank::loadSnapshotFromNode (int absoluteSlot, juce::ValueTree node)
{
    auto& snapshot = snapshots[(size_t) absoluteSlot];

    for (int i = 0; i < kNumFields; ++i)
    {
        const auto& id = propertyIds[(size_t) i];
        const auto fallback = vx::fields::defs[(size_t) i].defaultValue;
        auto value = fallback;

        if (node.hasProperty (id))
        {
            const auto& stored = node.getProperty (id);
            value = vx::safe::clampToParameter (fieldParameters[(size_t) i], fallback, vx::numbers::toDouble (stored));

            // Keep the node in step with what plays, so a bad value is not saved again.
            if (vx::safe::needsRewrite (stored, value))
                node.setProperty (id, (double) value, nullptr);
        }

        snapshot[(size_t) i].exchange (value);
    }
}

void GestureBank::applyRestoreNow (juce::ValueTree restoredState, int bankNumber)
{
    vx::safe::sanitiseParameterNodes (apvts, restoredState);

    {
        const ScopedPush guard (*this);
        parameterLoads.fetch_add (1);

        // A parameter the state has no node for (a block from an older version) gets its default,
        // as the replacement of the live state will give it.
        const auto nodes = vx::safe::parameterNodes (restoredState);

        for (auto* parameter : apvts.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            if (ranged == nullptr)
                continue;

            const auto found = nodes.find (ranged->paramID);
            const auto node = found != nodes.end() ? found->second : juce::ValueTree();
            const auto normalised =
                node.hasProperty (kParamValueId)
                    ? ranged->convertTo0to1 ((float) vx::numbers::toDouble (node.getProperty (kParamValueId)))
                    : ranged->getDefaultValue();
            ranged->setValueNotifyingHost (normalised);
        }
    }

    // Edits of the Gestures being replaced have nowhere left to go.
    pendingEditSlots.store (0);
    const auto gestures = restoredState.getChildWithName (kGesturesId);
    loadSnapshotsFromNodes (gestures);

    selectedSlot.store (vx::safe::clampedInt (gestures.getProperty (kSelectedId), 0, kSlotsPerBank - 1, 0));
    activeBank.store (juce::jlimit (0, kNumBanks - 1, bankNumber));
    pushSlotToParams (selectedSlot.load());
}

GestureBank::ScopedPush::ScopedPush (GestureBank& bankToGuard) : bank (bankToGuard)
{
    if (bank.isPushingOnThisThread())
        return;

    const auto self = juce::Thread::getCurrentThreadId();

    // More threads pushing at once than there are entries would be a host gone wild; the guard
    // then waits for one to free up rather than let its thread's writes pass for edits.
    for (;;)
    {
        for (int i = 0; i < kMaxPushingThreads; ++i)
        {
            juce::Thread::ThreadID expected = nullptr;

            if (bank.pushingThreads[(size_t) i].compare_exchange_strong (expected, self))
            {
                place = i;
                return;
            }
        }

        std::this_thread::yield();
    }
}

GestureBank::ScopedPush::~ScopedPush()
{
    if (place >= 0)
        bank.pushingThreads[(size_t) place].store (nullptr);
}

bool GestureBank::isPushingOnThisThread() const noexcept
{
    const auto self = juce::Thread::getCurrentThreadId();

    for (const auto& entry : pushingThreads)
        if (entry.load() == self)
            return true;

    return false;
}

void GestureBank::pushSlotToParams (int slot)
{
    const ScopedPush guard (*this);

    // After the selection this push shows was stored, before any value is read: a host notice of
    // an edit that raced this push either sees the new count or is dropped as stale.
    parameterLoads.fetch_add (1);
    const auto& snapshot = snapshots[(size_t) absoluteSlotInActiveBank (slot)];

    for (int i = 0; i < kNumFields; ++i)
        if (auto* parameter = fieldParameters[(size_t) i])
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (snapshot[(size_t) i].load()));
}

void GestureBank::selectSlot (int slot)
{
    const auto clamped = juce::jlimit (0, kSlotsPerBank - 1, slot);

    if (clamped == selectedSlot.load())
        return;

    selectedSlot.store (clamped);
    getGesturesTree().setProperty (kSelectedId, clamped, nullptr);
    pushSlotToParams (clamped);
}

void GestureBank::setActiveBank (int bank)
{
    const auto clamped = juce::jlimit (0, kNumBanks - 1, bank);

    if (clamped == activeBank.load())
        return;

    activeBank.store (clamped);
    pushSlotToParams (selectedSlot.load());
}

void GestureBank::resyncParametersFromState()
{
    const ScopedPush guard (*this);

    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto* raw = apvts.getRawParameterValue (ranged->paramID))
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (raw->load()));
}

void GestureBank::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (isPushingOnThisThread())
        return;

    const auto absoluteSlot = selectedAbsoluteSlot();
    const auto field = vx::fields::indexOf (parameterID);

    if (field < 0)
        return;

    const auto fallback = vx::fields::defs[(size_t) field].defaultValue;
    const auto safe = vx::safe::clampToParameter (fieldParameters[(size_t) field], fallback, newValue);

    snapshots[(size_t) absoluteSlot][(size_t) field].exchange (safe);
    pendingEditSlots.fetch_or (uint64_t { 1 } << absoluteSlot);
}

void GestureBank::timerCallback() { flushPendingEdit(); }

void GestureBank::flushPendingEdit()
{
    // A waiting restore goes in first: the edits belong to the restored Gestures.
    liveState();

    // The snapshots still hold the Gestures of the tree that was replaced; writing them now would
    // overwrite the new tree's Gestures. The reattach reloads everything anyway.
    if (awaitingReattach.load())
        return;

    writePendingSlots (pendingEditSlots.exchange (0));
}

void GestureBank::writePendingSlots (uint64_t mask)
{
    for (int k = 0; k < kNumSlots && mask != 0; ++k, mask >>= 1)
        if ((mask & 1) != 0)
            writeSlotToTreeAt (k);
}

void GestureBank::writeSlotsInto (juce::ValueTree& stateCopy, uint64_t slotMask) const
{
    if (awaitingReattach.load())
        return;

    const auto nodes = firstGestureNodes (stateCopy.getChildWithName (kGesturesId), kNumSlots);
    auto mask = slotMask;

    for (int k = 0; k < (int) nodes.size() && mask != 0; ++k, mask >>= 1)
    {
        if ((mask & 1) == 0)
            continue;

        auto node = nodes[(size_t) k];
        writeSnapshotToNode (k, node);
    }
}

void GestureBank::writeSlotToTreeAt (int absoluteSlot)
{
    if (absoluteSlot < 0 || absoluteSlot >= kNumSlots)
        return;

    auto node = gestureNodeAt (absoluteSlot);

    if (node.isValid())
        writeSnapshotToNode (absoluteSlot, node);
}

void GestureBank::writeSnapshotToNode (int absoluteSlot, juce::ValueTree& node) const
{
    const auto& snapshot = snapshots[(size_t) absoluteSlot];

    for (int i = 0; i < kNumFields; ++i)
        node.setProperty (propertyIds[(size_t) i], (double) snapshot[(size_t) i].load(), nullptr);
}

juce::ValueTree GestureBank::getGesturesTree() const { return liveState().getChildWithName (kGesturesId); }

juce::ValueTree GestureBank::gestureNodeAt (int absoluteSlot) const
{
    return gestureNode (getGesturesTree(), absoluteSlot);
}

int GestureBank::absoluteSlotInActiveBank (int slot) const noexcept
{
    return juce::jlimit (0, kSlotsPerBank - 1, slot)
           + kSlotsPerBank * juce::jlimit (0, kNumBanks - 1, activeBank.load());
}
