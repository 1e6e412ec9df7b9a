/*
 * Exercises PresetManager through GoogleTest: naming, saving, loading, listing, favourites,
 * factory presets and the reasons given when a save or load fails. Each test gets a fixture
 * holding a processor and a PresetManager built on that processor's parameter state, with
 * callbacks that count successful loads and saves. Tests write preset files straight to disk
 * through presetText and param, so old-format, oddly named or hostile text reaches the loader
 * unchanged. They then inspect the live state through stateText and parameterValue. Tests that
 * call processor.presetManager or processor.loadPresetWithUndo go through the processor's own
 * manager, so they also cover the bank being flushed before a save and reattached after a load.
 */
#include "engine/PresetManager.h"
#include "engine/PluginProcessor.h"
#include "engine/UntrustedXml.h"
#include "engine/VxParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The exact byte prefix a saved file must start with. Hand-written files reuse it so they differ
// from saved ones only where a test means them to. The CRLF line ends are part of what is
// compared.
const juce::String kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

/** A processor and a preset manager on its state, with the preset folder emptied before and
    after every test so that tests run in one process do not see each other's files. */
class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { clearPresetFolder(); }
    void TearDown() override { clearPresetFolder(); }

    // Removes each direct child of the preset folder, recursing into subfolders such as the "sub"
    // and blocked-file folders some tests create, but keeps the folder itself. The favourites file
    // lives in the same folder, so it is cleared too and every test starts with no favourites.
    void clearPresetFolder()
    {
        for (const auto& file :
             presets.getPresetDirectory().findChildFiles (juce::File::findFilesAndDirectories, false))
            file.deleteRecursively();
    }

    // Maps a name straight to a file in the preset folder with no legalising. Tests can therefore
    // create files under names that savePreset would change, and find a saved file by the legal
    // name a save reports.
    juce::File presetFile (const juce::String& name) const
    {
        return presets.getPresetDirectory().getChildFile (name + ".vexline");
    }

    // Passing nullptr as the line-ending argument makes JUCE write the text with its line endings
    // untouched, so CRLF, bare LF and odd bytes reach the file exactly as the test built them.
    void writePresetText (const juce::String& name, const juce::String& text) const
    {
        ASSERT_TRUE (presetFile (name).replaceWithText (text, false, false, nullptr));
    }

    // Serialises the whole state tree, attributes, children and parameter values alike. Two calls
    // compare equal only if nothing at all changed, which is how refused loads are shown to leave
    // the state alone.
    juce::String stateText() { return processor.apvts.copyState().createXml()->toString(); }

    // Reads the atomic raw value, which is in the parameter's own units rather than 0 to 1.
    float parameterValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Converts a value in real units to the 0-to-1 form and sets it with host notification, the
    // same route a host or control takes, so every listener on the parameter hears the change.
    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Members are built in declaration order: the processor and both counters must exist before
    // presets, which takes the processor's state and captures this for the callbacks.
    KelpwickProcessor processor;
    int loads = 0;
    int saves = 0;
    // The first callback counts successful loads and the second successful saves; refused
    // operations must leave them unchanged.
    PresetManager presets { processor.apvts, [this] { ++loads; }, [this] { ++saves; } };
};

/** A preset file's text in the form older versions wrote: a root with the given attributes,
    a few PARAMs and, when given, one GESTURE node. */
juce::String presetText (const juce::String& rootAttributes, const juce::String& params,
                         const juce::String& gesture = {}, const juce::String& rootTag = "VexlineState")
{
    // Example: presetText({}, param("filter.cutoff", "5000.0")) yields the declaration, the
    // expected root tag followed by a blank before ">", one PARAM line and an empty GESTURES
    // element with selectedGesture 0. The trailing blank is still well-formed XML. rootTag lets
    // tests build files with a foreign root.
    return kDeclaration + "<" + rootTag + " " + rootAttributes + ">\r\n" + params
           + "  <GESTURES selectedGesture=\"0\">\r\n" + gesture + "  </GESTURES>\r\n</" + rootTag + ">\r\n";
}

juce::String param (const char* id, const juce::String& value)
{
    // The value is inserted as raw text, so strings such as "nan" or "1e999" reach the parser
    // unconverted.
    return "  <PARAM id=\"" + juce::String (id) + "\" value=\"" + value + "\"/>\r\n";
}
} // namespace

//==============================================================================
TEST_F (PresetManagerTest, PresetFolderIsCreatedInTheDataFolder)
{
    const auto folder = presets.getPresetDirectory();

    EXPECT_TRUE (folder.isDirectory());
    // The expected location is built from XDG_DATA_HOME, so the test relies on that variable as
    // set in its environment.
    EXPECT_EQ (folder, juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                           .getChildFile ("Drovak Audio/Kelpwick/Presets"));
    // Favourites are stored inside the preset folder, which is why clearPresetFolder also removes
    // them.
    EXPECT_EQ (presets.favoritesFile(), folder.getChildFile ("favorites.txt"));
}

TEST_F (PresetManagerTest, LegalNamesStayInsideThePresetFolder)
{
    struct Case
    {
        const char* requested;
        const char* legal;
    };

    // Rules these cases pin down: outer blanks are trimmed, path separators and characters such as
    // ?, : and * are dropped, while inner dots stay ("../../escape" becomes "....escape"). Line
    // breaks vanish. A name left with only dots and blanks becomes empty, which save then refuses.
    const Case cases[] = {
        { "  Night Drive  ", "Night Drive" },
        { "../../escape", "....escape" },
        { "a/b\\c", "abc" },
        { "..", "" },
        { " . ", "" },
        { "   ", "" },
        { "What? Now: *yes*", "What Now yes" },
        { "two\r\nlines", "twolines" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::legalPresetName (c.requested), juce::String (c.legal)) << c.requested;

    const auto folder = presets.getPresetDirectory();

    // Each name tries to reach outside the folder. After legalising, for instance "/tmp/absolute"
    // becoming "tmpabsolute", the file must sit directly in the preset folder.
    for (const auto* hostile : { "../../escape", "../outside", "/tmp/absolute", "sub/dir" })
    {
        // The result converts to bool for success and carries the legal name that was used, so the
        // file is looked up by result.name rather than the requested text.
        const auto result = presets.savePreset (hostile, {});
        ASSERT_TRUE (result) << hostile;
        EXPECT_TRUE (presetFile (result.name).existsAsFile()) << hostile;
        EXPECT_EQ (presetFile (result.name).getParentDirectory(), folder) << hostile;
    }

    // Neither the parent folder nor the absolute location may have received a file.
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("outside.vexline").exists());
    EXPECT_FALSE (juce::File ("/tmp/absolute.vexline").exists());
}

