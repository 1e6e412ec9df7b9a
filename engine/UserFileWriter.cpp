#include "engine/UserFileWriter.h"

#include "engine/UserFileName.h"

#if ! JUCE_WINDOWS
    #include <cerrno>
    #include <cstring>
    #include <fcntl.h>
    #include <unistd.h>
#endif

namespace vx::userfiles
{
namespace
{
#if ! JUCE_WINDOWS
    juce::String systemReason (int error) { return juce::String::fromUTF8 (std::strerror (error)); }

    /** Writes every byte, through interruptions and short writes. */
    bool writeAll (int descriptor, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (descriptor, data, size);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            data += written;
            size -= (size_t) written;
        }

        return true;
    }

    /** The rename itself lives in the folder: flushing it makes the new name last. */
    void flushFolder (const juce::File& folder)
    {
        const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (descriptor >= 0)
        {
            ::fsync (descriptor);
            ::close (descriptor);
        }
    }
#endif
} // namespace

juce::String replaceAtomically (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File())
        return "The file has no name.";

    const auto folder = target.getParentDirectory();

#if JUCE_WINDOWS
    const juce::TemporaryFile temporary (target);

    if (! temporary.getFile().replaceWithData (data, size))
        return "The file could not be written.";

    if (! temporary.overwriteTargetFileWithTemporary())
        return "The file \"" + target.getFileName() + "\" could not be replaced.";

    return {};
#else
    // A short name of its own, whatever the target's length; hidden, and with an ending no folder
    // listing looks for, so a save in progress is never listed.
    juce::File temporary;
    int descriptor = -1;
    juce::Random random;

    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        temporary = vx::userfolders::fileInFolder (folder, ".kelpwick-" + juce::String::toHexString (random.nextInt())
                                                               + ".tmp");
        descriptor = ::open (temporary.getFullPathName().toRawUTF8(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (descriptor < 0 && errno != EEXIST)
            break;
    }

    if (descriptor < 0)
        return "The file could not be written (" + systemReason (errno) + ").";

    // The bytes are on the disk before the name points at them.
    auto ok = writeAll (descriptor, static_cast<const char*> (data), size) && ::fsync (descriptor) == 0;
    auto error = errno;

    if (::close (descriptor) != 0 && ok)
    {
        ok = false;
        error = errno;
    }

    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return "The file could not be written (" + systemReason (error) + ").";
    }

    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return "The file \"" + target.getFileName() + "\" could not be replaced.";
    }

    flushFolder (folder);
    return {};
#endif
}

juce::String replaceAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return replaceAtomically (target, bytes.getData(), bytes.getSize());
}
} // namespace vx::userfiles
