#include "engine/UserFileReader.h"

#include <limits>
#include <string>
#include <vector>

#if ! JUCE_WINDOWS
    #include <cerrno>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace vx::userfiles
{
namespace
{
    juce::String sizeInWords (juce::int64 bytes)
    {
        constexpr juce::int64 mebibyte = 1 << 20;

        if (bytes >= mebibyte && bytes % mebibyte == 0)
            return juce::String (bytes / mebibyte) + " MiB";

        return juce::String (bytes) + " bytes";
    }

    /** Room kept after a file's bytes for the zeros that end its text (textFromFileBytes). */
    constexpr size_t kSpareBytes = 4;

    /** The file's bytes, at most limit + 1 of them; empty with a problem when it cannot be read. */
    std::optional<std::vector<char>> readBounded (const juce::File& file, juce::int64 limit, juce::String& problem)
    {
        std::vector<char> bytes;

#if JUCE_WINDOWS
        if (! file.existsAsFile())
        {
            problem = "It does not exist or is not a file.";
            return std::nullopt;
        }

        juce::FileInputStream in (file);

        if (! in.openedOk())
        {
            problem = "It could not be opened.";
            return std::nullopt;
        }

        juce::MemoryBlock block;
        in.readIntoMemoryBlock (block, (juce::ssize_t) (limit + 1));
        bytes.assign (static_cast<const char*> (block.getData()),
                      static_cast<const char*> (block.getData()) + block.getSize());
#else
        const auto path = file.getFullPathName().toRawUTF8();
        struct stat named
        {
        };

        // Looked at before it is opened: opening a device can itself do something (a terminal, a
        // tape), and a FIFO without a writer would wait for one.
        if (::stat (path, &named) != 0)
        {
            problem = errno == ENOENT ? "It does not exist." : "It could not be opened.";
            return std::nullopt;
        }

        if (! S_ISREG (named.st_mode))
        {
            problem = "It is not a regular file.";
            return std::nullopt;
        }

        // Not blocking, in case the name was given to a FIFO meanwhile; checked again once open.
        const int descriptor = ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (descriptor < 0)
        {
            problem = errno == ENOENT ? "It does not exist." : "It could not be opened.";
            return std::nullopt;
        }

        struct stat opened
        {
        };

        if (::fstat (descriptor, &opened) != 0 || ! S_ISREG (opened.st_mode))
        {
            ::close (descriptor);
            problem = "It is not a regular file.";
            return std::nullopt;
        }

        // The size the file system reports is only a first guess: the file may change while it is read.
        const auto maximum = (size_t) limit + 1;
        bytes.resize (juce::jlimit<size_t> (1, maximum, (size_t) juce::jmax<off_t> (0, opened.st_size) + 1));
        bytes.reserve (bytes.size() + kSpareBytes);
        size_t used = 0;
        bool failed = false;

        while (used < maximum)
        {
            if (used == bytes.size())
                bytes.resize (juce::jmin (maximum, bytes.size() * 2));

            const auto got = ::read (descriptor, bytes.data() + used, bytes.size() - used);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                failed = true;

            if (got <= 0)
                break;

            used += (size_t) got;
        }

        ::close (descriptor);
        bytes.resize (used);

        if (failed)
        {
            problem = "It could not be read.";
            return std::nullopt;
        }
#endif

        return bytes;
    }

    /** The whole file when it has at most maxBytes. */
    std::optional<std::vector<char>> readWhole (const juce::File& file, juce::int64 maxBytes, juce::String& problem)
    {
        if (file == juce::File())
        {
            problem = "It does not exist.";
            return std::nullopt;
        }

        auto bytes = readBounded (file, juce::jmax<juce::int64> (0, maxBytes), problem);

        if (bytes && (juce::int64) bytes->size() > maxBytes)
        {
            problem = "It is larger than " + sizeInWords (maxBytes) + ".";
            return std::nullopt;
        }

        return bytes;
    }

    /** UTF-16 text after its byte-order mark, up to its first zero. The framework's decoding takes
        each half of a surrogate pair as a character of its own, which no text can hold: a
        character outside the Basic Multilingual Plane (an emoji in a name) came out as six
        replacement characters. A half without its other half reads as U+FFFD. */
    juce::String utf16Text (const std::vector<char>& bytes, bool bigEndian)
    {
        const auto unitAt = [&bytes, bigEndian] (size_t index)
        {
            const auto first = (juce::uint32) (unsigned char) bytes[index];
            const auto second = (juce::uint32) (unsigned char) bytes[index + 1];
            return bigEndian ? (first << 8) | second : (second << 8) | first;
        };

        const auto end = bytes.size() & ~size_t { 1 };
        std::string utf8;
        utf8.reserve (end + end / 2);

        for (size_t at = 2; at < end; at += 2)
        {
            auto code = unitAt (at);

            if (code == 0)
                break;

            if (code >= 0xd800 && code <= 0xdbff && at + 2 < end && unitAt (at + 2) >= 0xdc00
                && unitAt (at + 2) <= 0xdfff)
            {
                code = 0x10000 + ((code - 0xd800) << 10) + (unitAt (at + 2) - 0xdc00);
                at += 2;
            }
            else if (code >= 0xd800 && code <= 0xdfff)
                code = 0xfffd;

            char encoded[4];
            const auto length = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) code);
            juce::CharPointer_UTF8 writer (encoded);
            writer.write ((juce::juce_wchar) code);
            utf8.append (encoded, length);
        }

        return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    }

    /** The bytes as text, decoded from the buffer itself, which is given its ending zeros. */
    juce::String textOf (std::vector<char>& bytes)
    {
        const auto size = bytes.size();

        if (size == 0 || size > (size_t) std::numeric_limits<int>::max() - kSpareBytes)
            return {};

        if (size >= 2)
        {
            const auto first = (unsigned char) bytes[0], second = (unsigned char) bytes[1];

            if ((first == 0xff && second == 0xfe) || (first == 0xfe && second == 0xff))
                return utf16Text (bytes, first == 0xfe);
        }

        // Zeros: the end of UTF-8 and of UTF-16 text, whichever way it is cut.
        bytes.resize (size + kSpareBytes, 0);
        return juce::String::createStringFromData (bytes.data(), (int) size);
    }
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::String& problem)
{
    const auto bytes = readWhole (file, maxBytes, problem);

    if (! bytes)
        return std::nullopt;

    return juce::MemoryBlock (bytes->data(), bytes->size());
}

