/*  kelpwick_spritegen: draws every embedded picture of Kelpwick and writes the built-in skins.

    Build and run from the repository root (the program is not part of the default build):

        cmake --build build --target kelpwick_spritegen
        build/tools/kelpwick_spritegen_artefacts/Release/kelpwick_spritegen resources [--sheet sheet.png]

    It writes the 21 PNG files of resources/images (the sprites and the chassis background) and
    the three skin files of resources/skins (the three built-in skins, the third carrying a generated JPEG
    picture). Output is deterministic, so re-running it changes no committed file unless the drawing
    code changed. With --sheet it also writes a contact sheet that shows every sprite and the
    controls drawn from them, for checking by eye.
*/

#include "Shading.h"
#include "Sprites.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace spritegen
{
// Each entry pairs an output file name with the width, height and alpha flag that `main` checks
// the rendered image against, plus the function that draws it. Only the chassis background is
// opaque. The list order is the order files are drawn, and the order in which images are handed to
// the contact sheet.
std::vector<SpriteSpec> allSprites()
{
    return {
        { "bg_advanced_dark.png", 2792, 1500, false, renderChassisBackground },
        { "spr_knob_dark.png", 216, 216, true, renderKnobDark },
        { "spr_knob_dark_photo.png", 174, 174, true, renderKnobDarkPhoto },
        { "spr_knob_stepped_dark.png", 216, 216, true, [] { return renderKnobStepped (0); } },
        { "spr_knob_stepped_fluo.png", 216, 216, true, [] { return renderKnobStepped (1); } },
        { "spr_knob_stepped_light.png", 216, 216, true, [] { return renderKnobStepped (2); } },
        { "spr_knob_needle_dark.png", 256, 256, true, [] { return renderKnobNeedle (false); } },
        { "spr_knob_needle_light.png", 256, 256, true, [] { return renderKnobNeedle (true); } },
        { "spr_fader_cap_dark.png", 120, 295, true, [] { return renderFaderCap (false, false); } },
        { "spr_fader_cap_light.png", 120, 290, true, [] { return renderFaderCap (true, false); } },
        { "spr_fader_cap_dark_green.png", 120, 295, true, [] { return renderFaderCap (false, true); } },
        { "spr_fader_cap_light_green.png", 120, 290, true, [] { return renderFaderCap (true, true); } },
        { "spr_pad_dark.png", 256, 256, true, renderPad },
        { "spr_pad_sel_dark.png", 256, 256, true, renderPadSelected },
        { "spr_key_dark.png", 256, 96, true, renderKey },
        { "spr_key_on_dark.png", 256, 96, true, renderKeyOn },
        { "spr_key_hot_dark.png", 256, 96, true, renderKeyHot },
        { "spr_trigger_dark.png", 256, 96, true, renderTrigger },
        { "spr_switch_off_dark.png", 54, 34, true, [] { return renderSwitch (false); } },
        { "spr_switch_on_dark.png", 54, 34, true, [] { return renderSwitch (true); } },
        { "spr_thumb_dark.png", 24, 36, true, renderThumb },
    };
}
} // namespace spritegen

