#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reading the user's files (presets, favourites, the mapping file, skins) and files the user picks.
    Any of them may be something other than a file: a FIFO or a device opened for reading would
    hold the message thread until a writer came, or feed it without end. */
namespace vx::userfiles
{
/** The whole of a regular file of at most maxBytes; empty, with a sentence for the user in
    problem ("It ..."), when it is missing, not a regular file (what is not is never opened, and
    nothing is opened for a blocking read), unreadable or larger. A link to a regular file is read.
    Never reads more than maxBytes + 1 bytes, whatever size the file system reports. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::String& problem);

/** As readRegularFile, decoded as the framework decodes a file read as text (UTF-8, or UTF-16 with
    a byte-order mark). */
std::optional<juce::String> readRegularFileAsText (const juce::File& file, juce::int64 maxBytes, juce::String& problem);

/** As readRegularFileAsText, for a caller that needs no reason. */
std::optional<juce::String> readRegularFileAsText (const juce::File& file, juce::int64 maxBytes);
} // namespace vx::userfiles
