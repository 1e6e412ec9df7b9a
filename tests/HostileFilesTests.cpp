// Damaged, hand-edited and hostile files, written byte by byte as a user, another program or a
// later version of this one leaves them, and read by each reader of the program: presets (with
// the favourites beside them), the host's state block, the MIDI mapping file and skins. Each
// reader has a table of cases. Run under AddressSanitizer and UndefinedBehaviorSanitizer (the
// fuzz build replays the same bytes from tests/fuzz/corpus) they also show what no plain build
// can: a read past the end of a file's bytes, an overflow inside a number.
#include "engine/PluginProcessor.h"
#include "engine/UntrustedXml.h"
#include "lookandfeel/SkinFile.h"
#include "tests/support/DeepXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace
{
using namespace vx::fields;

const std::string kBom = "\xef\xbb\xbf";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
const juce::Identifier kGestures { "GESTURES" };
const juce::Identifier kGesture { "GESTURE" };

/** A later version's element: its name begins with a letter outside ASCII ("ÉTAT"). */
const std::string kAccentedName = "\xc3\x89TAT";

void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

using kelpwick::testing::repeated;

std::string state (const std::string& rootAttributes, const std::string& children)
{
    return "<VexlineState " + rootAttributes + ">\r\n" + children + "</VexlineState>\r\n";
}

std::string param (const char* id, const std::string& value)
{
    return "  <PARAM id=\"" + std::string (id) + "\" value=\"" + value + "\"/>\r\n";
}

std::string gestures (const std::string& children)
{
    return "  <GESTURES selectedGesture=\"0\">\r\n" + children + "  </GESTURES>\r\n";
}

using kelpwick::testing::stateBlock;

float value (KelpwickProcessor& processor, const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

float slotField (KelpwickProcessor& processor, int absoluteSlot, int field)
{
    return processor.bank.snapshots[(size_t) absoluteSlot][(size_t) field].load();
}

juce::String stateText (KelpwickProcessor& processor) { return processor.apvts.copyState().toXmlString(); }

using Check = std::function<void (KelpwickProcessor&)>;

struct TreeCase
{
    const char* what;
    std::string bytes;
    bool read; // false: refused, and nothing changes
    Check check;
};

void noCheck (KelpwickProcessor&) {}

/** Cases every reader of XML state trees meets: presets and state blocks. */
std::vector<TreeCase> stateTreeCases()
{
    const auto gesture = [] (const std::string& attributes) { return "    <GESTURE " + attributes + "/>\r\n"; };

    return {
        { "only a byte-order mark", kBom, false, noCheck },
        // The framework's number reader gathers an exponent's digits in an int: these wrap to 2, 1
        // and 0, and read as 500 Hz, 60 Hz and 2 instead of values far out of any range.
        { "exponents longer than an int holds",
          state ("", param ("filter.cutoff", "5E4294967298") + param ("global.dryWet", "9999999E99999999999999999")
                         + gestures (gesture ("filter_cutoff=\"6E4294967297\" stutter_division=\"2E-4294967296\""))),
          true,
          [] (KelpwickProcessor& p)
          {
              // Infinite values are no values: the defaults stand in.
              EXPECT_FLOAT_EQ (value (p, "filter.cutoff"), 1200.0f);
              EXPECT_FLOAT_EQ (value (p, "global.dryWet"), 100.0f);
              EXPECT_FLOAT_EQ (slotField (p, 0, filterCutoff), 1200.0f);
              EXPECT_FLOAT_EQ (slotField (p, 0, stutterDivision), 0.0f);
          } },
        // The framework takes a parameter's value from the last child of any type with its id.
        { "a parameter's value in an element of another type",
          state ("", param ("clock.bpm", "90.0") + "  <LATER id=\"clock.bpm\" value=\"2E4294967298\"/>\r\n"
                         + "  <LATER id=\"global.dryWet\" value=\"12.0\"/>\r\n" + param ("global.dryWet", "34.0")),
          true,
          [] (KelpwickProcessor& p)
          {
              EXPECT_FLOAT_EQ (value (p, "clock.bpm"), 120.0f);
              EXPECT_FLOAT_EQ (value (p, "global.dryWet"), 34.0f);
          } },
        { "a processing instruction quoted in a comment before the root",
          kDeclaration + "<!-- saved by a tool that writes <?pi?> -->\r\n"
              + state ("", param ("global.dryWet", "43.0")),
          true, [] (KelpwickProcessor& p) { EXPECT_FLOAT_EQ (value (p, "global.dryWet"), 43.0f); } },
        { "an element whose name has a letter outside ASCII",
          state ("", param ("global.dryWet", "44.0") + "  <" + kAccentedName + " niveau=\"2\"/>\r\n"), true,
          [] (KelpwickProcessor& p)
          {
              EXPECT_FLOAT_EQ (value (p, "global.dryWet"), 44.0f);
              const auto kept = p.apvts.state.getChildWithName (juce::String::fromUTF8 (kAccentedName.c_str()));
              ASSERT_TRUE (kept.isValid());
              EXPECT_EQ (kept["niveau"].toString(), "2");
          } },
        { "hexadecimal references to characters the framework writes in decimal",
          state ("", param ("global.dryWet", "45.0")
                         + gestures (gesture ("name=\"A&#x1;B&#1;C&#x41;\"") + gesture ("name=\"&#xFFFE;\""))),
          true,
          [] (KelpwickProcessor& p)
          {
              EXPECT_FLOAT_EQ (value (p, "global.dryWet"), 45.0f);
              EXPECT_EQ (p.bank.getName (0), juce::String ("A") + juce::String::charToString (1) + "B"
                                                 + juce::String::charToString (1) + "CA");
              EXPECT_EQ (p.bank.getName (1), juce::String::charToString (0xfffe));
          } },
        { "a GESTURES node whose first children are of another type",
          state ("", gestures ("    <MORPH amount=\"3\"/>\r\n    <LAYER/>\r\n"
                               + gesture ("name=\"First\" filter_cutoff=\"333.0\"")
                               + gesture ("name=\"Second\" filter_cutoff=\"444.0\""))),
          true,
          [] (KelpwickProcessor& p)
          {
              EXPECT_EQ (p.bank.getName (0), "First");
              EXPECT_EQ (p.bank.getName (1), "Second");
              EXPECT_FLOAT_EQ (slotField (p, 0, filterCutoff), 333.0f);
              EXPECT_FLOAT_EQ (slotField (p, 1, filterCutoff), 444.0f);
              EXPECT_FLOAT_EQ (value (p, "filter.cutoff"), 333.0f);
              const auto tree = p.bank.getGesturesTree();
              EXPECT_TRUE (tree.getChild (0).hasType ("MORPH"));
              EXPECT_EQ (tree.getChild (0)["amount"].toString(), "3");
              EXPECT_TRUE (tree.getChild (1).hasType ("LAYER"));
          } },
        { "a value longer than any this program writes",
          state ("", param ("global.dryWet", "46.0") + gestures (gesture ("name=\"" + std::string (4097, 'n') + "\""))),
          false, noCheck },
        // A line copied and changed by hand, the old attribute left in: the framework's parser read
        // the first value, and so must the state saved again.
        { "attributes written twice in one tag",
          state (
              "generateIntensity=\"2\" generateIntensity=\"0\"",
              param ("global.dryWet", "51.0\" value=\"99.0")
                  + "  <PARAM id=\"clock.bpm\" id=\"global.dryWet\" value=\"95.0\"/>\r\n"
                  + gestures (gesture ("name=\"Kept\" filter_cutoff=\"555.0\" name=\"Copy\" filter_cutoff=\"666.0\""))),
          true,
          [] (KelpwickProcessor& p)
          {
              const auto check = [] (KelpwickProcessor& q)
              {
                  EXPECT_FLOAT_EQ (value (q, "global.dryWet"), 51.0f);
                  EXPECT_FLOAT_EQ (value (q, "clock.bpm"), 95.0f);
                  EXPECT_EQ ((int) q.apvts.state["generateIntensity"], 2);
                  EXPECT_EQ (q.bank.getName (0), "Kept");
                  EXPECT_FLOAT_EQ (slotField (q, 0, filterCutoff), 555.0f);
              };

              check (p);

              // Saved as the host keeps it, and restored in the next session.
              juce::MemoryBlock saved;
              p.getStateInformation (saved);
              KelpwickProcessor next;
              next.setStateInformation (saved.getData(), (int) saved.getSize());
              check (next);
          } },
        { "binary data stating far more bytes than it holds",
          state ("base64:blob=\"100000000.AAAA\"", param ("global.dryWet", "47.0")), false, noCheck },
    };
}

/** Writes the bytes as the mapping file, builds a processor (which reads it) and removes the file. */
std::unique_ptr<KelpwickProcessor> processorReadingMappingFile (const std::string& bytes)
{
    const auto file = KelpwickProcessor().getMappingsFile();
    writeBytes (file, bytes);
    auto processor = std::make_unique<KelpwickProcessor>();
    file.deleteFile();
    return processor;
}

std::string skinText (const std::string& image)
{
    return "{\"format\":\"kelpwickskin\",\"version\":1,\"name\":\"Hand made\",\"colours\":{\"accent\":\"#00ff88\","
           "\"chassis\":\"#929390\",\"bay\":\"#595454\",\"pads\":\"#46474b\",\"modules\":\"#979795\"},\"image\":"
           + image + "}";
}
} // namespace

TEST (HostileFiles, Presets)
{
    auto cases = stateTreeCases();
    cases.push_back ({ "a byte-order mark before the text",
                       kBom + kDeclaration + state ("", param ("global.dryWet", "42.0")), true,
                       [] (KelpwickProcessor& p) { EXPECT_FLOAT_EQ (value (p, "global.dryWet"), 42.0f); } });
    cases.push_back (
        { "a file one byte over the size a preset may have",
          state ("", param ("global.dryWet", "48.0")) + repeated (" ", (size_t) PresetManager::kMaxPresetFileBytes),
          false, noCheck });
    cases.push_back ({ "a file of just the size a preset may have", "", true,
                       [] (KelpwickProcessor& p) { EXPECT_FLOAT_EQ (value (p, "global.dryWet"), 49.0f); } });
    auto& atTheLimit = cases.back().bytes;
    atTheLimit = state ("", param ("global.dryWet", "49.0"));
    atTheLimit += repeated (" ", (size_t) PresetManager::kMaxPresetFileBytes - atTheLimit.size());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KelpwickProcessor processor;
        auto& presets = processor.presetManager;
        const auto file = presets.getPresetDirectory().getChildFile ("Hand edited.vexline");
        writeBytes (file, c.bytes);
        const auto before = stateText (processor);

        // The browser asks for the category first, then the user loads the preset.
        presets.getPresetCategory ("Hand edited");
        EXPECT_EQ (presets.loadPreset ("Hand edited"), c.read);

        if (c.read)
            c.check (processor);
        else
            EXPECT_EQ (stateText (processor), before);

        file.deleteFile();
    }

    // The favourites file beside them.
    {
        KelpwickProcessor processor;
        writeBytes (processor.presetManager.favoritesFile(), kBom);
        EXPECT_TRUE (processor.presetManager.loadFavorites().isEmpty());
        processor.presetManager.favoritesFile().deleteFile();
    }
}