TEST_F (PresetManagerTest, SaveWritesTheDeclaredFormatWithCategoryAndWithoutInstallationProperties)
{
    auto& state = processor.apvts.state;
    state.setProperty ("uiDarkMode", true, nullptr);
    state.setProperty ("uiSkin", "builtin:fluo-green", nullptr);
    state.setProperty ("padKey3", 70, nullptr);
    state.setProperty ("uiHeight", 800, nullptr);
    // uiHeight and generateLocks are not installation properties, so they must be written. The ui
    // keys, pad key and macro mapping set here must not be.
    state.setProperty ("generateLocks", 5, nullptr);
    state.setProperty ("macroCC2", 74, nullptr);
    setParameter ("filter.cutoff", 3456.0f);

    const auto result = presets.savePreset ("  Night Drive ", "Ambient");

    ASSERT_TRUE (result);
    EXPECT_EQ (result.name, "Night Drive");
    EXPECT_EQ (saves, 1);

    const auto file = presetFile ("Night Drive");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Checked on the raw bytes rather than the parsed tree, because parsing would hide the
    // declaration and the CRLF line ends.
    EXPECT_TRUE (bytes.toString().startsWith (kDeclaration + "<VexlineState"));
    EXPECT_TRUE (bytes.toString().contains ("\r\n  <PARAM"));

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetCategory"), "Ambient");
    EXPECT_EQ (xml->getIntAttribute ("uiHeight"), 800);
    EXPECT_EQ (xml->getIntAttribute ("generateLocks"), 5);

    for (const auto& property : PresetManager::installationProperties())
        EXPECT_FALSE (xml->hasAttribute (property)) << property;

    // macroCC2 is not in installationProperties yet is still left out of the file.
    EXPECT_FALSE (xml->hasAttribute ("macroCC2"));

    // The live state keeps what the file left out.
    EXPECT_TRUE ((bool) state["uiDarkMode"]);
    EXPECT_EQ ((int) state["padKey3"], 70);

    // A saved preset is listed and reports the category passed to save.
    EXPECT_EQ (presets.listPresets().indexOf ("Night Drive") >= 0, true);
    EXPECT_EQ (presets.getPresetCategory ("Night Drive"), "Ambient");
}

TEST_F (PresetManagerTest, SaveRefusesEmptyNamesAndReplacesAnExistingFile)
{
    // Blank names, names of only dots and empty names legalise to nothing. They must neither write
    // a file nor fire the save callback.
    EXPECT_FALSE (presets.savePreset ("   ", "Ambient"));
    EXPECT_FALSE (presets.savePreset ("..", "Ambient"));
    EXPECT_FALSE (presets.savePreset ({}, {}));
    EXPECT_EQ (saves, 0);
    EXPECT_TRUE (presets.getPresetDirectory().findChildFiles (juce::File::findFiles, false).isEmpty());

    ASSERT_TRUE (presets.savePreset ("Twice", "Drum Fills"));
    // A second save under the same name replaces the file rather than adding one. An empty
    // category is still written as an attribute, which the next lines check.
    ASSERT_TRUE (presets.savePreset ("Twice", ""));

    EXPECT_EQ (presets.getPresetDirectory().findChildFiles (juce::File::findFiles, false, "*.vexline").size(), 1);
    EXPECT_EQ (presets.getPresetCategory ("Twice"), "");

    const auto xml = juce::XmlDocument::parse (presetFile ("Twice"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasAttribute ("presetCategory"));
}

TEST_F (PresetManagerTest, EveryListedUserFileLoadsItselfWhateverCharactersItsNameHolds)
{
    // Files copied in from elsewhere keep names that a save would not write; "Kick 2" is what
    // "Kick #2" would be saved as.
    struct Case
    {
        const char* name;
        float cutoff;
        const char* category;
    };

    const Case cases[] = {
        { "Kick 2", 3000.0f, "Drum Fills" },
        { "Kick #2", 7000.0f, "Ambient" },
        { "Fill; short", 5000.0f, "Breakdowns" },
        { "Bass: low", 400.0f, "Transitions" },
        { "Snare, tight", 2500.0f, "Build Ups" },
        { "me@home", 900.0f, "Vocal Glitch" },
        { "What? *Now*", 1500.0f, "Destruction" },
        { "<Angle> |pipe| ^hat", 8000.0f, "" },
        { "back\\slash \"quoted\"", 6000.0f, "Live Performance" },
    };

    // Written through presetFile, so each file keeps its exact name, including characters that a
    // save would remove.
    for (const auto& c : cases)
        writePresetText (c.name, presetText ("presetCategory=\"" + juce::String (c.category) + "\"",
                                             param ("filter.cutoff", juce::String (c.cutoff, 1))));

    const auto listed = presets.listPresets();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (listed.contains (c.name));

        // Cutoff is reset before each load, so a load that silently did nothing would fail the
        // comparison with the case's own value.
        setParameter ("filter.cutoff", 100.0f);
        ASSERT_TRUE (presets.loadPreset (c.name));
        EXPECT_FLOAT_EQ (parameterValue ("filter.cutoff"), c.cutoff);
        EXPECT_EQ (presets.getPresetCategory (c.name), c.category);

        // The star is kept under the name that loads.
        presets.setFavorite (c.name, true);
        EXPECT_TRUE (presets.isFavorite (c.name));
    }

    EXPECT_FALSE (presets.isFavorite ("Fill short"));

    // Only the folder's own children: names that are paths lead nowhere, even to a preset file.
    const auto folder = presets.getPresetDirectory();
    // Real preset files are placed beside the folder and in a subfolder, so a refused load below
    // proves path-like names are rejected even when a file exists at that path.
    ASSERT_TRUE (folder.getSiblingFile ("Outside.vexline")
                     .replaceWithText (presetText ({}, param ("filter.cutoff", "11111.0"))));
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("sub/Inner.vexline")
                     .replaceWithText (presetText ({}, param ("filter.cutoff", "11111.0"))));
    const auto before = stateText();

    // Relative, absolute, subfolder, dot-segment and empty names are all refused, even
    // "sub/../Kick 2" and "./Kick 2", which would resolve to a real preset. Only plain children of
    // the folder load.
    for (const auto& path :
         { juce::String ("../Outside"), folder.getSiblingFile ("Outside").getFullPathName(), juce::String ("sub/Inner"),
           juce::String ("sub/../Kick 2"), juce::String ("./Kick 2"), juce::String() })
    {
        EXPECT_FALSE (presets.loadPreset (path)) << path;
        EXPECT_EQ (presets.getPresetCategory (path), "") << path;
    }

    // No refused load may have touched the state.
    EXPECT_EQ (stateText(), before);
    // This file lies outside the preset folder, where clearPresetFolder does not reach, so the
    // test removes it itself.
    folder.getSiblingFile ("Outside.vexline").deleteFile();
}

