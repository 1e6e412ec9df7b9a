// What the window's buttons, preset box, save dialog, bank menus and MIDI-learn menus do.
#include "editor/PluginEditor.h"

#include "editor/EditorSupport.h"
#include "editor/WindowStateIds.h"
#include "editor/WindowSettingStore.h"
#include "engine/SafeValues.h"

using namespace vx::ui;
using namespace vx::editor;

namespace
{
const juce::String kPresetBoxTooltip = "Load a preset (full state: 4 banks of 16 Gestures + macros)";

// Learn targets of the banks start here in macroCC: bank i uses target 8 + i, so bank 3 is target
// 11.
constexpr int kFirstBankTarget = 8;

const juce::String kSaveDialogMessage = "Name and category:";
const juce::String kSaveDialogNameField = "name";

// Ids of the bank menu's first four items. performBankAction takes them as its action and ignores
// any value outside 1..4.
enum BankAction
{
    regenerateAction = 1,
    clearAction = 2,
    copyAction = 3,
    pasteAction = 4
};

juce::PopupMenu::Item itemWithShortcut (int id, const juce::String& text, const juce::String& shortcut, bool enabled)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.shortcutKeyDescription = shortcut;
    item.isEnabled = enabled;
    return item;
}
} // namespace

// A mapping of 128 or above is a note, stored as 128 plus the note number; lower values are
// controller numbers. So 74 reads "CC 74" and 130 reads "Note " with noteName (2).
juce::String mappingDescription (int mapping)
{
    if (mapping >= 128)
        return "Note " + noteName (mapping - 128);
    return "CC " + juce::String (mapping);
}

int KelpwickEditor::currentIntensity() const
{
    // The value is kept to 0..2, with 1 as the default when the property is missing.
    return vx::safe::clampedInt (processorRef.bank.liveState().getProperty (kGenerateIntensity, 1), 0, 2, 1);
}

void KelpwickEditor::generateSelectedGesture()
{
    // The snapshot is taken before the bank changes, so undo returns the Gesture as it was.
    processorRef.captureUndoSnapshot();
    processorRef.bank.generateSelected (currentIntensity());
}

void KelpwickEditor::clearSelectedGesture()
{
    processorRef.captureUndoSnapshot();
    // The slot is read before clearSelected, so the stop request names the slot that was just
    // emptied.
    const int slot = processorRef.bank.selectedSlot.load();
    processorRef.bank.clearSelected();
    processorRef.engine.requestStop (slot);
}

//==============================================================================
// Presets

void KelpwickEditor::loadPresetFromBox()
{
    const auto name = presetBox.getText();

    // An empty box loads nothing but still records the settled text below.
    if (name.isNotEmpty())
    {
        juce::String problem;

        if (processorRef.loadPresetWithUndo (name, &problem))
        {
            // Stored as the current preset name in the live state, which is what
            // showStoredPresetName compares against.
            storeSetting (kCurrentPresetName, name);
            presetBox.setTooltip (kPresetBoxTooltip);
        }
        else
        {
            // Nothing was loaded: the box goes back to the preset that is really in place, and the list
            // drops a preset whose file has gone.
            const auto current = processorRef.bank.liveState().getProperty (kCurrentPresetName).toString();
            refreshPresetList (current);
            if (current.isEmpty())
                presetBox.setSelectedId (0, juce::dontSendNotification);
            presetBox.setTooltip ("Could not load \"" + name + "\". " + problem);
        }
    }

    // This is the text the box shows after this attempt. showStoredPresetName treats any other
    // text as the user's own typing and leaves it alone.
    presetBoxSettledText = presetBox.getText();
    updateFavButtonState();
}

void KelpwickEditor::showStoredPresetName()
{
    // A host restoring its project, undo and redo replace the name with the rest of the state.
    const auto stored = processorRef.bank.liveState().getProperty (kCurrentPresetName).toString();
    // This leaves the box as it is when the user has typed since the last settle, or when the
    // stored name already matches the settled text.
    if (presetBox.getText() != presetBoxSettledText || stored == presetBoxSettledText)
        return;

    if (stored.isEmpty())
        presetBox.setSelectedId (0, juce::dontSendNotification);
    else
        presetBox.setText (stored, juce::dontSendNotification);
    presetBoxSettledText = presetBox.getText();
    updateFavButtonState();
}

