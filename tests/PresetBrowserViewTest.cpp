/*
 * Tests the preset browser view against a real processor and its preset folder. The fixture builds
 * one processor and one browser on it, empties the folder around each test and records every name
 * the browser reports through onPresetLoaded. Its helpers go through the same paths a user would:
 * the filter controls fire their own callbacks, and clicks are synthesised mouse events delivered
 * to the row components inside the list. The tests then check what is shown, what is marked as a
 * favourite, which state is loaded and what lands on the undo and redo stacks.
 */
#include "editor/PresetBrowserView.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace juce
{
// Lets the test framework print name lists.
static void PrintTo (const StringArray& names, std::ostream* out) { *out << "{" << names.joinIntoString (", ") << "}"; }
} // namespace juce

namespace
{
/** A browser over a processor whose preset folder holds a few user presets beside the factory ones,
    some of them marked. The folder is emptied before and after each test. */
class PresetBrowserViewTest : public ::testing::Test
{
protected:
    // Clearing first keeps leftovers from an earlier run out of the shown lists. The bounds give
    // the list real rows, so clickRow can find a row component on screen.
    void SetUp() override
    {
        clearPresetFolder();
        browser.setBounds (0, 0, 1056, 576);
        browser.onPresetLoaded = [this] (const juce::String& name) { loaded.add (name); };
    }

    void TearDown() override { clearPresetFolder(); }

    // The search does not recurse, but deleteRecursively also removes any subfolder together with
    // its contents, so the folder ends up empty.
    void clearPresetFolder()
    {
        for (const auto& file :
             presets().getPresetDirectory().findChildFiles (juce::File::findFilesAndDirectories, false))
            file.deleteRecursively();
    }

    // Returns the processor's own manager, so presets saved or marked through it are the ones the
    // browser lists.
    PresetManager& presets() { return processor.presetManager; }

    // Saves five user presets, three of them marked, with "Glass" in no category; later
    // expectations rely on these names, such as the count of factory presets plus 5 and the
    // favourites list of Ambient Wash, Bloom Pad and Glass.
    void saveUserPresets()
    {
        struct UserPreset
        {
            const char* name;
            const char* category;
            bool favourite;
        };

        for (const auto& preset :
             { UserPreset { "Bloom Pad", "Ambient", true }, UserPreset { "Dust Bloom", "Destruction", false },
               UserPreset { "Ambient Wash", "Breakdowns", true }, UserPreset { "Night Ambient", "Ambient", false },
               UserPreset { "Glass", "", true } })
        {
            // An ASSERT inside a void helper returns only from the helper, so the test body still
            // runs after a failed save.
            ASSERT_TRUE (presets().savePreset (preset.name, preset.category));

            if (preset.favourite)
                presets().setFavorite (preset.name, true);
        }
    }

