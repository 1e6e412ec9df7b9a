#include "engine/UnreadableFileKeeper.h"

#include "engine/UserFileLinks.h"
#include "engine/UserFileWriter.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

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

    /** The kept name of a file named `name` (the name's bytes as the system has them, which need
        not be UTF-8): split where the framework splits a name into its stem and its extension. */
    std::string keptName (const std::string& name, int number)
    {
        const auto dot = name.find_last_of ('.');
        const auto stem = dot == std::string::npos || dot == 0 ? name : name.substr (0, dot);
        const auto extension = dot == std::string::npos ? std::string() : name.substr (dot);
        const auto label = number <= 1 ? std::string ("unreadable") : "unreadable " + std::to_string (number);
        return stem + " (" + label + ")" + extension;
    }

    /** The path a write to `file` replaces (its bytes as the system has them), or nothing when
        there is no regular file to replace. */
    std::optional<std::string> fileReplacedBy (const juce::File& file, juce::String& problem)
    {
#if JUCE_WINDOWS
        if (! file.existsAsFile() || file.getSize() == 0)
            return std::nullopt;

        return file.getFullPathName().toStdString();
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

        return end.path;
#endif
    }

    juce::String inQuotes (const std::string& name) { return "\"" + juce::String::fromUTF8 (name.c_str()) + "\""; }
} // namespace

juce::String keptUnreadableName (const juce::File& file, int number)
{
    return juce::String::fromUTF8 (keptName (file.getFileName().toStdString(), number).c_str());
}

juce::String keepUnreadableFile (const juce::File& file)
{
    juce::String problem;
    const auto replaced = fileReplacedBy (file, problem);

    if (! replaced)
        return problem;

    // Renamed by the bytes the links lead to: a name that is not UTF-8 would not survive the
    // framework's strings, and the rename would miss the file the write then replaces.
    const auto folder = folderOfPath (*replaced);
    const auto name = nameOfPath (*replaced);

    for (int number = 1; number <= kMaxKeptCopies; ++number)
    {
        const auto kept = keptName (name, number);
        const auto error = renameWithoutReplacing (*replaced, folder + "/" + kept);

        // Gone meanwhile: nothing is left to keep.
        if (error == 0 || error == ENOENT)
            return {};

        if (error != EEXIST)
            return inQuotes (name) + " could not be read, nor kept as " + inQuotes (kept) + " ("
                   + juce::String::fromUTF8 (std::strerror (error)) + "), so it was left as it is.";
    }

    return inQuotes (name) + " could not be read, and " + juce::String (kMaxKeptCopies)
           + " copies of it that could not be read are kept already, so it was left as it is.";
}
} // namespace vx::userfiles
