// The window's menus and dialogs as they open, and the tempo screen while a MIDI learn waits.
#include "Shots.h"

#include "editor/PluginEditor.h"

namespace
{
struct EditorScene
{
    explicit EditorScene (bool dark = false)
    {
        processor.apvts.state.setProperty ("uiDarkMode", dark, nullptr);
        editor = std::make_unique<KelpwickEditor> (processor);
    }

    KelpwickProcessor processor;
    std::unique_ptr<KelpwickEditor> editor;
};

juce::Image bankMenu()
{
    EditorScene scene;
    scene.processor.bank.copyBankToClipboard (0);
    scene.processor.macroCC[9].store (64);
    scene.processor.midiLearnTarget.store (2);
    auto menu = scene.editor->createBankMenu (1);
    menu.setLookAndFeel (&scene.editor->menuLookAndFeel);
    return vx::shots::snapshotOpenMenu (menu);
}

juce::Image learnMenu()
{
    EditorScene scene;
    scene.processor.macroCC[5].store (128 + 48);
    return vx::shots::snapshotOpenMenu (scene.editor->createMacroLearnMenu (5));
}

/** The save dialog as it opens, or as it stays after a save that failed (a folder in the way of
    the preset's file). */
juce::Image saveDialog (bool dark, bool failed)
{
    EditorScene scene (dark);

    // A name no file has yet, so that no preset of the user's is ever written over.
    const auto blocker =
        scene.processor.presetManager.getPresetDirectory().getNonexistentChildFile ("Tape Sick", ".vexline", false);
    scene.editor->presetBox.setText (blocker.getFileNameWithoutExtension(), juce::dontSendNotification);

    if (failed && ! blocker.createDirectory())
        return {};

    scene.editor->promptSavePreset();

    const auto openDialog = []
    { return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)); };

    if (failed)
    {
        if (auto* dialog = openDialog())
            dialog->exitModalState (1);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::Image shot;
    if (auto* dialog = openDialog())
    {
        shot = vx::shots::snapshot (*dialog, 2.0f);
        dialog->exitModalState (0);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    if (failed)
        blocker.deleteFile();

    return shot;
}

/** The question a save asks before it replaces another preset's file: a name typed with a "#" that
    a file name cannot hold lands on a preset that exists. */
juce::Image replaceQuestion (bool dark)
{
    EditorScene scene (dark);

    // A name no file has yet, so that no preset of the user's is ever written over.
    const auto existing =
        scene.processor.presetManager.getPresetDirectory().getNonexistentChildFile ("Tape Sick 2", ".vexline", false);
    if (! existing.replaceWithText ("<VexlineState/>"))
        return {};

    const auto openDialog = []
    { return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)); };

    scene.editor->promptSavePreset();
    if (auto* dialog = openDialog())
    {
        dialog->getTextEditor ("name")->setText (
            existing.getFileNameWithoutExtension().replaceFirstOccurrenceOf (" 2", " #2"));
        dialog->exitModalState (1);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::Image shot;
    if (auto* question = openDialog(); question != nullptr && question->getTextEditor ("name") == nullptr)
        shot = vx::shots::snapshot (*question, 2.0f);

    for (int i = 0; i < 3 && openDialog() != nullptr; ++i)
    {
        openDialog()->exitModalState (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    existing.deleteFile();
    return shot;
}

juce::Image tempoScreenLearning (bool dark)
{
    EditorScene scene (dark);
    scene.processor.midiLearnTarget.store (0);
    scene.editor->timerCallback();
    auto& tempo = scene.editor->tempoLabel;
    const auto area = scene.editor->getLocalArea (&tempo, tempo.getLocalBounds()).expanded (60, 16);
    return scene.editor->createComponentSnapshot (area, true, 3.0f);
}
} // namespace

KELPWICK_SHOT (command_bank_menu) { return bankMenu(); }
KELPWICK_SHOT (command_learn_menu) { return learnMenu(); }
KELPWICK_SHOT (command_save_dialog) { return saveDialog (false, false); }
KELPWICK_SHOT (command_save_dialog_dark) { return saveDialog (true, false); }
KELPWICK_SHOT (command_save_dialog_failed) { return saveDialog (false, true); }
KELPWICK_SHOT (command_save_dialog_failed_dark) { return saveDialog (true, true); }
KELPWICK_SHOT (command_replace_question) { return replaceQuestion (false); }
KELPWICK_SHOT (command_replace_question_dark) { return replaceQuestion (true); }
KELPWICK_SHOT (command_tempo_midi_learn_light) { return tempoScreenLearning (false); }
KELPWICK_SHOT (command_tempo_midi_learn_dark) { return tempoScreenLearning (true); }
