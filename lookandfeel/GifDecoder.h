#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

/** The first picture of a GIF file, decoded with every count and index checked against what the
    file really holds. The framework's GIF loader reads outside its buffers on ordinary files and
    can be steered past its decoding stack by a hostile one, so pictures from outside come here. */
namespace vx::images
{
/** The first image of the GIF at its own size (as the framework's loader takes it), with the
    transparent colour of its graphic control extension; a null image when the bytes are not a
    GIF, the image is larger than maxPixels, or its data is damaged before the first row. Rows the
    data does not reach stay transparent. */
juce::Image decodeGif (const void* data, std::size_t size, std::int64_t maxPixels);
} // namespace vx::images
