#pragma once

#include <juce_core/juce_core.h>

/** Writing the user's files (presets, favourites, the mapping file, skins copied in). */
namespace vx::userfiles
{
/** Replaces target with the bytes so that anyone who opens it, another process included, finds
    either the whole old file or the whole new one, also after a crash or a power cut: the bytes go
    to a hidden file in the same folder, are flushed to the disk, and that file is renamed over the
    target. Answers why it failed, as a sentence for the user, or empty; a failure leaves the
    target as it was. */
juce::String replaceAtomically (const juce::File& target, const void* data, size_t size);

juce::String replaceAtomically (const juce::File& target, const juce::MemoryBlock& bytes);
} // namespace vx::userfiles
