#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

/** Reads the width and height that the header of a PNG, JPEG or GIF picture declares, without
    decoding it. The framework's decoders allocate the whole picture from these numbers before
    they look at the pixel data, so a few hundred bytes can ask for gigabytes; a reader of
    pictures from outside checks them here first. */
namespace vx::images
{
enum class PictureFormat
{
    png,
    jpeg,
    gif
};

struct DeclaredImageSize
{
    PictureFormat format;
    std::int64_t width = 0, height = 0;

    std::int64_t pixels() const noexcept { return width * height; }
};

/** The format and size the bytes declare, taken the way the framework's decoder of that format
    takes them (the format chosen as the framework chooses it, PNG before JPEG before GIF); empty
    when the bytes are none of the three, or when their header is cut short, malformed or declares
    an empty picture. Never reads outside the given bytes. */
std::optional<DeclaredImageSize> readDeclaredImageSize (const void* data, std::size_t size) noexcept;
} // namespace vx::images
