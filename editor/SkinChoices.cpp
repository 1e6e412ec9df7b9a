/*
 * Decides what the stored "uiSkin" property may name, builds the SKIN menu, copies a picked skin
 * into the skins folder, shrinks wide pictures and words the warnings. storedSkinFromState reads a
 * key as a builtin id or as a file name checked by skinFileNamed. listSkinFiles applies that same
 * check, so any file the menu lists can be stored and found again. makeSkinMenu gives ids counted
 * from kFirstBuiltinItem and kFirstFileItem in the order of builtinSkinData and of the file list.
 * copyIntoSkinsFolder takes the bytes the caller already read, so it compares and writes the same
 * contents that were checked.
 */
#include "editor/SkinChoices.h"

#include "engine/NumberText.h"
#include "engine/UserFileName.h"
#include "engine/UserFileReader.h"
#include "engine/UserFileWriter.h"

namespace vx::skin
{
namespace
{
    // True only when the file holds exactly these bytes. The size test skips the read for any file
    // of another length, and the read is capped at that size.
    bool sameBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        if (file.getSize() != (juce::int64) bytes.getSize())
            return false;

        // The read's problem text is not wanted: a failed read just counts as different contents.
        juce::String ignored;
        const auto existing = vx::userfiles::readRegularFile (file, (juce::int64) bytes.getSize(), ignored);
        return existing && *existing == bytes;
    }

    // The current entry gets a marker and the others four spaces, so every name sits indented.
    juce::String marked (bool current, const juce::String& text)
    {
        return (current ? juce::String::fromUTF8 ("\xe2\x97\x8f  ") : juce::String ("    ")) + text;
    }
} // namespace

std::optional<juce::File> skinFileNamed (const juce::String& name)
{
    // "uiSkin" comes from states saved on other systems too, where a backslash separates folders.
    if (name.containsChar ('\\'))
        return std::nullopt;

    // A control character, or DEL, anywhere in the name refuses it.
    for (auto character : name)
        if (character < 0x20 || character == 0x7f)
            return std::nullopt;

    // A name that is a path (the property comes from state blocks and presets made elsewhere)
    // names no file of the skins folder; a leading "~" is part of the name.
    if (const auto file = vx::userfolders::fileInFolder (skinsDirectory(), name); file != juce::File())
        return file;

    return std::nullopt;
}

StoredSkin storedSkinFromState (const juce::ValueTree& root)
{
    auto key = root[kSkinProperty].toString();

    // Only a state with no "uiSkin" property at all, but the green-accent flag set, becomes the
    // builtin light-mint skin. An empty property that is present keeps the factory look.
    if (key.isEmpty() && ! root.hasProperty (kSkinProperty) && vx::numbers::toBool (root[kGreenAccentProperty]))
        key = juce::String (kBuiltinPrefix) + "light-mint";

    if (key.isEmpty())
        return {};

    // The builtin id is the text after the prefix. Whether that id exists is decided later, by
    // findBuiltinSkin.
    if (key.startsWith (kBuiltinPrefix))
        return { StoredSkin::Kind::builtin, key.fromFirstOccurrenceOf (kBuiltinPrefix, false, false), {} };

    if (const auto file = skinFileNamed (key))
        return { StoredSkin::Kind::file, {}, *file };

    // A key that names no acceptable file gives the default StoredSkin, like an empty key.
    return {};
}

std::optional<BuiltinSkinChoice> findBuiltinSkin (const juce::String& id)
{
    // "dark-mint" loads light-mint, with the flag that makes the caller switch dark mode on.
    const bool legacyDark = id == "dark-mint";
    const auto wanted = legacyDark ? juce::String ("light-mint") : id;

    for (const auto& skin : builtinSkinData())
        if (wanted == skin.id)
            return BuiltinSkinChoice { &skin, wanted, legacyDark };

    return std::nullopt;
}

juce::Array<juce::File> listSkinFiles()
{
    auto files = skinsDirectory().findChildFiles (juce::File::findFiles, false, juce::String ("*") + kFileExtension);

    // Only files whose name "uiSkin" can keep: a skin chosen from the menu is found again next time.
    files.removeIf ([] (const juce::File& file) { return ! skinFileNamed (file.getFileName()).has_value(); });
    // Sorted, so an item's id minus kFirstFileItem indexes this same array, which the menu
    // callback keeps.
    files.sort();
    return files;
}