TEST (HostileFiles, StateBlocks)
{
    auto cases = stateTreeCases();

    // Mappings of older versions, read only when there is no mapping file (there is none here).
    cases.push_back ({ "mappings of an older version with exponents longer than an int holds",
                       state ("macroCC3=\"9999999E99999999999999999\" macroCC4=\"2E4294967297\" macroCC5=\"74\"", ""),
                       true,
                       [] (KelpwickProcessor& p)
                       {
                           EXPECT_EQ (p.macroCC[3].load(), -1);
                           EXPECT_EQ (p.macroCC[4].load(), -1);
                           EXPECT_EQ (p.macroCC[5].load(), 74);
                       } });
    cases.push_back ({ "an active bank with an exponent longer than an int holds",
                       state ("uiActiveBank=\"1E4294967296\"", gestures ("")), true,
                       [] (KelpwickProcessor& p) { EXPECT_EQ (p.bank.activeBank.load(), 0); } });
    cases.push_back (
        { "text longer than a state block may hold",
          state ("", param ("global.dryWet", "50.0")) + repeated (" ", (size_t) vx::xml::kMaxStateBlockBytes), false,
          noCheck });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KelpwickProcessor processor;
        processor.bank.setActiveBank (2);
        // Blocks carry mappings of older versions only for installations without a mapping file.
        processor.getMappingsFile().deleteFile();
        const auto before = stateText (processor);
        const auto block = stateBlock (c.bytes);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        if (c.read)
            c.check (processor);
        else
        {
            EXPECT_EQ (stateText (processor), before);
            EXPECT_EQ (processor.bank.activeBank.load(), 2);
        }

        // A host restoring on a thread of its own gives the parameters the same values at once.
        KelpwickProcessor onHostThread;
        onHostThread.bank.setActiveBank (2);
        std::thread host ([&] { onHostThread.setStateInformation (block.getData(), (int) block.getSize()); });
        host.join();

        for (auto* parameter : processor.getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                const auto* id = ranged->paramID.toRawUTF8();
                EXPECT_EQ (value (onHostThread, id), value (processor, id)) << id;
            }
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

TEST (HostileFiles, MappingFiles)
{
    const auto target = [] (const std::string& mapping, const std::string& name = "SPACE")
    { return "  <TARGET index=\"2\" name=\"" + name + "\" mapping=\"" + mapping + "\"/>\r\n"; };
    const auto file = [] (const std::string& children)
    { return kDeclaration + "<KELPWICK_MIDIMAPPINGS>\r\n" + children + "</KELPWICK_MIDIMAPPINGS>\r\n"; };

    struct Case
    {
        const char* what;
        std::string bytes;
        int mappingOfTarget2; // -1: the file changed nothing
    };

    const Case cases[] = {
        { "only a byte-order mark", kBom, -1 },
        { "a byte-order mark before the text", kBom + file (target ("74")), 74 },
        { "a processing instruction quoted in a comment before the root",
          kDeclaration + "<!-- <?old-tool?> -->\r\n<KELPWICK_MIDIMAPPINGS>" + target ("75")
              + "</KELPWICK_MIDIMAPPINGS>",
          75 },
        { "a later version's element whose name has a letter outside ASCII",
          file ("  <" + kAccentedName + " niveau=\"2\"/>\r\n" + target ("76")), 76 },
        { "a hexadecimal reference to a control character", file (target ("77", "S&#x1;")), 77 },
        { "a value longer than any this program writes",
          file (target ("78") + "  <NOTE text=\"" + std::string (4097, 'x') + "\"/>\r\n"), -1 },
        { "a mapping with more digits than an int holds", file (target ("79") + target ("99999999999")), 79 },
        { "a mapping written twice by hand", file (target ("80\" mapping=\"81")), 80 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto processor = processorReadingMappingFile (c.bytes);
        EXPECT_EQ (processor->macroCC[2].load(), c.mappingOfTarget2);

        for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
            EXPECT_EQ (processor->padNotes[(size_t) pad].load(), KelpwickProcessor::kFirstPadNote + pad);
    }
}

TEST (HostileFiles, Skins)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool valid;
        float opacity;
        bool onChassis;
    };

    const Case cases[] = {
        { "only a byte-order mark", kBom, false, 0.0f, false },
        { "a byte-order mark before the text", kBom + skinText ("null"), true, 0.55f, true },
        // Read as the framework reads it, 5E-1: an exponent of 4294967297 wraps to 1.
        { "an opacity in text with an exponent longer than an int holds",
          skinText ("{\"opacity\":\"5E-4294967297\",\"chassis\":\"-2147483648\"}"), true, 0.0f, true },
        { "a version far outside an int", "{\"format\":\"kelpwickskin\",\"version\":1e300}", false, 0.0f, false },
    };

    const auto file = juce::File::createTempFile (vx::skin::kFileExtension);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (file, c.bytes);
        const auto read = vx::skin::readSkinFile (file);
        ASSERT_EQ (read.document.has_value(), c.valid) << read.problem;

        if (! c.valid)
        {
            EXPECT_TRUE (read.problem.isNotEmpty());
            continue;
        }

        EXPECT_FLOAT_EQ (read.document->imageOpacity, c.opacity);
        EXPECT_EQ (read.document->imageOnChassis, c.onChassis);
    }

    file.deleteFile();
}