    /** Typing, choosing a category and flipping the toggle go through the controls' own callbacks;
        the text box reports its change asynchronously. */
    void setFilters (const juce::String& query, const char* category, bool favouritesOnly)
    {
        // Id 1 is the entry for no category, and each entry in kCategories gets id 2 plus its
        // index, so the first category maps to 2. An empty or unknown name matches no entry and
        // keeps 1.
        auto id = 1;

        for (size_t i = 0; i < PresetManager::kCategories.size(); ++i)
            if (juce::String (PresetManager::kCategories[i]) == category)
                id = 2 + (int) i;

        // With synchronous notification the combo box and toggle callbacks run before these calls
        // return, so both filters are applied before the text changes.
        browser.categoryBox.setSelectedId (id, juce::sendNotificationSync);
        browser.favoritesToggle.setToggleState (favouritesOnly, juce::sendNotificationSync);
        browser.searchBox.setText (query, true);
        // Runs the message loop for up to 20 ms so the pending text-change notification reaches
        // the browser before shown() reads the list.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    juce::StringArray shown() const { return browser.getShownPresets(); }

    /** A mouse click on a row as the list box delivers it: down and up on the row's own component,
        at x in the row's coordinates. */
    void clickRow (int row, int x, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        // Refuses rows past the end of the filtered list; on failure the helper returns without
        // clicking.
        ASSERT_TRUE (juce::isPositiveAndBelow (row, shown().size()));
        auto* rows = browser.list.getViewport()->getViewedComponent();
        // The rows are laid out in the viewport's viewed component, so a point one pixel below a
        // row's top edge lands inside that row. Row 0, for example, is hit at y 1.
        auto* rowComponent = rows->getComponentAt (x, row * browser.list.getRowHeight() + 1);
        ASSERT_NE (rowComponent, nullptr) << "row " << row << " is not on screen";
        // If the hit test returns the container itself, no row component sits at that point.
        ASSERT_NE (rowComponent, rows);

        // The x position passes through unchanged, so the boundary between the star column and the
        // rest of the row can be tested at exact pixels such as 27 and 28.
        const auto position = juce::Point<float> ((float) x, 13.0f);
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&] (juce::ModifierKeys buttons)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, buttons, 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, rowComponent, rowComponent, now, position, now, clicks, false);
        };

        // The press carries the buttons and the release carries none, as a real click does. A
        // clicks value of 2 makes this the second click of a double-click.
        rowComponent->mouseDown (event (mods));
        rowComponent->mouseUp (event (mods.withoutMouseButtons()));
    }

    int rowOf (const juce::String& name) const { return shown().indexOf (name); }

    // Flushing first puts an edit that is still pending into the copied state, so comparing the
    // full XML text catches any difference in state.
    juce::String stateText()
    {
        processor.bank.flushPendingEdit();
        return processor.apvts.copyState().createXml()->toString();
    }

    // Takes the value in the parameter's own range, such as 37 for dry/wet, and converts it to
    // 0..1 before notifying the host.
    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Members are built in declaration order, so the browser is constructed after the processor it
    // refers to and destroyed before it.
    KelpwickProcessor processor;
    PresetBrowserView browser { processor };
    juce::StringArray loaded;
};
} // namespace

// The cases combine all three filters, and a preset must pass every one of them to be shown.
TEST_F (PresetBrowserViewTest, SearchCategoryAndFavouritesFilterTogether)
{
    saveUserPresets();

    struct Case
    {
        const char* query;
        const char* category;
        bool favouritesOnly;
        std::vector<juce::String> expected;
    };

    const std::vector<Case> cases {
        // Spaces around the word are dropped, case is ignored, factory and user presets mix.
        { "  bLOOm ", "", false, { "Bloom Pad", "Dust Bloom", "Slow Bloom", "Static Bloom" } },
        // Category texts are not searched: "Half Light" is an Ambient preset without the word.
        { "ambient", "", false, { "Ambient Wash", "Night Ambient" } },
        { "", "Ambient", false, { "Bloom Pad", "Half Light", "Night Ambient", "Wide Flange" } },
        { "", "Ambient", true, { "Bloom Pad" } },
        { "", "", true, { "Ambient Wash", "Bloom Pad", "Glass" } },
        { "bloom", "Subtle Movement", false, { "Slow Bloom" } },
        { "no such preset", "", false, {} },
    };

    for (const auto& c : cases)
    {
        setFilters (c.query, c.category, c.favouritesOnly);
        const juce::String what = juce::String ("query \"") + c.query + "\", category \"" + c.category
                                  + "\", favourites " + (c.favouritesOnly ? "on" : "off");

        // The comparison is element by element, so both the set of names and their order must
        // match.
        EXPECT_EQ (shown(), juce::StringArray (c.expected.data(), (int) c.expected.size())) << what;
        // Also checks that the list box model has as many rows as the browser reports names, so
        // the drawn rows agree with the shown names.
        EXPECT_EQ (browser.list.getModel()->getNumRows(), (int) c.expected.size()) << what;
    }

    // All filters off again: everything, the flagship first.
    setFilters ("", "", false);
    // The 5 are the user presets from saveUserPresets; none of them shares a name with a factory
    // preset.
    EXPECT_EQ (shown().size(), (int) PresetManager::factoryPresets().size() + 5);
    EXPECT_EQ (shown()[0], "Drovak Destructor");
}

