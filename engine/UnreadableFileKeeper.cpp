#include "engine/UnreadableFileKeeper.h"

#include "engine/UserFileLinks.h"
#include "engine/UserFileWriter.h"

#include <cerrno>
#include <cstring>
#include <optional>

#if ! JUCE_WINDOWS
    #include <sys/stat.h>
#endif

namespace vx::userfiles
{
namespace
{
    /** Kept copies of one file: more than this many means something keeps writing unreadable
        files there, and no further one is made. */
    constexpr int kMaxKeptCopies = 100;

    /** The file a write to `file` replaces, or nothing when there is no regular file to replace. */
    std::optional<juce::File> fileReplacedBy (const juce::File& file, juce::String& problem)
    {
#if JUCE_WINDOWS
        if (! file.existsAsFile() || file.getSize() == 0)
            return std::nullopt;

        return file;
#else
        const auto end = followLinks (file.getFullPathName().toStdString());

        if (end.path.empty())
        {
            problem = end.problem;
            return std::nullopt;
        }

        struct stat status
        {
        };

        // A pipe or a device under the name holds nothing of the user's, nor does an empty file,
        // and a folder is never replaced.
        if (::lstat (end.path.c_str(), &status) != 0 || ! S_ISREG (status.st_mode) || status.st_size == 0)
            return std::nullopt;

        return juce::File (juce::String::fromUTF8 (end.path.c_str()));
#endif
    }
} // namespace

juce::String keptUnreadableName (const juce::File& file, int number)
{
    const auto label = number <= 1 ? juce::String ("unreadable") : "unreadable " + juce::String (number);
    return file.getFileNameWithoutExtension() + " (" + label + ")" + file.getFileExtension();
}

juce::String keepUnreadableFile (const juce::File& file)
{
    juce::String problem;
    const auto replaced = fileReplacedBy (file, problem);

    if (! replaced)
        return problem;

    for (int number = 1; number <= kMaxKeptCopies; ++number)
    {
        const auto kept = replaced->getSiblingFile (keptUnreadableName (*replaced, number));
        const auto error = renameWithoutReplacing (*replaced, kept);

        // Gone meanwhile: nothing is left to keep.
        if (error == 0 || error == ENOENT)
            return {};

        if (error != EEXIST)
            return "\"" + replaced->getFileName() + "\" could not be read, nor kept as \"" + kept.getFileName() + "\" ("
                   + juce::String::fromUTF8 (std::strerror (error)) + "), so it was left as it is.";
    }

    return "\"" + replaced->getFileName() + "\" could not be read, and " + juce::String (kMaxKeptCopies)
           + " copies of it that could not be read are kept already, so it was left as it is.";
}
} // namespace vx::userfiles
