#include "engine/PluginProcessor.h"
#include "engine/UntrustedXml.h"
#include "engine/UserFolders.h"

#include <optional>

namespace
{
const juce::Identifier kMappingsRootId { "KELPWICK_MIDIMAPPINGS" };
const juce::Identifier kTargetId { "TARGET" };
const juce::Identifier kPadId { "PADNOTE" };
const juce::Identifier kIndexId { "index" };
const juce::Identifier kTargetNameId { "name" };
const juce::Identifier kMappingId { "mapping" };
const juce::Identifier kNoteId { "note" };

// A real mapping file is about two kilobytes; anything far larger is not one of ours.
constexpr juce::int64 kMaxMappingsFileBytes = 1 << 20;

constexpr int kFirstBankTarget = 8;
constexpr int kNoteMappingOffset = 128;
constexpr int kHighestMapping = kNoteMappingOffset + 127;
constexpr int kSustainController = 64;
constexpr int kFirstChannelModeController = 120;

/** A decimal integer of at most nine digits with an optional minus sign, or nothing: text such as
    "abc" or "12x" must not silently become 0 or 12. */
std::optional<int> parseStrictInt (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;

    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    return trimmed.getIntValue();
}

/** The attribute's value; missing gives the fallback, unreadable gives nothing. */
std::optional<int> readIntAttribute (const juce::XmlElement& element, const juce::Identifier& name, int fallback)
{
    if (! element.hasAttribute (name.toString()))
        return fallback;

    return parseStrictInt (element.getStringAttribute (name.toString()));
}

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

const std::array<const char*, KelpwickProcessor::kNumMappingTargets> KelpwickProcessor::kTargetNames {
    "REPEAT",    "MOVEMENT",   "SPACE",  "DESTROY", "RING FREQ", "PITCH",
    "DELAY D-W", "FILTER CUT", "BANK 1", "BANK 2",  "BANK 3",    "BANK 4"
};

//==============================================================================
// Audio thread

void KelpwickProcessor::feedMidiClock (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    int last = 0;

    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 1 || metadata.data == nullptr)
            continue;

        const auto status = metadata.data[0];

        if (status != 0xf8 && status != 0xfa && status != 0xfb && status != 0xfc && status != 0xf2)
            continue;

        if (status == 0xf2 && metadata.numBytes < 3)
            continue;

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
                midiClock.songPosition ((metadata.data[1] & 0x7f) | ((metadata.data[2] & 0x7f) << 7));
                break;
        }
    }

    midiClock.advance (numSamples - last);
}