TEST_F (PresetBrowserViewTest, TheStarColumnMarksAndTheRestOfTheRowLoadsWhateverTheButton)
{
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto ctrlLeft =
        juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    struct Case
    {
        int x;
        juce::ModifierKeys mods;
        bool loads;
    };

    // Filtering down to one preset makes row 0 "Half Light" for every click below.
    setFilters ("Half Light", "", false);
    ASSERT_EQ (shown(), juce::StringArray ("Half Light"));

    // For left clicks, with or without Ctrl, x 27 marks and x 28 loads. A right click marks at x 0
    // and loads at x 200. The three loading cases are the three loads counted at the end of the
    // test.
    for (const auto& c : { Case { 27, left, false }, Case { 28, left, true }, Case { 0, right, false },
                           Case { 200, right, true }, Case { 27, ctrlLeft, false }, Case { 28, ctrlLeft, true } })
    {
        const auto what = juce::String ("x ") + juce::String (c.x) + ", mods " + juce::String (c.mods.getRawFlags());
        const auto wasFavourite = presets().isFavorite ("Half Light");
        const auto snapshots = processor.undoStack.size();
        const auto loadsBefore = loaded.size();
        // Each load replaces a state of its own (equal ones would share one undo step).
        const auto dryWet = 30.0f + (float) snapshots;
        setParameter ("global.dryWet", dryWet);

        clickRow (0, c.x, c.mods);

        if (c.loads)
        {
            // A load leaves the mark alone, adds exactly one undo snapshot and reports the name
            // once.
            EXPECT_EQ (presets().isFavorite ("Half Light"), wasFavourite) << what;
            EXPECT_EQ (processor.undoStack.size(), snapshots + 1) << what;
            EXPECT_EQ (loaded.size(), loadsBefore + 1) << what;
            EXPECT_EQ (loaded[loaded.size() - 1], "Half Light") << what;
        }
        else
        {
            // A star click flips the mark and touches neither the undo stack nor the parameters,
            // so dry/wet keeps the value set just before the click.
            EXPECT_NE (presets().isFavorite ("Half Light"), wasFavourite) << what;
            EXPECT_EQ (processor.undoStack.size(), snapshots) << what;
            EXPECT_EQ (loaded.size(), loadsBefore) << what;
            EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), dryWet) << what;
        }
    }

    // Unmarking a row while only favourites show keeps it until the next refresh.
    presets().setFavorite ("Half Light", true);
    setFilters ("Half Light", "", true);
    ASSERT_EQ (shown(), juce::StringArray ("Half Light"));
    // x 10 falls in the star column, so this click unmarks the preset.
    clickRow (0, 10);
    EXPECT_FALSE (presets().isFavorite ("Half Light"));
    // The star click does not rebuild the list; only refresh() applies the favourites filter
    // again, and then the list is empty.
    EXPECT_EQ (shown(), juce::StringArray ("Half Light"));
    browser.refresh();
    EXPECT_TRUE (shown().isEmpty());

    // With nothing listed a click changes nothing.
    const auto snapshots = processor.undoStack.size();
    // Calls the click handler directly for row 0 while nothing is listed; it must neither load nor
    // take a snapshot.
    browser.listBoxItemClicked (0, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                                     { 100.0f, 5.0f }, left, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &browser,
                                                     &browser, juce::Time(), { 100.0f, 5.0f }, juce::Time(), 1, false));
    EXPECT_EQ (processor.undoStack.size(), snapshots);
    EXPECT_EQ (loaded.size(), 3);
}

