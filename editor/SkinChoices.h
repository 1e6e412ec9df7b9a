#pragma once

#include "lookandfeel/SkinFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The window's side of skins, apart from the window itself: what the stored choice "uiSkin"
    asks for, the skin menu's entries, copying a picked file into the skins folder, reducing wide
    pictures and the words of the warnings. KelpwickEditor's skin functions are built on these.
    Message thread only. */
namespace vx::skin
{
inline const juce::Identifier kSkinProperty { "uiSkin" };
inline const juce::Identifier kGreenAccentProperty { "uiGreenAccent" };

inline constexpr const char* kBuiltinPrefix = "builtin:";
inline constexpr int kMaxPictureWidth = 1600;

/** Menu item ids. */
enum SkinMenuIds
{
    kFactoryLookItem = 1,
    kLoadFileItem = 2,
    kShowFolderItem = 3,
    kFirstBuiltinItem = 50,
    kFirstFileItem = 100
};

/** What the stored choice asks for. */
struct StoredSkin
{
    enum class Kind
    {
        factory,
        builtin,
        file
    };

    Kind kind = Kind::factory;
    juce::String builtinId; // for builtin: the text after "builtin:"
    juce::File file; // for file: inside the skins folder
};

/** "uiSkin" read with its legacy forms: absent with "uiGreenAccent" true stands for Light Mint.
    A file name is accepted only as a bare name of a file inside the skins folder: one holding a
    path separator, "..", or an absolute path (the property comes from state blocks and presets
    made elsewhere) is the factory look. */
StoredSkin storedSkinFromState (const juce::ValueTree& root);

/** The skins folder's child of that name, when the name is a bare file name that stays inside it. */
std::optional<juce::File> skinFileNamed (const juce::String& name);

/** A built-in skin by id; "dark-mint", an older id, finds Light Mint and sets switchesDarkModeOn. */
struct BuiltinSkinChoice
{
    const BuiltinSkinData* skin = nullptr;
    juce::String id;
    bool switchesDarkModeOn = false;
};

std::optional<BuiltinSkinChoice> findBuiltinSkin (const juce::String& id);

/** The "*.kelpwickskin" files of the skins folder (hidden ones too, no sub-folders), in the
    framework's file order. */
juce::Array<juce::File> listSkinFiles();

/** The skin menu. hasDocument: a skin is applied; currentKey: what "uiSkin" holds for it;
    currentFile: the applied skin's file, if any. */
juce::PopupMenu makeSkinMenu (const juce::Array<juce::File>& files, bool hasDocument, const juce::String& currentKey,
                              const juce::File& currentFile);

/** Where a loaded file ended up. stored: "uiSkin" may name target (it lies in the skins folder);
    otherwise problem says why it does not, and the skin is used from where it lies. */
struct SkinCopyResult
{
    juce::File target;
    bool stored = false;
    juce::String problem;
};

/** Puts a picked skin file (whose bytes were read and found valid) into the skins folder. A file
    already there is used as it is. A file of the same name with other contents is kept: the copy
    takes the first free name "Name (2).kelpwickskin", "Name (3)..." (or reuses one with the same
    contents). The bytes written are the ones that were read. */
SkinCopyResult copyIntoSkinsFolder (const juce::File& picked, const juce::MemoryBlock& bytes);

/** Pictures wider than 1600 px rescaled to 1600 px wide, keeping the aspect (at least 1 px high). */
juce::Image reducedSkinPicture (const juce::Image& picture);

/** The warning for a picked file that is not a valid skin. */
juce::String invalidSkinMessage (const juce::File& file, const juce::String& problem);

/** The warning for a valid skin that could not be copied into the skins folder. */
juce::String notCopiedMessage (const juce::File& file, const juce::String& problem);

/** The warning for a valid skin whose picture was left out (pictureProblem says why). */
juce::String pictureRefusedMessage (const juce::File& file, const juce::String& pictureProblem);
} // namespace vx::skin
