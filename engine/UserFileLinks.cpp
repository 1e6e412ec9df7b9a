#include "engine/UserFileLinks.h"

#include <optional>
#include <vector>

#if ! JUCE_WINDOWS
    #include <cerrno>
    #include <cstring>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace vx::userfiles
{
namespace
{
    /** As many links as the system itself follows while it opens one path. */
    constexpr int kMaxLinksFollowed = 40;

    juce::String inQuotes (const std::string& path) { return "\"" + juce::String::fromUTF8 (path.c_str()) + "\""; }

#if ! JUCE_WINDOWS
    std::optional<std::string> linkText (const std::string& path)
    {
        std::vector<char> text (256);

        for (;;)
        {
            const auto length = ::readlink (path.c_str(), text.data(), text.size());

            if (length < 0)
                return std::nullopt;

            if ((size_t) length < text.size())
                return std::string (text.data(), (size_t) length);

            if (text.size() >= (1u << 16))
                return std::nullopt;

            text.resize (text.size() * 2);
        }
    }
#endif
} // namespace

std::string folderOfPath (const std::string& path)
{
    const auto slash = path.find_last_of ('/');

    if (slash == std::string::npos)
        return ".";

    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

std::string nameOfPath (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

LinkEnd followLinks (const std::string& path)
{
#if JUCE_WINDOWS
    return { path, {} };
#else
    auto current = path;

    for (int followed = 0;; ++followed)
    {
        struct stat status
        {
        };

        if (::lstat (current.c_str(), &status) != 0)
        {
            // Nothing there yet: the write creates it (and says so if its folder is missing).
            if (errno == ENOENT || errno == ENOTDIR)
                return { current, {} };

            return { {},
                     "The way to " + inQuotes (current) + " cannot be followed ("
                         + juce::String::fromUTF8 (std::strerror (errno)) + ")." };
        }

        if (! S_ISLNK (status.st_mode))
            return { current, {} };

        // A link that leads back to itself, through any number of others, would be followed for
        // ever; the system gives up at the same count.
        if (followed == kMaxLinksFollowed)
            return { {},
                     inQuotes (nameOfPath (path))
                         + " is a link that leads round in a circle of links, "
                           "so it was left as it is." };

        const auto text = linkText (current);

        if (! text || text->empty())
            return { {}, "The link " + inQuotes (current) + " could not be read." };

        // A relative link is relative to the folder it lies in, which the system resolves itself:
        // "..", read without knowing the links among the folders, could lead elsewhere.
        current = (*text)[0] == '/' ? *text : folderOfPath (current) + "/" + *text;
    }
#endif
}

bool leadsThrough ([[maybe_unused]] const std::string& path, [[maybe_unused]] const std::string& entry)
{
#if JUCE_WINDOWS
    return juce::File (path) == juce::File (entry);
#else
    struct stat wanted
    {
    };

    if (::lstat (entry.c_str(), &wanted) != 0)
        return false;

    auto current = path;

    for (int followed = 0; followed <= kMaxLinksFollowed; ++followed)
    {
        struct stat status
        {
        };

        if (::lstat (current.c_str(), &status) != 0)
            return false;

        if (status.st_dev == wanted.st_dev && status.st_ino == wanted.st_ino)
            return true;

        if (! S_ISLNK (status.st_mode))
            return false;

        const auto text = linkText (current);

        if (! text || text->empty())
            return false;

        current = (*text)[0] == '/' ? *text : folderOfPath (current) + "/" + *text;
    }

    // A chain longer than the system follows leads to nothing, whatever it passes.
    return false;
#endif
}
} // namespace vx::userfiles
