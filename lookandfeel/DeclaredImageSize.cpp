#include "lookandfeel/DeclaredImageSize.h"

#include <cstring>

namespace vx::images
{
namespace
{
    /** A read position over the bytes that behaves like the framework's memory stream: a read past
    the end returns what is left and stops there. */
    struct Cursor
    {
        const std::uint8_t* data;
        std::size_t size;
        std::size_t position = 0;

        std::size_t remaining() const noexcept { return size - position; }

        /** Skips up to count bytes; whether all of them were there. */
        bool skip (std::size_t count) noexcept
        {
            const auto taken = count < remaining() ? count : remaining();
            position += taken;
            return taken == count;
        }

        std::optional<std::uint8_t> byte() noexcept
        {
            if (position >= size)
                return std::nullopt;

            return data[position++];
        }
    };

    std::uint32_t bigEndian16 (const std::uint8_t* p) noexcept { return (std::uint32_t) ((p[0] << 8) | p[1]); }

    std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
    {
        return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
    }

    std::uint32_t littleEndian16 (const std::uint8_t* p) noexcept { return (std::uint32_t) (p[0] | (p[1] << 8)); }

    std::optional<DeclaredImageSize> make (PictureFormat format, std::int64_t width, std::int64_t height) noexcept
    {
        if (width <= 0 || height <= 0)
            return std::nullopt;

        return DeclaredImageSize { format, width, height };
    }

    // The PNG decoder insists on the full signature and on IHDR as the first chunk.
    std::optional<DeclaredImageSize> readPng (const std::uint8_t* bytes, std::size_t size) noexcept
    {
        static const std::uint8_t signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

        if (size < 24 || std::memcmp (bytes, signature, sizeof (signature)) != 0 || bigEndian32 (bytes + 8) != 13
            || std::memcmp (bytes + 12, "IHDR", 4) != 0)
            return std::nullopt;

        return make (PictureFormat::png, bigEndian32 (bytes + 16), bigEndian32 (bytes + 20));
    }

    /** Walks the markers up to the first start-of-frame. Anything the walk does not expect there (bytes
    between markers, a second start of image, the scan or the end before a frame) gives no size:
    the picture is then refused rather than guessed at. */
    std::optional<DeclaredImageSize> readJpeg (const std::uint8_t* bytes, std::size_t size) noexcept
    {
        std::size_t position = 2;

        for (;;)
        {
            if (position >= size || bytes[position] != 0xff)
                return std::nullopt;

            while (position < size && bytes[position] == 0xff)
                ++position;

            if (position >= size)
                return std::nullopt;

            const auto marker = bytes[position++];

            const bool startOfFrame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (startOfFrame)
            {
                // Segment length (2), sample precision (1), height (2), width (2).
                if (size - position < 7)
                    return std::nullopt;

                return make (PictureFormat::jpeg, bigEndian16 (bytes + position + 5),
                             bigEndian16 (bytes + position + 3));
            }

            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
                continue; // markers without a segment

            if (marker == 0xd8 || marker == 0xd9 || marker == 0xda || marker == 0x00)
                return std::nullopt;

            if (size - position < 2)
                return std::nullopt;

            const auto length = bigEndian16 (bytes + position);

            if (length < 2)
                return std::nullopt;

            position += length;
        }
    }

    /** The GIF decoder allocates the first image it finds, at that image's own size (not the screen
    size of the header), after stepping over the palette and extensions; this walks the same way. */
    std::optional<DeclaredImageSize> readGif (const std::uint8_t* bytes, std::size_t size) noexcept
    {
        if (size < 10 || (std::memcmp (bytes, "GIF87a", 6) != 0 && std::memcmp (bytes, "GIF89a", 6) != 0))
            return std::nullopt;

        if (littleEndian16 (bytes + 6) == 0 || littleEndian16 (bytes + 8) == 0)
            return std::nullopt;

        Cursor in { bytes, size, 10 };

        if (in.remaining() < 3)
            return std::nullopt;

        const auto flags = bytes[10];
        in.skip (3);

        const auto paletteBytes = [] (std::uint8_t paletteFlags)
        { return (std::size_t) (2 << (paletteFlags & 7)) * 3; };

        if ((flags & 0x80) != 0)
            in.skip (paletteBytes (flags));

        // A data block: its length byte and that many bytes. -1 when cut short, else the length.
        const auto dataBlock = [&in]() -> int
        {
            const auto length = in.byte();

            if (! length)
                return -1;

            if (*length == 0)
                return 0;

            return in.skip (*length) ? (int) *length : -1;
        };

        // Whether the decoder carries on after the extension.
        const auto extension = [&in, &dataBlock]
        {
            const auto type = in.byte();

            if (! type)
                return false;

            if (*type == 0xf9 && dataBlock() < 0)
                return true;

            int length = 0;

            do
                length = dataBlock();
            while (length > 0);

            return length >= 0;
        };

        for (;;)
        {
            const auto introducer = in.byte();

            if (! introducer || *introducer == ';')
                return std::nullopt;

            if (*introducer == '!')
            {
                if (extension())
                    continue;

                return std::nullopt;
            }

            if (*introducer != ',')
                continue;

            if (in.remaining() < 9)
                return std::nullopt;

            const auto* descriptor = bytes + in.position;
            return make (PictureFormat::gif, littleEndian16 (descriptor + 4), littleEndian16 (descriptor + 6));
        }
    }
} // namespace

std::optional<DeclaredImageSize> readDeclaredImageSize (const void* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return std::nullopt;

    const auto* bytes = static_cast<const std::uint8_t*> (data);

    // The framework's choice: PNG by bytes 1..3, JPEG by its first three bytes (and 24 bytes in
    // all), GIF by its first three.
    if (size >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return readPng (bytes, size);

    if (size >= 24 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return readJpeg (bytes, size);

    if (size >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')
        return readGif (bytes, size);

    return std::nullopt;
}
} // namespace vx::images
