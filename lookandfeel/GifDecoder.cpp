/*
 * Decodes the first image of a GIF byte buffer into a juce::Image, returning a null image on any
 * failure. decodeGif walks the file through a shared Reader cursor. It checks the signature, reads
 * the optional global palette and skips extensions, keeping the transparent index from the graphic
 * control one, until the first image descriptor. It then reads the frame size and optional local
 * palette, joins the sub-blocks into one LZW stream and hands it to decodeLzw. Finally it places
 * each decoded row with rowFor.
 */
#include "lookandfeel/GifDecoder.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace vx::images
{
namespace
{
    // GIF LZW codes are at most 12 bits wide, so the code tables hold 4096 entries.
    constexpr int kMaxCodes = 4096;

    // Every read checks the bytes left before moving, so position never passes size; the size -
    // position subtractions below rely on that.
    struct Reader
    {
        const std::uint8_t* data;
        std::size_t size;
        std::size_t position = 0;

        std::optional<std::uint8_t> byte()
        {
            if (position >= size)
                return std::nullopt;

            return data[position++];
        }

        std::optional<int> littleEndian16()
        {
            if (size - position < 2)
                return std::nullopt;

            const int value = data[position] | (data[position + 1] << 8);
            position += 2;
            return value;
        }

        bool skip (std::size_t count)
        {
            if (size - position < count)
                return false;

            position += count;
            return true;
        }

        /** Appends the data of a chain of sub-blocks (or skips it when out is null); false when cut short. */
        bool subBlocks (std::vector<std::uint8_t>* out)
        {
            for (;;)
            {
                const auto length = byte();

                if (! length)
                    return false;

                if (*length == 0)
                    return true;

                if (size - position < *length)
                    return false;

                if (out != nullptr)
                    out->insert (out->end(), data + position, data + position + *length);

                position += *length;
            }
        }
    };

    using Palette = std::array<juce::PixelARGB, 256>;

    bool readPalette (Reader& in, int flags, Palette& palette)
    {
        // The 3-bit size field n means 2^(n+1) entries: 7 gives 2 << 7 = 256, which fills Palette,
        // and 0 gives 2.
        const int count = 2 << (flags & 7);

        if (size_t (count) * 3 > in.size - in.position)
            return false;

        for (int i = 0; i < count; ++i)
        {
            const auto* rgb = in.data + in.position + i * 3;
            palette[(size_t) i].setARGB (0xff, rgb[0], rgb[1], rgb[2]);
        }

        in.position += (size_t) count * 3;
        return true;
    }

    /** Turns LZW codes into colour indices, at most `count` of them; returns how many it produced. */
    std::size_t decodeLzw (const std::vector<std::uint8_t>& stream, int minimumCodeSize, std::uint8_t* out,
                           std::size_t count)
    {
        // For example, minimumCodeSize 2 gives clear code 4 and end code 5, the first free entry
        // is 6, and codes start 3 bits wide.
        const int clearCode = 1 << minimumCodeSize;
        const int endCode = clearCode + 1;

        // Each entry past the roots is an older entry plus one index. The stack gets one extra
        // slot for the index pushed before the walk.
        std::array<std::uint16_t, kMaxCodes> prefix {};
        std::array<std::uint8_t, kMaxCodes> suffix {};
        std::array<std::uint8_t, kMaxCodes + 1> stack {};

        for (int code = 0; code < clearCode; ++code)
            suffix[(size_t) code] = (std::uint8_t) code;

        int codeSize = minimumCodeSize + 1;
        int nextCode = clearCode + 2;
        int previous = -1;
        std::uint8_t first = 0;
        std::size_t produced = 0;
        std::size_t bit = 0;
        const std::size_t totalBits = stream.size() * 8;

        while (produced < count && bit + (size_t) codeSize <= totalBits)
        {
            int code = 0;

            // Codes are packed least-significant bit first: bit i of the code is bit (bit & 7) of
            // byte bit >> 3.
            for (int i = 0; i < codeSize; ++i, ++bit)
                code |= ((stream[bit >> 3] >> (bit & 7)) & 1) << i;

            if (code == clearCode)
            {
                codeSize = minimumCodeSize + 1;
                nextCode = clearCode + 2;
                previous = -1;
                continue;
            }

            if (code == endCode)
                break;

            // The first code after a clear is output as it stands and adds no entry.
            if (previous < 0)
            {
                if (code >= clearCode)
                    break; // the first code after a clear must be a colour

                first = (std::uint8_t) code;
                out[produced++] = first;
                previous = code;
                continue;
            }

            // A code equal to nextCode names the entry about to be made: the previous string plus
            // its own first index. So that index goes to the bottom of the stack and the walk
            // starts from previous.
            if (code > nextCode || (code == nextCode && nextCode >= kMaxCodes))
                break;

            const int incoming = code;
            std::size_t depth = 0;

            if (code == nextCode)
            {
                stack[depth++] = first;
                code = previous;
            }

            // Every entry's prefix is an older code, so the walk ends within kMaxCodes steps.
            while (code > endCode && depth < kMaxCodes)
            {
                stack[depth++] = suffix[(size_t) code];
                code = prefix[(size_t) code];
            }

            // After the walk, code must be a root index; anything at or above clearCode means a
            // broken chain.
            if (code >= clearCode)
                break;

            // first keeps this string's first index, both as the new entry's suffix and for a
            // later code equal to nextCode.
            first = (std::uint8_t) code;
            stack[depth++] = first;

            // Output stops at count even partway through a string.
            while (depth > 0 && produced < count)
                out[produced++] = stack[--depth];

            // Once 4096 entries exist, no more are added and the width stays at 12 until a clear
            // code.
            if (nextCode < kMaxCodes)
            {
                prefix[(size_t) nextCode] = (std::uint16_t) previous;
                suffix[(size_t) nextCode] = first;
                ++nextCode;

                // With width 3, adding entry 7 makes nextCode 8, so the next code is read in 4
                // bits.
                if (nextCode == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }

            // previous keeps the code as received, not the root the walk ended on.
            previous = incoming;
        }

        return produced;
    }

    /** The row that the n-th decoded row goes to. */
    int rowFor (int n, int height, bool interlaced)
    {
        if (! interlaced)
            return n;

        // Rows 0, 8, 16...; then 4, 12...; then 2, 6...; then 1, 3...
        const int passes[4][2] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };

        for (const auto& pass : passes)
        {
            // For example, height 10 gives 2 rows in the first pass (0, 8), then 1 (4), 2 (2, 6)
            // and 5 (1, 3, 5, 7, 9), which makes 10.
            const int rows = height > pass[0] ? (height - pass[0] + pass[1] - 1) / pass[1] : 0;

            if (n < rows)
                return pass[0] + n * pass[1];

            n -= rows;
        }

        // An n past the last row gives -1, which the caller skips.
        return -1;
    }
} // namespace

juce::Image decodeGif (const void* data, std::size_t size, std::int64_t maxPixels)
{
    if (data == nullptr)
        return {};

    Reader in { static_cast<const std::uint8_t*> (data), size };

    // 13 bytes are the 6-byte signature plus the 7-byte screen descriptor, so the unchecked read
    // of byte 10 below stays in range.
    if (size < 13 || (std::memcmp (in.data, "GIF87a", 6) != 0 && std::memcmp (in.data, "GIF89a", 6) != 0))
        return {};

    // Skips the screen width and height, reads the packed flags, then skips the background index
    // and aspect byte.
    in.position = 10;
    const auto screenFlags = *in.byte();
    in.skip (2);

    Palette globalPalette {};

    if ((screenFlags & 0x80) != 0 && ! readPalette (in, screenFlags, globalPalette))
        return {};

    int transparent = -1;

    // '!' starts an extension and ',' an image; a trailer ';' before any image gives a null image.
    for (;;)
    {
        const auto introducer = in.byte();

        if (! introducer || *introducer == ';')
            return {};

        if (*introducer == '!')
        {
            const auto label = in.byte();

            if (! label)
                return {};

            std::vector<std::uint8_t> extension;

            if (! in.subBlocks (*label == 0xf9 ? &extension : nullptr))
                return {};

            // Graphic control data is a flags byte, a 2-byte delay and the transparent index,
            // enabled by flag bit 0. A later extension replaces an earlier one.
            if (*label == 0xf9 && extension.size() >= 4)
                transparent = (extension[0] & 1) != 0 ? extension[3] : -1;

            continue;
        }

        if (*introducer != ',')
            return {};

        break;
    }

    // Skips the frame's left and top offsets, which are not applied.
    if (! in.skip (4))
        return {};

    const auto width = in.littleEndian16();
    const auto height = in.littleEndian16();
    const auto imageFlags = in.byte();

    // The 64-bit product avoids overflow when comparing with maxPixels, which caps the allocation
    // below.
    if (! width || ! height || ! imageFlags || *width == 0 || *height == 0
        || (std::int64_t) *width * *height > maxPixels)
        return {};

    // A local palette overwrites only its own entries; higher indices keep the global colours, or
    // black when there is none.
    Palette palette = globalPalette;

    if ((*imageFlags & 0x80) != 0 && ! readPalette (in, *imageFlags, palette))
        return {};

    const auto minimumCodeSize = in.byte();

    // Colour indices are bytes: a code size above 8 would name colours no palette has.
    if (! minimumCodeSize || *minimumCodeSize < 1 || *minimumCodeSize > 8)
        return {};

    std::vector<std::uint8_t> stream;
    in.subBlocks (&stream); // a cut-short stream still gives the rows it reaches

    const auto pixelCount = (std::size_t) *width * (std::size_t) *height;
    std::vector<std::uint8_t> indices (pixelCount);
    const auto produced = decodeLzw (stream, *minimumCodeSize, indices.data(), pixelCount);

    // Fewer than one full row of indices counts as failure.
    if (produced < (std::size_t) *width)
        return {};

    const bool hasAlpha = transparent >= 0;
    // The image is created cleared, so skipped transparent pixels and rows never decoded stay
    // zero: transparent in ARGB, black in RGB.
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, *width, *height, true);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    const bool interlaced = (*imageFlags & 0x40) != 0;

    // n counts rows in stream order; rowFor turns it into the display row when the frame is
    // interlaced.
    for (int n = 0; n < *height && (std::size_t) n * (std::size_t) *width < produced; ++n)
    {
        const int y = rowFor (n, *height, interlaced);

        if (y < 0 || y >= *height)
            continue;

        for (int x = 0; x < *width; ++x)
        {
            const auto index = (std::size_t) n * (std::size_t) *width + (std::size_t) x;

            if (index >= produced)
                break;

            const auto colourIndex = indices[index];

            if ((int) colourIndex == transparent)
                continue;

            const auto& pixel = palette[colourIndex];
            bitmap.setPixelColour (x, y, juce::Colour (pixel.getRed(), pixel.getGreen(), pixel.getBlue()));
        }
    }

    return image;
}
} // namespace vx::images