TEST_F (PresetManagerTest, LongNamesAreShortenedByWholeCharactersUntilTheFileNameFits)
{
    const auto repeated = [] (const char* utf8, int times)
    { return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times); };

    struct Case
    {
        const char* what;
        juce::String name;
        int keptCharacters;
    };

    // Worked numbers: 76 three-byte characters make 228 bytes, 57 four-byte characters 228, and
    // 115 two-byte characters 230. One more whole character would pass the byte limit in each
    // case. 200 one-byte letters stop at 128 characters, as the case states. In the last case the
    // cut falls just after the blank, and trimming it leaves 77 characters of 229 bytes.
    const Case cases[] = {
        { "100 kana, 300 bytes", repeated ("\xe3\x81\x82", 100), 76 },
        { "80 emoji, 320 bytes", repeated ("\xf0\x9f\xa5\x81", 80), 57 },
        { "120 accented letters, 240 bytes", repeated ("\xc3\xa9", 120), 115 },
        { "200 letters: the framework keeps 128", repeated ("a", 200), 128 },
        { "a cut that leaves a blank at the end", "a" + repeated ("\xe3\x81\x82", 76) + " " + repeated ("b", 10), 77 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto saved = presets.savePreset (c.name, "Ambient");

        ASSERT_TRUE (saved) << saved.problem;
        // The kept name is always a prefix of the request ending on a whole character, so no
        // multi-byte sequence is split.
        EXPECT_EQ (saved.name, c.name.substring (0, c.keptCharacters));
        EXPECT_LE (saved.name.getNumBytesAsUTF8(), (size_t) PresetManager::kMaxLegalNameBytes);
        // legalPresetName gives the same shortened name as the save, so the cut belongs to
        // legalising, and listing, loading and category lookup all work under it.
        EXPECT_EQ (PresetManager::legalPresetName (c.name), saved.name);
        EXPECT_TRUE (presets.listPresets().contains (saved.name));
        EXPECT_TRUE (presets.loadPreset (saved.name));
        EXPECT_EQ (presets.getPresetCategory (saved.name), "Ambient");
    }
}

TEST_F (PresetManagerTest, AFailedSaveSaysWhy)
{
    const auto folder = presets.getPresetDirectory();

    // A folder where the file should go.
    ASSERT_TRUE (folder.getChildFile ("Blocked.vexline").createDirectory());
    const auto blocked = presets.savePreset ("Blocked", {});
    EXPECT_FALSE (blocked);
    EXPECT_EQ (blocked.name, "Blocked");
    EXPECT_TRUE (blocked.problem.contains ("folder named \"Blocked.vexline\" is in the way")) << blocked.problem;

    // Names that leave nothing to name a file after.
    EXPECT_TRUE (presets.savePreset ("  ", {}).problem.contains ("needs a name"));
    // A blank name and a name whose every character is dropped are refused with different
    // messages.
    EXPECT_TRUE (presets.savePreset ("???", {}).problem.contains ("no character"));

    // No preset folder can be made: the system's own reason is given.
    ASSERT_TRUE (folder.deleteRecursively());
    // Replacing the folder with a plain file makes creating it fail, so the save must report the
    // system's reason.
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));
    const auto noFolder = presets.savePreset ("Anywhere", {});
    // The folder is restored before the expectations run, so a failed expectation still leaves a
    // folder for TearDown and later tests.
    ASSERT_TRUE (folder.deleteFile());
    folder.createDirectory();

    EXPECT_FALSE (noFolder);
    EXPECT_TRUE (noFolder.problem.startsWith ("The file could not be written (")) << noFolder.problem;
    // Longer than the template with empty parentheses, so a non-empty reason was actually filled
    // in.
    EXPECT_GT (noFolder.problem.length(), juce::String ("The file could not be written ().").length());
}

TEST_F (PresetManagerTest, RoundTripRestoresTheSoundAndKeepsTheLiveInstallation)
{
    setParameter ("filter.cutoff", 2500.0f);
    setParameter ("global.dryWet", 40.0f);
    // uiDarkMode is false when saved and true when loaded; the true value afterwards shows the
    // live installation setting wins over anything the file holds.
    processor.apvts.state.setProperty ("uiDarkMode", false, nullptr);
    ASSERT_TRUE (presets.savePreset ("Round Trip", "Transitions"));

    setParameter ("filter.cutoff", 300.0f);
    setParameter ("global.dryWet", 90.0f);
    processor.apvts.state.setProperty ("uiDarkMode", true, nullptr);
    processor.apvts.state.setProperty ("uiSkin", "builtin:light-mint", nullptr);

    ASSERT_TRUE (presets.loadPreset ("Round Trip"));

    EXPECT_EQ (loads, 1);
    EXPECT_FLOAT_EQ (parameterValue ("filter.cutoff"), 2500.0f);
    EXPECT_FLOAT_EQ (parameterValue ("global.dryWet"), 40.0f);
    EXPECT_TRUE ((bool) processor.apvts.state["uiDarkMode"]);
    EXPECT_EQ (processor.apvts.state["uiSkin"].toString(), "builtin:light-mint");
    // The loaded preset's category becomes a property of the live state.
    EXPECT_EQ (processor.apvts.state["presetCategory"].toString(), "Transitions");
}