void KelpwickEditor::favouriteClicked()
{
    const auto name = presetBox.getText();
    // The toggle state read here is the one the click has just set. updateFavButtonState then sets
    // it again from the preset manager's answer.
    if (name.isNotEmpty())
        processorRef.presetManager.setFavorite (name, favouriteButton.getToggleState());
    updateFavButtonState();
}

void KelpwickEditor::stepPreset (int delta)
{
    const int n = presetBox.getNumItems();
    if (n == 0)
        return;

    const int i = presetBox.getSelectedItemIndex();
    // The step wraps both ways: with 5 items, index 0 and delta -1 give ((-1 % 5) + 5) % 5 = 4.
    // With nothing selected, the first item is chosen whatever the delta.
    const int next = i < 0 ? 0 : ((i + delta) % n + n) % n;
    presetBox.setSelectedItemIndex (next, juce::sendNotificationAsync);
}

void KelpwickEditor::updateFavButtonState()
{
    const auto name = presetBox.getText();
    favouriteButton.setToggleState (name.isNotEmpty() && processorRef.presetManager.isFavorite (name),
                                    juce::dontSendNotification);
    favouriteButton.setEnabled (name.isNotEmpty());
}

void KelpwickEditor::refreshPresetList (const juce::String& nameToShow)
{
    presetBox.clear (juce::dontSendNotification);
    // Ids start at 1 because id 0 means no selection in a ComboBox.
    presetBox.addItemList (processorRef.presetManager.listPresets(), 1);

    if (nameToShow.isNotEmpty())
    {
        // This shows the name without notification, so no load is triggered. The name is also
        // stored as current.
        presetBox.setText (nameToShow, juce::dontSendNotification);
        storeSetting (kCurrentPresetName, nameToShow);
    }

    presetBoxSettledText = presetBox.getText();
    updateFavButtonState();
}

void KelpwickEditor::promptSavePreset()
{
    auto dialog = std::make_unique<KeyboardOwningDialog> ("Save Preset", kSaveDialogMessage);
    dialog->addTextEditor (kSaveDialogNameField, presetBox.getText());

    // Index 0 means no category: saveFromDialog reads a category only for an index above 0.
    juce::StringArray categories { "(No category)" };
    for (const auto* category : PresetManager::kCategories)
        categories.add (category);
    dialog->addComboBox ("category", categories, "Category");
    if (auto* box = dialog->getComboBoxComponent ("category"))
        box->setSelectedItemIndex (0, juce::dontSendNotification);

    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The name field takes the keyboard, so typing and Return work at once.
    dialog->setKeyboardOwner (dialog->getTextEditor (kSaveDialogNameField));

    runSaveDialog (std::move (dialog));
}

void KelpwickEditor::runSaveDialog (std::unique_ptr<KeyboardOwningDialog> dialog)
{
    // The window is deleted once done with, also when the editor has gone meanwhile.
    juce::Component::SafePointer<KelpwickEditor> editor (this);
    KeyboardOwningDialog::run (std::move (dialog),
                               [editor] (std::unique_ptr<KeyboardOwningDialog> closed, int result)
                               {
                                   // Result 1 is the Save button. Cancel gives 0, and the dialog
                                   // is then dropped with the callback's argument.
                                   if (editor != nullptr && result == 1)
                                       editor->saveFromDialog (std::move (closed));
                               });
}