void KelpwickProcessor::applyMidiControls (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto message = classifyControl (metadata.data, metadata.numBytes);

        if (message.kind == ControlMessage::Kind::other)
            continue;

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

void KelpwickProcessor::learnTarget (int target, bool isController, int number) noexcept
{
    if (isController)
    {
        if (number == kSustainController || number >= kFirstChannelModeController)
            return;

        macroCC[(size_t) target].store (number);
    }
    else
    {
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

    midiLearnTarget.store (-1);
    mappingsSaveRequested.store (true);
}

void KelpwickProcessor::learnPadNote (int pad, int note) noexcept
{
    padNotes[(size_t) pad].store (note);

    // The pad that gave the note up goes back to its default note, unless that one is taken too.
    for (int other = 0; other < kNumPads; ++other)
    {
        if (other == pad || padNotes[(size_t) other].load() != note)
            continue;

        const auto fallback = defaultNoteUnlessTaken (other);
        padNotes[(size_t) other].store (fallback);

        if (fallback >= 0)
            unmapTargetsOnNote (fallback);
    }

    unmapTargetsOnNote (note);

    midiLearnTarget.store (-1);
    mappingsSaveRequested.store (true);
}

void KelpwickProcessor::applyMappedControl (bool isController, bool isNoteOn, int number, int value) noexcept
{
    const auto key = isController ? number : kNoteMappingOffset + number;

    for (int target = 0; target < kNumMappingTargets; ++target)
    {
        if (macroCC[(size_t) target].load() != key)
            continue;

        if (target < kFirstBankTarget)
        {
            if (! isController && ! isNoteOn)
                continue;

            if (auto* parameter = targetParams[(size_t) target])
            {
                // The Gesture takes the value now, through the bank's lock-free edit path; telling
                // the host takes the parameters' listener lock, so the message thread does that.
                const auto normalised = (float) value / 127.0f;
                bank.parameterChanged (parameter->paramID, parameter->convertFrom0to1 (normalised));
                pendingTargetValues[(size_t) target].store (normalised);
            }

            continue;
        }

        const auto bankIndex = target - kFirstBankTarget;
        const auto pressed = isController ? value > 63 : isNoteOn;

        if (pressed && ! bankTriggerHeld[(size_t) bankIndex])
            pendingBankRequest.store (bankIndex);

        bankTriggerHeld[(size_t) bankIndex] = pressed;
    }
}

void KelpwickProcessor::unmapTargetsOnNote (int note) noexcept
{
    for (auto& mapping : macroCC)
        if (mapping.load() == kNoteMappingOffset + note)
            mapping.store (-1);
}

int KelpwickProcessor::defaultNoteUnlessTaken (int pad) const noexcept
{
    const auto note = kFirstPadNote + pad;

    for (int other = 0; other < kNumPads; ++other)
        if (other != pad && padNotes[(size_t) other].load() == note)
            return -1;

    return note;
}

//==============================================================================
// Message thread

void KelpwickProcessor::switchBank (int newBank)
{
    newBank = juce::jlimit (0, 3, newBank);

    if (newBank == bank.activeBank.load())
        return;

    engine.requestStop (-1);
    bank.setActiveBank (newBank);
}

void KelpwickProcessor::resetPadNote (int pad)
{
    if (pad < 0 || pad >= kNumPads)
        return;

    const auto note = defaultNoteUnlessTaken (pad);
    padNotes[(size_t) pad].store (note);

    if (note >= 0)
        unmapTargetsOnNote (note);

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
    for (int target = 0; target < kNumTargetParams; ++target)
    {
        const auto value = pendingTargetValues[(size_t) target].exchange (-1.0f);

        if (auto* parameter = targetParams[(size_t) target]; parameter != nullptr && value >= 0.0f)
            parameter->setValueNotifyingHost (value);
    }
}

void KelpwickProcessor::saveMappingsToDisk() const
{
    juce::XmlElement root (kMappingsRootId);

    for (int target = 0; target < kNumMappingTargets; ++target)
    {
        auto* element = root.createNewChildElement (kTargetId);
        element->setAttribute (kIndexId, target);
        element->setAttribute (kTargetNameId, kTargetNames[(size_t) target]);
        element->setAttribute (kMappingId, macroCC[(size_t) target].load());
    }

    for (int pad = 0; pad < kNumPads; ++pad)
    {
        const auto note = padNotes[(size_t) pad].load();

        if (note == kFirstPadNote + pad)
            continue;

        auto* element = root.createNewChildElement (kPadId);
        element->setAttribute (kIndexId, pad);
        element->setAttribute (kNoteId, note);
    }

    const auto file = getMappingsFile();
    file.getParentDirectory().createDirectory();

    // Written through a temporary file, so a failed write leaves the previous mappings in place.
    root.writeTo (file);
}

void KelpwickProcessor::loadMappingsFromDisk()
{
    const auto file = getMappingsFile();

    if (! file.existsAsFile() || file.getSize() > kMaxMappingsFileBytes)
        return;

    // Read as text first: the framework's parser reads past the end of raw bytes that are not UTF-8.
    const auto xml = vx::xml::parseUntrusted (file.loadFileAsString());

    if (xml == nullptr || ! xml->hasTagName (kMappingsRootId.toString()))
        return;

    for (const auto* element : xml->getChildIterator())
    {
        const auto index = readIntAttribute (*element, kIndexId, -1);

        if (! index.has_value())
            continue;

        if (element->hasTagName (kPadId.toString()))
        {
            if (*index < 0 || *index >= kNumPads)
                continue;

            const auto note = readIntAttribute (*element, kNoteId, kFirstPadNote + *index);

            if (note.has_value() && *note >= -1 && *note <= 127)
                padNotes[(size_t) *index].store (*note);
        }
        else if (*index >= 0 && *index < kNumMappingTargets)
        {
            const auto mapping = readIntAttribute (*element, kMappingId, -1);

            if (mapping.has_value() && *mapping >= -1 && *mapping <= kHighestMapping)
                macroCC[(size_t) *index].store (*mapping);
        }
    }

    // A hand-edited file may break what learning guarantees: one pad per note, and no target on a
    // note that plays a pad. The earlier pad keeps a shared note.
    for (int pad = 0; pad < kNumPads; ++pad)
    {
        const auto note = padNotes[(size_t) pad].load();

        if (note < 0)
            continue;

        for (int earlier = 0; earlier < pad; ++earlier)
        {
            if (padNotes[(size_t) earlier].load() == note)
            {
                padNotes[(size_t) pad].store (-1);
                break;
            }
        }

        if (padNotes[(size_t) pad].load() >= 0)
            unmapTargetsOnNote (note);
    }
}
