#pragma once

#include "engine/LegacyFileChecks.h"

#include <juce_core/juce_core.h>

#include <map>

namespace vx::userfolders::legacy
{
enum class Outcome
{
    none,
    copied,
    reported
};

/** What earlier starts did with old files that they could not remove. */
class Record
{
public:
    explicit Record (juce::File recordFile);

    Outcome outcomeOf (const juce::File& old, const Stamp& stamp) const
    {
        const auto entry = entries.find (old.getFullPathName());
        return entry != entries.end() && entry->second.stamp == stamp ? entry->second.outcome : Outcome::none;
    }

    void note (const juce::File& old, const Stamp& stamp, Outcome outcome)
    {
        entries[old.getFullPathName()] = { stamp, outcome };
        changed = true;
    }

    void forget (const juce::File& old)
    {
        if (entries.erase (old.getFullPathName()) > 0)
            changed = true;
    }

    /** Writes what changed; entries of old files that are gone or changed go. */
    void save();

private:
    struct Entry
    {
        Stamp stamp;
        Outcome outcome = Outcome::none;
    };

    juce::File file;

    // By path: a start looks up every old file, and there may be thousands.
    std::map<juce::String, Entry> entries;
    bool changed = false;
};
} // namespace vx::userfolders::legacy