void KelpwickEditor::saveFromDialog (std::unique_ptr<KeyboardOwningDialog> dialog)
{
    const auto name = dialog->getTextEditorContents (kSaveDialogNameField).trim();
    juce::String category;
    if (auto* box = dialog->getComboBoxComponent ("category"); box != nullptr && box->getSelectedItemIndex() > 0)
        category = box->getText();

    auto& presets = processorRef.presetManager;
    const auto shown = processorRef.bank.liveState().getProperty (kCurrentPresetName).toString();

    // The preset in place keeps its own file, whatever characters its name holds.
    if (name == shown && presets.userPresetFile (name).existsAsFile())
    {
        finishSave (std::move (dialog), presets.saveListedPreset (name, category));
        return;
    }

    // A name that a file cannot hold as it stands lands on another name, which may be another preset's.
    const auto legal = PresetManager::legalPresetName (name);
    // The preset is saved at once when the name has no legal form, is already legal, or its legal
    // form names no existing file. "A:B" with no "AB" file is saved without asking.
    if (legal.isEmpty() || legal == name || ! presets.userPresetFile (legal).existsAsFile())
    {
        finishSave (std::move (dialog), presets.savePreset (name, category));
        return;
    }

    auto confirm = std::make_unique<KeyboardOwningDialog> ("Replace Preset", "\"" + name + "\" is saved as \"" + legal
                                                                                 + "\", and a preset named \"" + legal
                                                                                 + "\" already exists.\n\nReplace it?");
    confirm->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    confirm->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The question has no text field, so nothing takes the keyboard.
    confirm->setKeyboardOwner (nullptr);

    // The save dialog waits behind the question, and comes back when the answer is no.
    juce::Component::SafePointer<KelpwickEditor> editor (this);
    // The move-only dialog sits in a shared_ptr so the copyable callback can carry it. Moving it
    // out on the first call leaves null, which the check below catches.
    auto waiting = std::make_shared<std::unique_ptr<KeyboardOwningDialog>> (std::move (dialog));
    KeyboardOwningDialog::run (std::move (confirm),
                               [editor, waiting, name, category] (std::unique_ptr<KeyboardOwningDialog>, int result)
                               {
                                   auto saveDialog = std::move (*waiting);
                                   if (editor == nullptr || saveDialog == nullptr)
                                       return;
                                   // Replace saves under the typed name, which lands on the
                                   // existing file of the legal name.
                                   if (result == 1)
                                       editor->finishSave (
                                           std::move (saveDialog),
                                           editor->processorRef.presetManager.savePreset (name, category));
                                   else
                                       editor->runSaveDialog (std::move (saveDialog));
                               });
}

void KelpwickEditor::finishSave (std::unique_ptr<KeyboardOwningDialog> dialog, const PresetManager::SaveResult& saved)
{
    // A successful result rebuilds the list, which shows the saved name and stores it as current.
    if (saved)
    {
        refreshPresetList (saved.name);
        return;
    }

    // The file is written under the name's legal form ("Kick/Snare" becomes "KickSnare"): show that one.
    const auto what = saved.name.isNotEmpty() ? "\"" + saved.name + "\"" : juce::String ("the preset");
    // The reason is put above the usual prompt, and the same dialog comes back with the user's
    // entries in it.
    dialog->setMessage ("Could not save " + what + ". " + saved.problem + "\n\n" + kSaveDialogMessage);
    runSaveDialog (std::move (dialog));
}

//==============================================================================
// Bank commands and menus

void KelpwickEditor::performBankAction (int bankIndex, int action)
{
    auto& bank = processorRef.bank;

    // Copy changes no Gesture, so it takes no undo snapshot and stops nothing.
    if (action == copyAction)
    {
        bank.copyBankToClipboard (bankIndex);
        return;
    }

    // A paste with an empty clipboard returns before the snapshot, so it adds no empty undo step.
    if (action == pasteAction && ! bank.hasBankClipboard)
        return;

    if (action < regenerateAction || action > pasteAction)
        return;

    processorRef.captureUndoSnapshot();

    // All voices are stopped only when the bank being changed is the active one.
    if (bankIndex == bank.activeBank.load())
        processorRef.engine.requestStop (GestureEngine::kStopAll);

    if (action == regenerateAction)
        bank.regenerateBank (bankIndex, currentIntensity());
    else if (action == clearAction)
        bank.clearBank (bankIndex);
    else
        bank.pasteBankFromClipboard (bankIndex);

    // Shown at once rather than on the next tick: the pads follow what their slots now hold.
    gridView.refresh();
}

