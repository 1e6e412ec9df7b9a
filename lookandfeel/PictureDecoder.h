#pragma once

#include "lookandfeel/DeclaredImageSize.h"

#include <juce_graphics/juce_graphics.h>

/** Decodes pictures that come from outside the program (skin files). The framework's PNG and JPEG
    loaders, built against the system's libpng and libjpeg, do not survive a damaged file (the PNG
    one jumps into a returned stack frame on any libpng error, the JPEG one lets libjpeg carry on
    after a fatal error), and its GIF loader reads outside its buffers. So PNG and JPEG are decoded
    here with the libraries' own error handling, and GIF by a decoder of our own (GifDecoder.h). */
namespace vx::images
{
/** The picture, or a null image when the bytes cannot be decoded as the format that `declared`
    names. The caller has checked the declared size; a decoder that finds another size in the
    stream gives a null image. When problem is given and the decoder knows a reason the user can act on
    (a CMYK JPEG), it receives it as a sentence; it stays as it was otherwise. */
juce::Image decodePicture (const void* data, std::size_t size, const DeclaredImageSize& declared,
                           juce::String* problem = nullptr);
} // namespace vx::images