TEST_F (PresetManagerTest, LoadKeepsInstallationPropertiesAndDropsLegacyMappings)
{
    auto padKeys = juce::String();

    // Pad keys 0 to 11 are written into the file; after loading, keys 0 to 15 are all checked for
    // absence.
    for (int pad = 0; pad < 12; ++pad)
        padKeys << " padKey" << pad << "=\"" << (65 + pad) << "\"";

    writePresetText ("Carrier",
                     presetText ("uiDarkMode=\"1\" uiSkin=\"evil\" uiWidth=\"3000\" macroCC0=\"1\" macroCC3=\"74\" "
                                 "macroCC11=\"130\" uiTheme=\"2\" uiAdvancedMode=\"1\" uiActiveBank=\"2\""
                                     + padKeys,
                                 param ("filter.cutoff", "5000.0")));

    auto& live = processor.apvts.state;
    live.setProperty ("uiDarkMode", false, nullptr);
    live.setProperty ("uiSkin", "builtin:fluo-full", nullptr);

    ASSERT_TRUE (presets.loadPreset ("Carrier"));

    auto& state = processor.apvts.state;
    // The file says "1" but the live false is kept, and the live skin replaces the file's "evil".
    EXPECT_FALSE ((bool) state["uiDarkMode"]);
    EXPECT_EQ (state["uiSkin"].toString(), "builtin:fluo-full");
    // uiWidth was not in the live state and is not copied from the file.
    EXPECT_FALSE (state.hasProperty ("uiWidth"));

    for (int pad = 0; pad < 16; ++pad)
        EXPECT_FALSE (state.hasProperty ("padKey" + juce::String (pad))) << pad;

    for (int target = 0; target < 12; ++target)
        EXPECT_FALSE (state.hasProperty ("macroCC" + juce::String (target))) << target;

    // Legacy macro mappings in the file are neither stored in the state nor applied: every
    // processor macroCC entry reads -1 after the load.
    for (const auto& mapping : processor.macroCC)
        EXPECT_EQ (mapping.load(), -1);

    EXPECT_FLOAT_EQ (parameterValue ("filter.cutoff"), 5000.0f);
}

TEST_F (PresetManagerTest, HostileFilesAreRefusedAndChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::String text;
    };

    // Each case must fail before the state is touched: empty text, non-XML, truncated XML, a
    // foreign root, the right root in other letter case, an internal entity declaration, 200000
    // unclosed nested elements and an external doctype.
    const Case cases[] = {
        { "empty", "" },
        { "garbage", "\x01\x02 this is not xml <<<>>" },
        { "truncated", kDeclaration + "<VexlineState>\r\n  <PARAM id=\"filter.cutoff\" value=\"50" },
        { "wrong root", presetText ({}, param ("filter.cutoff", "5000.0"), {}, "KELPWICK_MIDIMAPPINGS") },
        { "root in other letters",
          presetText ("presetCategory=\"Live\"", param ("filter.cutoff", "5000.0"), {}, "VEXLINESTATE") },
        { "doctype", "<?xml version=\"1.0\"?>\r\n<!DOCTYPE VexlineState [<!ENTITY x \"5000.0\">]>\r\n"
                     "<VexlineState><PARAM id=\"filter.cutoff\" value=\"&x;\"/></VexlineState>" },
        { "nested too deep", "<VexlineState>" + juce::String::repeatedString ("<GESTURES>", 200000) },
        { "external entity", "<?xml version=\"1.0\"?>\r\n<!doctype VexlineState SYSTEM \"/etc/passwd\">\r\n"
                             "<VexlineState><PARAM id=\"filter.cutoff\" value=\"5000.0\"/></VexlineState>" },
    };

    setParameter ("filter.cutoff", 777.0f);
    const auto before = stateText();

    for (const auto& c : cases)
    {
        writePresetText (c.name, c.text);

        EXPECT_FALSE (presets.loadPreset (c.name)) << c.name;
        EXPECT_EQ (presets.getPresetCategory (c.name), "") << c.name;
        // Whole-state text comparison shows a refused load changed nothing, parameters included.
        EXPECT_EQ (stateText(), before) << c.name;
    }

    EXPECT_FALSE (presets.loadPreset ("No Such Preset"));
    // The load callback fires only on success, so after all these refusals it has never run.
    EXPECT_EQ (loads, 0);
}

TEST_F (PresetManagerTest, OversizedFilesAreNeitherReadNorOverwritten)
{
    const auto oversize = (std::uintmax_t) PresetManager::kMaxPresetFileBytes + 1;

    // Sparse files: large on paper, instant to make.
    writePresetText ("Huge", presetText ({}, param ("filter.cutoff", "5000.0")));
    // Resizing an existing file to one byte past the limit makes it sparse, so the test needs no
    // real megabytes.
    std::filesystem::resize_file (presetFile ("Huge").getFullPathName().toStdString(), oversize);
    ASSERT_TRUE (presets.favoritesFile().replaceWithText ("Keep Me"));
    std::filesystem::resize_file (presets.favoritesFile().getFullPathName().toStdString(), oversize);

    const auto before = stateText();
    EXPECT_FALSE (presets.loadPreset ("Huge"));
    EXPECT_EQ (stateText(), before);

    // An oversized favourites file reads as no favourites.
    EXPECT_TRUE (presets.loadFavorites().isEmpty());
    presets.setFavorite ("Snare Roll", true);
    // Marking a favourite does not rewrite an oversized favourites file; its size is still exactly
    // what the test set.
    EXPECT_EQ ((std::uintmax_t) presets.favoritesFile().getSize(), oversize);
}

TEST_F (PresetManagerTest, NonFiniteAndOutOfRangeValuesLoadAsSafeValues)
{
    const auto gesture =
        juce::String ("    <GESTURE pitch_semitones=\"inf\" stutter_division=\"99\" filter_cutoff=\"nan\" "
                      "gate_pattern=\"-4\" flanger_rate=\"1e39\" delay_mix=\"55.5\"/>\r\n");

    writePresetText ("Poison", presetText ("presetCategory=\"Destruction\"",
                                           param ("filter.cutoff", "nan") + param ("pitch.semitones", "-inf")
                                               + param ("global.outputGain", "1e30") + param ("stutter.division", "-3")
                                               + param ("clock.bpm", "1e999") + param ("delay.mix", "12.5"),
                                           gesture));

    ASSERT_TRUE (presets.loadPreset ("Poison"));

    // Expected outcomes: nan cutoff gives 1200, -inf pitch gives -12, 1e30 gain gives 6, -3
    // division gives 0, 1e999 bpm, which overflows a float, gives 120, and the in-range 12.5 mix
    // is kept.
    EXPECT_FLOAT_EQ (parameterValue ("filter.cutoff"), 1200.0f);
    EXPECT_FLOAT_EQ (parameterValue ("pitch.semitones"), -12.0f);
    EXPECT_FLOAT_EQ (parameterValue ("global.outputGain"), 6.0f);
    EXPECT_FLOAT_EQ (parameterValue ("stutter.division"), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue ("clock.bpm"), 120.0f);
    EXPECT_FLOAT_EQ (parameterValue ("delay.mix"), 12.5f);

    // After the load every parameter's normalised value is finite.
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    // The first child of the live GESTURES tree, which holds the file's one GESTURE after the
    // load.
    const auto node = processor.apvts.state.getChildWithName ("GESTURES").getChild (0);
    ASSERT_TRUE (node.isValid());
    // Gesture attributes get the same treatment: inf pitch gives -12, division 99 gives 6, nan
    // cutoff gives 1200, -4 gate pattern gives 0, 1e39 flanger rate gives 10, and 55.5 mix is
    // kept.
    EXPECT_DOUBLE_EQ ((double) node["pitch_semitones"], -12.0);
    EXPECT_DOUBLE_EQ ((double) node["stutter_division"], 6.0);
    EXPECT_DOUBLE_EQ ((double) node["filter_cutoff"], 1200.0);
    EXPECT_DOUBLE_EQ ((double) node["gate_pattern"], 0.0);
    EXPECT_DOUBLE_EQ ((double) node["flanger_rate"], 10.0);
    EXPECT_DOUBLE_EQ ((double) node["delay_mix"], 55.5);
    // A field absent from the file is not added to the loaded node.
    EXPECT_FALSE (node.hasProperty ("reverb_mix"));
}

