#include "engine/MidiMappingTable.h"

#include "engine/NumberText.h"
#include "engine/SharedFileLock.h"
#include "engine/UnreadableFileKeeper.h"
#include "engine/UntrustedXml.h"
#include "engine/UserFileReader.h"
#include "engine/UserFileWriter.h"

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

constexpr int kHighestMapping = MidiMappingTable::kNoteMappingOffset + 127;

/** A decimal integer of at most nine digits with an optional minus sign, or nothing: text such as
    "abc" or "12x" must not silently become 0 or 12. */
std::optional<int> parseStrictInt (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;

    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    return vx::numbers::parseInt (trimmed);
}

/** The attribute's value; missing gives the fallback, unreadable gives nothing. */
std::optional<int> readIntAttribute (const juce::XmlElement& element, const juce::Identifier& name, int fallback)
{
    if (! element.hasAttribute (name.toString()))
        return fallback;

    return parseStrictInt (element.getStringAttribute (name.toString()));
}
} // namespace

std::shared_ptr<MidiMappingTable> MidiMappingTable::shared (const juce::File& mappingsFile)
{
    // Only the holders keep the table alive: once the last processor has gone, the next one reads
    // the file afresh, as a new session would.
    static std::mutex registryLock;
    static std::weak_ptr<MidiMappingTable> registry;

    const std::lock_guard<std::mutex> lock (registryLock);

    if (auto table = registry.lock())
        return table;

    auto table = std::make_shared<MidiMappingTable>();
    table->readFile (mappingsFile);
    registry = table;
    return table;
}

MidiMappingTable::MidiMappingTable()
{
    for (auto& target : targets)
        target.store (-1);

    for (int pad = 0; pad < kNumPads; ++pad)
        padNotes[(size_t) pad].store (kFirstPadNote + pad);

    atLastFileWork = entries();
}

MidiMappingTable::Entries MidiMappingTable::entries() const noexcept
{
    Entries values;

    for (size_t target = 0; target < values.targets.size(); ++target)
        values.targets[target] = targets[target].load();

    for (size_t pad = 0; pad < values.padNotes.size(); ++pad)
        values.padNotes[pad] = padNotes[pad].load();

    return values;
}

void MidiMappingTable::store (const Entries& values) noexcept
{
    for (size_t target = 0; target < values.targets.size(); ++target)
        targets[target].store (values.targets[target]);

    for (size_t pad = 0; pad < values.padNotes.size(); ++pad)
        padNotes[pad].store (values.padNotes[pad]);
}

bool MidiMappingTable::readFile (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (fileWork);

    // Read as text first: the framework's parser reads past the end of raw bytes that are not UTF-8.
    const auto text = vx::userfiles::readRegularFileAsText (file, kMaxMappingsFileBytes);
    const auto xml = text ? vx::xml::parseUntrusted (*text) : nullptr;
    const auto isMappingFile = xml != nullptr && xml->hasTagName (kMappingsRootId.toString());

    if (isMappingFile)
    {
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
            else if (*index >= 0 && *index < kNumTargets)
            {
                const auto mapping = readIntAttribute (*element, kMappingId, -1);

                if (mapping.has_value() && *mapping >= -1 && *mapping <= kHighestMapping)
                    targets[(size_t) *index].store (*mapping);
            }
        }

        mendAsLearningWould();
    }

    atLastFileWork = entries();
    return isMappingFile;
}

