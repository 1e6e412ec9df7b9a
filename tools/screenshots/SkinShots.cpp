// The whole window in each built-in skin, light and dark, and with a skin file whose picture lies
// on the bays only.
#include "Shots.h"

#include "editor/PluginEditor.h"
#include "editor/SkinChoices.h"

namespace
{
/** A picture to tell chassis from bays: diagonal bands over a vertical gradient. */
juce::String bandedPictureDataUrl()
{
    // A 1800 x 1000 opaque picture, cleared before painting.
    juce::Image picture (juce::Image::RGB, 1800, 1000, true);
    {
        juce::Graphics g (picture);
        // Both gradient points sit at x 0, running from y 0 to y 1000, so the colour changes with
        // y only.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b4f8a), 0.0f, 0.0f, juce::Colour (0xffd94f2b), 0.0f,
                                                 1000.0f, false));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.25f));

        // Bands repeat every 120 px and are 60 px wide, so about half the picture is covered. Each
        // band shifts 1000 px right from top to bottom, so starting at x -1000 lets the first
        // bands cover the left side near the bottom; for example, x -1000 spans -1000..-940 at the
        // top and 0..60 at the bottom.
        for (int x = -1000; x < 1800; x += 120)
        {
            juce::Path band;
            band.addQuadrilateral ((float) x, 0.0f, (float) x + 60.0f, 0.0f, (float) x + 1060.0f, 1000.0f,
                                   (float) x + 1000.0f, 1000.0f);
            g.fillPath (band);
        }
    }

    // The picture is PNG-encoded and then base64-encoded into a data URL, which baysOnlySkin
    // inlines as the skin's image data.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    return "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize());
}

// An empty builtinId sets no skin property, and empty skinFileText loads no file; with both empty,
// the window renders without a chosen skin.
juce::Image renderWindow (const juce::String& builtinId, bool dark, const juce::String& skinFileText = {})
{
    KelpwickProcessor processor;
    auto& state = processor.apvts.state;
    state.setProperty ("uiDarkMode", dark, nullptr);

    // The selected pad carries module tags, as the pad being edited usually does.
    processor.bank.snapshots[0][vx::fields::flangerOn].store (1.0f);
    processor.bank.snapshots[0][vx::fields::filterOn].store (1.0f);
    processor.bank.writeSlotToTreeAt (0);

    // The property holds kBuiltinPrefix followed by the id, such as "light-mint".
    if (builtinId.isNotEmpty())
        state.setProperty (vx::skin::kSkinProperty, vx::skin::kBuiltinPrefix + builtinId, nullptr);

    // A temporary file is created even when no skin text is given. It is deleted only after the
    // editor's block has ended.
    const auto skinFile = juce::File::createTempFile (vx::skin::kFileExtension);
    juce::Image image;
    {
        // The editor is scoped to this block, so it is destroyed before the skin file is deleted.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* window = dynamic_cast<KelpwickEditor*> (editor.get());

        // replaceWithText runs only when there is text, because of the short-circuit. If the write
        // fails, the skin is not loaded and the window renders without it.
        if (window != nullptr && skinFileText.isNotEmpty() && skinFile.replaceWithText (skinFileText))
            window->loadSkinFile (skinFile, false);

        // One window timer tick is run by hand before the snapshot, so whatever that tick updates
        // is drawn.
        if (window != nullptr)
            window->timerCallback();

        image = vx::shots::snapshot (*editor);

        // The skin colours are shared by every look in the process.
        if (window != nullptr)
            window->applySkin (nullptr);
    }
    skinFile.deleteFile();
    return image;
}

/** A user skin with light bays, pads and keys. */
juce::String lightUserSkin()
{
    // Two adjacent raw literals join into one JSON document, with five colours and no image.
    return R"({"format":"kelpwickskin","version":1,"name":"Paper","colours":{"accent":"#3050ff","chassis":"#e2e2e8",)"
           R"("bay":"#d8d8e0","pads":"#ffffff","modules":"#e2e2e8"},"image":null})";
}

