// Reads arbitrary bytes as a skin file's text, and the same bytes as the picture of a skin (as a
// Base64 data URL), so that both the JSON reader and the picture checks and decoders see them.
#include "lookandfeel/SkinFile.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Image and font code wants the framework running; the reader touches no files.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    return 0;
}

namespace
{
void check (const vx::skin::SkinReadResult& result)
{
    if (result.document.has_value() == result.problem.isNotEmpty())
    {
        std::fprintf (stderr, "a skin must be either valid or come with a problem\n");
        std::abort();
    }

    if (! result.document)
        return;

    const auto& document = *result.document;
    const auto pixels = (juce::int64) document.image.getWidth() * document.image.getHeight();

    if (document.name.length() > vx::skin::kMaxNameLength || pixels > vx::skin::kMaxPicturePixels
        || ! (document.imageOpacity >= 0.0f && document.imageOpacity <= 1.0f)
        || document.colours.accent.getAlpha() != 0xff || document.colours.modules.getAlpha() != 0xff)
    {
        std::fprintf (stderr, "a skin document broke its own rules\n");
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    check (vx::skin::readSkinText (juce::String::createStringFromData (data, (int) size)));

    const auto picture = "{\"format\":\"kelpwickskin\",\"version\":1,\"colours\":{\"accent\":\"#00ff88\","
                         "\"chassis\":\"#929390\",\"bay\":\"#595454\",\"pads\":\"#46474b\",\"modules\":\"#979795\"},"
                         "\"image\":{\"data\":\"data:image/png;base64,"
                         + juce::Base64::toBase64 (data, size) + "\",\"opacity\":1}}";
    check (vx::skin::readSkinText (picture));
    return 0;
}
