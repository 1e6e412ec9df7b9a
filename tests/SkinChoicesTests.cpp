/*
 * Tests the skin helpers in vx::skin: reading the stored choice from a state tree, finding
 * built-in skins, building the skin menu, copying a picked file into the skins folder, shrinking
 * wide pictures, and drawing the menu mark. Each test starts and ends with the skins folder
 * removed. Files that a test picks from outside that folder are written under a temporary path,
 * which is deleted afterwards. Menus are compared as lists of id and text, and the current choice
 * is told apart only by the mark prefix on its text.
 */
#include "editor/SkinChoices.h"
#include "lookandfeel/ContextMenuLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** The skins folder emptied before and after each test. */
class SkinChoices : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        clear();
        elsewhere.deleteRecursively();
    }

    // Clearing before and after each test keeps one test's leftovers, such as a plain file written
    // where the folder goes, from reaching the next test.
    static void clear()
    {
        const auto folder = vx::skin::skinsDirectory();
        folder.deleteRecursively();
        folder.deleteFile();
    }

    // Writing with no Unicode header and line feeds left as given makes the file hold exactly the
    // text's bytes.
    static juce::File write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        return bytes;
    }

    // createTempFile only picks an unused name. The folder under it is made when the first file is
    // written there, and TearDown deletes it.
    juce::File elsewhere { juce::File::createTempFile ("picked-skins") };
};

struct MenuEntry
{
    int id; // 0: separator
    juce::String text;

    bool operator== (const MenuEntry& other) const { return id == other.id && text == other.text; }
};

std::ostream& operator<< (std::ostream& out, const MenuEntry& entry)
{
    return out << entry.id << " \"" << entry.text << "\"";
}

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The current choice is shown by the mark prefix, not by a tick, so every real item must
        // be enabled and unticked.
        EXPECT_TRUE (item.isSeparator || (item.isEnabled && ! item.isTicked)) << item.text;
        // Separators are recorded as id 0 whatever their itemID is, which lets the expected lists
        // write them as { 0, {} }.
        entries.push_back ({ item.isSeparator ? 0 : item.itemID, item.text });
    }

    return entries;
}

// This is the prefix that makeSkinMenu puts before the current choice. Every other entry starts
// with four spaces, as the plain lambdas below build.
const juce::String mark = juce::String::fromUTF8 ("\xe2\x97\x8f  ");
} // namespace

TEST_F (SkinChoices, StoredChoiceWithItsLegacyFormsAndOnlyBareFileNames)
{
    using Kind = vx::skin::StoredSkin::Kind;

    struct Case
    {
        const char* label;
        std::optional<juce::String> skin; // empty: no "uiSkin" property
        bool greenAccent;
        Kind kind;
        juce::String builtinId = {};
        juce::String fileName = {};
    };

    // A green accent with no skin property reads as the built-in light-mint skin, but an empty
    // stored skin with the accent reads as factory. Only a bare file name maps to a file in the
    // skins folder. Anything with a separator, "..", "~" or a line break falls back to factory,
    // and an unknown built-in id is still read as built-in.
    const Case cases[] = {
        { "nothing stored", std::nullopt, false, Kind::factory },
        { "older state with the green accent", std::nullopt, true, Kind::builtin, "light-mint" },
        { "empty skin beside the green accent", juce::String(), true, Kind::factory },
        { "built-in", "builtin:fluo-full", false, Kind::builtin, "fluo-full" },
        { "legacy built-in id", "builtin:dark-mint", false, Kind::builtin, "dark-mint" },
        { "unknown built-in id (refused when loaded)", "builtin:nope", false, Kind::builtin, "nope" },
        { "file", "Mine.kelpwickskin", false, Kind::file, {}, "Mine.kelpwickskin" },
        { "file with spaces and a dot first",
          ".My Skin (2).kelpwickskin",
          false,
          Kind::file,
          {},
          ".My Skin (2).kelpwickskin" },
        { "parent folder", "../Mine.kelpwickskin", false, Kind::factory },
        { "only dots", "..", false, Kind::factory },
        { "sub-folder", "sub/Mine.kelpwickskin", false, Kind::factory },
        { "backslash", "sub\\Mine.kelpwickskin", false, Kind::factory },
        { "absolute path", "/etc/passwd", false, Kind::factory },
        { "home folder", "~/Mine.kelpwickskin", false, Kind::factory },
        { "line break", "Mine\n.kelpwickskin", false, Kind::factory },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::ValueTree root ("VexlineState");

        if (c.skin)
            root.setProperty (vx::skin::kSkinProperty, *c.skin, nullptr);

        if (c.greenAccent)
            root.setProperty (vx::skin::kGreenAccentProperty, true, nullptr);

        // The copy lets the check at the end prove that reading the choice left the tree
        // unchanged.
        const auto before = root.createCopy();
        const auto stored = vx::skin::storedSkinFromState (root);

        EXPECT_EQ (stored.kind, c.kind);
        EXPECT_EQ (stored.builtinId, c.builtinId);

        if (c.kind == Kind::file)
        {
            EXPECT_EQ (stored.file, vx::skin::skinsDirectory().getChildFile (c.fileName));
        }

        EXPECT_TRUE (root.isEquivalentTo (before)) << "reading the choice wrote to the state";
    }
}