/** A user skin with dark bays, pads and keys and a dark chassis. */
juce::String darkUserSkin()
{
    return R"({"format":"kelpwickskin","version":1,"name":"Ink","colours":{"accent":"#ff5080","chassis":"#15161a",)"
           R"("bay":"#202228","pads":"#101114","modules":"#2a2c33"},"image":null})";
}

juce::String baysOnlySkin()
{
    // The picture's data URL is spliced between raw literals. With "chassis" false and "bays" true
    // at opacity 0.6, the skin's picture is applied to the bays only.
    return R"({"format":"kelpwickskin","version":1,"name":"Bays Only","colours":{"accent":"#ffb000",)"
           R"("chassis":"#8a8c88","bay":"#2e3440","pads":"#46474b","modules":"#979795"},"image":{"data":")"
           + bandedPictureDataUrl() + R"(","opacity":0.6,"chassis":false,"bays":true}})";
}
} // namespace

KELPWICK_SHOT (skin_window_light_mint_light) { return renderWindow ("light-mint", false); }
KELPWICK_SHOT (skin_window_light_mint_dark) { return renderWindow ("light-mint", true); }
KELPWICK_SHOT (skin_window_fluo_green_light) { return renderWindow ("fluo-green", false); }
KELPWICK_SHOT (skin_window_fluo_green_dark) { return renderWindow ("fluo-green", true); }
KELPWICK_SHOT (skin_window_fluo_full_light) { return renderWindow ("fluo-full", false); }
KELPWICK_SHOT (skin_window_fluo_full_dark) { return renderWindow ("fluo-full", true); }
KELPWICK_SHOT (skin_window_bays_only_light) { return renderWindow ({}, false, baysOnlySkin()); }
KELPWICK_SHOT (skin_window_bays_only_dark) { return renderWindow ({}, true, baysOnlySkin()); }
KELPWICK_SHOT (skin_window_light_user_light) { return renderWindow ({}, false, lightUserSkin()); }
KELPWICK_SHOT (skin_window_light_user_dark) { return renderWindow ({}, true, lightUserSkin()); }
KELPWICK_SHOT (skin_window_dark_user_light) { return renderWindow ({}, false, darkUserSkin()); }
KELPWICK_SHOT (skin_window_dark_user_dark) { return renderWindow ({}, true, darkUserSkin()); }
KELPWICK_SHOT (skin_window_factory_light) { return renderWindow ({}, false); }

// The SKIN menu with three skin files, the second applied (files named, not read).
KELPWICK_SHOT (skin_menu_with_files)
{
    KelpwickProcessor processor;
    // The property is written directly as a builtin id, so the menu shows fluo-green as the
    // current builtin.
    processor.apvts.state.setProperty (vx::skin::kSkinProperty, "builtin:fluo-green", nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* window = dynamic_cast<KelpwickEditor*> (editor.get());

    // If the editor is not a KelpwickEditor, the shot is an invalid image.
    if (window == nullptr)
        return {};

    const auto folder = vx::skin::skinsDirectory();
    // Only the names are used: none of these files is opened, so they need not exist in the skins
    // folder.
    const juce::Array<juce::File> files { folder.getChildFile ("Deep Sea.kelpwickskin"),
                                          folder.getChildFile ("Night Drive.kelpwickskin"),
                                          folder.getChildFile ("Sunset (2).kelpwickskin") };
    // files[1] and its file name are passed as the applied skin.
    auto menu = vx::skin::makeSkinMenu (files, true, "Night Drive.kelpwickskin", files[1]);
    menu.setLookAndFeel (&window->menuLookAndFeel);
    auto image = vx::shots::snapshotOpenMenu (menu);
    // Clears the skin colours that every look in the process shares before the editor goes away.
    window->applySkin (nullptr);
    return image;
}
