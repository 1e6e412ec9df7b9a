#include "engine/PresetManager.h"

#include "engine/GestureTreeIds.h"
#include "engine/NumberText.h"
#include "engine/SafeValues.h"
#include "engine/SavedStateBounds.h"
#include "engine/SharedFileLock.h"
#include "engine/UntrustedXml.h"
#include "engine/UserFileName.h"
#include "engine/UserFileReader.h"
#include "engine/UserFileWriter.h"
#include "engine/UserFolders.h"
#include "engine/VxParameters.h"

#include <BinaryData.h>

#include <optional>

namespace
{
const juce::Identifier kCategoryId { "presetCategory" };

constexpr int kNumLegacyMappings = 12;

/** Writes the XML as the framework's XmlElement::writeTo (const File&) does, but so that the file
    is replaced whole or not at all, and answers why it failed (empty when it did not). */
juce::String writeReplacing (const juce::XmlElement& xml, const juce::File& target)
{
    if (target.isDirectory())
        return "A folder named \"" + target.getFileName() + "\" is in the way.";

    juce::MemoryOutputStream text;
    xml.writeTo (text);

    // Written, it would be a preset that never loads again.
    if (text.getDataSize() > (size_t) PresetManager::kMaxPresetFileBytes)
        return "It would be larger than " + juce::String (PresetManager::kMaxPresetFileBytes >> 20)
               + " MiB, more than a preset may be.";

    return vx::userfiles::replaceAtomically (target, text.getData(), text.getDataSize());
}

/** The favourites file's names; an empty list when there is no file, nothing when there is one
    that cannot be read (too large, not a regular file). */
std::optional<juce::StringArray> readFavourites (const juce::File& file)
{
    juce::StringArray names;

    if (! file.exists())
        return names;

    juce::String problem;
    const auto bytes = vx::userfiles::readRegularFile (file, PresetManager::kMaxFavouritesFileBytes, problem);

    if (! bytes)
        return std::nullopt;

    // Line by line: the list is written back whole, and every name must come back as it was.
    names = vx::userfiles::linesFromFileBytes (bytes->getData(), bytes->getSize());

    for (int i = names.size(); --i >= 0;)
        if (names[i].trim().isEmpty())
            names.remove (i);

    return names;
}

/** Preset files come from anywhere; they are parsed as untrusted text. */
std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text, juce::String& problem)
{
    return vx::xml::parseUntrusted (text, &problem);
}

/** Makes every PARAM value and every Gesture field of a tree that came from a file safe
    before anything reads it. Missing values stay missing, so their usual fallbacks apply. */
void makeValuesSafe (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts)
{
    vx::safe::sanitiseParameterNodes (apvts, tree);

    std::array<juce::Identifier, vx::fields::kNumFields> properties;

    for (int field = 0; field < vx::fields::kNumFields; ++field)
        properties[(size_t) field] = vx::fields::treePropertyName (field);

    for (auto gesture : tree.getChildWithName (vx::gesturetree::kGesturesId))
    {
        if (! gesture.hasType (vx::gesturetree::kGestureId))
            continue;

        for (int field = 0; field < vx::fields::kNumFields; ++field)
        {
            const auto& property = properties[(size_t) field];

            if (gesture.hasProperty (property))
                gesture.setProperty (
                    property, (double) vx::safe::fieldValue (apvts, field, vx::numbers::toDouble (gesture[property])),
                    nullptr);
        }
    }
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, std::function<void()> afterLoad,
                              std::function<void()> beforeSave)
    : apvts (state), onPresetLoaded (std::move (afterLoad)), onBeforeSave (std::move (beforeSave))
{
}

const std::vector<PresetManager::FactoryPreset>& PresetManager::factoryPresets()
{
    static const std::vector<FactoryPreset> presets = []
    {
        std::vector<FactoryPreset> list;

        const auto factoryNameFromFileName = [] (const juce::String& fileName) -> juce::String
        {
            if (! fileName.endsWith (kPresetExtension))
                return {};

            return fileName.upToLastOccurrenceOf (kPresetExtension, false, false);
        };

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const auto name = factoryNameFromFileName (BinaryData::originalFilenames[i]);

            if (name.isEmpty())
                continue;

            int size = 0;

            if (const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
                data != nullptr && size > 0)
                list.push_back ({ name, data, size });
        }

        return list;
    }();

    return presets;
}

const PresetManager::FactoryPreset* PresetManager::findFactoryPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (preset.name == name)
            return &preset;

    return nullptr;
}