juce::PopupMenu KelpwickEditor::createBankMenu (int bankIndex) const
{
    // The mapping is read once, so the menu's labels show the assignment as it was when the menu
    // opened.
    const int mapping = processorRef.macroCC[(size_t) (kFirstBankTarget + bankIndex)].load();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Bank " + juce::String (bankIndex + 1));
    menu.addItem (itemWithShortcut (1, "Regenerate", "Ctrl+R", true));
    menu.addItem (itemWithShortcut (2, "Clear", "Ctrl+Backspace", true));
    menu.addItem (itemWithShortcut (3, "Copy", "Ctrl+C", true));
    // Paste stays in the menu but is greyed out while there is no bank clipboard.
    menu.addItem (itemWithShortcut (4, "Paste", "Ctrl+V", processorRef.bank.hasBankClipboard));
    menu.addSeparator();
    // Items 5 to 7 must keep the order of the macro menu's items 1 to 3, because showBankMenu
    // passes result - 4 to applyLearnMenuChoice.
    menu.addItem (5, "MIDI Learn (controller or note)");
    if (mapping >= 0)
        menu.addItem (6, "Remove assignment (" + mappingDescription (mapping) + ")");
    if (processorRef.midiLearnTarget.load() >= 0)
        menu.addItem (7, "Cancel ongoing learn");
    return menu;
}

juce::PopupMenu KelpwickEditor::createMacroLearnMenu (int target) const
{
    const int mapping = processorRef.macroCC[(size_t) target].load();

    juce::PopupMenu menu;
    menu.addItem (1, "MIDI Learn (controller or note)");
    if (mapping >= 0)
        menu.addItem (2, "Remove assignment (" + mappingDescription (mapping) + ")");
    if (processorRef.midiLearnTarget.load() >= 0)
        menu.addItem (3, "Cancel ongoing learn");
    return menu;
}

void KelpwickEditor::applyLearnMenuChoice (int target, int choice)
{
    auto& owner = processorRef;
    if (choice == learnChoice)
        owner.midiLearnTarget.exchange (target);
    else if (choice == removeAssignmentChoice)
    {
        // -1 means no assignment, as the menus' mapping >= 0 checks expect. The target is then
        // marked in mappingTable and a mappings save is requested.
        owner.macroCC[(size_t) target].exchange (-1);
        owner.mappingTable->markTargetSet (target);
        owner.requestMappingsSave();
    }
    else if (choice == cancelLearnChoice)
        owner.midiLearnTarget.exchange (-1);
}

void KelpwickEditor::showBankMenu (int bankIndex)
{
    auto menu = createBankMenu (bankIndex);
    menu.setLookAndFeel (&menuLookAndFeel);

    juce::Component::SafePointer<KelpwickEditor> editor (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [editor, bankIndex] (int result)
                        {
                            // Result 0 means the menu was dismissed without a choice.
                            if (editor == nullptr || result == 0)
                                return;

                            // Ids 1 to 4 are the BankAction values; higher ids are learn choices.
                            if (result <= 4)
                                editor->performBankAction (bankIndex, result);
                            else
                                editor->applyLearnMenuChoice (kFirstBankTarget + bankIndex, result - 4);
                        });
}

void KelpwickEditor::showMacroLearnMenu (int target)
{
    // Drawn by this window's own look: the process-wide default may be another window's, in its skin.
    auto menu = createMacroLearnMenu (target);
    menu.setLookAndFeel (&lookAndFeel3d);
    juce::Component::SafePointer<KelpwickEditor> editor (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [editor, target] (int result)
                        {
                            if (editor != nullptr)
                                editor->applyLearnMenuChoice (target, result);
                        });
}

void KelpwickEditor::storeSetting (const juce::Identifier& id, const juce::var& value)
{
    vx::ui::storeWindowSetting (processorRef, processorRef.bank.liveState(), id, value, settingsChangesAreTheUsers);
}

void KelpwickEditor::darkSwitchClicked()
{
    const bool dark = darkToggle.getToggleState();
    storeSetting (kUiDarkMode, dark);
    // Each dark-aware child is told directly, since these take the mode through their own setters.
    lookAndFeel3d.setDarkMode (dark);
    modulePanel.setDarkMode (dark);
    motionPanel.setDarkMode (dark);
    visualizer.setDarkMode (dark);
    // Every control takes the mode, not only the window's own captions: combo boxes, for one, keep the
    // text colour they were given until they hear of the change.
    sendLookAndFeelChange();
}

void KelpwickEditor::triggerPressed (bool down)
{
    // The parameter takes normalised 1 while the button is held down and 0 on release. An unknown
    // id leaves the host untouched.
    if (auto* param = processorRef.apvts.getParameter ("stutter.trigger"))
        param->setValueNotifyingHost (down ? 1.0f : 0.0f);
    // dontSendNotification sets the button's look without running its click handler again.
    triggerButton.setToggleState (down, juce::dontSendNotification);
}