TEST_F (PresetManagerTest, ListingSortsNaturallyAndPutsTheFlagshipFirst)
{
    for (const auto* name : { "beta 10", "Beta 2", "alpha", "Drovak Destructor", "zeta" })
        ASSERT_TRUE (presets.savePreset (name, {}));

    // A text file and a folder with the preset extension must both stay out of the listing.
    presets.getPresetDirectory().getChildFile ("notes.txt").replaceWithText ("not a preset");
    presets.getPresetDirectory().getChildFile ("folder.vexline").createDirectory();

    auto listed = presets.listPresets();
    juce::StringArray user;

    // Factory names are filtered out to leave the user files. The flagship is kept because a user
    // file was saved under its name.
    for (const auto& name : listed)
        if (PresetManager::findFactoryPreset (name) == nullptr || name == "Drovak Destructor")
            user.add (name);

    EXPECT_EQ (listed[0], "Drovak Destructor");
    // Sorting ignores letter case and compares digit runs as numbers, so "Beta 2" comes before
    // "beta 10".
    EXPECT_EQ (user, juce::StringArray ({ "Drovak Destructor", "alpha", "Beta 2", "beta 10", "zeta" }));
    EXPECT_FALSE (listed.contains ("notes"));
    EXPECT_FALSE (listed.contains ("folder"));
}

TEST_F (PresetManagerTest, FavouritesFileHoldsExactNamesSeparatedByCrLf)
{
    EXPECT_TRUE (presets.loadFavorites().isEmpty());
    EXPECT_FALSE (presets.isFavorite ("Snare Roll"));

    // Marking the same name twice stores it once. Entries are joined by CRLF with no line end
    // after the last.
    presets.setFavorite ("Snare Roll", true);
    presets.setFavorite ("Snare Roll", true);
    presets.setFavorite ("Tape Sick", true);

    EXPECT_EQ (presets.favoritesFile().loadFileAsString(), "Snare Roll\r\nTape Sick");
    EXPECT_TRUE (presets.isFavorite ("Snare Roll"));
    // Matching is case-sensitive, and a different case is stored as a separate entry.
    EXPECT_FALSE (presets.isFavorite ("snare roll"));

    presets.setFavorite ("snare roll", true);
    EXPECT_EQ (presets.loadFavorites(), juce::StringArray ({ "Snare Roll", "Tape Sick", "snare roll" }));

    // Hand-edited files: blank lines vanish, every copy of an unmarked name goes.
    presets.favoritesFile().replaceWithText ("A\r\n\r\n   \r\nB\nA\r\n", false, false, nullptr);
    // Blank and whitespace-only lines are dropped and bare LF separates lines too, but a repeated
    // name is kept as read.
    EXPECT_EQ (presets.loadFavorites(), juce::StringArray ({ "A", "B", "A" }));

    // Unmarking removes every copy of the name and rewrites the file in the CRLF form.
    presets.setFavorite ("A", false);
    EXPECT_EQ (presets.favoritesFile().loadFileAsString(), "B");

    presets.setFavorite ("B", false);
    EXPECT_TRUE (presets.favoritesFile().existsAsFile());
    // When the last favourite goes, the file stays with zero bytes.
    EXPECT_EQ (presets.favoritesFile().getSize(), 0);

    // A name containing a line break is refused, since it would split into two entries.
    presets.setFavorite ("Evil\r\nName", true);
    EXPECT_TRUE (presets.loadFavorites().isEmpty());
}

TEST_F (PresetManagerTest, InstallationPropertiesAreTheNineUiKeysAndSixteenPadKeys)
{
    const auto& names = PresetManager::installationProperties();

    // Order matters: nine ui keys fill indexes 0 to 8 and padKey0 to padKey15 fill 9 to 24.
    ASSERT_EQ (names.size(), 25);
    EXPECT_EQ (names[0], "uiKeysEnabled");
    EXPECT_EQ (names[8], "uiSkin");
    EXPECT_EQ (names[9], "padKey0");
    EXPECT_EQ (names[24], "padKey15");
    // Window heights are not installation properties, so presets carry them.
    EXPECT_FALSE (names.contains ("uiHeight"));
    EXPECT_FALSE (names.contains ("uiLiteHeight"));
}

