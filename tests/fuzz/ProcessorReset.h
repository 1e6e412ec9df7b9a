#pragma once

#include "engine/PluginProcessor.h"

#include <cstdio>

/** Puts a prepared processor back where a freshly constructed and prepared one stands, as far as
    anything it plays, reads or writes can tell, so that one processor can serve every input of a
    fuzz run: constructing one per input (with its Link session) or preparing it again (megabytes
    of delay and loop lines) would take most of the run's time.

    What goes back: every parameter and Gesture to its default, bank 1 and slot 1, the mappings
    and pad notes to their defaults with nothing learned or waiting, no mapping file, the
    histories and the clipboards empty, the voices silent, the clocks and the capture ring at
    their start, the output smoothers, the On switch's glide and the limiter at rest.

    What stays: the state tree's contents beyond the parameters. Nothing plays from the tree (the
    audio thread reads the parameters and the Gestures, which go back). A state restore replaces
    all of it; a preset load takes from it only the window's settings and the pad keys, which
    nothing but a state restore changes. A caller that saves the state, or that restores states
    and loads presets on one processor, must put the tree back itself.

    Message thread, between blocks. sampleRate is the rate the processor was prepared with;
    mappingsFile is the processor's getMappingsFile(), which takes a look through the file system
    to find. */
namespace fuzz
{
inline void resetProcessor (KelpwickProcessor& processor, double sampleRate, const juce::File& mappingsFile)
{
    processor.cancelPendingUpdate();

    auto& bank = processor.bank;

    {
        // Keeps the bank's listener from taking the defaults for edits of the selected Gesture.
        const GestureBank::ScopedPush push (bank);

        for (auto* parameter : processor.getParameters())
            if (parameter->getValue() != parameter->getDefaultValue())
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    for (auto& snapshot : bank.snapshots)
        for (int field = 0; field < vx::fields::kNumFields; ++field)
            snapshot[(size_t) field].store (vx::fields::defs[(size_t) field].defaultValue, std::memory_order_relaxed);

    bank.pendingEditSlots.store (0);
    bank.awaitingReattach.store (false);
    bank.activeBank.store (0);
    bank.selectedSlot.store (0);
    bank.slotClipboard = {};
    bank.bankClipboard = {};
    bank.hasBankClipboard = false;

    for (auto& mapping : processor.macroCC)
        mapping.store (-1);

    for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
        processor.padNotes[(size_t) pad].store (KelpwickProcessor::kFirstPadNote + pad);

    // Notices of mapped controls' edits for the host are dropped, not delivered.
    for (auto& notice : processor.pendingTargetNotices)
        notice.store (KelpwickProcessor::kNoNotice);

    processor.midiLearnTarget.store (-1);
    processor.learnRejectedNote.store (-1);
    processor.pendingBankRequest.store (-1);
    processor.mappingsSaveRequested.store (false);
    processor.bankTriggerHeld = {};
    processor.lastManualTrigger = false;

    // A mapping file written by a learn or a legacy import would change what a state restore imports.
    std::remove (mappingsFile.getFullPathName().toRawUTF8());

    processor.undoStack.clear();
    processor.redoStack.clear();
    processor.abOtherState = {};
    processor.abIsB = false;

    // The audio side, without preparing again.
    processor.engine.reset();
    processor.engine.stopRequest.store (GestureEngine::kNoStop);
    processor.tempoClock = TempoClock {};
    processor.tempoClock.prepare (sampleRate);
    processor.midiClock.reset();

    // Clearing the ring takes a pass over twelve seconds of samples; one nothing was written to is clear.
    if (processor.captureBuffer.totalWritten.load() > 0)
        processor.captureBuffer.prepare (processor.captureBuffer.getNumChannels(),
                                         processor.captureBuffer.capacity.load());

    processor.mixSmoother.setCurrentAndTargetValue (1.0f);
    processor.gainSmoother.setCurrentAndTargetValue (1.0f);
    processor.targetGainDb = 0.0f;
    processor.smoothersAwaitFirstBlock = true;
    processor.switchedOffAmount = 0.0f;
    processor.limiterEnvelope.gain = 1.0f;
    processor.displayBpm.store (120.0);
    processor.clockSource.store (KelpwickProcessor::clockInternal);
}
} // namespace fuzz
