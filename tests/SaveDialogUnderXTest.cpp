// The preset save dialog on a real X display, answered with real keys (XTEST): it opens from the
// SAVE button ready for typing. Skipped without a display.
#include "XTestInput.h"
#include "editor/PluginEditor.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace
{
class SaveDialogUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "no X display with the XTEST extension";

        editor = std::make_unique<KelpwickEditor> (processor);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        input.focusWindowOf (*editor);
        pumpMessages (200);

        // The box shows a preset, whose name the dialog offers.
        editor->refreshPresetList ("Freefall");
    }

    void TearDown() override
    {
        if (auto* dialog = openDialog())
            dialog->exitModalState (0);

        pumpMessages (50);
        editor.reset();
        processor.presetManager.getPresetDirectory().deleteRecursively();
    }

    static juce::AlertWindow* openDialog()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    /** Clicks SAVE and gives the dialog's window the focus, as a window manager gives it to a new window. */
    juce::AlertWindow* clickSave()
    {
        input.moveTo (editor->saveButton.getScreenBounds().getCentre());
        input.pressButton();
        input.releaseButton();

        if (! waitUntil ([] { return openDialog() != nullptr && openDialog()->isShowing(); }))
            return nullptr;

        input.focusWindowOf (*openDialog());
        pumpMessages (100);
        return openDialog();
    }

    void type (std::initializer_list<unsigned long> keys)
    {
        for (const auto key : keys)
        {
            input.pressKey (key);
            input.releaseKey (key);
        }
    }

    juce::File presetFile (const char* name) const
    {
        return processor.presetManager.getPresetDirectory().getChildFile (juce::String (name) + ".vexline");
    }

    XTestInput input;
    KelpwickProcessor processor;
    std::unique_ptr<KelpwickEditor> editor;
};

TEST_F (SaveDialogUnderX, TypingANameAndReturnSavesItEscapeCancels)
{
    auto* dialog = clickSave();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->getTextEditor ("name")->hasKeyboardFocus (false));

    // The offered name is selected: what is typed replaces it.
    type ({ XK_k, XK_i, XK_t, XK_Return });
    EXPECT_TRUE (waitUntil ([this] { return presetFile ("kit").existsAsFile(); }));
    EXPECT_TRUE (waitUntil ([] { return openDialog() == nullptr; }));
    EXPECT_EQ (editor->presetBox.getText(), "kit");

    ASSERT_NE (clickSave(), nullptr);
    type ({ XK_g, XK_o, XK_n, XK_e, XK_Escape });
    EXPECT_TRUE (waitUntil ([] { return openDialog() == nullptr; }));
    EXPECT_FALSE (presetFile ("gone").exists());
    EXPECT_EQ (editor->presetBox.getText(), "kit");
}

TEST_F (SaveDialogUnderX, AfterAFailedSaveTheDialogSaysWhyAndTheNameCanBeMended)
{
    ASSERT_TRUE (presetFile ("blocked").createDirectory());

    ASSERT_NE (clickSave(), nullptr);
    type ({ XK_b, XK_l, XK_o, XK_c, XK_k, XK_e, XK_d, XK_Return });
    ASSERT_TRUE (
        waitUntil ([] { return openDialog() != nullptr && openDialog()->getDescription().contains ("in the way"); }));

    // The name is offered selected again: an arrow key keeps it to be mended.
    type ({ XK_End, XK_2, XK_Return });
    EXPECT_TRUE (waitUntil ([this] { return presetFile ("blocked2").existsAsFile(); }));
    EXPECT_TRUE (waitUntil ([] { return openDialog() == nullptr; }));
    EXPECT_EQ (editor->presetBox.getText(), "blocked2");
}
} // namespace