TEST_F (PresetBrowserViewTest, UndoAfterALoadReturnsToTheStateBeforeTheClick)
{
    setParameter ("global.dryWet", 37.0f);
    // Flushed by stateText() below, so the snapshot taken at the click includes it.
    setParameter ("filter.cutoff", 4321.0f); // a Gesture edit still pending at the click
    const auto before = stateText();

    setFilters ("Cloud Chamber", "", false);
    clickRow (rowOf ("Cloud Chamber"), 100);

    ASSERT_EQ (loaded, juce::StringArray ("Cloud Chamber"));
    const auto after = stateText();
    EXPECT_NE (after, before);

    // Undo must bring back exactly the captured text, the pending cutoff edit included.
    ASSERT_TRUE (processor.undoState());
    EXPECT_EQ (stateText(), before);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), 37.0f);

    // Redo must restore the loaded preset exactly.
    ASSERT_TRUE (processor.redoState());
    EXPECT_EQ (stateText(), after);
}

TEST_F (PresetBrowserViewTest, APresetThatCannotBeLoadedTakesNoSnapshotAndVanishedOnesLeaveTheList)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> spoil;
        bool staysListed;
    };

    const std::vector<Case> cases {
        { "file deleted", [] (const juce::File& file) { file.deleteFile(); }, false },
        { "not XML", [] (const juce::File& file) { file.replaceWithText ("This is no preset."); }, true },
        { "another root", [] (const juce::File& file) { file.replaceWithText ("<OtherState/>"); }, true },
    };

    for (const auto& c : cases)
    {
        clearPresetFolder();
        ASSERT_TRUE (presets().savePreset ("Doomed", "Drum Fills"));

        // An undo history with something to redo, which a stray snapshot would clear.
        processor.captureUndoSnapshot();
        processor.captureUndoSnapshot();
        ASSERT_TRUE (processor.undoState());
        const auto undoSize = processor.undoStack.size();
        const auto redoSize = processor.redoStack.size();
        ASSERT_EQ (redoSize, 1u);

        setParameter ("global.dryWet", 12.0f);
        setFilters ("Doomed", "", false);
        browser.refresh(); // as the editor does when it opens the browser
        ASSERT_EQ (shown(), juce::StringArray ("Doomed")) << c.what;
        const auto before = stateText();

        // The file is spoiled after the list was built, so the row still points at it. The file
        // name is the preset name plus ".vexline".
        c.spoil (presets().getPresetDirectory().getChildFile ("Doomed.vexline"));
        clickRow (0, 100);

        // Whichever way the file fails, both stacks and the state stay as they were and no load is
        // reported. Only a deleted file leaves the list; the unreadable ones stay listed.
        EXPECT_EQ (processor.undoStack.size(), undoSize) << c.what;
        EXPECT_EQ (processor.redoStack.size(), redoSize) << c.what;
        EXPECT_EQ (stateText(), before) << c.what;
        EXPECT_TRUE (loaded.isEmpty()) << c.what;
        EXPECT_EQ (shown().contains ("Doomed"), c.staysListed) << c.what;

        // Emptied so the next case starts from empty stacks before its own two captures.
        processor.undoStack.clear();
        processor.redoStack.clear();
    }
}