TEST_F (SkinChoices, BuiltInSkinsAreFoundByTheirExactIdAndTheLegacyDarkMint)
{
    // The legacy id resolves to light-mint and also asks for dark mode to be switched on.
    const auto darkMint = vx::skin::findBuiltinSkin ("dark-mint");
    ASSERT_TRUE (darkMint.has_value());
    EXPECT_EQ (darkMint->id, "light-mint");
    EXPECT_STREQ (darkMint->skin->name, "Light Mint");
    EXPECT_TRUE (darkMint->switchesDarkModeOn);

    const auto fluoGreen = vx::skin::findBuiltinSkin ("fluo-green");
    ASSERT_TRUE (fluoGreen.has_value());
    EXPECT_STREQ (fluoGreen->skin->name, "Fluo Green");
    EXPECT_FALSE (fluoGreen->switchesDarkModeOn);

    // The lookup is exact: a different case, a trailing space or the stored "builtin:" prefix all
    // find nothing.
    for (const auto* unknown : { "", "Fluo-Green", "fluo-green ", "builtin:fluo-green" })
        EXPECT_FALSE (vx::skin::findBuiltinSkin (unknown).has_value()) << unknown;
}

TEST_F (SkinChoices, MenuListsTheSkinsAndMarksTheCurrentChoice)
{
    using Entries = std::vector<MenuEntry>;
    const auto plain = [] (const char* text) { return juce::String ("    ") + text; };

    // An empty skins folder: one separator, before the folder items.
    EXPECT_EQ (entriesOf (vx::skin::makeSkinMenu (vx::skin::listSkinFiles(), false, {}, {})),
               (Entries { { 1, mark + "Factory look" },
                          { 50, plain ("Light Mint") },
                          { 51, plain ("Fluo Green") },
                          { 52, plain ("Fluo Full") },
                          { 0, {} },
                          { 2, plain ("Load file...") },
                          { 3, plain ("Show Skins folder") } }));

    // With a skin applied and "builtin:fluo-green" stored, entry 2 (id 51) carries the mark.
    EXPECT_EQ (entriesOf (vx::skin::makeSkinMenu ({}, true, "builtin:fluo-green", {}))[2],
               (MenuEntry { 51, mark + "Fluo Green" }));

    // Files only (hidden ones too), no sub-folders and no other extensions, in file order.
    const auto folder = vx::skin::skinsDirectory();
    // b is written before a, so the sorted result below cannot come from creation order.
    write (folder.getChildFile ("b.kelpwickskin"), "{}");
    const auto a = write (folder.getChildFile ("a.kelpwickskin"), "{}");
    write (folder.getChildFile (".hidden.kelpwickskin"), "{}");
    write (folder.getChildFile ("notes.txt"), "");
    folder.getChildFile ("folder.kelpwickskin").createDirectory();

    const auto files = vx::skin::listSkinFiles();
    // Only the three skin files count. notes.txt has another extension, and folder.kelpwickskin is
    // a directory.
    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0].getFileName(), ".hidden.kelpwickskin");
    EXPECT_EQ (files[1].getFileName(), "a.kelpwickskin");
    EXPECT_EQ (files[2].getFileName(), "b.kelpwickskin");

    // File entries get ids from 100 in list order, and their text drops the extension. The file
    // passed as the applied one gets the mark.
    EXPECT_EQ (entriesOf (vx::skin::makeSkinMenu (files, true, "a.kelpwickskin", a)),
               (Entries { { 1, plain ("Factory look") },
                          { 50, plain ("Light Mint") },
                          { 51, plain ("Fluo Green") },
                          { 52, plain ("Fluo Full") },
                          { 0, {} },
                          { 100, plain (".hidden") },
                          { 101, mark + "a" },
                          { 102, plain ("b") },
                          { 0, {} },
                          { 2, plain ("Load file...") },
                          { 3, plain ("Show Skins folder") } }));

    // The file of the applied skin is marked only while a skin is applied.
    EXPECT_EQ (entriesOf (vx::skin::makeSkinMenu (files, false, {}, a))[6], (MenuEntry { 101, plain ("a") }));
}

