// Reads arbitrary bytes as a skin file's text, and the same bytes as the picture of a skin (as a
// Base64 data URL), so that both the JSON reader and the picture checks and decoders see them.
// The picture goes to the data URL reader directly: wrapped in a skin's JSON it would first go
// through the JSON parser character by character, which the text pass already exercises.
#include "engine/UserFileReader.h"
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
    // Decoded as a skin file's bytes are (readSkinFile).
    check (vx::skin::readSkinText (vx::userfiles::textFromFileBytes (data, size)));

    juce::String problem;
    const auto picture = vx::skin::parseDataUrlImage (
        juce::String ("data:image/png;base64,") + juce::Base64::toBase64 (data, size), &problem);

    if (picture.isNull() == problem.isEmpty()
        || (juce::int64) picture.getWidth() * picture.getHeight() > vx::skin::kMaxPicturePixels)
    {
        std::fprintf (stderr, "a picture must be either decoded within its size limit or come with a problem\n");
        std::abort();
    }

    return 0;
}