void MidiMappingTable::mendAsLearningWould() noexcept
{
    // A hand-edited or merged file may break what learning guarantees: one pad per note, and no
    // target on a note that plays a pad. The earlier pad keeps a shared note.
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

std::unique_ptr<juce::XmlElement> MidiMappingTable::createXml() const
{
    auto root = std::make_unique<juce::XmlElement> (kMappingsRootId);

    for (int target = 0; target < kNumTargets; ++target)
    {
        auto* element = root->createNewChildElement (kTargetId);
        element->setAttribute (kIndexId, target);
        element->setAttribute (kTargetNameId, kTargetNames[(size_t) target]);
        element->setAttribute (kMappingId, targets[(size_t) target].load());
    }

    for (int pad = 0; pad < kNumPads; ++pad)
    {
        const auto note = padNotes[(size_t) pad].load();

        if (note == kFirstPadNote + pad)
            continue;

        auto* element = root->createNewChildElement (kPadId);
        element->setAttribute (kIndexId, pad);
        element->setAttribute (kNoteId, note);
    }

    return root;
}

void MidiMappingTable::writeFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();

    // Other processes write the file too: between reading it and replacing it, none may.
    const SharedFileLock sharedFileLock (file);

    // The file as it is now, whoever wrote it last; without one, this table is all there is.
    MidiMappingTable merged;
    const auto fileRead = merged.readFile (file);

    const std::lock_guard<std::mutex> lock (fileWork);

    // Taken before the entries are read: whatever the user sets after this is marked again, and
    // written by the next call.
    std::array<bool, kNumTargets> targetWasSet {};
    std::array<bool, kNumPads> padWasSet {};

    for (size_t target = 0; target < targetWasSet.size(); ++target)
        targetWasSet[target] = targetsSet[target].exchange (false);

    for (size_t pad = 0; pad < padWasSet.size(); ++pad)
        padWasSet[pad] = padsSet[pad].exchange (false);

    const auto own = entries();
    const auto onDisk = merged.entries();
    auto values = onDisk;

    // An entry the user set here replaces what is on disk. One that changed here only because
    // of such a change was worked out from what this process saw, which may be out of date: it
    // is taken only where no other process has changed that entry since.
    const auto takeOwn = [fileRead] (bool wasSet, int mine, int before, int theirs)
    { return ! fileRead || wasSet || (mine != before && theirs == before); };

    for (size_t target = 0; target < values.targets.size(); ++target)
        if (takeOwn (targetWasSet[target], own.targets[target], atLastFileWork.targets[target], onDisk.targets[target]))
            values.targets[target] = own.targets[target];

    for (size_t pad = 0; pad < values.padNotes.size(); ++pad)
        if (takeOwn (padWasSet[pad], own.padNotes[pad], atLastFileWork.padNotes[pad], onDisk.padNotes[pad]))
            values.padNotes[pad] = own.padNotes[pad];

    merged.store (values);

    // What the user's pads take from the file as it is now goes as learning makes it go there.
    for (size_t pad = 0; pad < padWasSet.size(); ++pad)
        if (padWasSet[pad])
            merged.givePadNote ((int) pad, values.padNotes[pad]);

    merged.mendAsLearningWould();

    // The framework's XML text, as the file has always been written.
    juce::MemoryOutputStream text;
    merged.createXml()->writeTo (text);

    // A file there that could not be read is the user's all the same (edited by hand, cut short by
    // a full disk): it is kept beside the new one rather than lost. Written through a temporary
    // file, so a failed write leaves the previous mappings in place.
    if ((fileRead || vx::userfiles::keepUnreadableFile (file).isEmpty())
        && vx::userfiles::replaceAtomically (file, text.getData(), text.getDataSize()).isEmpty())
    {
        atLastFileWork = own;
        return;
    }

    // Not written: the user's entries are still to be written over the others.
    for (size_t target = 0; target < targetWasSet.size(); ++target)
        if (targetWasSet[target])
            targetsSet[target].store (true);

    for (size_t pad = 0; pad < padWasSet.size(); ++pad)
        if (padWasSet[pad])
            padsSet[pad].store (true);
}

void MidiMappingTable::givePadNote (int pad, int note) noexcept
{
    if (pad < 0 || pad >= kNumPads)
        return;

    padNotes[(size_t) pad].store (note);
    markPadSet (pad);

    if (note < 0)
        return;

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
}

void MidiMappingTable::markTargetSet (int target) noexcept
{
    if (target >= 0 && target < kNumTargets)
        targetsSet[(size_t) target].store (true);
}

void MidiMappingTable::markPadSet (int pad) noexcept
{
    if (pad >= 0 && pad < kNumPads)
        padsSet[(size_t) pad].store (true);
}

void MidiMappingTable::unmapTargetsOnNote (int note) noexcept
{
    for (auto& mapping : targets)
        if (mapping.load() == kNoteMappingOffset + note)
            mapping.store (-1);
}

int MidiMappingTable::defaultNoteUnlessTaken (int pad) const noexcept
{
    const auto note = kFirstPadNote + pad;

    for (int other = 0; other < kNumPads; ++other)
        if (other != pad && padNotes[(size_t) other].load() == note)
            return -1;

    return note;
}
