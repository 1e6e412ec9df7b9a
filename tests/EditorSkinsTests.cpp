/*
 * Tests the editor's skin handling end to end: which stored choice a new window restores, what a
 * skin menu item applies, stores and marks, and how a picked file is copied into the skins folder.
 * It also checks how a skin's picture is reduced, painted or refused. Skin files are written as
 * JSON text, some carrying a PNG or JPEG built byte by byte, and each test sets up the processor's
 * state before opening a window on it. Warnings go to a collecting handler instead of the screen,
 * and the skins folder is emptied before and after every test.
 */
#include "editor/EditorSkinMenu.h"
#include "editor/PluginEditor.h"
#include "editor/SkinChoices.h"

#include <gtest/gtest.h>

namespace
{
// The five colours every test skin carries. The painting test reads the chassis colour back from
// pixels, and the module button test relies on the modules colour being light.
const juce::String kColours =
    R"({"accent":"#00ff88","chassis":"#929390","bay":"#595454","pads":"#46474b","modules":"#979795"})";

// Concatenates the skin JSON as text. name goes in unescaped, so it must hold no quotes. image is
// raw JSON: "null" for no picture, or an object as built below.
juce::String skinText (const juce::String& name, const juce::String& image = "null")
{
    return R"({"format":"kelpwickskin","version":1,"name":")" + name + R"(","colours":)" + kColours + R"(,"image":)"
           + image + "}";
}

/** A skin whose picture is one flat colour of the given size. */
juce::String pictureSkinText (int width, int height, juce::Colour colour, bool onChassis, bool onBays)
{
    // A flat RGB picture encoded as PNG and inlined as a base64 data URL at full opacity, with
    // flags saying whether it covers the chassis and the bays.
    juce::Image picture (juce::Image::RGB, width, height, false);
    picture.clear (picture.getBounds(), colour);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    return skinText ("Picture", "{\"data\":\"data:image/png;base64,"
                                    + juce::Base64::toBase64 (png.getData(), png.getDataSize())
                                    + "\",\"opacity\":1,\"chassis\":" + (onChassis ? "true" : "false")
                                    + ",\"bays\":" + (onBays ? "true" : "false") + "}");
}

juce::uint32 crc32Of (const juce::uint8* bytes, size_t size)
{
    // Bitwise CRC-32 with the reflected polynomial 0xedb88320, the checksum PNG stores after each
    // chunk; the start value of all ones and the final inversion belong to that standard.
    juce::uint32 crc = 0xffffffff;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= bytes[i];

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}

void appendBigEndian (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
{
    // Writes the low bytes of value, most significant first, as PNG stores lengths and sizes; 13
    // over 4 bytes becomes 00 00 00 0D.
    for (int i = bytes - 1; i >= 0; --i)
        out.writeByte ((char) ((value >> (8 * i)) & 0xff));
}

/** The signature and header of a PNG picture of that size, and no pixels. */
juce::MemoryBlock pngHeaderBytes (juce::uint32 width, juce::uint32 height)
{
    juce::MemoryOutputStream chunk;
    chunk.write ("IHDR", 4);
    appendBigEndian (chunk, width, 4);
    appendBigEndian (chunk, height, 4);
    // Bit depth 8, colour type 2 (truecolour), then zero compression, filter and interlace; with
    // the two 4-byte sizes this makes the 13 data bytes written as the chunk length.
    const juce::uint8 rest[] = { 8, 2, 0, 0, 0 };
    chunk.write (rest, sizeof (rest));

    juce::MemoryOutputStream png;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    png.write (signature, sizeof (signature));
    appendBigEndian (png, 13, 4);
    png.write (chunk.getData(), chunk.getDataSize());
    // The CRC covers the chunk type and data but not the length, which is why the chunk is built
    // in its own stream and checksummed before being appended.
    appendBigEndian (png, crc32Of (static_cast<const juce::uint8*> (chunk.getData()), chunk.getDataSize()), 4);
    // No pixel data or end chunk follows, so only the header states how large the picture is.
    return png.getMemoryBlock();
}

/** A whole baseline JPEG of 8 x 8 pixels with four colour components and no Adobe marker, which
    decoders take for CMYK: one quantisation table, one Huffman code per table (DC difference 0, end
    of block), so the one block of each component is the byte 0x00. */
juce::MemoryBlock cmykJpegBytes()
{
    juce::MemoryOutputStream jpeg;
    const juce::uint8 start[] = { 0xff, 0xd8 };
    jpeg.write (start, sizeof (start));

    // DQT: length 0x43 = 67 = 2 length bytes + 1 table id byte + 64 entries, all set to 1 below.
    const juce::uint8 quantisation[] = { 0xff, 0xdb, 0x00, 0x43, 0x00 };
    jpeg.write (quantisation, sizeof (quantisation));

    for (int i = 0; i < 64; ++i)
        jpeg.writeByte (1);

    // SOF0: length 0x14 = 20 = 2 + 1 precision + 2 height + 2 width + 1 count + 4 components × 3
    // bytes; components 1 to 4 each use sampling 0x11 and quantisation table 0.
    const juce::uint8 frame[] = { 0xff, 0xc0, 0x00, 0x14, 8, 0x00, 0x08, 0x00, 0x08, 4,    1,
                                  0x11, 0,    2,    0x11, 0, 3,    0x11, 0,    4,    0x11, 0 };
    jpeg.write (frame, sizeof (frame));

    // 0x00 is the DC table and 0x10 the AC table, both with id 0; each segment is 0x14 = 20 = 2 +
    // 1 class byte + 16 code counts + 1 symbol.
    for (const juce::uint8 tableClass : { 0x00, 0x10 })
    {
        const juce::uint8 table[] = { 0xff, 0xc4, 0x00, 0x14, tableClass };
        jpeg.write (table, sizeof (table));
        jpeg.writeByte (1); // one code of one bit

        for (int length = 2; length <= 16; ++length)
            jpeg.writeByte (0);

        jpeg.writeByte (0); // DC: difference 0; AC: end of block
    }

    // SOS: length 0x0e = 14 = 2 + 1 count + 4 components × 2 bytes + 3 bytes for spectral range 0
    // to 63 and approximation 0; each component uses Huffman tables 0.
    const juce::uint8 scan[] = { 0xff, 0xda, 0x00, 0x0e, 4, 1, 0x00, 2, 0x00, 3, 0x00, 4, 0x00, 0, 63, 0 };
    jpeg.write (scan, sizeof (scan));
    // Each component's block needs two one-bit codes, both 0 (DC difference 0, then end of block),
    // so the four blocks fill the single byte 0x00; 0xff 0xd9 ends the image.
    const juce::uint8 data[] = { 0x00, 0xff, 0xd9 };
    jpeg.write (data, sizeof (data));
    return jpeg.getMemoryBlock();
}

juce::String skinWithPicture (const juce::String& name, const juce::MemoryBlock& picture, const char* mediaType)
{
    // Like pictureSkinText but with any bytes and media type; the picture always covers the
    // chassis and never the bays.
    return skinText (name, "{\"data\":\"data:" + juce::String (mediaType) + ";base64,"
                               + juce::Base64::toBase64 (picture.getData(), picture.getSize())
                               + "\",\"opacity\":1,\"chassis\":true,\"bays\":false}");
}

juce::File write (const juce::File& file, const juce::String& text)
{
    // The parent is created first so tests can write into folders that do not exist yet. A failed
    // write fails the test, but the file is still returned.
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
    return file;
}

/** A window on a processor whose state the test prepares first; the skins folder starts empty and
    warnings are collected instead of shown. */
struct EditorSkins : ::testing::Test
{
    // Created with the fixture so a test can set its state before open(); editor stays null until
    // then.
    std::unique_ptr<KelpwickProcessor> processor = std::make_unique<KelpwickProcessor>();
    std::unique_ptr<KelpwickEditor> editor;
    juce::StringArray warnings;
    // A temporary path used as a folder outside the skins folder; write creates it on first use
    // and TearDown removes it.
    juce::File elsewhere { juce::File::createTempFile ("picked-skins") };

    void SetUp() override
    {
        clearSkinsFolder();
        // Installed before any window opens, so every warning lands in warnings for the test to
        // check.
        vx::skin::skinWarningHandler = [this] (const juce::String& message) { warnings.add (message); };
    }

    void TearDown() override
    {
        // The window is closed while the handler still collects, and only then is the handler
        // cleared and the folder emptied.
        close();
        vx::skin::skinWarningHandler = nullptr;
        clearSkinsFolder();
        elsewhere.deleteRecursively();
    }

    static void clearSkinsFolder()
    {
        // deleteRecursively removes a skins folder, and deleteFile removes the plain file some
        // tests put in its place.
        vx::skin::skinsDirectory().deleteRecursively();
        vx::skin::skinsDirectory().deleteFile();
    }

    juce::ValueTree& state() { return processor->apvts.state; }

    KelpwickEditor& open()
    {
        // createEditor returns a base editor pointer; the cast yields null for any other type,
        // which the expectation reports.
        editor.reset (dynamic_cast<KelpwickEditor*> (processor->createEditor()));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    void close()
    {
        // The skin colours are shared by every look in the process: leave none behind.
        if (editor != nullptr)
            editor->applySkin (nullptr);

        editor.reset();
    }

    juce::String storedSkin() { return state()[vx::skin::kSkinProperty].toString(); }
    juce::String appliedName()
    {
        // A window without a skin document reports "(factory)", the label the cases below expect
        // for the factory look.
        return editor->skinDocument ? editor->skinDocument->name : juce::String ("(factory)");
    }
};
} // namespace

TEST_F (EditorSkins, StoredChoiceIsRestoredWithItsLegacyFormsAndOnlyFromTheSkinsFolder)
{
    struct Case
    {
        const char* label;
        std::optional<juce::String> skin; // empty: no "uiSkin"
        bool greenAccent;
        juce::String applied;
        juce::String storedAfter;
        bool dark = false;
    };

    // Written beside the skins folder, so the relative and absolute path cases point at a real,
    // readable skin that must still be refused.
    const auto outside =
        write (vx::skin::skinsDirectory().getSiblingFile ("Outside.kelpwickskin"), skinText ("Outside"));
    // A missing, unknown or outside choice gives the factory look but keeps its stored text.
    // Legacy dark mint and an old green accent with nothing stored both become Light Mint, the
    // first in dark mode. An empty choice stored on purpose wins over the green accent.
    const Case cases[] = {
        { "nothing stored", std::nullopt, false, "(factory)", "" },
        { "legacy dark mint", "builtin:dark-mint", false, "Light Mint", "builtin:light-mint", true },
        { "older state with the green accent", std::nullopt, true, "Light Mint", "builtin:light-mint" },
        { "empty beside the green accent", juce::String(), true, "(factory)", "" },
        { "built-in", "builtin:fluo-full", false, "Fluo Full", "builtin:fluo-full" },
        { "unknown built-in", "builtin:nope", false, "(factory)", "builtin:nope" },
        { "missing file", "Missing.kelpwickskin", false, "(factory)", "Missing.kelpwickskin" },
        { "file in the skins folder", "Mine.kelpwickskin", false, "Mine", "Mine.kelpwickskin" },
        { "path out of the skins folder", "../Outside.kelpwickskin", false, "(factory)", "../Outside.kelpwickskin" },
        { "absolute path", outside.getFullPathName(), false, "(factory)", outside.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new processor per case, so properties from the case before cannot carry over.
        processor = std::make_unique<KelpwickProcessor>();
        // Rewritten every case, since the folder is shared across cases; only the file case names
        // it.
        write (vx::skin::skinsDirectory().getChildFile ("Mine.kelpwickskin"), skinText ("Mine"));

        if (c.skin)
            state().setProperty (vx::skin::kSkinProperty, *c.skin, nullptr);

        if (c.greenAccent)
            state().setProperty (vx::skin::kGreenAccentProperty, true, nullptr);

        open();
        EXPECT_EQ (appliedName(), c.applied);
        EXPECT_EQ (storedSkin(), c.storedAfter);
        // The property exists after opening only if the case stored one or the window stored a
        // choice. Nothing stored leaves it absent, while an empty string stored on purpose keeps
        // it.
        EXPECT_EQ (state().hasProperty (vx::skin::kSkinProperty), c.skin.has_value() || c.storedAfter.isNotEmpty());
        EXPECT_EQ (editor->darkToggle.getToggleState(), c.dark);
        EXPECT_EQ ((bool) state()["uiDarkMode"], c.dark);
        // skinActive is process-wide, so it is checked in every case, not only in those that apply
        // a skin.
        EXPECT_EQ (vx::theme::skinActive, c.applied != "(factory)");
        close();
    }

    outside.deleteFile();
}

TEST_F (EditorSkins, MenuChoicesApplyAndStoreTheSkinAndMoveTheMark)
{
    auto& window = open();
    const auto mine = write (vx::skin::skinsDirectory().getChildFile ("Mine.kelpwickskin"), skinText ("Mine"));
    // Rebuilds the menu from the window's current choice and returns every marked item's text with
    // the mark prefix cut off. The names are joined with "|", so a second mark would show as a
    // second name.
    const auto markedItem = [&window]
    {
        const auto menu = vx::skin::makeSkinMenu (vx::skin::listSkinFiles(), window.skinDocument.has_value(),
                                                  window.currentSkinKey, window.currentSkinFile);
        juce::StringArray marked;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text.startsWith (juce::String::fromUTF8 ("\xe2\x97\x8f")))
                marked.add (it.getItem().text.substring (3));

        return marked.joinIntoString ("|");
    };

    EXPECT_EQ (markedItem(), "Factory look");

    // A built-in choice is stored as "builtin:" followed by its key.
    handleSkinMenuResult (window, vx::skin::kFirstBuiltinItem + 1, {});
    EXPECT_EQ (appliedName(), "Fluo Green");
    EXPECT_EQ (storedSkin(), "builtin:fluo-green");
    EXPECT_EQ (markedItem(), "Fluo Green");

    // Mine is the only file in the folder, so it is the first file item; its stored value is the
    // file name, not a path.
    handleSkinMenuResult (window, vx::skin::kFirstFileItem, vx::skin::listSkinFiles());
    EXPECT_EQ (appliedName(), "Mine");
    EXPECT_EQ (storedSkin(), "Mine.kelpwickskin");
    EXPECT_EQ (window.currentSkinFile, mine);
    EXPECT_EQ (markedItem(), "Mine");

    // Dismissed, and ids nothing has: nothing changes.
    for (const int nothing : { 0, 53, 99, 101, 4 })
        handleSkinMenuResult (window, nothing, vx::skin::listSkinFiles());

    EXPECT_EQ (storedSkin(), "Mine.kelpwickskin");

    // The factory look leaves the property present but empty, unlike a state that never held a
    // choice.
    handleSkinMenuResult (window, vx::skin::kFactoryLookItem, {});
    EXPECT_FALSE (window.skinDocument.has_value());
    EXPECT_TRUE (state().hasProperty (vx::skin::kSkinProperty));
    EXPECT_EQ (storedSkin(), "");
    EXPECT_EQ (markedItem(), "Factory look");
    EXPECT_FALSE (vx::theme::skinActive);
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (EditorSkins, LoadingAPickedFileCopiesItKeepsAClashingSkinAndWarnsAboutBadFiles)
{
    auto& window = open();
    const auto folder = vx::skin::skinsDirectory();
    const auto picked = write (elsewhere.getChildFile ("Night.kelpwickskin"), skinText ("Night"));

    // The picked file lies outside the folder, so loading copies it in, and both the stored choice
    // and the current file name the copy.
    window.loadSkinFile (picked, true);
    EXPECT_EQ (appliedName(), "Night");
    EXPECT_EQ (storedSkin(), "Night.kelpwickskin");
    EXPECT_EQ (window.currentSkinFile, folder.getChildFile ("Night.kelpwickskin"));

    // Another skin called the same: the first stays, the second is kept beside it.
    const auto other = write (elsewhere.getChildFile ("other/Night.kelpwickskin"), skinText ("Other Night"));
    // The name clash is resolved by numbering the copy, so the stored choice names "Night (2)" and
    // the first file still parses as Night.
    window.loadSkinFile (other, true);
    EXPECT_EQ (appliedName(), "Other Night");
    EXPECT_EQ (storedSkin(), "Night (2).kelpwickskin");
    EXPECT_EQ (vx::skin::parseSkinFile (folder.getChildFile ("Night.kelpwickskin"))->name, "Night");

    // A file from the skins folder is used where it lies.
    window.loadSkinFile (folder.getChildFile ("Night.kelpwickskin"), true);
    EXPECT_EQ (storedSkin(), "Night.kelpwickskin");
    // Loading from inside the folder makes no third copy: only Night and Night (2) are there.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);

    // Not a skin: a warning that says what is wrong; the applied skin stays.
    const auto bad = write (elsewhere.getChildFile ("Bad.kelpwickskin"), skinText ("Bad").replace ("#595454", "#5954"));
    window.loadSkinFile (bad, true);
    EXPECT_EQ (appliedName(), "Night");
    EXPECT_EQ (storedSkin(), "Night.kelpwickskin");
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("\"Bad.kelpwickskin\" is not a valid Kelpwick skin")) << warnings[0];
    EXPECT_TRUE (warnings[0].contains ("colour \"bay\"")) << warnings[0];
}

TEST_F (EditorSkins, ASkinThatCannotBeCopiedIsShownButNotStored)
{
    auto& window = open();
    // A built-in choice is stored first, so the test can see that the failed copy leaves it
    // untouched.
    window.loadBuiltinSkin ("fluo-green");
    ASSERT_EQ (storedSkin(), "builtin:fluo-green");

    // A plain file where the skins folder should be.
    write (vx::skin::skinsDirectory(), "in the way");
    const auto picked = write (elsewhere.getChildFile ("Night.kelpwickskin"), skinText ("Night"));
    window.loadSkinFile (picked, true);

    EXPECT_EQ (appliedName(), "Night");
    // With no copy made, the window uses the picked file where it lies.
    EXPECT_EQ (window.currentSkinFile, picked);
    EXPECT_EQ (storedSkin(), "builtin:fluo-green") << "the stored choice must not name a file that is not there";
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("could not be copied")) << warnings[0];
}

TEST_F (EditorSkins, WidePicturesAreReducedAndPaintedOnlyWhereTheSkinAsks)
{
    auto& window = open();
    const auto red = juce::Colour (0xffff0000);

    // 3200 × 1800 covering only the bays; the window keeps it halved, at 1600 × 900.
    const auto file =
        write (elsewhere.getChildFile ("Wide.kelpwickskin"), pictureSkinText (3200, 1800, red, false, true));
    window.loadSkinFile (file, false);
    ASSERT_TRUE (window.skinDocument.has_value());
    // Only the reduced picture is kept: the decoded one would stay beside it for the window's life.
    EXPECT_FALSE (window.skinDocument->image.isValid());
    EXPECT_EQ (window.skinImage.getWidth(), 1600);
    EXPECT_EQ (window.skinImage.getHeight(), 900);

    // The window's own painting, without its controls: a point of chassis and one inside a bay.
    const auto paintedAt = [&window] (float designX, float designY)
    {
        juce::Image image (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
        {
            juce::Graphics g (image);
            window.paint (g);
        }
        const auto s = window.contentScale();
        return image.getPixelAt (juce::roundToInt (designX * s), juce::roundToInt (designY * s));
    };

    EXPECT_EQ (paintedAt (600, 400), red) << "inside the engine bay";
    // 0xff929390 is the chassis colour from kColours: where the skin leaves the chassis uncovered,
    // its colour shows instead of the picture.
    EXPECT_EQ (paintedAt (8, 60), juce::Colour (0xff929390)) << "on the chassis";

    // A 40 × 20 picture set to cover both areas now paints the chassis point red as well.
    const auto both = write (elsewhere.getChildFile ("Both.kelpwickskin"), pictureSkinText (40, 20, red, true, true));
    window.loadSkinFile (both, false);
    EXPECT_EQ (paintedAt (8, 60), red);
    EXPECT_EQ (paintedAt (600, 400), red);
}

TEST_F (EditorSkins, AWindowWithoutASkinShowsTheFactoryLookAfterAWindowWithOne)
{
    state().setProperty (vx::skin::kSkinProperty, "builtin:fluo-green", nullptr);
    open();
    ASSERT_TRUE (vx::theme::skinActive);
    editor.reset(); // closed as a host closes it, skin and all

    // The second window opens on a state with no choice, so it must undo the shared theme the
    // first window left: no skin active and the factory bay colour.
    processor = std::make_unique<KelpwickProcessor>();
    open();
    EXPECT_FALSE (editor->skinDocument.has_value());
    EXPECT_FALSE (vx::theme::skinActive);
    EXPECT_EQ (vx::theme::bayLight, vx::theme::kFactoryBay);
    // A window that finds no choice stores none.
    EXPECT_FALSE (state().hasProperty (vx::skin::kSkinProperty));
}

TEST_F (EditorSkins, ModuleButtonTextFollowsASkinAtOnceInDarkMode)
{
    // Dark mode is stored before opening, so the module buttons start with the dark bay text.
    state().setProperty ("uiDarkMode", true, nullptr);
    auto& window = open();
    const auto textOf = [&window] (int module)
    { return window.modulePanel.getModuleButton (module)->findColour (juce::TextButton::textColourOffId); };
    ASSERT_EQ (textOf (1), vx::theme::bayTextDark);

    // The skin's modules colour is light: dark text, before the panel's own timer has ticked.
    window.loadSkinFile (write (elsewhere.getChildFile ("Light Keys.kelpwickskin"), skinText ("Light Keys")), false);
    EXPECT_EQ (textOf (1), juce::Colour (0xFF3D3D3D));

    // Removing the skin brings the dark-mode text back straight away as well.
    window.applySkin (nullptr);
    EXPECT_EQ (textOf (1), vx::theme::bayTextDark);
}

TEST_F (EditorSkins, ASkinWhoseNameBeginsWithATildeIsCopiedChosenAndFoundAgain)
{
    // Paths made by hand: nothing may read the "~" as the home folder on the test's side either.
    const auto inFolder = [] (const juce::String& name)
    { return juce::File::createFileWithoutCheckingPath (vx::skin::skinsDirectory().getFullPathName() + "/" + name); };

    const auto picked =
        juce::File::createFileWithoutCheckingPath (elsewhere.getFullPathName() + "/~Picked.kelpwickskin");
    write (picked, skinText ("Picked"));
    write (inFolder ("~Mine.kelpwickskin"), skinText ("Mine"));

    // "Load file...": copied into the skins folder under its own name, and remembered.
    open().loadSkinFile (picked, true);
    EXPECT_EQ (appliedName(), "Picked");
    EXPECT_EQ (storedSkin(), "~Picked.kelpwickskin");
    EXPECT_EQ (editor->currentSkinFile, inFolder ("~Picked.kelpwickskin"));
    EXPECT_TRUE (inFolder ("~Picked.kelpwickskin").existsAsFile());
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");

    // Chosen from the menu's list of the folder.
    const auto files = vx::skin::listSkinFiles();
    // Menu file ids follow the order of listSkinFiles, so the id is kFirstFileItem plus the file's
    // index.
    const auto mine = files.indexOf (inFolder ("~Mine.kelpwickskin"));
    ASSERT_GE (mine, 0);
    handleSkinMenuResult (*editor, vx::skin::kFirstFileItem + mine, files);
    EXPECT_EQ (appliedName(), "Mine");
    EXPECT_EQ (storedSkin(), "~Mine.kelpwickskin");

    // The next window finds it again (closed as a host closes it, the skin left as it was).
    editor.reset();
    open();
    EXPECT_EQ (appliedName(), "Mine");
    EXPECT_EQ (storedSkin(), "~Mine.kelpwickskin");
}

TEST_F (EditorSkins, APickedSkinWhosePictureIsRefusedIsShownWithoutItAndSaysWhy)
{
    struct Case
    {
        const char* name;
        juce::String text;
        const char* why;
    };

    // 5000 × 4000 = 20 megapixels, over the 16 megapixel limit the warning cites; the JPEG's four
    // components make it CMYK.
    const Case cases[] = {
        { "Huge", skinWithPicture ("Huge", pngHeaderBytes (5000, 4000), "image/png"),
          "5000 x 4000 pixels, larger than 16 megapixels" },
        { "Print", skinWithPicture ("Print", cmykJpegBytes(), "image/jpeg"), "CMYK" },
    };

    auto& window = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared per case, so each warning count covers a single load.
        warnings.clear();
        const auto picked = write (elsewhere.getChildFile (juce::String (c.name) + ".kelpwickskin"), c.text);
        window.loadSkinFile (picked, true);

        // The colours apply, without the picture.
        EXPECT_EQ (appliedName(), c.name);
        EXPECT_FALSE (window.skinImage.isValid());

        ASSERT_EQ (warnings.size(), 1);
        EXPECT_TRUE (warnings[0].contains ("\"" + picked.getFileName() + "\"")) << warnings[0];
        EXPECT_TRUE (warnings[0].contains (c.why)) << warnings[0];
    }

    // Refused and not copied: one warning says both.
    warnings.clear();
    // The folder is removed and a plain file put at its path, so the copy fails on top of the
    // refused picture.
    vx::skin::skinsDirectory().deleteRecursively();
    write (vx::skin::skinsDirectory(), "in the way");
    window.loadSkinFile (write (elsewhere.getChildFile ("Again.kelpwickskin"), cases[1].text), true);
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("could not be copied")) << warnings[0];
    EXPECT_TRUE (warnings[0].contains ("CMYK")) << warnings[0];
    // Removes the blocking file so the last load can copy again.
    vx::skin::skinsDirectory().deleteFile();

    // A skin whose picture shows says nothing.
    warnings.clear();
    // A 40 × 30 teal picture on the chassis only, far under the size limit.
    window.loadSkinFile (write (elsewhere.getChildFile ("Fine.kelpwickskin"),
                                pictureSkinText (40, 30, juce::Colours::teal, true, false)),
                         true);
    EXPECT_TRUE (window.skinImage.isValid());
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
}