TEST_F (PresetManagerTest, ProcessorFlushesTheBankBeforeSavingAndReattachesItAfterLoading)
{
    auto& manager = processor.presetManager;

    // An edit still pending in the bank reaches the file.
    setParameter ("filter.cutoff", 4321.0f);
    // The processor's own manager is used because it flushes the bank before saving: a parameter
    // edit not yet in the bank still reaches the first GESTURE.
    ASSERT_TRUE (manager.savePreset ("Flushed", {}));

    const auto saved = juce::XmlDocument::parse (presetFile ("Flushed"));
    ASSERT_NE (saved, nullptr);
    const auto* firstGesture = saved->getChildByName ("GESTURES")->getChildByName ("GESTURE");
    ASSERT_NE (firstGesture, nullptr);
    EXPECT_DOUBLE_EQ (firstGesture->getDoubleAttribute ("filter_cutoff"), 4321.0);

    // A legacy preset of twelve Gestures, without names, colours or the newer modules' fields.
    juce::String gestures;

    // Worked values: slot 9 gets stutter_division 9 % 7 = 2 and pitch 9 - 6 = 3.
    for (int slot = 0; slot < 12; ++slot)
        gestures << "    <GESTURE stutter_on=\"1.0\" stutter_division=\"" << (slot % 7) << ".0\" pitch_semitones=\""
                 << (slot - 6) << ".0\"/>\r\n";

    writePresetText ("Legacy Twelve",
                     presetText ("presetCategory=\"Drum Fills\"", param ("stutter.division", "0.0"), gestures));

    ASSERT_TRUE (manager.loadPreset ("Legacy Twelve"));

    const auto tree = processor.bank.getGesturesTree();
    // A twelve-Gesture file still yields 64 slots. Slot 12, the first one the file lacks, gets the
    // default name "C2".
    ASSERT_EQ (tree.getNumChildren(), 64);
    EXPECT_EQ (tree.getChild (12)["name"].toString(), "C2");

    for (int slot = 0; slot < 12; ++slot)
    {
        EXPECT_FLOAT_EQ (processor.bank.snapshots[(size_t) slot][vx::fields::stutterDivision].load(),
                         (float) (slot % 7));
        EXPECT_FLOAT_EQ (processor.bank.snapshots[(size_t) slot][vx::fields::pitchSemitones].load(),
                         (float) (slot - 6));
        // Fields the legacy file does not hold take the value 35 in drive amount for every loaded
        // slot.
        EXPECT_FLOAT_EQ (processor.bank.snapshots[(size_t) slot][vx::fields::driveAmount].load(), 35.0f);
    }

    // The selected slot's values, not the stale PARAM, are what the parameters show.
    EXPECT_FLOAT_EQ (parameterValue ("pitch.semitones"), -6.0f);
}

//==============================================================================
namespace
{
// One factory preset as the tests expect it: its name, its category and the number of GESTURE
// elements in its embedded file.
struct FactoryEntry
{
    const char* name;
    const char* category;
    int gestures;
};

// In the order of the embedded-resource index.
const FactoryEntry kFactory[] = {
    { "Torvix Divisions", "", 64 },
    { "Chaos Engine", "", 64 },
    { "Cloud Chamber", "", 64 },
    { "Concrete Break", "", 12 },
    { "Detune Drop", "Build Ups", 12 },
    { "Fill Factory", "Drum Fills", 12 },
    { "First Pulse", "Live Performance", 12 },
    { "Formant Twist", "Vocal Glitch", 12 },
    { "Freefall", "Breakdowns", 12 },
    { "Gentle Motion", "Subtle Movement", 12 },
    { "Gravel Pit", "Destruction", 12 },
    { "Half Light", "Ambient", 12 },
    { "Micro Cuts", "Drum Fills", 12 },
    { "Night Console", "Live Performance", 12 },
    { "Ping Pong Alley", "Transitions", 12 },
    { "Quantum Divide", "Build Ups", 12 },
    { "Reverse Tide", "Transitions", 12 },
    { "Riser Console", "Build Ups", 12 },
    { "Slow Bloom", "Subtle Movement", 12 },
    { "Snare Roll", "Drum Fills", 12 },
    { "Stage Ready", "Live Performance", 12 },
    { "Static Bloom", "Vocal Glitch", 12 },
    { "Drovak Destructor", "", 64 },
    { "Drovakpreset1", "Live Performance", 12 },
    { "Tape Sick", "Breakdowns", 12 },
    { "Velvet Chop", "Subtle Movement", 12 },
    { "Wide Flange", "Ambient", 12 },
};

using Gesture = std::array<float, vx::fields::kNumFields>;

/** The Gestures a preset brings, as the processor's bank holds them after loading it. */
std::vector<Gesture> loadedGestures (KelpwickProcessor& processor, int count)
{
    // Copies the atomic snapshots of the first count slots into plain arrays, so predicates can
    // index a Gesture by field.
    std::vector<Gesture> gestures ((size_t) count);

    for (int slot = 0; slot < count; ++slot)
        for (int field = 0; field < vx::fields::kNumFields; ++field)
            gestures[(size_t) slot][(size_t) field] = processor.bank.snapshots[(size_t) slot][(size_t) field].load();

    return gestures;
}

// A toggle field counts as on above 0.5, so toggles are read from their float values.
bool on (const Gesture& g, int field) { return g[(size_t) field] > 0.5f; }
} // namespace

TEST_F (PresetManagerTest, FactoryPresetsFollowTheResourceIndex)
{
    const auto& factory = PresetManager::factoryPresets();
    // The table must have exactly as many entries as the embedded index, and in the same order.
    ASSERT_EQ (factory.size(), std::size (kFactory));

    for (size_t i = 0; i < factory.size(); ++i)
    {
        EXPECT_EQ (factory[i].name, kFactory[i].name);
        EXPECT_GT (factory[i].size, 0);
        // Lookup by name returns the entry itself, not a copy. Category comes from the embedded
        // file while no user file exists.
        EXPECT_EQ (PresetManager::findFactoryPreset (kFactory[i].name), &factory[i]);
        EXPECT_EQ (presets.getPresetCategory (kFactory[i].name), kFactory[i].category) << kFactory[i].name;
    }

    // Factory lookup is case-sensitive, and an empty name finds nothing.
    EXPECT_EQ (PresetManager::findFactoryPreset ("snare roll"), nullptr);
    EXPECT_EQ (PresetManager::findFactoryPreset ({}), nullptr);
}

TEST_F (PresetManagerTest, ListingOffersTheFactoryPresetsWithTheFlagshipFirst)
{
    // The flagship comes first and the rest follow sorted ignoring case, so "Torvix Divisions"
    // moves from the head of the index to its sorted place.
    const juce::StringArray expected { "Drovak Destructor", "Chaos Engine",  "Cloud Chamber", "Concrete Break",
                                       "Detune Drop",       "Drovakpreset1", "Fill Factory",  "First Pulse",
                                       "Formant Twist",     "Freefall",      "Gentle Motion", "Gravel Pit",
                                       "Half Light",        "Micro Cuts",    "Night Console", "Ping Pong Alley",
                                       "Quantum Divide",    "Reverse Tide",  "Riser Console", "Slow Bloom",
                                       "Snare Roll",        "Stage Ready",   "Static Bloom",  "Tape Sick",
                                       "Torvix Divisions",  "Velvet Chop",   "Wide Flange" };

    EXPECT_EQ (presets.listPresets(), expected);
}