namespace
{
// The old file is deleted first because a JUCE FileOutputStream opened on an existing file writes
// after its current contents instead of truncating it.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// The image is encoded in memory and returned as a base64 data URL that can sit inside a JSON
// string. The quality value is on JUCE's 0 to 1 scale; the skins use 0.72.
juce::String jpegDataUrl (const juce::Image& image, float quality)
{
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat format;
    format.setQuality (quality);
    format.writeImageToStream (image, jpeg);
    return "data:image/jpeg;base64," + juce::Base64::toBase64 (jpeg.getData(), jpeg.getDataSize());
}

/** A skin document with its keys in the order the program's readers and writers expect. */
juce::String skinText (const juce::String& name, const juce::String& created, const juce::String& accent,
                       const juce::String& bay, const juce::String& image)
{
    // Values are spliced in without escaping, so none may contain quotes or backslashes. `image`
    // goes in unquoted as raw JSON: either the literal null or an object. The chassis, pads and
    // modules colours are the same for every skin.
    return "{\"format\":\"kelpwickskin\",\"version\":1,\"product\":\"Kelpwick\",\"name\":\"" + name
           + "\",\"created\":\"" + created + "\",\"colours\":{\"accent\":\"" + accent
           + "\",\"chassis\":\"#929390\",\"bay\":\"" + bay
           + "\",\"pads\":\"#46474b\",\"modules\":\"#979795\"},\"image\":" + image + "}\n";
}

// Writes plain 8-bit text with no byte-order mark, and a null line-feed argument leaves the text's
// own newlines unchanged.
bool writeText (const juce::File& file, const juce::String& text)
{
    file.deleteFile();
    return file.replaceWithText (text, false, false, nullptr);
}

// Only the third skin embeds the generated picture; the other two pass the literal null. The &&
// chain stops at the first failed write, so later skins are not written after a failure.
bool writeSkins (const juce::File& skins)
{
    skins.createDirectory();
    const auto picture = jpegDataUrl (spritegen::renderFluoSkinPicture(), 0.72f);
    const auto fluoImage = "{\"data\":\"" + picture + "\",\"opacity\":0.55,\"chassis\":true,\"bays\":true}";
    // Printing the data-URL length makes changes in the size of the embedded picture visible from
    // run to run.
    std::cout << "fluo-full picture: " << picture.length() << " characters\n";
    return writeText (skins.getChildFile ("light-mint.kelpwickskin"),
                      skinText ("Light Mint", "2025-03-14T09:26:53.000Z", "#3f6f68", "#3d3d3d", "null"))
           && writeText (skins.getChildFile ("fluo-green.kelpwickskin"),
                         skinText ("Fluo Green", "2025-03-14T09:31:07.000Z", "#00ff88", "#595454", "null"))
           && writeText (skins.getChildFile ("fluo-full.kelpwickskin"),
                         skinText ("Fluo Full", "2025-03-14T09:44:12.000Z", "#00ff88", "#595454", fluoImage));
}
} // namespace

// Draws and checks each sprite in table order, writes the skins on a full run, then optionally
// writes the contact sheet. It returns 1 on the first failure and 2 on a usage error.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 2)
    {
        std::cerr << "usage: kelpwick_spritegen <resources folder> [--sheet <file.png>] [--only <file name>]\n";
        return 2;
    }

    // Relative paths resolve against the working directory; an absolute path is used as given.
    const auto resources = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    juce::File sheetFile;
    juce::String only;
    // Options are read in name/value pairs from argv[2]. A final option without a value is
    // ignored, and an unknown name is skipped together with its value. Example: `res --only
    // spr_pad_dark.png --sheet s.png` sets both.
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        if (option == "--sheet")
            sheetFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        else if (option == "--only")
            only = argv[i + 1];
    }

    const auto images = resources.getChildFile ("images");
    images.createDirectory();

    std::vector<std::pair<juce::String, juce::Image>> drawn;
    for (const auto& spec : spritegen::allSprites())
    {
        const auto file = images.getChildFile (spec.fileName);
        juce::Image image;
        // With --only, just the named sprite is redrawn and written. Every other sprite is loaded
        // from disk, so the contact sheet still shows them all. If a file fails to load, loadFrom
        // yields a null image.
        if (only.isEmpty() || only == spec.fileName)
        {
            image = spec.render();
            // A draw function whose size or format disagrees with its table entry stops the whole
            // run before anything is written for it.
            if (image.getWidth() != spec.width || image.getHeight() != spec.height
                || image.hasAlphaChannel() != spec.alpha)
            {
                std::cerr << spec.fileName << ": drawn at the wrong size or format\n";
                return 1;
            }
            if (! writePng (image, file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
            std::cout << spec.fileName << ": " << file.getSize() << " bytes\n";
        }
        else
        {
            image = juce::ImageFileFormat::loadFrom (file);
        }
        drawn.emplace_back (spec.fileName, image);
    }

    // Skins are rewritten only on a full run, so --only touches a single image file.
    if (only.isEmpty() && ! writeSkins (resources.getChildFile ("skins")))
    {
        std::cerr << "cannot write the skins\n";
        return 1;
    }

    // A default-constructed File means --sheet was not given.
    if (sheetFile != juce::File())
    {
        if (! writePng (spritegen::renderContactSheet (drawn), sheetFile))
        {
            std::cerr << "cannot write " << sheetFile.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "contact sheet: " << sheetFile.getFullPathName() << "\n";
    }
    return 0;
}
