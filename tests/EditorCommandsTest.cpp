/*
 * Drives the editor's preset, bank, menu, favourite and tooltip commands against a real processor
 * and checks both the window and the processor state. The fixture builds a processor and an editor
 * on it. After each test it destroys the editor and deletes the processor's preset folder. Preset
 * loads and save-dialog answers arrive through the message queue, so tests run the loop with pump
 * or handleQueuedMessages before checking results. The order of posted messages, timer ticks and
 * direct calls is what several tests set up on purpose.
 */
#include "editor/PluginEditor.h"
#include "editor/WindowStateIds.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using vx::ui::kCurrentPresetName;

namespace
{
class EditorCommandsTest : public ::testing::Test
{
protected:
    KelpwickProcessor processor;
    // Declared after the processor, so the editor is constructed after it and would be destroyed
    // before it.
    std::unique_ptr<KelpwickEditor> editor = std::make_unique<KelpwickEditor> (processor);

    void TearDown() override
    {
        // The window goes first, before the preset folder it lists is removed.
        editor.reset();
        processor.presetManager.getPresetDirectory().deleteRecursively();
    }

    /** Handles what is queued now (a step's load, a click's callback) however long the machine takes to get
        to it, and lets the loop run a little beyond. */
    static void pump()
    {
        // The extra 30 ms lets follow-up messages posted by the handled ones run too.
        handleQueuedMessages();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    /** Runs the message loop until every message posted before this call has been handled: the queue is
        first in, first out. */
    static void handleQueuedMessages()
    {
        auto handled = std::make_shared<bool> (false);
        // The marker message is posted behind everything already queued. Once it has run, all
        // earlier messages have run, and the loop polls for it in 5 ms slices. The flag is shared
        // so that the queued lambda and this loop see the same bool.
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        while (! *handled)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    static juce::AlertWindow* openDialog()
    {
        // Index 0 is the topmost modal component. The cast yields null when nothing modal is open
        // or the top one is not an AlertWindow.
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    /** The save dialog is modal and asynchronous: fill it in and close it as a person would. */
    static void answerSaveDialog (const juce::String& name, int result)
    {
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (name);
        // Result 1 presses Save and 0 cancels. The result is handled asynchronously, hence the
        // pump.
        dialog->exitModalState (result);
        pump();
    }

    // The raw value is the plain parameter value, so a preset file storing 30 reads back as 30.
    float dryWet() const { return processor.apvts.getRawParameterValue ("global.dryWet")->load(); }
};

TEST_F (EditorCommandsTest, PresetArrowsWrapAroundAndStartAtTheFirst)
{
    auto& box = editor->presetBox;
    const int n = box.getNumItems();
    ASSERT_GT (n, 2);

    struct Case
    {
        int selectedBefore, delta, selectedAfter;
    };
    // A selectedBefore of −1 means no item is selected. From there, either arrow lands on the
    // first item. From the first item, −1 wraps to the last, and from the last, +1 wraps to the
    // first.
    for (const auto& c :
         { Case { -1, -1, 0 }, Case { -1, 1, 0 }, Case { 0, -1, n - 1 }, Case { n - 1, 1, 0 }, Case { 3, 1, 4 } })
    {
        if (c.selectedBefore < 0)
            box.setSelectedId (0, juce::dontSendNotification);
        else
            box.setSelectedItemIndex (c.selectedBefore, juce::dontSendNotification);

        editor->stepPreset (c.delta);
        // The step's load is posted rather than done at once, so the queue must run before the box
        // and the loaded name are compared.
        pump();
        EXPECT_EQ (box.getSelectedItemIndex(), c.selectedAfter) << c.selectedBefore << " " << c.delta;
        // The step loads the preset it lands on.
        EXPECT_EQ (processor.apvts.state[kCurrentPresetName].toString(), box.getText());
    }
}

// A step taken while the load of the step before has been carried out but no tick has come since, and a
// tick that comes while the new step's load still waits in the message queue (as on a busy machine): the
// tick leaves the box on the new step, which then loads.
TEST_F (EditorCommandsTest, AStepWaitingInTheQueueIsNotUndoneByATick)
{
    auto& box = editor->presetBox;
    const int n = box.getNumItems();
    ASSERT_GT (n, 3);
    // The ticks come where this test puts them.
    editor->stopTimer();

    struct Case
    {
        const char* before;
        int selectedBefore, firstStep, secondStep, selectedAfter;
    };
    // In the first case, the selection is cleared after item 0 loads. Step +1 then lands on item 0
    // again and reloads it in place, and step −1 wraps to n − 1. In the second case, item 0 stays
    // selected and two +1 steps end on item 2.
    for (const auto& c : { Case { "the step before reloads the preset in place", -1, 1, -1, n - 1 },
                           Case { "the step before changes the preset", 0, 1, 1, 2 } })
    {
        // Selecting synchronously loads item 0 at once, and the tick that follows lets the editor
        // catch up with it.
        box.setSelectedItemIndex (0, juce::sendNotificationSync);
        editor->timerCallback();
        ASSERT_EQ (processor.apvts.state[kCurrentPresetName].toString(), box.getItemText (0)) << c.before;
        if (c.selectedBefore < 0)
            box.setSelectedId (0, juce::dontSendNotification);

        editor->stepPreset (c.firstStep);
        // Only the first step's load is run here. The second step's load is still queued when the
        // tick at the next line but one arrives.
        handleQueuedMessages();
        editor->stepPreset (c.secondStep);
        // The tick must not move the box back to the preset that is still loaded, since the newer
        // step is waiting to load.
        editor->timerCallback();
        handleQueuedMessages();
        editor->timerCallback();

        EXPECT_EQ (box.getSelectedItemIndex(), c.selectedAfter) << c.before;
        EXPECT_EQ (processor.apvts.state[kCurrentPresetName].toString(), box.getItemText (c.selectedAfter)) << c.before;
    }
}

TEST_F (EditorCommandsTest, APresetThatCannotLoadChangesNothingAndSaysSo)
{
    // The redo entry below and the undo stack's size let the test see whether a failed load
    // touches either history.
    ASSERT_TRUE (processor.presetManager.savePreset ("Doomed", ""));
    editor->refreshPresetList ("Drovak Destructor");
    processor.apvts.state.setProperty (kCurrentPresetName, "Drovak Destructor", nullptr);
    processor.captureUndoSnapshot();
    ASSERT_TRUE (processor.undoState()); // leaves one redo entry that a snapshot would clear
    const auto undoBefore = processor.undoStack.size();

    // The file is removed after the list was built, so selecting "Doomed" points at a preset that
    // can no longer be read.
    processor.presetManager.getPresetDirectory().getChildFile ("Doomed.vexline").deleteFile();
    editor->presetBox.setText ("Doomed", juce::sendNotificationSync);

    EXPECT_EQ (processor.undoStack.size(), undoBefore);
    EXPECT_EQ (processor.redoStack.size(), 1u);
    EXPECT_EQ (processor.apvts.state[kCurrentPresetName].toString(), "Drovak Destructor");
    EXPECT_EQ (editor->presetBox.getText(), "Drovak Destructor");
    EXPECT_TRUE (editor->presetBox.getTooltip().contains ("Could not load"));
    // After the failed load the preset list no longer names the missing file.
    EXPECT_EQ (processor.presetManager.listPresets().indexOf ("Doomed"), -1);

    // A good preset loads, takes the snapshot and clears the message.
    editor->presetBox.setText ("Freefall", juce::sendNotificationSync);
    // A successful load adds one undo snapshot and empties the redo stack.
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
    EXPECT_TRUE (processor.redoStack.empty());
    EXPECT_EQ (processor.apvts.state[kCurrentPresetName].toString(), "Freefall");
    EXPECT_FALSE (editor->presetBox.getTooltip().contains ("Could not load"));
}

TEST_F (EditorCommandsTest, APresetTooLargeToReadSaysWhyInTheBox)
{
    const auto file = processor.presetManager.getPresetDirectory().getChildFile ("Padded.vexline");
    juce::String text ("<VexlineState><PARAM id=\"global.dryWet\" value=\"20.0\"/></VexlineState>");
    // The padding makes the file exactly kMaxPresetFileBytes + 1 characters long. The text is
    // ASCII and written below without BOM, so that is also its size in bytes: one byte over the
    // limit.
    text += juce::String::repeatedString (" ", (int) PresetManager::kMaxPresetFileBytes + 1 - text.length());
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    editor->refreshPresetList ({});

    editor->presetBox.setText ("Padded", juce::sendNotificationSync);

    EXPECT_EQ (editor->presetBox.getTooltip(), "Could not load \"Padded\". It is larger than 4 MiB.");
    // The oversized file must not be applied, so its dry/wet of 20 never reaches the parameter.
    EXPECT_NE (processor.apvts.getRawParameterValue ("global.dryWet")->load(), 20.0f);
    file.deleteFile();
}

TEST_F (EditorCommandsTest, UndoKeepsTheWindowsOwnSettings)
{
    processor.captureUndoSnapshot();
    // These window properties change after the snapshot. Undo and redo must leave them as they
    // are, not roll them back.
    processor.apvts.state.setProperty ("uiDarkMode", true, nullptr);
    processor.apvts.state.setProperty ("uiWidth", 1500, nullptr);

    ASSERT_TRUE (processor.undoState());
    EXPECT_TRUE ((bool) processor.apvts.state["uiDarkMode"]);
    EXPECT_EQ ((int) processor.apvts.state["uiWidth"], 1500);

    processor.apvts.state.setProperty ("uiDarkMode", false, nullptr);
    ASSERT_TRUE (processor.redoState());
    EXPECT_FALSE ((bool) processor.apvts.state["uiDarkMode"]);
}

TEST_F (EditorCommandsTest, SavingShowsTheNameTheFileWasWrittenUnder)
{
    editor->promptSavePreset();
    // Leading and trailing spaces and the slash are dropped from the typed name. The file, the box
    // and the current preset name all use "KickSnare".
    answerSaveDialog ("  Kick/Snare ", 1);

    EXPECT_TRUE (processor.presetManager.getPresetDirectory().getChildFile ("KickSnare.vexline").existsAsFile());
    EXPECT_EQ (editor->presetBox.getText(), "KickSnare");
    EXPECT_GE (editor->presetBox.getSelectedItemIndex(), 0);
    EXPECT_EQ (processor.apvts.state[kCurrentPresetName].toString(), "KickSnare");

    editor->promptSavePreset();
    // Cancelling with result 0 writes no file.
    answerSaveDialog ("Never", 0);
    EXPECT_FALSE (processor.presetManager.getPresetDirectory().getChildFile ("Never.vexline").exists());
}

TEST_F (EditorCommandsTest, AFailedSaveKeepsTheDialogOpenAndSaysWhy)
{
    const auto folder = processor.presetManager.getPresetDirectory();
    // A folder with the preset's file name makes that save fail.
    ASSERT_TRUE (folder.getChildFile ("Blocked.vexline").createDirectory());
    editor->refreshPresetList ("Freefall");

    editor->promptSavePreset();

    struct Case
    {
        juce::String name;
        const char* says;
    };

    for (const auto& c :
         { Case { "Blocked", "Could not save \"Blocked\". A folder named \"Blocked.vexline\" is in the way." },
           Case { "   ", "Could not save the preset. The preset needs a name." } })
    {
        // After a failed save, the dialog is open again with the reason in its description and the
        // focus in the name field. The box still shows the preset that was there before.
        answerSaveDialog (c.name, 1);

        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr) << c.name;
        EXPECT_TRUE (dialog->getDescription().contains (c.says)) << dialog->getDescription();
        EXPECT_TRUE (dialog->getTextEditor ("name")->hasKeyboardFocus (false));
        EXPECT_EQ (editor->presetBox.getText(), "Freefall");
    }

    // Another name saves, and the dialog closes.
    answerSaveDialog ("Free", 1);
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_TRUE (folder.getChildFile ("Free.vexline").existsAsFile());
    EXPECT_EQ (editor->presetBox.getText(), "Free");

    // A name too long for a file is saved shortened, as the list shows it.
    const auto kana = juce::String::repeatedString (juce::String::fromUTF8 ("\xe3\x82\xab"), 100);
    editor->promptSavePreset();
    answerSaveDialog (kana, 1);
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (editor->presetBox.getText(), kana.substring (0, 76));
    EXPECT_GE (editor->presetBox.getSelectedItemIndex(), 0);
}

TEST_F (EditorCommandsTest, TheBoxTheArrowsAndTheStarUseTheListedFileWhateverItsName)
{
    const auto folder = processor.presetManager.getPresetDirectory();
    // These names contain a space, a '#' and a ';'. Each file holds its own dry/wet value, so a
    // load of the wrong file shows in the parameter.
    const std::map<juce::String, float> dryWets { { "Kick 2", 30.0f }, { "Kick #2", 70.0f }, { "Fill; short", 50.0f } };

    for (const auto& [name, value] : dryWets)
        ASSERT_TRUE (folder.getChildFile (name + ".vexline")
                         .replaceWithText ("<VexlineState><PARAM id=\"global.dryWet\" value=\"" + juce::String (value)
                                           + "\"/></VexlineState>"));

    editor->refreshPresetList ({});
    auto& box = editor->presetBox;

    for (const auto& [name, value] : dryWets)
    {
        const auto index = processor.presetManager.listPresets().indexOf (name);
        ASSERT_GE (index, 0) << name;
        box.setSelectedItemIndex (index, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (dryWet(), value) << name;
        EXPECT_EQ (processor.apvts.state[kCurrentPresetName].toString(), name);

        // The star is clicked on each loaded preset. Both the favourite list and the star's toggle
        // must follow the name shown, whatever characters it has.
        editor->favouriteButton.triggerClick();
        pump();
        EXPECT_TRUE (processor.presetManager.isFavorite (name)) << name;
        EXPECT_TRUE (editor->favouriteButton.getToggleState()) << name;
    }

    // The arrows step between the two neighbours, each loading its own file.
    const auto listed = processor.presetManager.listPresets();
    const auto first = juce::jmin (listed.indexOf ("Kick 2"), listed.indexOf ("Kick #2"));
    // The two "Kick" presets must sit next to each other in the list for the arrow steps below to
    // move between them.
    ASSERT_EQ (std::abs (listed.indexOf ("Kick 2") - listed.indexOf ("Kick #2")), 1);

    for (const auto& [delta, index] : { std::pair { 1, first + 1 }, std::pair { -1, first } })
    {
        // The selection is placed on the neighbour without loading it, so the step alone decides
        // what loads.
        box.setSelectedItemIndex (index - delta, juce::dontSendNotification);
        editor->stepPreset (delta);
        pump();
        ASSERT_EQ (box.getSelectedItemIndex(), index);
        EXPECT_FLOAT_EQ (dryWet(), dryWets.at (box.getText())) << box.getText();
    }
}

TEST_F (EditorCommandsTest, ASaveAnsweredJustBeforeAHostThreadRestoreIsCarriedOutOnTheRestoredState)
{
    // The restored project shows a copied-in preset whose name a file cannot hold as it stands:
    // saved under that name, its own file is replaced, never "Kick 2", whose name it leads to.
    const auto folder = processor.presetManager.getPresetDirectory();
    ASSERT_TRUE (folder.getChildFile ("Kick 2.vexline")
                     .replaceWithText ("<VexlineState category=\"Drum Fills\"><PARAM id=\"global.dryWet\" "
                                       "value=\"30\"/></VexlineState>"));
    ASSERT_TRUE (folder.getChildFile ("Kick #2.vexline")
                     .replaceWithText ("<VexlineState><PARAM id=\"global.dryWet\" value=\"70\"/></VexlineState>"));

    KelpwickProcessor project;
    project.apvts.state.setProperty (kCurrentPresetName, "Kick #2", nullptr);
    // The project state names "Kick #2" as its preset and holds a dry/wet of 55. The files hold 70
    // and 30.
    kelpwick::testing::setPlain (project, "global.dryWet", 55.0f);
    juce::MemoryBlock block;
    project.getStateInformation (block);

    processor.apvts.state.setProperty (kCurrentPresetName, "Before", nullptr);
    editor->promptSavePreset();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Kick #2");

    // The user's Save is on its way to the window when the host restores its project.
    dialog->exitModalState (1);
    // The restore runs on another thread and finishes before pump lets the dialog's result run.
    // The save therefore meets the restored state, in which "Kick #2" is the loaded preset.
    std::thread host ([&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
    host.join();
    pump();

    // Saving over the loaded preset under its own name must not raise a replace question. Only the
    // "Kick #2" file takes the restored 55, and "Kick 2" keeps its category and its 30.
    EXPECT_EQ (openDialog(), nullptr) << "asked to replace another preset";
    EXPECT_TRUE (folder.getChildFile ("Kick #2.vexline").loadFileAsString().contains ("55"));
    EXPECT_TRUE (folder.getChildFile ("Kick 2.vexline").loadFileAsString().contains ("Drum Fills"));
    EXPECT_TRUE (folder.getChildFile ("Kick 2.vexline").loadFileAsString().contains ("\"30\""));

    // Any dialog still open is dismissed, and its answer handled, before teardown.
    if (auto* open = openDialog())
        open->exitModalState (0);

    pump();
}

TEST_F (EditorCommandsTest, ASaveDialogOutlivingTheWindowDoesNothing)
{
    editor->promptSavePreset();
    // The window is destroyed while its save dialog is still open. Answering Save afterwards must
    // write nothing.
    editor.reset();
    answerSaveDialog ("Orphan", 1);
    EXPECT_FALSE (processor.presetManager.getPresetDirectory().getChildFile ("Orphan.vexline").exists());
}

TEST_F (EditorCommandsTest, BankCommandsSnapshotAndStopOnlyWhereThey)
{
    auto& bank = processor.bank;
    const int active = bank.activeBank.load();
    // The processor has four banks, so this is always a bank other than the playing one.
    const int other = (active + 1) % 4;

    struct Case
    {
        int bank, action;
        size_t snapshots;
        int stopRequest;
    };
    // The cases run in order and share the clipboard. The copy in the second case is what lets the
    // last paste take a snapshot and stop the engine.
    const Case cases[] = {
        { active, 4, 0, GestureEngine::kNoStop }, // paste with an empty clipboard: nothing at all
        { active, 3, 0, GestureEngine::kNoStop }, // copy takes no snapshot
        { other, 1, 1, GestureEngine::kNoStop }, // another bank: the playing Gesture is left alone
        { other, 2, 1, GestureEngine::kNoStop },   { active, 1, 1, GestureEngine::kStopAll },
        { active, 4, 1, GestureEngine::kStopAll }, // the clipboard holds a bank now
    };

    for (const auto& c : cases)
    {
        // Both the undo history and the stop request are reset before each action, so each case
        // measures only its own effect.
        processor.undoStack.clear();
        processor.engine.stopRequest.store (GestureEngine::kNoStop);
        editor->performBankAction (c.bank, c.action);
        EXPECT_EQ (processor.undoStack.size(), c.snapshots) << c.bank << " " << c.action;
        EXPECT_EQ (processor.engine.stopRequest.load(), c.stopRequest) << c.bank << " " << c.action;
    }
}

TEST (MappingDescription, NamesControllersAndNotes)
{
    // 164 lies past the controller range 0..127 and is described as a note.
    EXPECT_EQ (mappingDescription (64), "CC 64");
    EXPECT_EQ (mappingDescription (0), "CC 0");
    EXPECT_EQ (mappingDescription (164), "Note C1");
}
} // namespace

namespace
{
// Collects the text of every menu item except separators, or only the enabled ones when
// enabledOnly is set. Menus can then be compared as plain string lists.
juce::StringArray itemTexts (const juce::PopupMenu& menu, bool enabledOnly = false)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator && (! enabledOnly || it.getItem().isEnabled))
            texts.add (it.getItem().text);
    return texts;
}

TEST_F (EditorCommandsTest, MenusOfferWhatTheStateAllows)
{
    auto& p = processor;
    {
        const auto bankMenu = editor->createBankMenu (1);
        EXPECT_EQ (itemTexts (bankMenu), juce::StringArray ({ "Bank 2", "Regenerate", "Clear", "Copy", "Paste",
                                                              "MIDI Learn (controller or note)" }));
        // With an empty clipboard, Paste is listed but disabled.
        EXPECT_FALSE (itemTexts (bankMenu, true).contains ("Paste"));
    }

    p.bank.copyBankToClipboard (0);
    p.macroCC[9].store (164);
    // A learn is pending now, so the menus must offer to cancel it. The macro assignment of 164
    // must show as a note.
    p.midiLearnTarget.store (3);
    {
        const auto bankMenu = editor->createBankMenu (1);
        EXPECT_TRUE (itemTexts (bankMenu, true).contains ("Paste"));
        EXPECT_TRUE (itemTexts (bankMenu).contains ("Remove assignment (Note C1)"));
        EXPECT_TRUE (itemTexts (bankMenu).contains ("Cancel ongoing learn"));
    }

    p.macroCC[5].store (64);
    EXPECT_EQ (
        itemTexts (editor->createMacroLearnMenu (5)),
        juce::StringArray ({ "MIDI Learn (controller or note)", "Remove assignment (CC 64)", "Cancel ongoing learn" }));

    // Removing the assignment sets the macro's mapping to −1. Learn stores the macro as the learn
    // target, and cancel sets the target back to −1.
    editor->applyLearnMenuChoice (5, KelpwickEditor::removeAssignmentChoice);
    EXPECT_EQ (p.macroCC[5].load(), -1);
    editor->applyLearnMenuChoice (6, KelpwickEditor::learnChoice);
    EXPECT_EQ (p.midiLearnTarget.load(), 6);
    editor->applyLearnMenuChoice (6, KelpwickEditor::cancelLearnChoice);
    EXPECT_EQ (p.midiLearnTarget.load(), -1);
    // With no assignment and no pending learn, only the learn entry is left.
    EXPECT_EQ (itemTexts (editor->createMacroLearnMenu (5)), juce::StringArray ({ "MIDI Learn (controller or note)" }));
}
} // namespace

namespace
{
/** The dry/wet value a preset file holds, or -1 when it holds none. */
float storedDryWet (const juce::File& file)
{
    // Returns the value of the first PARAM whose id is "global.dryWet". A file that does not parse
    // also gives −1.
    if (auto xml = juce::XmlDocument::parse (file))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "global.dryWet")
                return (float) param->getDoubleAttribute ("value");
    return -1.0f;
}

// The save dialog is told apart by its "name" text field.
bool isSaveDialog (juce::AlertWindow* dialog) { return dialog != nullptr && dialog->getTextEditor ("name") != nullptr; }

bool isReplaceQuestion (juce::AlertWindow* dialog)
{
    // The replace question has no name field and is told apart by its window name.
    return dialog != nullptr && dialog->getTextEditor ("name") == nullptr && dialog->getName() == "Replace Preset";
}
} // namespace

// A save writes the file of the preset the user sees, or asks before it replaces another preset's
// file: "Kick #2" is written as "Kick 2", which is a different preset of the user's.
TEST_F (EditorCommandsTest, SavingNeverReplacesAnotherPresetUnasked)
{
    const auto folder = processor.presetManager.getPresetDirectory();
    const auto kick2 = folder.getChildFile ("Kick 2.vexline");
    const auto kickHash2 = folder.getChildFile ("Kick #2.vexline");

    struct Case
    {
        // Each case gives the loaded preset and the typed name, the answers to any replace
        // questions, and which file gets the new sound. With "Freefall" loaded, typing "Kick #2"
        // asks first: cancelling returns to the save dialog, and a second Save with Replace writes
        // "Kick 2".
        const char* loaded; // the preset in place when SAVE is clicked
        const char* typed; // the name in the dialog when Save is pressed
        std::vector<int> asked; // the answers to each replace question (1 replace, 0 cancel); none: no question
        const char* written; // the file that gets the new sound (nullptr: none)
    };

    for (const auto& c :
         { Case { "Kick #2", "Kick #2", {}, "Kick #2" }, Case { "Freefall", "Kick #2", { 0 }, nullptr },
           Case { "Freefall", "Kick #2", { 0, 1 }, "Kick 2" }, Case { "Kick #2", "Kick 2", {}, "Kick 2" },
           Case { "Freefall", "Kick 2", {}, "Kick 2" }, Case { "Kick 2", "Kick 2", {}, "Kick 2" } })
    {
        const auto label = juce::String (c.loaded) + " -> " + c.typed;
        // Both files are rewritten for every case, so one case's save cannot leak into the next.
        ASSERT_TRUE (kick2.replaceWithText (
            "<VexlineState presetCategory=\"Drum Fills\"><PARAM id=\"global.dryWet\" value=\"30\"/></VexlineState>"));
        ASSERT_TRUE (
            kickHash2.replaceWithText ("<VexlineState><PARAM id=\"global.dryWet\" value=\"70\"/></VexlineState>"));
        const auto kick2Before = kick2.loadFileAsString();
        const auto kickHash2Before = kickHash2.loadFileAsString();

        editor->refreshPresetList ({});
        editor->presetBox.setText (c.loaded, juce::sendNotificationSync);
        ASSERT_EQ (processor.apvts.state[kCurrentPresetName].toString(), c.loaded) << label;
        // Sets the normalised value 0.55 and reads back the plain value. That plain value is what
        // the written file must store.
        processor.apvts.getParameter ("global.dryWet")->setValueNotifyingHost (0.55f);
        const auto newDryWet = dryWet();

        editor->promptSavePreset();
        ASSERT_TRUE (isSaveDialog (openDialog())) << label;
        // The save dialog opens filled in with the loaded preset's name.
        EXPECT_EQ (openDialog()->getTextEditorContents ("name"), c.loaded) << label;
        answerSaveDialog (c.typed, 1);

        for (size_t i = 0; i < c.asked.size(); ++i)
        {
            const auto answer = c.asked[i];
            ASSERT_TRUE (isReplaceQuestion (openDialog())) << label;
            openDialog()->exitModalState (answer);
            pump();
            if (answer == 0)
            {
                // Back in the save dialog, with the name as typed.
                ASSERT_TRUE (isSaveDialog (openDialog())) << label;
                EXPECT_EQ (openDialog()->getTextEditorContents ("name"), c.typed) << label;
                // If another answer follows, Save is pressed again with the same name to bring the
                // next question.
                if (i + 1 < c.asked.size())
                    answerSaveDialog (c.typed, 1);
            }
        }

        // When no file is to be written, the save dialog left open is cancelled.
        if (c.written == nullptr)
        {
            ASSERT_TRUE (isSaveDialog (openDialog())) << label;
            answerSaveDialog (c.typed, 0);
        }
        EXPECT_EQ (openDialog(), nullptr) << label;

        const auto written = juce::String (c.written == nullptr ? "" : c.written);
        // The file named as written must hold the new dry/wet within 1e-3. The other must be
        // byte-for-byte what it was before the save.
        for (const auto& [file, before] :
             { std::pair { kick2, kick2Before }, std::pair { kickHash2, kickHash2Before } })
        {
            if (file.getFileNameWithoutExtension() == written)
            {
                EXPECT_NEAR (storedDryWet (file), newDryWet, 1.0e-3f) << label << ": " << file.getFileName();
            }
            else
            {
                EXPECT_EQ (file.loadFileAsString(), before) << label << ": " << file.getFileName();
            }
        }
        if (c.written != nullptr)
        {
            EXPECT_EQ (editor->presetBox.getText(), written) << label;
        }
    }
}

// The star beside the box follows the favourites, whoever marks them: a star clicked in the browser
// on the preset shown lights it at once.
TEST_F (EditorCommandsTest, TheStarFollowsAFavouriteMarkedInTheBrowser)
{
    editor->refreshPresetList ("Freefall");
    ASSERT_FALSE (editor->favouriteButton.getToggleState());

    // Opening the browser is posted through the queue, hence the pump before its rows are read.
    editor->browseButton.triggerClick();
    pump();
    auto& browser = editor->presetBrowser;
    const auto row = browser.getShownPresets().indexOf ("Freefall");
    ASSERT_GE (row, 0);

    // Sends a click at x 10, y 5 to the row showing "Freefall". The test treats that spot as the
    // row's star, so each call toggles the favourite.
    const auto clickStar = [&]
    {
        const juce::Point<float> at (10.0f, 5.0f);
        const auto now = juce::Time::getCurrentTime();
        browser.listBoxItemClicked (row, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                                           1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &browser.list, &browser.list,
                                                           now, at, now, 1, false));
    };