TEST_F (PresetManagerTest, UserFileHidesTheFactoryPresetOfTheSameName)
{
    setParameter ("filter.cutoff", 2222.0f);
    ASSERT_TRUE (presets.savePreset ("Chaos Engine", "Ambient"));

    const auto listed = presets.listPresets();
    // The user file replaces the factory entry of the same name rather than adding one, so the
    // count stays 27.
    EXPECT_EQ (listed.size(), 27);
    EXPECT_EQ (std::count (listed.begin(), listed.end(), juce::String ("Chaos Engine")), 1);
    EXPECT_EQ (presets.getPresetCategory ("Chaos Engine"), "Ambient");

    setParameter ("filter.cutoff", 300.0f);
    ASSERT_TRUE (presets.loadPreset ("Chaos Engine"));
    // Loading reads the user file, not the factory preset.
    EXPECT_FLOAT_EQ (parameterValue ("filter.cutoff"), 2222.0f);

    // Removing the user file brings the factory preset back.
    ASSERT_TRUE (presetFile ("Chaos Engine").deleteFile());
    // With the user file gone, the factory preset's own empty category is reported again.
    EXPECT_EQ (presets.getPresetCategory ("Chaos Engine"), "");
}

TEST_F (PresetManagerTest, EveryFactoryPresetLoadsIntoSixtyFourSafeGestures)
{
    auto& live = processor.apvts.state;
    live.setProperty ("uiSkin", "builtin:light-mint", nullptr);

    for (const auto& entry : kFactory)
    {
        SCOPED_TRACE (entry.name);

        // parsePreset reads the embedded file without loading it, so its element counts can be
        // checked against the table.
        const auto xml = presets.parsePreset (entry.name);
        ASSERT_NE (xml, nullptr);

        const auto* gesturesXml = xml->getChildByName ("GESTURES");
        ASSERT_NE (gesturesXml, nullptr);
        EXPECT_EQ (gesturesXml->getNumChildElements(), entry.gestures);

        // Every root child except GESTURES is counted as a PARAM; each factory file must carry
        // between 53 and 70.
        const auto params = xml->getNumChildElements() - 1;
        EXPECT_GE (params, 53);
        EXPECT_LE (params, 70);

        ASSERT_TRUE (processor.presetManager.loadPreset (entry.name));

        const auto tree = processor.bank.getGesturesTree();
        ASSERT_EQ (tree.getNumChildren(), 64);

        // Every field of every slot, padded ones included, must be finite and inside the range of
        // the parameter named by that field's id in vx::fields::defs.
        for (int slot = 0; slot < GestureBank::kNumSlots; ++slot)
        {
            for (int field = 0; field < vx::fields::kNumFields; ++field)
            {
                const auto value = processor.bank.snapshots[(size_t) slot][(size_t) field].load();
                const auto* parameter = processor.apvts.getParameter (vx::fields::defs[(size_t) field].id);
                const auto& range = parameter->getNormalisableRange();

                ASSERT_TRUE (std::isfinite (value)) << slot << " " << field;
                ASSERT_GE (value, range.start) << slot << " " << field;
                ASSERT_LE (value, range.end) << slot << " " << field;
            }
        }

        // The live skin set before the loop survives every factory load.
        EXPECT_EQ (live["uiSkin"].toString(), "builtin:light-mint");

        // The other installation properties were never set live, so any present would have come
        // from a factory file.
        for (const auto& property : PresetManager::installationProperties())
        {
            if (property != "uiSkin")
            {
                EXPECT_FALSE (processor.apvts.state.hasProperty (property)) << property;
            }
        }

        for (int target = 0; target < 12; ++target)
            EXPECT_FALSE (processor.apvts.state.hasProperty ("macroCC" + juce::String (target)));

        EXPECT_EQ (processor.apvts.state["presetCategory"].toString(), entry.category);
    }
}

TEST_F (PresetManagerTest, FactoryPresetsSoundLikeTheirNames)
{
    using namespace vx::fields;

    struct Promise
    {
        const char* name;
        const char* what;
        std::function<bool (const std::vector<Gesture>&)> holds;
    };

    // Builds a whole-bank check that holds when each Gesture passes predicate.
    const auto every = [] (auto predicate)
    { return [predicate] (const std::vector<Gesture>& gs) { return std::all_of (gs.begin(), gs.end(), predicate); }; };

    // Builds a check that holds when at least count Gestures pass predicate.
    const auto atLeast = [] (int count, auto predicate)
    {
        return [count, predicate] (const std::vector<Gesture>& gs)
        { return std::count_if (gs.begin(), gs.end(), predicate) >= count; };
    };

    const auto washes = [] (const Gesture& g) { return on (g, reverbOn) || on (g, delayOn); };

    const Promise promises[] = {
        { "Snare Roll", "every pad rolls",
          every ([] (const Gesture& g) { return on (g, stutterOn) && g[stutterDivision] >= 3; }) },
        { "Snare Roll", "the first four pads roll ever faster",
          [] (const std::vector<Gesture>& gs)
          {
              // Strictly increasing divisions over slots 0 to 3, so equal neighbours fail.
              for (int i = 1; i < 4; ++i)
                  if (gs[(size_t) i][stutterDivision] <= gs[(size_t) i - 1][stutterDivision])
                      return false;
              return true;
          } },
        { "Tape Sick", "tape stops", atLeast (5, [] (const Gesture& g) { return on (g, tapeOn); }) },
        { "Tape Sick", "warbles", atLeast (10, [] (const Gesture& g) { return on (g, flangerOn); }) },
        { "Tape Sick", "sags in pitch",
          atLeast (4, [] (const Gesture& g)
                   { return (on (g, pitchOn) && g[pitchSemitones] < 0) || g[motionTarget] == 2; }) },
        { "Half Light", "washes", every (washes) },
        { "Wide Flange", "flanges and washes",
          every ([washes] (const Gesture& g) { return on (g, flangerOn) && washes (g); }) },
        { "Cloud Chamber", "washes", every (washes) },
        { "Quantum Divide", "divides", atLeast (12, [] (const Gesture& g) { return on (g, divideOn); }) },
        { "Gravel Pit", "grinds",
          every ([] (const Gesture& g) { return on (g, driveOn) || on (g, crushOn) || on (g, ringmodOn); }) },
        { "Drovak Destructor", "destroys",
          every (
              [] (const Gesture& g) {
                  return on (g, driveOn) || on (g, crushOn) || on (g, ringmodOn) || on (g, tapeOn)
                         || g[macroDestroy] > 0;
              }) },
        { "Freefall", "falls",
          every (
              [] (const Gesture& g) {
                  return (on (g, pitchOn) && g[pitchSemitones] < 0) || on (g, tapeOn)
                         || (on (g, filterOn) && g[filterMod] < 0);
              }) },
        { "Reverse Tide", "runs backwards",
          atLeast (10, [] (const Gesture& g) { return on (g, stutterOn) && on (g, stutterReverse); }) },
        { "Ping Pong Alley", "bounces",
          every ([] (const Gesture& g) { return on (g, delayOn) && on (g, delayPingpong); }) },
        { "Gentle Motion", "never loops", every ([] (const Gesture& g) { return ! on (g, stutterOn); }) },
        { "Torvix Divisions", "walks every division",
          [] (const std::vector<Gesture>& gs)
          {
              // Slots 0 to 6 must be stutters whose division equals their slot number.
              for (int division = 0; division < 7; ++division)
                  if (gs[(size_t) division][stutterDivision] != (float) division
                      || ! on (gs[(size_t) division], stutterOn))
                      return false;
              return true;
          } },
    };

    for (const auto& promise : promises)
    {
        ASSERT_TRUE (processor.presetManager.loadPreset (promise.name)) << promise.name;

        // The Gesture count comes from kFactory, so predicates see only the slots the preset
        // defines and not slots padded to 64.
        const auto* entry =
            std::find_if (std::begin (kFactory), std::end (kFactory),
                          [&] (const FactoryEntry& e) { return juce::String (e.name) == promise.name; });
        ASSERT_NE (entry, std::end (kFactory));

        EXPECT_TRUE (promise.holds (loadedGestures (processor, entry->gestures)))
            << promise.name << " " << promise.what;
    }
}

