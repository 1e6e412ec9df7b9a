#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/** Files, folders and links made and looked at with the system's own calls, as a user's tools
    (a shell, a sync client) leave them: nothing here goes through the program's readers or writers. */
namespace kelpwick::testing::raw
{
inline std::string path (const juce::File& file) { return file.getFullPathName().toStdString(); }

/** Makes the folder and any missing parents. */
inline bool makeFolder (const juce::File& folder, mode_t mode = 0755)
{
    if (folder.isDirectory())
        return true;

    return makeFolder (folder.getParentDirectory(), mode) && ::mkdir (path (folder).c_str(), mode) == 0;
}

/** Writes the bytes into a new file of exactly this mode (any file of that name goes first). */
inline bool writeBytes (const juce::File& file, const std::string& bytes, mode_t mode = 0644)
{
    ::unlink (path (file).c_str());

    if (! makeFolder (file.getParentDirectory()))
        return false;

    const int descriptor = ::open (path (file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);

    if (descriptor < 0)
        return false;

    const auto written = ::write (descriptor, bytes.data(), bytes.size());
    const auto closed = ::close (descriptor) == 0;
    return written == (ssize_t) bytes.size() && closed && ::chmod (path (file).c_str(), mode) == 0;
}

/** The file's bytes through any links; "(unreadable)" when it cannot be read. */
inline std::string readBytes (const juce::File& file)
{
    const int descriptor = ::open (path (file).c_str(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        return "(unreadable)";

    std::string bytes;
    char buffer[65536];

    for (ssize_t got; (got = ::read (descriptor, buffer, sizeof (buffer))) > 0;)
        bytes.append (buffer, (size_t) got);

    ::close (descriptor);
    return bytes;
}

inline bool makeLink (const juce::File& link, const std::string& target)
{
    return makeFolder (link.getParentDirectory()) && ::symlink (target.c_str(), path (link).c_str()) == 0;
}

/** What the link says, or "(no link)" when the name holds anything else, or nothing. */
inline std::string linkText (const juce::File& link)
{
    char text[4096] {};
    const auto length = ::readlink (path (link).c_str(), text, sizeof (text) - 1);
    return length < 0 ? std::string ("(no link)") : std::string (text, (size_t) length);
}

inline bool nameExists (const juce::File& file)
{
    struct stat status
    {
    };

    return ::lstat (path (file).c_str(), &status) == 0;
}

inline mode_t permissions (const juce::File& file)
{
    struct stat status
    {
    };

    return ::stat (path (file).c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

/** The names in the folder, hidden ones included, in no particular order. */
inline juce::StringArray names (const juce::File& folder)
{
    juce::StringArray found;

    if (DIR* listing = ::opendir (path (folder).c_str()))
    {
        while (const auto* entry = ::readdir (listing))
            if (std::string (entry->d_name) != "." && std::string (entry->d_name) != "..")
                found.add (juce::String::fromUTF8 (entry->d_name));

        ::closedir (listing);
    }

    return found;
}

/** The hidden temporary files of the program's writes in the folder. */
inline juce::StringArray temporaryFiles (const juce::File& folder)
{
    juce::StringArray found;

    for (const auto& name : names (folder))
        if (name.startsWith (".kelpwick-") && name.endsWith (".tmp"))
            found.add (name);

    return found;
}
} // namespace kelpwick::testing::raw
