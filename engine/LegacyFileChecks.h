#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What the carrying over of old files asks of a name before it touches it. */
namespace vx::userfolders::legacy
{
/** Which old file this is: an old file that changed since is another one. */
struct Stamp
{
    juce::int64 size = 0;
    juce::int64 modified = 0;

    bool operator== (const Stamp& other) const noexcept { return size == other.size && modified == other.modified; }

    bool operator!= (const Stamp& other) const noexcept { return ! operator== (other); }
};

/** The stamp of a regular file (through links); nothing for anything else, which was never ours
    to read (a FIFO, a device) or is gone. */
std::optional<Stamp> stampOf (const juce::File& file);

/** Whether anything at all has this name: a file, a folder, a link, one that leads nowhere. */
bool nameIsTaken (const juce::File& file);

/** Whether the two name one folder, whatever links lead there. */
bool isSameFolder (const juce::File& a, const juce::File& b);

/** Files of ours that hold no user data: a write's temporary file, a lock file. */
bool isBookkeeping (const juce::File& file);
} // namespace vx::userfolders::legacy
