/*
 * Handles the MIDI that controls the effect rather than its sound. On the audio thread,
 * feedMidiClock moves the MIDI clock to each clock and transport message's sample, and
 * applyMidiControls classifies every message and either learns it for the armed target or applies
 * it to the targets mapped to it. Audio-thread results leave only through atomics
 * (pendingTargetNotices, pendingBankRequest, mappingsSaveRequested). handleAsyncUpdate later takes
 * them on the message thread, where the host is told, the mappings are written and banks switch.
 */
#include "engine/PluginProcessor.h"

#include "engine/AudioPathCode.h"
#include "engine/UserFolders.h"

namespace
{
// Mapping targets below this index set parameters; this one and those after it are bank triggers,
// bank index = target - 8.
constexpr int kFirstBankTarget = 8;
// A mapping key is the controller number for a controller and this offset plus the note number for
// a note.
constexpr int kNoteMappingOffset = MidiMappingTable::kNoteMappingOffset;
// The sustain pedal controller, which learnTarget refuses.
constexpr int kSustainController = 64;
// Controllers from 120 up are MIDI channel mode messages, which learnTarget refuses.
constexpr int kFirstChannelModeController = 120;

/** One MIDI message as the control pass sees it; everything else is Kind::other. */
struct ControlMessage
{
    enum class Kind
    {
        other,
        controller,
        noteOn,
        noteOff
    };

    Kind kind = Kind::other;
    int number = 0;
    int value = 0;
};

// The channel nibble is masked off, so every channel counts. A note-on with velocity 0 is a
// note-off, as MIDI defines, e.g. 0x93 0x3C 0x00 gives noteOff 60.
ControlMessage classifyControl (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 3)
        return {};

    const auto type = data[0] & 0xf0;
    const auto number = data[1] & 0x7f;
    const auto value = data[2] & 0x7f;

    if (type == 0xb0)
        return { ControlMessage::Kind::controller, number, value };

    if (type == 0x90)
        return { value > 0 ? ControlMessage::Kind::noteOn : ControlMessage::Kind::noteOff, number, value };

    if (type == 0x80)
        return { ControlMessage::Kind::noteOff, number, value };

    return {};
}
} // namespace

//==============================================================================
// Audio thread