juce::String textFromFileBytes (const void* data, size_t size)
{
    if (data == nullptr)
        return {};

    std::vector<char> bytes;
    bytes.reserve (size + kSpareBytes);
    bytes.assign (static_cast<const char*> (data), static_cast<const char*> (data) + size);
    return textOf (bytes);
}

juce::StringArray linesFromFileBytes (const void* data, size_t size)
{
    juce::StringArray lines;

    if (data == nullptr || size == 0)
        return lines;

    const auto* bytes = static_cast<const unsigned char*> (data);

    // UTF-16 is cut into lines by its code units, each line decoded with the file's byte-order mark:
    // a zero there, too, ends only its own line.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        const auto bigEndian = bytes[0] == 0xfe;
        const auto unitAt = [bytes, bigEndian] (size_t index)
        { return bigEndian ? (bytes[index] << 8) | bytes[index + 1] : (bytes[index + 1] << 8) | bytes[index]; };
        const auto end = size & ~size_t { 1 };
        std::vector<unsigned char> line;

        for (size_t at = 2; at < end;)
        {
            auto lineEnd = at;

            while (lineEnd < end && unitAt (lineEnd) != '\r' && unitAt (lineEnd) != '\n')
                lineEnd += 2;

            line.assign (bytes, bytes + 2);
            line.insert (line.end(), bytes + at, bytes + lineEnd);
            lines.add (textFromFileBytes (line.data(), line.size()));

            if (lineEnd + 2 < end && unitAt (lineEnd) == '\r' && unitAt (lineEnd + 2) == '\n')
                lineEnd += 2;

            at = lineEnd + 2;
        }

        return lines;
    }

    size_t at = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;

    while (at < size)
    {
        auto end = at;

        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;

        lines.add (textFromFileBytes (bytes + at, end - at));

        if (end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n')
            ++end;

        at = end + 1;
    }

    return lines;
}

std::optional<juce::String> readRegularFileAsText (const juce::File& file, juce::int64 maxBytes, juce::String& problem)
{
    auto bytes = readWhole (file, maxBytes, problem);

    if (! bytes)
        return std::nullopt;

    return textOf (*bytes);
}

std::optional<juce::String> readRegularFileAsText (const juce::File& file, juce::int64 maxBytes)
{
    juce::String ignored;
    return readRegularFileAsText (file, maxBytes, ignored);
}
} // namespace vx::userfiles
