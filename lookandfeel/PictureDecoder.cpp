#include "lookandfeel/PictureDecoder.h"

#include "lookandfeel/GifDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace vx::images
{
namespace
{
    /** Rows of 8-bit RGBA (straight alpha) or RGB as an image. */
    juce::Image imageFromRows (const std::uint8_t* pixels, int width, int height, int channels)
    {
        const bool hasAlpha = channels == 4;
        juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const auto* source = pixels + (size_t) y * (size_t) width * (size_t) channels;

            for (int x = 0; x < width; ++x, source += channels)
                bitmap.setPixelColour (
                    x, y, juce::Colour (source[0], source[1], source[2], hasAlpha ? source[3] : (std::uint8_t) 0xff));
        }

        return image;
    }

    juce::Image decodePng (const void* data, std::size_t size, const DeclaredImageSize& declared)
    {
        // The simplified interface handles libpng's errors itself and reports them by its result.
        png_image png {};
        png.version = PNG_IMAGE_VERSION;

        if (png_image_begin_read_from_memory (&png, data, size) == 0)
            return {};

        if ((std::int64_t) png.width != declared.width || (std::int64_t) png.height != declared.height)
        {
            png_image_free (&png);
            return {};
        }

        png.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> pixels (PNG_IMAGE_SIZE (png));

        if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
        {
            png_image_free (&png);
            return {};
        }

        return imageFromRows (pixels.data(), (int) png.width, (int) png.height, 4);
    }

    struct JpegErrors
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    extern "C" void jpegFatalError (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
    }

    extern "C" void jpegMessage (j_common_ptr, int) {}

    /** A progressive JPEG may hold any number of scans, each a pass over the whole picture: a small
    hostile file could keep the decoder busy for minutes. Real pictures have a dozen or so. */
    constexpr int kMaxJpegScans = 256;

    extern "C" void jpegProgress (j_common_ptr info)
    {
        if (info->is_decompressor && reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > kMaxJpegScans)
            std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
    }

    /** Everything the decoder changes lives here, not in locals of the function that calls setjmp:
    after a fatal error the library jumps back into that function. */
    struct JpegDecoding
    {
        jpeg_decompress_struct info {};
        JpegErrors errors {};
        jpeg_progress_mgr progress {};
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0;
        bool inkColours = false;
    };

    bool runJpegDecoder (JpegDecoding& state, const void* data, std::size_t size, const DeclaredImageSize& declared)
    {
        state.info.err = jpeg_std_error (&state.errors.manager);
        state.errors.manager.error_exit = jpegFatalError;
        state.errors.manager.emit_message = jpegMessage;

        if (setjmp (state.errors.jump) != 0)
        {
            jpeg_destroy_decompress (&state.info);
            return false;
        }

        jpeg_create_decompress (&state.info);
        state.progress.progress_monitor = jpegProgress;
        state.info.progress = &state.progress;
        jpeg_mem_src (&state.info, static_cast<const unsigned char*> (data), (unsigned long) size);

        if (jpeg_read_header (&state.info, TRUE) != JPEG_HEADER_OK
            || (std::int64_t) state.info.image_width != declared.width
            || (std::int64_t) state.info.image_height != declared.height)
        {
            jpeg_destroy_decompress (&state.info);
            return false;
        }

        // The library turns printing inks into screen colours only on request and only roughly; such a
        // picture is refused with its reason rather than shown in wrong colours.
        if (state.info.jpeg_color_space == JCS_CMYK || state.info.jpeg_color_space == JCS_YCCK)
        {
            state.inkColours = true;
            jpeg_destroy_decompress (&state.info);
            return false;
        }

        state.info.out_color_space = JCS_RGB;
        jpeg_start_decompress (&state.info);

        if (state.info.output_components != 3)
        {
            jpeg_destroy_decompress (&state.info);
            return false;
        }

        state.width = (int) state.info.output_width;
        state.height = (int) state.info.output_height;
        state.pixels.resize ((size_t) state.width * (size_t) state.height * 3);

        while (state.info.output_scanline < state.info.output_height)
        {
            JSAMPROW row = state.pixels.data() + (size_t) state.info.output_scanline * (size_t) state.width * 3;

            // Cut-short data is padded by the library with a warning; a picture ending early still shows.
            if (jpeg_read_scanlines (&state.info, &row, 1) != 1)
                break;
        }

        // Rows a damaged picture does not reach stay black, as in the framework's loader.
        jpeg_destroy_decompress (&state.info);
        return true;
    }

    juce::Image decodeJpeg (const void* data, std::size_t size, const DeclaredImageSize& declared,
                            juce::String* problem)
    {
        JpegDecoding state;

        if (! runJpegDecoder (state, data, size, declared))
        {
            if (state.inkColours && problem != nullptr)
                *problem = "Its picture is a CMYK JPEG; only RGB and greyscale pictures can be shown.";

            return {};
        }

        return imageFromRows (state.pixels.data(), state.width, state.height, 3);
    }
} // namespace

juce::Image decodePicture (const void* data, std::size_t size, const DeclaredImageSize& declared, juce::String* problem)
{
    if (data == nullptr || size == 0)
        return {};

    switch (declared.format)
    {
        case PictureFormat::png:
            return decodePng (data, size, declared);
        case PictureFormat::jpeg:
            return decodeJpeg (data, size, declared, problem);
        case PictureFormat::gif:
            return decodeGif (data, size, declared.pixels());
    }

    return {};
}
} // namespace vx::images
