#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Writing the user's files (presets, favourites, the mapping file, skins copied in). */
namespace vx::userfiles
{
/** Replaces target with the bytes so that anyone who opens it, another process included, finds
    either the whole old file or the whole new one, also after a crash or a power cut: the bytes go
    to a hidden temporary file in the same folder, are flushed to the disk, and that file is
    renamed over the target. Answers why it failed, as a sentence for the user, or empty; a
    failure leaves the target as it was.

    When target is a symbolic link (or a chain of them), the file at its end is the one replaced,
    in its own folder, with its permissions, and the links stay as they are; a link to a missing
    file creates that file. A circle of links is refused, and so is a link to anything but a file (a
    pipe, a device, a folder), which stays as it is. */
juce::String replaceAtomically (const juce::File& target, const void* data, size_t size);

juce::String replaceAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

/** As replaceAtomically, but only ever makes a new file: when anything at all already stands under
    target's name (a file, a link, a folder), nothing is written and the answer says so. Links are
    not followed. */
juce::String createAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

/** Gives `from` the name `to` in one step, unless something (a file, a link, anything) already has
    that name; links are not followed. Answers 0, or the system's error number: EEXIST when the
    name is taken, EXDEV when the two lie on different file systems, EACCES or EPERM where a folder
    may not be changed. */
int renameWithoutReplacing (const juce::File& from, const juce::File& to);

/** As above, for paths as the system spells them, whose bytes need not be UTF-8. */
int renameWithoutReplacing (const std::string& from, const std::string& to);

/** Whether a file of this name is the hidden temporary file of a write (replaceAtomically). */
bool isTemporaryFileName (const juce::String& name);

/** Removes the temporary files that writes into this folder left behind when their process was
    killed before it could put them in place or remove them. Only this program's own are taken
    (hidden, named as replaceAtomically names them), and only those no running process is writing:
    a writer holds a lock on its temporary file from the moment it makes it until it is in place,
    so another copy of the program saving into the same folder keeps its file. Done the first time
    this process asks for a folder, or writes into it; later calls for that folder return at once. */
void removeAbandonedTemporaryFiles (const juce::File& folder);
} // namespace vx::userfiles