    clickStar();
    EXPECT_TRUE (processor.presetManager.isFavorite ("Freefall"));
    EXPECT_TRUE (editor->favouriteButton.getToggleState());
    clickStar();
    EXPECT_FALSE (processor.presetManager.isFavorite ("Freefall"));
    EXPECT_FALSE (editor->favouriteButton.getToggleState());
}

// Tooltips promise only shortcuts the window has: the Ctrl shortcuts over a pad, no plain Backspace
// and no Alt-click.
TEST_F (EditorCommandsTest, TooltipsNameOnlyShortcutsThatExist)
{
    const juce::StringArray shortcuts { "Ctrl+R", "Ctrl+Backspace", "Ctrl+C", "Ctrl+V" };

    // Walks the whole component tree and checks each tooltip. Every "Ctrl+" mention is cut at the
    // next space and stripped of trailing ",.;)", so "Ctrl+V)." is read as "Ctrl+V", and must be
    // one of the four listed shortcuts.
    std::function<void (juce::Component&)> check = [&] (juce::Component& c)
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        {
            const auto tip = client->getTooltip();
            EXPECT_FALSE (tip.containsIgnoreCase ("Alt +") || tip.containsIgnoreCase ("Alt+")) << tip;
            EXPECT_FALSE (tip.containsIgnoreCase ("Backspace key")) << tip;
            for (auto at = tip.indexOf ("Ctrl+"); at >= 0; at = tip.indexOf (at + 1, "Ctrl+"))
            {
                const auto named =
                    tip.substring (at).upToFirstOccurrenceOf (" ", false, false).trimCharactersAtEnd (",.;)");
                EXPECT_TRUE (shortcuts.contains (named)) << named << " in: " << tip;
            }
        }
        for (auto* child : c.getChildren())
            check (*child);
    };
    check (*editor);
    // The clear button's tooltip must still name its shortcut, so the walk above does not pass
    // just because no tooltip mentions Ctrl.
    EXPECT_TRUE (editor->clearButton.getTooltip().contains ("Ctrl+Backspace"));
}