TEST_F (SkinChoices, APickedFileIsCopiedBesideASkinOfTheSameNameNeverOverIt)
{
    const auto folder = vx::skin::skinsDirectory();
    const auto picked = write (elsewhere.getChildFile ("Night.kelpwickskin"), "night");

    // Copied under its own name, the folder made on the way.
    auto result = vx::skin::copyIntoSkinsFolder (picked, bytesOf (picked));
    // The first copy also creates the skins folder.
    EXPECT_TRUE (result.stored);
    EXPECT_EQ (result.target, folder.getChildFile ("Night.kelpwickskin"));
    EXPECT_EQ (result.target.loadFileAsString(), "night");

    // The same contents again: the file already there is this skin.
    result = vx::skin::copyIntoSkinsFolder (picked, bytesOf (picked));
    EXPECT_EQ (result.target, folder.getChildFile ("Night.kelpwickskin"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // Another skin of that name: both are kept.
    const auto other = write (elsewhere.getChildFile ("other/Night.kelpwickskin"), "another night");
    result = vx::skin::copyIntoSkinsFolder (other, bytesOf (other));
    EXPECT_TRUE (result.stored);
    // The same name with other contents gets the first free suffix, and the earlier file keeps its
    // bytes.
    EXPECT_EQ (result.target, folder.getChildFile ("Night (2).kelpwickskin"));
    EXPECT_EQ (result.target.loadFileAsString(), "another night");
    EXPECT_EQ (folder.getChildFile ("Night.kelpwickskin").loadFileAsString(), "night");

    // A third, and the second once more.
    const auto third = write (elsewhere.getChildFile ("third/Night.kelpwickskin"), "third night");
    EXPECT_EQ (vx::skin::copyIntoSkinsFolder (third, bytesOf (third)).target.getFileName(), "Night (3).kelpwickskin");
    // The second picked file matches the existing "Night (2)", so it is found again rather than
    // copied to "Night (4)".
    EXPECT_EQ (vx::skin::copyIntoSkinsFolder (other, bytesOf (other)).target.getFileName(), "Night (2).kelpwickskin");

    // What is written is what was read, whatever the picked path holds by now.
    const auto changing = write (elsewhere.getChildFile ("Changing.kelpwickskin"), "read");
    const auto readBytes = bytesOf (changing);
    write (changing, "replaced after reading");
    // The bytes passed in are written, not read again from the path, so the later change does not
    // reach the copy.
    EXPECT_EQ (vx::skin::copyIntoSkinsFolder (changing, readBytes).target.loadFileAsString(), "read");

    // A file that lies in the skins folder already is used where it is.
    const auto inside = folder.getChildFile ("Night.kelpwickskin");
    result = vx::skin::copyIntoSkinsFolder (inside, bytesOf (inside));
    EXPECT_TRUE (result.stored);
    EXPECT_EQ (result.target, inside);
    // Four files: Night, Night (2), Night (3) and Changing. Copying the file from inside the
    // folder added none.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (SkinChoices, AFailedCopyStoresNothingAndSaysWhy)
{
    // A plain file where the skins folder should be: the folder cannot be made.
    const auto folder = vx::skin::skinsDirectory();
    // A plain file at the folder's path stops the folder from being created.
    write (folder, "in the way");
    const auto picked = write (elsewhere.getChildFile ("Night.kelpwickskin"), "night");

    const auto result = vx::skin::copyIntoSkinsFolder (picked, bytesOf (picked));
    EXPECT_FALSE (result.stored);
    // On failure the target stays the picked file, and the problem text names the folder that
    // could not be made.
    EXPECT_EQ (result.target, picked);
    EXPECT_TRUE (result.problem.contains (folder.getFullPathName())) << result.problem;

    const auto message = vx::skin::notCopiedMessage (picked, result.problem);
    EXPECT_TRUE (message.contains ("Night.kelpwickskin")) << message;
    EXPECT_TRUE (message.contains (result.problem)) << message;
}

TEST_F (SkinChoices, WidePicturesAreReducedTo1600PixelsKeepingTheirShape)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };

    // Only the width is limited. 3200 x 1800 halves to 1600 x 900; 4000 x 1 would scale to a
    // height of 0.4 but is expected to keep 1; 20 x 3000 stays as it is.
    const Case cases[] = {
        { 3200, 1800, 1600, 900 }, { 1601, 1, 1600, 1 },   { 4000, 1, 1600, 1 },
        { 1600, 50, 1600, 50 },    { 20, 3000, 20, 3000 },
    };

    for (const auto& c : cases)
    {
        const juce::Image picture (juce::Image::RGB, c.width, c.height, true);
        const auto reduced = vx::skin::reducedSkinPicture (picture);
        EXPECT_EQ (reduced.getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ (reduced.getHeight(), c.expectedHeight) << c.width << " x " << c.height;

        if (c.width <= 1600)
        {
            // juce::Image equality compares the shared pixel data, so this checks that the same
            // image came back, not a copy.
            EXPECT_EQ (reduced, picture) << "a picture that fits is not copied";
        }
    }

    // An invalid picture gives an invalid result.
    EXPECT_FALSE (vx::skin::reducedSkinPicture ({}).isValid());
}

TEST_F (SkinChoices, TheMenuMarkIsDrawnThoughTheMenuTypefaceHasNoGlyphForIt)
{
    ContextMenuLookAndFeel look (vx::theme::kKelpwickTheme);
    const auto draw = [&look] (const juce::String& text)
    {
        juce::Image image (juce::Image::RGB, 200, 24, true);
        juce::Graphics g (image);
        // The flags draw a plain item: not a separator, active, not highlighted, not ticked, with
        // no sub-menu.
        look.drawPopupMenuItem (g, image.getBounds(), false, true, false, false, false, text, {}, nullptr, nullptr);
        return image;
    };

    const auto brightness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Returns the brightest pixel in the area. The image starts cleared, so an untouched area
        // gives 0.
        float most = 0.0f;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());

        return most;
    };

    // Where the dot goes (the text starts 12 px in), and where the name starts.
    const juce::Rectangle<int> dot (12, 9, 7, 6);
    const auto marked = draw (mark + "Night Drive");
    const auto plain = draw ("    Night Drive");

    EXPECT_GT (brightness (marked, dot), 0.5f);
    // The four-space prefix draws nothing there, so any brightness in the marked image comes from
    // the mark.
    EXPECT_EQ (brightness (plain, dot), 0.0f);

    // The name stands where it stands without the mark.
    int differing = 0;

    // Identical pixels from x = 20 on mean the mark takes the same width as the four spaces it
    // replaces.
    for (int y = 0; y < 24; ++y)
        for (int x = 20; x < 200; ++x)
            differing += marked.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}