TEST_F (PresetBrowserViewTest, ControlsTakeTheirPlacesInsideTheBorder)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> title, close, search, favourites, category, list;
    };

    // At 1056 x 576 there is a 14 px margin on every side: the list is 1056 - 28 = 1028 wide and
    // 576 - 80 - 14 = 482 high, and both the close button and the favourites toggle end at 1042.
    // The search box and the category box are split with a 6 px gap. At 40 x 60 the inner width is
    // only 12 and the heights clamp to 0.
    for (const auto& c : { Case { 1056,
                                  576,
                                  { 14, 14, 100, 24 },
                                  { 972, 14, 70, 24 },
                                  { 14, 46, 510, 26 },
                                  { 962, 46, 80, 26 },
                                  { 530, 47, 432, 24 },
                                  { 14, 80, 1028, 482 } },
                           // Too small for its parts: nothing gets a negative size.
                           Case { 40,
                                  60,
                                  { 14, 14, 12, 24 },
                                  { 26, 14, 0, 24 },
                                  { 14, 46, 2, 0 },
                                  { 22, 46, 4, 0 },
                                  { 22, 47, 0, 0 },
                                  { 14, 46, 12, 0 } } })
    {
        browser.setSize (c.width, c.height);
        const auto what = juce::String (c.width) + " x " + juce::String (c.height);

        EXPECT_EQ (browser.titleLabel.getBounds(), c.title) << what;
        EXPECT_EQ (browser.closeButton.getBounds(), c.close) << what;
        EXPECT_EQ (browser.searchBox.getBounds(), c.search) << what;
        EXPECT_EQ (browser.favoritesToggle.getBounds(), c.favourites) << what;
        EXPECT_EQ (browser.categoryBox.getBounds(), c.category) << what;
        EXPECT_EQ (browser.list.getBounds(), c.list) << what;
    }
}

TEST_F (PresetBrowserViewTest, CategoriesAreReadFromTheFileAsItIsNow)
{
    const auto folder = presets().getPresetDirectory();
    const auto write = [&] (const char* name, const juce::String& text)
    { ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".vexline").replaceWithText (text)); };
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    const auto body = [] (const juce::String& rootAttributes)
    {
        return "<VexlineState " + rootAttributes
               + ">\r\n  <PARAM id=\"global.dryWet\" value=\"50.0\"/>\r\n</VexlineState>\r\n";
    };

    ASSERT_TRUE (presets().savePreset ("Saved", "Ambient"));
    // A ">" inside a comment and inside an attribute value must not end the root tag early.
    write ("Quoted", declaration + "<!-- a comment > with a bracket -->\r\n"
                         + body ("currentPresetName=\"a > b\" presetCategory=\"Ambient\""));
    // A head of 6,000 bytes before the category, in values no longer than a value may be.
    write ("Long Head", declaration
                            + body ("currentPresetName=\"" + juce::String::repeatedString ("x", 3000) + "\" uiTheme=\""
                                    + juce::String::repeatedString ("y", 3000) + "\" presetCategory=\"Ambient\""));
    // A 70,000-character comment pushes the root tag far from the start of the file, and its
    // category must still be found.
    write ("Far Down", declaration + "<!--" + juce::String::repeatedString ("-", 70000) + "-->\r\n"
                           + body ("presetCategory=\"Ambient\""));
    // A file with no tags yields no category, even though the attribute text appears in it.
    write ("Garbage", "presetCategory=\"Ambient\" but no tags at all");
    // A start tag that reads well over a body that does not: the preset cannot load, so it has no category.
    write ("Broken Body", declaration
                              + "<VexlineState presetCategory=\"Ambient\">\r\n  <PARAM id=\"global.dryWet\" "
                                "value=\"50.0\"/>\r\n  <PARAM id=<<\r\n</VexlineState>\r\n");
    write ("Cut Short", declaration + "<VexlineState presetCategory=\"Ambient\">\r\n  <PARAM id=\"global.dryWet\"");
    write ("Other Root", declaration + "<OtherState presetCategory=\"Ambient\"/>\r\n");

    // Confirms that these three files cannot load, so none of them may be listed under Ambient.
    for (const auto* unloadable : { "Broken Body", "Cut Short", "Other Root" })
        ASSERT_FALSE (presets().loadPreset (unloadable)) << unloadable;
    // A user file named like a factory preset hides it, so "Half Light" is listed under
    // Destruction instead of Ambient.
    write ("Half Light", declaration + body ("presetCategory=\"Destruction\"")); // hides the factory one

    setFilters ("", "Ambient", false);
    EXPECT_EQ (shown(), juce::StringArray ({ "Far Down", "Long Head", "Quoted", "Saved", "Wide Flange" }));

    // The same preset saved again under another category moves at the next refresh.
    ASSERT_TRUE (presets().savePreset ("Saved", "Build Ups"));
    // Removing the user file brings the factory "Half Light" back under Ambient at the refresh,
    // while "Saved" moves to Build Ups.
    folder.getChildFile ("Half Light.vexline").deleteFile();
    browser.refresh();
    EXPECT_EQ (shown(), juce::StringArray ({ "Far Down", "Half Light", "Long Head", "Quoted", "Wide Flange" }));

    setFilters ("", "Build Ups", false);
    EXPECT_TRUE (shown().contains ("Saved"));
    EXPECT_FALSE (shown().contains ("Garbage"));
}