juce::File PresetManager::getPresetDirectory() const
{
    const auto folder = vx::userfolders::presetsFolder();

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::String PresetManager::legalPresetName (const juce::String& name)
{
    // Line breaks and other control characters would split the favourites file's lines.
    juce::String printable;

    for (auto character : name)
        if (character >= 0x20 && character != 0x7f)
            printable += character;

    auto legal = juce::File::createLegalFileName (printable.trim()).trim();

    // The framework counts characters, file systems count bytes: 100 kana are 300 bytes.
    if (legal.getNumBytesAsUTF8() > (size_t) kMaxLegalNameBytes)
    {
        juce::String shortened;
        size_t bytes = 0;

        for (auto character : legal)
        {
            bytes += juce::CharPointer_UTF8::getBytesRequiredFor (character);

            if (bytes > (size_t) kMaxLegalNameBytes)
                break;

            shortened += character;
        }

        legal = shortened.trimEnd();
    }

    // "." and ".." name folders, not files: a preset so called would leave the preset folder.
    if (legal.containsOnly ("."))
        return {};

    return legal;
}

juce::File PresetManager::userPresetFile (const juce::String& name) const
{
    return userPresetFileIn (getPresetDirectory(), name);
}

juce::File PresetManager::userPresetFileIn (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || folder == juce::File())
        return {};

    // Only the folder's own child of exactly this name is the preset, whatever characters it holds.
    return vx::userfolders::fileInFolder (folder, name + kPresetExtension);
}

std::unique_ptr<juce::XmlElement> PresetManager::parsePreset (const juce::String& name) const
{
    juce::String ignored;
    return parsePreset (name, ignored);
}

std::unique_ptr<juce::XmlElement> PresetManager::parsePreset (const juce::String& name, juce::String& problem) const
{
    // A user file is found under its own name, as listed: a file copied in as "Kick #2" is that
    // preset, not the "Kick 2" its name would be saved under.
    const auto file = userPresetFile (name);

    if (file.existsAsFile())
    {
        const auto text = vx::userfiles::readRegularFileAsText (file, kMaxPresetFileBytes, problem);
        return text ? parsePresetText (*text, problem) : nullptr;
    }

    if (const auto* preset = findFactoryPreset (name))
        return parsePresetText (juce::String::fromUTF8 (preset->data, preset->size), problem);

    problem = "It does not exist.";
    return nullptr;
}

juce::StringArray PresetManager::listPresets() const
{
    juce::StringArray names;
    const auto folder = getPresetDirectory();

    // Only names that lead back to their own file are offered: a file named only ".vexline" has no
    // name, and one whose name no preset can have would be listed but never load.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kPresetExtension))
        if (const auto name = file.getFileNameWithoutExtension();
            name.isNotEmpty() && userPresetFileIn (folder, name) == file)
            names.add (name);

    for (const auto& preset : factoryPresets())
        if (! names.contains (preset.name))
            names.add (preset.name);

    names.sortNatural();

    // The flagship preset leads the list whatever the sort says.
    if (const auto index = names.indexOf ("Drovak Destructor"); index > 0)
        names.move (index, 0);

    return names;
}

PresetManager::SaveResult PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    const auto legalName = legalPresetName (name);

    if (legalName.isEmpty())
        return { false,
                 {},
                 name.trim().isEmpty() ? "The preset needs a name."
                                       : "Its name holds no character that a file name can take." };

    const auto file = userPresetFile (legalName);

    if (file == juce::File())
        return { false, legalName, "Its name cannot be a file in the preset folder." };

    return writePresetFile (file, legalName, category);
}

PresetManager::SaveResult PresetManager::saveListedPreset (const juce::String& listedName, const juce::String& category)
{
    // A copied-in file may be named what savePreset would never write ("Kick #2"): its own file is
    // the one to replace, not the file its legal name leads to, which may be another preset.
    const auto file = userPresetFile (listedName);

    if (file == juce::File() || ! file.existsAsFile())
        return savePreset (listedName, category);

    return writePresetFile (file, listedName, category);
}

PresetManager::SaveResult PresetManager::writePresetFile (const juce::File& file, const juce::String& name,
                                                          const juce::String& category)
{
    if (onBeforeSave)
        onBeforeSave();

    auto copy = apvts.copyState();
    stripInstallationProperties (copy);
    stripLegacyMappings (copy);
    copy.setProperty (kCategoryId, category, nullptr);

    const auto xml = copy.createXml();

    if (xml == nullptr)
        return { false, name, "The state could not be turned into a preset." };

    if (auto problem = writeReplacing (*xml, file); problem.isNotEmpty())
        return { false, name, std::move (problem) };

    return { true, name, {} };
}