juce::PopupMenu makeSkinMenu (const juce::Array<juce::File>& files, bool hasDocument, const juce::String& currentKey,
                              const juce::File& currentFile)
{
    juce::PopupMenu menu;
    menu.addItem (kFactoryLookItem, marked (! hasDocument, "Factory look"));

    const auto& builtins = builtinSkinData();

    for (int i = 0; i < (int) builtins.size(); ++i)
        menu.addItem (
            kFirstBuiltinItem + i,
            marked (currentKey == kBuiltinPrefix + juce::String (builtins[(size_t) i].id), builtins[(size_t) i].name));

    if (! files.isEmpty())
        menu.addSeparator();

    // A file is marked only while a skin document is applied, so after the factory look no file is
    // marked.
    for (int j = 0; j < files.size(); ++j)
        menu.addItem (kFirstFileItem + j,
                      marked (hasDocument && files[j] == currentFile, files[j].getFileNameWithoutExtension()));

    menu.addSeparator();
    menu.addItem (kLoadFileItem, "    Load file...");
    menu.addItem (kShowFolderItem, "    Show Skins folder");
    return menu;
}

SkinCopyResult copyIntoSkinsFolder (const juce::File& picked, const juce::MemoryBlock& bytes)
{
    const auto folder = skinsDirectory();

    // A file already in the skins folder is used where it lies, with no copy.
    if (picked.getParentDirectory() == folder)
        return { picked, true, {} };

    if (! folder.createDirectory())
        return { picked, false, "The skins folder " + folder.getFullPathName() + " could not be created." };

    const auto base = picked.getFileNameWithoutExtension();
    const auto extension = picked.getFileExtension();
    juce::File target;

    // A different skin of the same name is the user's own: it stays, and the new one takes a
    // free name beside it. One with the same contents is this skin already.
    for (int number = 1; number < 1000 && target == juce::File(); ++number)
    {
        // Tries "name.ext", then "name (2).ext" and so on up to 999. A candidate that
        // skinFileNamed refuses ends the search.
        const auto candidate =
            skinFileNamed (number == 1 ? picked.getFileName() : base + " (" + juce::String (number) + ")" + extension)
                .value_or (juce::File());

        if (candidate == juce::File())
            break;

        if (! candidate.exists())
            target = candidate;
        else if (candidate.existsAsFile() && sameBytes (candidate, bytes))
            return { candidate, true, {} };
    }

    // With no free name, or a failed write, the picked file is the target and stored is false.
    if (target == juce::File() || vx::userfiles::replaceAtomically (target, bytes).isNotEmpty())
        return { picked, false, "It could not be copied into the skins folder " + folder.getFullPathName() + "." };

    return { target, true, {} };
}

juce::Image reducedSkinPicture (const juce::Image& picture)
{
    if (! picture.isValid() || picture.getWidth() <= kMaxPictureWidth)
        return picture;

    // Keeps the aspect ratio, computing in 64 bits so the product cannot overflow, rounding down
    // and giving at least 1. For example, a 3000 by 900 picture with a limit of 1500 comes out
    // 1500 by 450.
    const auto height =
        juce::jmax (1, (int) ((juce::int64) picture.getHeight() * kMaxPictureWidth / picture.getWidth()));
    return picture.rescaled (kMaxPictureWidth, height, juce::Graphics::highResamplingQuality);
}

juce::String invalidSkinMessage (const juce::File& file, const juce::String& problem)
{
    return "\"" + file.getFileName() + "\" is not a valid Kelpwick skin (.kelpwickskin) file.\n\n" + problem;
}

juce::String notCopiedMessage (const juce::File& file, const juce::String& problem)
{
    return "The skin \"" + file.getFileName() + "\" is shown until Kelpwick closes, but it could not be copied into "
           + "the skins folder, so Kelpwick will not find it the next time it opens.\n\n" + problem;
}

juce::String pictureRefusedMessage (const juce::File& file, const juce::String& pictureProblem)
{
    return "The skin \"" + file.getFileName() + "\" is shown with its colours but without its picture.\n\n"
           + pictureProblem;
}
} // namespace vx::skin