TEST_F (PresetManagerTest, PresetsThatDoNotLoadSayWhy)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* problem;
    };

    auto oversize = presetText ({}, param ("global.dryWet", "30.0")).toStdString();
    // Spaces pad the text to exactly one byte past kMaxPresetFileBytes, the smallest size that is
    // refused.
    oversize += std::string ((size_t) PresetManager::kMaxPresetFileBytes + 1 - oversize.size(), ' ');

    // Each file must fail with the message it starts with: oversized, only mark bytes with nothing
    // after them, one attribute value of 5000 characters, a foreign root, and XML cut off
    // mid-element, which reports a line number.
    const Case cases[] = {
        { "Too large", oversize, "It is larger than 4 MiB." },
        { "Only a mark", "\xef\xbb\xbf", "It is empty." },
        { "Long name",
          presetText ({}, {}, "    <GESTURE name=\"" + juce::String::repeatedString ("n", 5000) + "\"/>\r\n")
              .toStdString(),
          "It holds a value longer than 4 KiB." },
        { "Other program", "<OtherState value=\"1\"/>", "It is not a Kelpwick preset." },
        { "Cut off", "<VexlineState>\r\n  <PARAM id=\"global.dryWet\"", "It is not well-formed XML (line " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (presetFile (c.name).replaceWithData (c.bytes.data(), c.bytes.size()));
        juce::String problem;
        // Loads through the processor, which passes the reason out through the pointer.
        EXPECT_FALSE (processor.loadPresetWithUndo (c.name, &problem));
        EXPECT_TRUE (problem.startsWith (c.problem)) << problem;
    }

    juce::String problem;
    EXPECT_FALSE (presets.loadPreset ("No Such Preset", {}, &problem));
    // A name with no user file and no factory preset is reported as not existing.
    EXPECT_EQ (problem, "It does not exist.");
}

TEST_F (PresetManagerTest, SixtyFourNamesAsLongAsAValueMayBeAreSavedAndReadBackWhole)
{
    // A quotation mark takes six bytes once the framework writes it ("&quot;"), more than any other
    // character: these names make the largest Gestures a preset or state block can carry.
    const auto longName = [] (int slot)
    { return juce::String (slot) + juce::String::repeatedString ("\"", vx::xml::kMaxValueBytes - 2); };
    // Each name is the slot number followed by kMaxValueBytes - 2 quotation marks, so two-digit
    // slots reach the value limit exactly in characters. Single-quoted attributes let the marks
    // stand unescaped in the hand-written file.
    juce::String gestures;

    for (int slot = 0; slot < GestureBank::kNumSlots; ++slot)
        gestures << "    <GESTURE name='" << longName (slot) << "' filter_cutoff=\"" << (100 + slot) << "\"/>\r\n";

    writePresetText ("Long names", presetText ({}, param ("global.dryWet", "31.0"), gestures));
    ASSERT_TRUE (presets.loadPreset ("Long names"));

    const auto expectLongNames = [&longName] (KelpwickProcessor& p)
    {
        for (int slot = 0; slot < GestureBank::kNumSlots; ++slot)
        {
            // Names are read through the active bank: bank slot / kSlotsPerBank, index slot %
            // kSlotsPerBank.
            p.bank.setActiveBank (slot / GestureBank::kSlotsPerBank);
            ASSERT_EQ (p.bank.getName (slot % GestureBank::kSlotsPerBank), longName (slot)) << slot;
            ASSERT_FLOAT_EQ (p.bank.snapshots[(size_t) slot][vx::fields::filterCutoff].load(), 100.0f + (float) slot);
        }
    };

    // Saved as a preset and loaded again.
    ASSERT_TRUE (processor.presetManager.savePreset ("Long names again", {}));
    // Even with every mark written as six bytes, the saved file must stay within half the preset
    // size limit.
    EXPECT_LE (presetFile ("Long names again").getSize(), PresetManager::kMaxPresetFileBytes / 2);
    {
        // A fresh processor shows the names come from the file rather than from state left in this
        // processor.
        KelpwickProcessor other;
        ASSERT_TRUE (other.presetManager.loadPreset ("Long names again"));
        expectLongNames (other);
    }

    // Saved by the host and restored.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The host state block for the same bank must stay within a quarter of kMaxStateBlockBytes.
    EXPECT_LE (block.getSize(), (size_t) vx::xml::kMaxStateBlockBytes / 4);
    {
        KelpwickProcessor other;
        // Restored into another fresh processor, so the names must survive the host save and
        // restore whole.
        other.setStateInformation (block.getData(), (int) block.getSize());
        expectLongNames (other);
    }
}