TEST_F (PresetBrowserViewTest, RowsOfFilesNamedAsNoSaveWouldNameThemShowAndLoadTheirOwnFile)
{
    const auto folder = presets().getPresetDirectory();
    // Writes a minimal preset file directly, bypassing savePreset, with dry/wet set to a value
    // unique to each file.
    const auto write = [&] (const juce::String& name, const char* category, float dryWet)
    {
        ASSERT_TRUE (folder.getChildFile (name + ".vexline")
                         .replaceWithText ("<VexlineState presetCategory=\"" + juce::String (category)
                                           + "\"><PARAM id=\"global.dryWet\" value=\"" + juce::String (dryWet)
                                           + "\"/></VexlineState>"));
    };

    write ("Kick 2", "Drum Fills", 30.0f);
    write ("Kick #2", "Ambient", 70.0f);
    write ("Fill; short", "Ambient", 50.0f);

    setFilters ("", "Ambient", false);
    EXPECT_TRUE (shown().contains ("Kick #2"));
    EXPECT_TRUE (shown().contains ("Fill; short"));
    // "Kick 2" stays out because its own file says Drum Fills, although its name is close to "Kick
    // #2".
    EXPECT_FALSE (shown().contains ("Kick 2"));

    for (const auto& [name, dryWet] : { std::pair { "Kick #2", 70.0f }, std::pair { "Fill; short", 50.0f } })
    {
        // x 100 loads the preset, and the dry/wet value proves which file was read.
        clickRow (rowOf (name), 100);
        EXPECT_EQ (loaded[loaded.size() - 1], name);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), dryWet) << name;

        // x 10 falls in the star column, so this click marks the preset.
        clickRow (rowOf (name), 10);
        EXPECT_TRUE (presets().isFavorite (name));
    }

    setFilters ("", "", true);
    EXPECT_EQ (shown(), juce::StringArray ({ "Fill; short", "Kick #2" }));
}

TEST_F (PresetBrowserViewTest, ADoubleClickLoadsOnceAsOneUndoStep)
{
    setParameter ("global.dryWet", 37.0f);
    setParameter ("filter.cutoff", 4321.0f);
    const auto before = stateText();

    setFilters ("Freefall", "", false);
    const auto snapshots = processor.undoStack.size();

    // The list reports each click of a double-click.
    clickRow (0, 100);
    // Both clicks of a double-click are reported, yet together they must load once and add a
    // single undo step.
    clickRow (0, 100, {}, 2);

    EXPECT_EQ (processor.undoStack.size(), snapshots + 1);
    ASSERT_TRUE (processor.undoState());
    EXPECT_EQ (stateText(), before);

    // Loaded again after a change, it is a step of its own.
    ASSERT_TRUE (processor.redoState());
    setParameter ("global.dryWet", 12.0f);
    clickRow (0, 100);
    EXPECT_EQ (processor.undoStack.size(), snapshots + 2);
    ASSERT_TRUE (processor.undoState());
    // Undo returns to the 12 set after the redo, not to the earlier 37.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), 12.0f);
}
