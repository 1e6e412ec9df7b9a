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

/** A file's bytes as text, decoded as the framework decodes a file read as text (UTF-8, or UTF-16
    with a byte-order mark). Every user file's text comes through here: the framework's decoding
    reads the byte after the data it is given (a file that is only a UTF-8 byte-order mark), so
    the bytes are handed to it with zeros after them. */
juce::String textFromFileBytes (const void* data, size_t size);

/** A file's bytes as lines (ended by CR LF, LF or CR), each decoded on its own as textFromFileBytes
    decodes a file: a list of names (the favourites) with one name written in another encoding
    keeps every other name as written, where decoding the whole file would read every line in that
    other encoding, and a zero byte ends only its own line. UTF-16 text, with its byte-order mark,
    is cut into lines by its code units, and a zero there too ends only its own line. */
juce::StringArray linesFromFileBytes (const void* data, size_t size);

/** As readRegularFile, decoded as text by textFromFileBytes. */
std::optional<juce::String> readRegularFileAsText (const juce::File& file, juce::int64 maxBytes, juce::String& problem);

/** As readRegularFileAsText, for a caller that needs no reason. */
std::optional<juce::String> readRegularFileAsText (const juce::File& file, juce::int64 maxBytes);
} // namespace vx::userfiles