KELPWICK_AUDIO_PATH
int KelpwickProcessor::feedMidiClock (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Returns the sample at which the clock began moving in this block, or 0 when it did not.
    // midiClockStartBeat stays -1 unless that happens.
    int last = 0;
    int movesFrom = 0;
    auto wasMoving = midiClock.isMoving();
    midiClockStartBeat = -1.0;

    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 1 || metadata.data == nullptr)
            continue;

        const auto status = metadata.data[0];

        // Only timing clock, Start, Continue, Stop and Song Position move the clock.
        if (status != 0xf8 && status != 0xfa && status != 0xfb && status != 0xfc && status != 0xf2)
            continue;

        // Song Position carries two data bytes.
        if (status == 0xf2 && metadata.numBytes < 3)
            continue;

        // Positions are clamped into the block, so an event stamped 600 in a 512-sample block
        // counts at 512.
        const auto position = juce::jlimit (0, juce::jmax (0, numSamples), metadata.samplePosition);
        midiClock.advance (position - last);
        last = position;

        switch (status)
        {
            case 0xf8:
                midiClock.tick();
                break;
            case 0xfa:
                midiClock.start();
                break;
            case 0xfb:
                midiClock.continueRunning();
                break;
            case 0xfc:
                midiClock.stop();
                break;
            default:
                // The 14-bit position comes LSB first: bytes 0x10 0x02 give 16 + 2 * 128 = 272.
                midiClock.songPosition ((metadata.data[1] & 0x7f) | ((metadata.data[2] & 0x7f) << 7));
                break;
        }

        // Only the first change from standing to moving is recorded.
        if (! wasMoving && midiClock.isMoving())
        {
            movesFrom = position;
            midiClockStartBeat = midiClock.ppq;
            wasMoving = true;
        }
    }

    // The rest of the block, so the clock always advances by numSamples in all.
    midiClock.advance (numSamples - last);
    return movesFrom;
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::applyMidiControls (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto message = classifyControl (metadata.data, metadata.numBytes);

        if (message.kind == ControlMessage::Kind::other)
            continue;

        // -1 means nothing is armed; the next kNumMappingTargets values arm a mapping target, the
        // kNumPads after them a pad note; other values ignore the message.
        const auto learn = midiLearnTarget.load();
        const auto isController = message.kind == ControlMessage::Kind::controller;
        const auto isNoteOn = message.kind == ControlMessage::Kind::noteOn;

        if (learn == -1)
            applyMappedControl (isController, isNoteOn, message.number, message.value);
        else if (learn >= 0 && learn < kNumMappingTargets)
        {
            if (isController || isNoteOn)
                learnTarget (learn, isController, message.number);
        }
        else if (learn >= kNumMappingTargets && learn < kNumMappingTargets + kNumPads)
        {
            if (isNoteOn)
                learnPadNote (learn - kNumMappingTargets, message.number);
        }
    }
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::learnTarget (int target, bool isController, int number) noexcept
{
    // A refused controller or note returns before the disarm below, so learning stays armed for
    // another message.
    if (isController)
    {
        if (number == kSustainController || number >= kFirstChannelModeController)
            return;

        macroCC[(size_t) target].store (number);
    }
    else
    {
        // A note already played by a pad is refused and reported through learnRejectedNote.
        for (const auto& note : padNotes)
        {
            if (note.load() == number)
            {
                learnRejectedNote.store (number);
                return;
            }
        }

        macroCC[(size_t) target].store (kNoteMappingOffset + number);
    }

    // Learning ends only after a successful learn, and the new mapping is queued for saving.
    mappingTable->markTargetSet (target);

    midiLearnTarget.store (-1);
    mappingsSaveRequested.store (true);
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::learnPadNote (int pad, int note) noexcept
{
    mappingTable->givePadNote (pad, note);

    midiLearnTarget.store (-1);
    mappingsSaveRequested.store (true);
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::applyMappedControl (bool isController, bool isNoteOn, int number, int value) noexcept
{
    // The same key form that learnTarget stores, so a learned control matches here.
    const auto key = isController ? number : kNoteMappingOffset + number;

    for (int target = 0; target < kNumMappingTargets; ++target)
    {
        if (macroCC[(size_t) target].load() != key)
            continue;

        // Parameter targets take controllers and note-ons; a note-off would move them to its
        // release velocity, so it is skipped.
        if (target < kFirstBankTarget)
        {
            if (! isController && ! isNoteOn)
                continue;

            if (auto* parameter = targetParams[(size_t) target])
            {
                // The Gesture takes the value now, through the bank's lock-free edit path; telling
                // the host takes the parameters' listener lock, so the message thread does that. The
                // load count is read after the edit: a push that raced it has then either shown the
                // edit already or moved the count, and the notice is dropped as stale.
                bank.parameterChanged (parameter->paramID, parameter->convertFrom0to1 ((float) value / 127.0f));
                pendingTargetNotices[(size_t) target].store ((int64_t) bank.parameterLoadCount());
            }

            continue;
        }

        const auto bankIndex = target - kFirstBankTarget;
        // A controller counts as pressed above 63. Only the rising edge requests a bank:
        // controller values 70, 90, 20, 80 request it at 70 and again at 80.
        const auto pressed = isController ? value > 63 : isNoteOn;

        if (pressed && ! bankTriggerHeld[(size_t) bankIndex])
            pendingBankRequest.store (bankIndex);

        bankTriggerHeld[(size_t) bankIndex] = pressed;
    }
}

//==============================================================================
// Message thread

void KelpwickProcessor::switchBank (int newBank)
{
    // Out-of-range banks are clamped to the four banks 0 to 3.
    newBank = juce::jlimit (0, 3, newBank);

    if (newBank == bank.activeBank.load())
        return;

    // Playing voices are asked to stop before the bank changes under them.
    engine.requestStop (-1);
    bank.setActiveBank (newBank);
}

void KelpwickProcessor::resetPadNote (int pad)
{
    if (pad < 0 || pad >= kNumPads)
        return;

    // The result may be negative, and then no mapping is taken off a note.
    const auto note = mappingTable->defaultNoteUnlessTaken (pad);
    padNotes[(size_t) pad].store (note);
    mappingTable->markPadSet (pad);

    if (note >= 0)
        mappingTable->unmapTargetsOnNote (note);

    requestMappingsSave();
}

void KelpwickProcessor::requestMappingsSave()
{
    mappingsSaveRequested.store (true);
    triggerAsyncUpdate();
}

juce::File KelpwickProcessor::getMappingsFile() const
{
    return vx::userfolders::mappingsFile();
}

// Each request flag is cleared by exchange, so each request is handled once even if several audio
// blocks set it.
void KelpwickProcessor::handleAsyncUpdate()
{
    deliverMappedValuesToHost();

    if (mappingsSaveRequested.exchange (false))
        saveMappingsToDisk();

    const auto requestedBank = pendingBankRequest.exchange (-1);

    if (requestedBank >= 0)
        switchBank (requestedBank);
}

void KelpwickProcessor::deliverMappedValuesToHost()
{
    // Read once: a notice made before any later load no longer equals this count and is skipped.
    const auto loadCount = (int64_t) bank.parameterLoadCount();
    const auto selected = bank.selectedAbsoluteSlot();

    for (int target = 0; target < kNumTargetParams; ++target)
    {
        // Taking the notice clears it, so a value reaches the host once per edit.
        const auto notice = pendingTargetNotices[(size_t) target].exchange (kNoNotice);
        auto* parameter = targetParams[(size_t) target];
        const auto field = targetFields[(size_t) target];

        // Since the edit, the parameters have been loaded with another Gesture or another state
        // (a pad, a bank, a rewrite, a preset, an undo, a restore): the edit is not theirs to show.
        if (notice != loadCount || parameter == nullptr || field < 0)
            continue;

        // The Gesture already holds the edit, or whatever changed the field after it; the host is
        // told that value, and the bank's listener must not store it a second time.
        const auto value = bank.snapshots[(size_t) selected][(size_t) field].load();
        const GestureBank::ScopedPush ownWrite (bank);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

void KelpwickProcessor::saveMappingsToDisk() const { mappingTable->writeFile (getMappingsFile()); }

void KelpwickProcessor::loadMappingsFromDisk() { mappingTable->readFile (getMappingsFile()); }
