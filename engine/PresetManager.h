#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** Lists, saves and loads presets, keeps the favourites and knows the preset categories.

    A preset is the whole parameter state as an XML file in the user's preset folder; the
    factory presets are embedded in the program and appear beside the user's files, and a
    user file hides a factory preset of the same name. Loading keeps the settings that
    describe this installation (window, skin, keys) rather than the sound.

    Message thread only; every call reads the folder anew. */
class PresetManager
{
public:
    struct FactoryPreset
    {
        juce::String name;
        const char* data = nullptr;
        int size = 0;
    };

    /** What savePreset did: whether a file was written, and the name it was written under
        (the legal file name of the requested name, which callers show and mark); when nothing
        was written, why, as a sentence for the user. */
    struct SaveResult
    {
        bool saved = false;
        juce::String name;
        juce::String problem;

        explicit operator bool() const noexcept { return saved; }
    };

    static constexpr std::array<const char*, 9> kCategories { "Subtle Movement", "Drum Fills",  "Vocal Glitch",
                                                              "Transitions",     "Build Ups",   "Breakdowns",
                                                              "Ambient",         "Destruction", "Live Performance" };

    static constexpr const char* kPresetExtension = ".vexline";
    static constexpr const char* kFavouritesFileName = "favorites.txt";

    /** The root property that names the preset the window shows. */
    static constexpr const char* kPresetNameProperty = "currentPresetName";

    /** Preset files larger than this are not read. The largest the program writes, a factory
        preset or a state of 64 Gestures, is under 100 KB, and one whose 64 Gestures have names as
        long as a value may be (vx::xml::kMaxValueBytes) about 1.6 MB; a file of this size is
        read and loaded, hostile text included, in well under half a second on the message
        thread, where the preset browser also reads it for its category
        (bench/UntrustedXmlReading.cpp). */
    static constexpr juce::int64 kMaxPresetFileBytes = 4 * 1024 * 1024;

    /** Favourites files larger than this are not read, nor replaced: a megabyte holds tens of
        thousands of names, and the file is read whenever a star is drawn. */
    static constexpr juce::int64 kMaxFavouritesFileBytes = 1024 * 1024;

    /** The longest legal name in UTF-8 bytes. File systems take names of at most 255 bytes; the
        room left over the extension was once taken by the temporary name a save writes first, and
        stays, so that names saved before are cut the same. */
    static constexpr int kMaxLegalNameBytes = 255 - 8 - 5 - 8 - 4;

    PresetManager (juce::AudioProcessorValueTreeState& state, std::function<void()> afterLoad,
                   std::function<void()> beforeSave);

    static const std::vector<FactoryPreset>& factoryPresets();
    static const FactoryPreset* findFactoryPreset (const juce::String& name);

    /** The user's preset folder (vx::userfolders::presetsFolder), created when missing. */
    juce::File getPresetDirectory() const;

    /** The file in the preset folder that holds the user preset of exactly this name, as
        listPresets lists it: the folder's direct child named after it, whatever characters it
        holds. An empty File when no file there can have this name (a path that would leave the
        folder, an empty name); the file need not exist. */
    juce::File userPresetFile (const juce::String& name) const;

    /** As userPresetFile, for a caller that already knows the preset folder. */
    static juce::File userPresetFileIn (const juce::File& presetFolder, const juce::String& name);

    /** The user file of exactly that name when there is one, otherwise the factory preset of
        exactly that name, parsed; nullptr when neither exists or the text is refused. */
    std::unique_ptr<juce::XmlElement> parsePreset (const juce::String& name) const;

    /** As parsePreset; when it gives nullptr, problem says why, as a sentence for the user ("It ..."). */
    std::unique_ptr<juce::XmlElement> parsePreset (const juce::String& name, juce::String& problem) const;

    juce::StringArray listPresets() const;

    SaveResult savePreset (const juce::String& name, const juce::String& category);

    /** Saves over the user file that listPresets lists under exactly this name (userPresetFile),
        whatever characters its name holds; as savePreset when there is no such file. */
    SaveResult saveListedPreset (const juce::String& listedName, const juce::String& category);
    bool loadPreset (const juce::String& name);

    /** As loadPreset, but calls beforeReplacing (e.g. the caller's undo snapshot) once the preset has
        been read and checked, right before it replaces the state. A preset that is missing or cannot
        be loaded calls nothing and changes nothing; then problem, when given, says why, as a
        sentence for the user ("It ..."). */
    bool loadPreset (const juce::String& name, const std::function<void()>& beforeReplacing,
                     juce::String* problem = nullptr);
    /** The "presetCategory" of a preset that loadPreset could read; empty when it has none, or
        when the preset is missing or cannot be read. Parses the whole preset. */
    juce::String getPresetCategory (const juce::String& name) const;

    static const juce::StringArray& installationProperties();
    static void stripInstallationProperties (juce::ValueTree& state);

    /** Gives an incoming state (a preset, an undo snapshot) the installation properties of the live
        one: a property the live state lacks is removed, so nothing about the window changes. */
    static void keepInstallationProperties (const juce::ValueTree& live, juce::ValueTree& incoming);

    /** The root properties older versions used to keep the MIDI mappings in. A preset is a
        sound, so it never carries them in either direction. */
    static void stripLegacyMappings (juce::ValueTree& state);

    /** The file name, without extension, that savePreset stores a preset called `name` under:
        without the characters file names cannot hold and shortened (by whole characters) to
        kMaxLegalNameBytes; empty when the name holds nothing a file could be named after. */
    static juce::String legalPresetName (const juce::String& name);

    juce::File favoritesFile() const;
    juce::StringArray loadFavorites() const;
    bool isFavorite (const juce::String& name) const;
    void setFavorite (const juce::String& name, bool favourite);

    juce::AudioProcessorValueTreeState& apvts;
    std::function<void()> onPresetLoaded;
    std::function<void()> onBeforeSave;

    /** Called before a load reads or replaces the live state: the owner puts into the tree whatever
        still waits to go there. */
    std::function<void()> onBeforeStateAccess;

private:
    /** The state as a preset of that name and category, written over the file. */
    SaveResult writePresetFile (const juce::File& file, const juce::String& name, const juce::String& category);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
