// The window's skins: the stored choice, the built-in skins, loading a picked file, applying a
// skin to the looks and bays, painting its picture and the SKIN menu. The rules that need no
// window (what "uiSkin" may name, the menu's entries, copies into the skins folder) are in
// editor/SkinChoices.
#include "editor/EditorSkinMenu.h"
#include "editor/PluginEditor.h"
#include "editor/SkinChoices.h"
#include "editor/WindowStateIds.h"
#include "editor/WindowWarning.h"

const std::vector<KelpwickEditor::BuiltinSkin>& KelpwickEditor::builtinSkins()
{
    static const std::vector<BuiltinSkin> skins = []
    {
        std::vector<BuiltinSkin> list;

        for (const auto& skin : vx::skin::builtinSkinData())
            list.push_back ({ skin.id, skin.name, skin.data, skin.size });

        return list;
    }();

    return skins;
}

void KelpwickEditor::loadSkinFromState()
{
    const auto stored = vx::skin::storedSkinFromState (processorRef.bank.liveState());

    switch (stored.kind)
    {
        case vx::skin::StoredSkin::Kind::factory:
            break;

        case vx::skin::StoredSkin::Kind::builtin:
            loadBuiltinSkin (stored.builtinId);
            break;

        case vx::skin::StoredSkin::Kind::file:
            // A stored skin that is missing or no longer valid leaves the factory look and the
            // property as they are: the file may come back.
            if (const auto document = vx::skin::parseSkinFile (stored.file))
            {
                currentSkinFile = stored.file;
                currentSkinKey = stored.file.getFileName();
                applySkin (&*document);
            }

            break;
    }
}

void KelpwickEditor::loadBuiltinSkin (const juce::String& id)
{
    const auto choice = vx::skin::findBuiltinSkin (id);

    if (! choice)
        return;

    if (choice->switchesDarkModeOn)
    {
        darkToggle.setToggleState (true, juce::dontSendNotification);
        storeSetting (vx::ui::kUiDarkMode, true);
    }

    const auto document = vx::skin::parseSkinText (juce::String::fromUTF8 (choice->skin->data, choice->skin->size));

    if (! document)
        return;

    currentSkinFile = juce::File();
    currentSkinKey = vx::skin::kBuiltinPrefix + choice->id;
    applySkin (&*document);
}

void KelpwickEditor::loadSkinFile (const juce::File& file, bool copyToSkinsFolder)
{
    const auto read = vx::skin::readSkinFile (file);

    if (! read.document)
    {
        vx::ui::showWindowWarning (vx::skin::invalidSkinMessage (file, read.problem));
        return;
    }

    vx::skin::SkinCopyResult placed { file, true, {} };

    if (copyToSkinsFolder)
        placed = vx::skin::copyIntoSkinsFolder (file, read.fileBytes);

    currentSkinFile = placed.target;
    // An empty key with a skin applied stores nothing: a skin that could not be copied is shown
    // from where it lies for this session only, and "uiSkin" keeps what it held.
    currentSkinKey = placed.stored ? placed.target.getFileName() : juce::String();
    applySkin (&*read.document);

    // One warning says all that went wrong with the file.
    juce::StringArray problems;

    if (read.pictureProblem.isNotEmpty())
        problems.add (vx::skin::pictureRefusedMessage (file, read.pictureProblem));

    if (! placed.stored)
        problems.add (vx::skin::notCopiedMessage (file, placed.problem));

    if (! problems.isEmpty())
        vx::ui::showWindowWarning (problems.joinIntoString ("\n\n"));
}

void KelpwickEditor::applySkin (const vx::skin::SkinDocument* document)
{
    if (document != nullptr)
    {
        lookAndFeel3d.setSkinColours (&document->colours);
        skinImage = vx::skin::reducedSkinPicture (document->image);
        // Only what is painted is kept: the decoded picture (up to 64 MB) goes with the caller's
        // document, and the reduced one is all the window holds for the rest of its life.
        skinDocument = *document;
        skinDocument->image = {};
    }
    else
    {
        skinDocument.reset();
        skinImage = {};
        lookAndFeel3d.setSkinColours (nullptr);
        currentSkinKey.clear();
    }

    if (document == nullptr || currentSkinKey.isNotEmpty())
        storeSetting (vx::skin::kSkinProperty, currentSkinKey);

    darkToggle.setEnabled (true);
    const bool dark = darkToggle.getToggleState();
    lookAndFeel3d.setDarkMode (dark);
    modulePanel.setDarkMode (dark);
    motionPanel.setDarkMode (dark);
    visualizer.setDarkMode (dark);
    menuLookAndFeel.setAccentVariant (false);
    gridView.getMenuLookAndFeel().setAccentVariant (false);
    lookAndFeelChanged();
    sendLookAndFeelChange();
    repaint();
}

void KelpwickEditor::drawSkinImage (juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (! skinImage.isValid() || ! skinDocument.has_value())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                        juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()));
    g.setOpacity (skinDocument->imageOpacity);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImage (skinImage, getLocalBounds().toFloat(),
                 juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
}

void KelpwickEditor::showSkinMenu()
{
    const auto files = vx::skin::listSkinFiles();
    auto menu = vx::skin::makeSkinMenu (files, skinDocument.has_value(), currentSkinKey, currentSkinFile);
    menu.setLookAndFeel (&menuLookAndFeel);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&skinButton),
                        [editor = juce::Component::SafePointer<KelpwickEditor> (this), files] (int result)
                        {
                            if (editor != nullptr)
                                handleSkinMenuResult (*editor, result, files);
                        });
}

void handleSkinMenuResult (KelpwickEditor& editor, int result, const juce::Array<juce::File>& files)
{
    using namespace vx::skin;

    if (result == kFactoryLookItem)
    {
        editor.currentSkinFile = juce::File();
        editor.currentSkinKey.clear();
        editor.applySkin (nullptr);
    }
    else if (result >= kFirstBuiltinItem && result < kFirstFileItem)
    {
        if (const auto index = (size_t) (result - kFirstBuiltinItem); index < KelpwickEditor::builtinSkins().size())
            editor.loadBuiltinSkin (KelpwickEditor::builtinSkins()[index].id);
    }
    else if (result == kLoadFileItem)
    {
        const auto folder = skinsDirectory();
        const auto start =
            folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        // A new chooser replaces (and closes) the previous one; being a member, it cannot call
        // back into a closed window.
        editor.skinChooser =
            std::make_unique<juce::FileChooser> ("Load a Kelpwick skin", start, juce::String ("*") + kFileExtension);
        editor.skinChooser->launchAsync (juce::FileBrowserComponent::openMode
                                             | juce::FileBrowserComponent::canSelectFiles,
                                         [&editor] (const juce::FileChooser& chooser)
                                         {
                                             if (const auto picked = chooser.getResult(); picked.existsAsFile())
                                                 editor.loadSkinFile (picked, true);
                                         });
    }
    else if (result == kShowFolderItem)
    {
        const auto folder = skinsDirectory();
        folder.createDirectory();
        folder.revealToUser();
    }
    else if (result >= kFirstFileItem && result - kFirstFileItem < files.size())
    {
        editor.loadSkinFile (files[result - kFirstFileItem], false);
    }
}
