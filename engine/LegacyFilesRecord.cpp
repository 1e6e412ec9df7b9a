#include "engine/LegacyFilesRecord.h"

#include "engine/UntrustedXml.h"
#include "engine/UserFileReader.h"
#include "engine/UserFileWriter.h"

namespace vx::userfolders::legacy
{
namespace
{
    /** Every old file that could not be removed has an entry of a few hundred bytes. The record
        stays readable with as many entries as the XML reader takes (paths of up to a kilobyte),
        or the next start would drop it and bring back every copy the user has removed; and a
        record that is no record costs a start no more than a second or two. */
    constexpr juce::int64 kMaxRecordBytes = 16 * 1024 * 1024;

    constexpr const char* kRecordTag = "KELPWICK_LEGACY_FILES";
    constexpr const char* kEntryTag = "FILE";
    constexpr const char* kPathAttribute = "path";
    constexpr const char* kSizeAttribute = "size";
    constexpr const char* kModifiedAttribute = "modified";
    constexpr const char* kOutcomeAttribute = "outcome";
    constexpr const char* kCopied = "copied";
    constexpr const char* kReported = "reported";
} // namespace

Record::Record (juce::File recordFile) : file (std::move (recordFile))
{
    const auto text = vx::userfiles::readRegularFileAsText (file, kMaxRecordBytes);

    if (! text)
        return;

    const auto xml = vx::xml::parseUntrusted (*text);

    if (xml == nullptr || xml->getTagName() != kRecordTag)
        return;

    for (const auto* element : xml->getChildWithTagNameIterator (kEntryTag))
    {
        const auto outcome = element->getStringAttribute (kOutcomeAttribute);

        const auto path = element->getStringAttribute (kPathAttribute);

        if ((outcome != kCopied && outcome != kReported) || ! juce::File::isAbsolutePath (path))
            continue;

        entries.emplace (path, Entry { { element->getStringAttribute (kSizeAttribute).getLargeIntValue(),
                                         element->getStringAttribute (kModifiedAttribute).getLargeIntValue() },
                                       outcome == kCopied ? Outcome::copied : Outcome::reported });
    }
}

void Record::save()
{
    for (auto entry = entries.begin(); entry != entries.end();)
    {
        if (stampOf (juce::File (entry->first)) != std::optional<Stamp> (entry->second.stamp))
        {
            entry = entries.erase (entry);
            changed = true;
        }
        else
        {
            ++entry;
        }
    }

    if (! changed)
        return;

    if (entries.empty())
    {
        file.deleteFile();
        return;
    }

    juce::XmlElement root (kRecordTag);

    for (const auto& [path, entry] : entries)
    {
        auto* element = root.createNewChildElement (kEntryTag);
        element->setAttribute (kPathAttribute, path);
        element->setAttribute (kSizeAttribute, juce::String (entry.stamp.size));
        element->setAttribute (kModifiedAttribute, juce::String (entry.stamp.modified));
        element->setAttribute (kOutcomeAttribute, entry.outcome == Outcome::copied ? kCopied : kReported);
    }

    juce::MemoryOutputStream text;
    root.writeTo (text);
    vx::userfiles::replaceAtomically (file, text.getData(), text.getDataSize());
}
} // namespace vx::userfolders::legacy
