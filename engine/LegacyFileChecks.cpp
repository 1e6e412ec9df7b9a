/*
 * Small file-system checks for the user folders: a file's size and modification time, whether a
 * name is in use, whether two paths are one folder, and whether a file is bookkeeping. Outside
 * Windows they call stat or lstat directly; on Windows they use juce::File's queries.
 */
#include "engine/LegacyFileChecks.h"

#include "engine/UserFileWriter.h"

#if ! JUCE_WINDOWS
    #include <sys/stat.h>
#endif

namespace vx::userfolders::legacy
{
std::optional<Stamp> stampOf (const juce::File& file)
{
#if JUCE_WINDOWS
    if (! file.existsAsFile())
        return std::nullopt;

    return Stamp { file.getSize(), file.getLastModificationTime().toMilliseconds() };
#else
    struct stat status
    {
    };

    // stat follows links, and only a regular file gets a stamp.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0 || ! S_ISREG (status.st_mode))
        return std::nullopt;

    // Milliseconds from seconds and nanoseconds: 12 s and 345678901 ns give 12345.
    return Stamp { (juce::int64) status.st_size,
                   (juce::int64) status.st_mtim.tv_sec * 1000 + status.st_mtim.tv_nsec / 1000000 };
#endif
}

bool nameIsTaken (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.exists();
#else
    struct stat status
    {
    };

    // lstat does not follow links, so a link whose target is gone still counts as taken.
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0;
#endif
}

bool isSameFolder (const juce::File& a, const juce::File& b)
{
#if JUCE_WINDOWS
    return a == b;
#else
    struct stat first
    {
    };
    struct stat second
    {
    };

    // Device and inode are compared, so two different paths to one directory match. Both must be
    // directories.
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0
           && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0 && S_ISDIR (first.st_mode)
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

bool isBookkeeping (const juce::File& file)
{
    const auto name = file.getFileName();

    if (vx::userfiles::isTemporaryFileName (name))
        return true;

    // A lock file is only ever made, never written: a hidden ".lock" with anything in it is
    // the user's.
    const auto stamp = stampOf (file);
    // A missing file has no stamp and so never counts as a lock file.
    return name.startsWithChar ('.') && name.endsWith (".lock") && stamp && stamp->size == 0;
}
} // namespace vx::userfolders::legacy