bool PresetManager::loadPreset (const juce::String& name) { return loadPreset (name, {}); }

bool PresetManager::loadPreset (const juce::String& name, const std::function<void()>& beforeReplacing,
                                juce::String* problem)
{
    juce::String why;
    const auto xml = parsePreset (name, why);

    // Compared exactly: the framework's hasTagName ignores case, and a tree of another type would
    // become the state the next session refuses to restore.
    if (xml != nullptr && xml->getTagName() != apvts.state.getType().toString())
        why = "It is not a Kelpwick preset.";

    auto loaded = xml != nullptr && why.isEmpty() ? vx::xml::treeFromXml (*xml) : juce::ValueTree();

    if (! loaded.isValid())
    {
        if (problem != nullptr)
            *problem = why.isNotEmpty() ? why : juce::String ("It could not be read.");

        return false;
    }

    // Mappings belong to the installation; left in the tree they would be installed by the
    // next state restore as if the user had learned them.
    stripLegacyMappings (loaded);
    makeValuesSafe (loaded, apvts);

    if (beforeReplacing)
        beforeReplacing();

    // A host may have restored its project on its own thread while the file was read: that state
    // goes in first, and the window's settings the preset keeps are the ones it holds.
    if (onBeforeStateAccess)
        onBeforeStateAccess();

    keepInstallationProperties (apvts.state, loaded);

    // A state the next session could not restore would be lost with the session it is saved in.
    if (auto unsavable = vx::state::problemRestoringOnceSaved (loaded, apvts); unsavable.isNotEmpty())
    {
        if (problem != nullptr)
            *problem = std::move (unsavable);

        return false;
    }

    apvts.replaceState (loaded);

    if (onPresetLoaded)
        onPresetLoaded();

    return true;
}

juce::String PresetManager::getPresetCategory (const juce::String& name) const
{
    // A preset that would not load is no preset of any category.
    if (const auto xml = parsePreset (name); xml != nullptr && xml->getTagName() == apvts.state.getType().toString())
        return xml->getStringAttribute (kCategoryId.toString());

    return {};
}

const juce::StringArray& PresetManager::installationProperties()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list { "uiKeysEnabled",   "uiDarkMode", "uiGreenAccent", "uiLiteMode", "uiLiteSpectrum",
                                 "uiMotionEnabled", "uiWidth",    "uiLiteWidth",   "uiSkin" };

        for (int pad = 0; pad < 16; ++pad)
            list.add ("padKey" + juce::String (pad));

        return list;
    }();

    return names;
}

void PresetManager::stripInstallationProperties (juce::ValueTree& state)
{
    for (const auto& property : installationProperties())
        state.removeProperty (juce::Identifier (property), nullptr);
}

void PresetManager::keepInstallationProperties (const juce::ValueTree& live, juce::ValueTree& incoming)
{
    for (const auto& property : installationProperties())
    {
        const juce::Identifier id { property };

        if (live.hasProperty (id))
            incoming.setProperty (id, live[id], nullptr);
        else
            incoming.removeProperty (id, nullptr);
    }
}

void PresetManager::stripLegacyMappings (juce::ValueTree& state)
{
    for (int target = 0; target < kNumLegacyMappings; ++target)
        state.removeProperty (juce::Identifier ("macroCC" + juce::String (target)), nullptr);
}

juce::File PresetManager::favoritesFile() const
{
    return vx::userfolders::fileInFolder (getPresetDirectory(), kFavouritesFileName);
}

juce::StringArray PresetManager::loadFavorites() const
{
    return readFavourites (favoritesFile()).value_or (juce::StringArray());
}

bool PresetManager::isFavorite (const juce::String& name) const { return loadFavorites().contains (name); }

void PresetManager::setFavorite (const juce::String& name, bool favourite)
{
    // A name with a line break would turn into two favourites.
    if (name.containsAnyOf ("\r\n"))
        return;

    const auto file = favoritesFile();

    // Other processes star and unstar too: the list is read as it is now and written back with
    // this one change only, and none of them may write in between.
    const SharedFileLock lock (file);

    // A file that cannot be read is left alone rather than replaced by what little we know.
    auto names = readFavourites (file);

    if (! names)
        return;

    if (favourite)
        names->addIfNotAlreadyThere (name);
    else
        names->removeString (name);

    const auto text = names->joinIntoString ("\r\n");

    // A list past the size read would hide every favourite from then on: the star does not stick.
    if ((juce::int64) text.getNumBytesAsUTF8() > kMaxFavouritesFileBytes)
        return;

    vx::userfiles::replaceAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
