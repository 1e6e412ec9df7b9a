#pragma once

#include <juce_core/juce_core.h>

/** Keeping a user's file that the program could not read before a write replaces it. */
namespace vx::userfiles
{
/** The name a file that could not be read is kept under, beside it: "midi-mappings.xml" is kept
    as "midi-mappings (unreadable).xml", then "midi-mappings (unreadable 2).xml" and so on. */
juce::String keptUnreadableName (const juce::File& file, int number);

/** Called before a write replaces `file` with what the program knows, when `file` could not be
    read: the file the write would replace (at the end of its links), unless it is empty, is given
    the first kept name nothing stands under yet, so that what the user had is never lost, nor a
    copy kept earlier overwritten. Answers empty when the write may go ahead (the file is kept, or there is no file
    to keep), or why it may not, as a sentence for the user. */
juce::String keepUnreadableFile (const juce::File& file);
} // namespace vx::userfiles
