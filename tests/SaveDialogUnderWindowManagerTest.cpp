// The preset save dialog driven as a person drives it: a window manager on the display, a click on
// SAVE, the pointer left where a hand leaves it, a name typed and Return, all through the X server
// (XTEST). Nothing here gives the dialog the focus: whatever the window manager and the program do
// is what the keys meet. Skipped without a display, and without openbox for the cases that need one.
#include "XTestInput.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <utility>

// Last: the X headers define macros (None, Success, Bool) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
/** A window manager on the display for as long as this lives: the one already running, or openbox
    started here (and stopped again) when none runs. */
class WindowManager
{
public:
    WindowManager()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr || isRunning())
            return;

        if (openbox.start (juce::StringArray { "openbox", "--sm-disable" }, 0))
            for (int i = 0; i < 250 && ! isRunning(); ++i)
                juce::Thread::sleep (20);
    }

    ~WindowManager()
    {
        if (openbox.isRunning())
        {
            openbox.kill();
            openbox.waitForProcessToFinish (2000);
        }
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** Whether a window manager announces itself on the root window. */
    bool isRunning() const
    {
        if (display == nullptr)
            return false;

        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW,
                                               &type, &format, &count, &after, &data)
                               == Success
                           && type == XA_WINDOW && count == 1;
        if (data != nullptr)
            XFree (data);
        return found;
    }

private:
    Display* display = nullptr;
    juce::ChildProcess openbox;
};

enum class WindowKind
{
    standalone, // a top-level window of its own, framed by the window manager
    embedded // inside a host's window, as a plug-in editor is
};

enum class Pointer
{
    leftOnSave,
    movedOntoTheDialog,
    outsideBothWindows
};

const char* describe (WindowKind w) { return w == WindowKind::standalone ? "standalone" : "embedded"; }

const char* describe (Pointer p)
{
    switch (p)
    {
        case Pointer::leftOnSave:
            return "pointer left on SAVE";
        case Pointer::movedOntoTheDialog:
            return "pointer moved onto the dialog";
        default:
            return "pointer outside both windows";
    }
}

class SaveDialogUnderWindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "no X display with the XTEST extension";
        if (! windowManager.isRunning())
            GTEST_SKIP() << "no window manager on the display and openbox could not be started";

        installQuietXErrorHandler();
        folder = processor.presetManager.getPresetDirectory();
        ASSERT_TRUE (processor.presetManager.savePreset (kShown, "Drum Fills"));
        shownBytes = presetFile (kShown).loadFileAsString();
    }

    void TearDown() override
    {
        closeDialog();
        editor.reset();
        if (hostWindow != 0)
            input.closePlainWindow (hostWindow);
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    void openEditor (WindowKind kind)
    {
        editor = std::make_unique<KelpwickEditor> (processor);

        if (kind == WindowKind::embedded)
        {
            hostWindow = input.openPlainWindow ({ 40, 40, editor->getWidth(), editor->getHeight() });
            ASSERT_NE (hostWindow, 0u);
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow);
        }
        else
        {
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        }

        editor->setVisible (true);
        ASSERT_TRUE (waitUntil ([this] { return editor->isShowing() && isViewable (*editor); }));
        pumpMessages (300);
    }

    bool isViewable (juce::Component& c)
    {
        auto* peer = c.getPeer();
        if (peer == nullptr)
            return false;

        auto* display = XOpenDisplay (nullptr);
        XWindowAttributes attributes {};
        const bool viewable =
            XGetWindowAttributes (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), &attributes)
                != 0
            && attributes.map_state == IsViewable;
        XCloseDisplay (display);
        return viewable;
    }

    /** Where a control of the window lies on the screen, as the server places the window: a window
        manager frames and moves the host's window, and the framework learns of it only later. */
    juce::Point<int> onScreen (juce::Component& control, juce::Point<int> offsetFromCentre = {})
    {
        auto* display = XOpenDisplay (nullptr);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, (::Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle(),
                               DefaultRootWindow (display), 0, 0, &x, &y, &child);
        XCloseDisplay (display);
        return juce::Point<int> (x, y) + editor->getLocalArea (&control, control.getLocalBounds()).getCentre()
               + offsetFromCentre;
    }

    static juce::AlertWindow* openDialog()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    static void closeDialog()
    {
        for (int i = 0; i < 4 && juce::Component::getCurrentlyModalComponent() != nullptr; ++i)
        {
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
            pumpMessages (50);
        }
    }

    void tap (unsigned long key)
    {
        input.pressKey (key);
        input.releaseKey (key);
    }

    juce::File presetFile (const juce::String& name) const { return folder.getChildFile (name + ".vexline"); }

    /** One try: SAVE clicked with the shown preset in the box, the pointer put where the case says, a
        moment's pause, a name typed and Return. Returns what went wrong, empty when nothing did. */
    juce::String saveByKeyboard (Pointer pointer, const juce::String& name, int pauseMs)
    {
        editor->refreshPresetList (kShown);
        input.moveTo (onScreen (editor->saveButton));
        pumpMessages (80);
        const auto dialogShows = [this] { return openDialog() != nullptr && isViewable (*openDialog()); };

        // What is tried here is the keyboard. Under a window manager a click on SAVE just after the last
        // dialog closed is now and then not delivered (the pointer's window is being refocused): a
        // person clicks again, and so does this.
        for (int click = 0; click < 2 && ! dialogShows(); ++click)
        {
            input.pressButton();
            input.releaseButton();
            waitUntil (dialogShows, {}, 2500);
        }

        if (! dialogShows())
            return "no dialog";

        if (pointer == Pointer::movedOntoTheDialog)
            input.moveTo (openDialog()->getScreenBounds().getCentre().translated (0, -20));
        else if (pointer == Pointer::outsideBothWindows)
            input.moveTo (onScreen (*editor, { 0, editor->getHeight() / 2 + 60 }));

        // A person sees the dialog before typing: the window manager and the program have had their turn.
        pumpMessages (pauseMs);

        for (auto c : name)
            tap ((unsigned long) c);
        tap (XK_Return);

        const auto written = presetFile (name);
        waitUntil ([&] { return written.existsAsFile() && openDialog() == nullptr; }, {}, 2000);
        pumpMessages (30);

        juce::String problem;
        if (! written.existsAsFile())
            problem << "\"" << name << "\" was not written (the box shows \"" << editor->presetBox.getText() << "\"); ";
        if (presetFile (kShown).loadFileAsString() != shownBytes)
        {
            problem << "\"" << kShown << "\" was overwritten; ";
            presetFile (kShown).replaceWithText (shownBytes);
        }
        if (openDialog() != nullptr)
        {
            problem << "the dialog stayed open showing \"" << openDialog()->getTextEditorContents ("name") << "\"; ";
            closeDialog();
        }
        return problem;
    }

    static constexpr const char* kShown = "Abc";

    XTestInput input;
    WindowManager windowManager;
    KelpwickProcessor processor;
    std::unique_ptr<KelpwickEditor> editor;
    unsigned long hostWindow = 0;
    juce::File folder;
    juce::String shownBytes;
};

// The name field owns the keyboard from the moment the dialog shows, wherever the pointer is and
// whatever the window's own hover focus does meanwhile; the race is caught by trying each case often.
TEST_F (SaveDialogUnderWindowManager, ATypedNameIsSavedWhereverThePointerIs)
{
    constexpr int kTries = 20;
    juce::StringArray failures;

    for (const auto window : { WindowKind::standalone, WindowKind::embedded })
    {
        openEditor (window);
        if (HasFatalFailure())
            return;

        for (const auto pointer : { Pointer::leftOnSave, Pointer::movedOntoTheDialog, Pointer::outsideBothWindows })
        {
            int failed = 0;
            juce::String firstProblem;

            for (int t = 0; t < kTries; ++t)
            {
                const juce::String name =
                    juce::String ("n") + (char) ('a' + (int) pointer) + (char) ('a' + (int) window) + (char) ('a' + t);
                const auto problem = saveByKeyboard (pointer, name, 60 + (t % 4) * 80);
                if (problem.isNotEmpty() && failed++ == 0)
                    firstProblem = "try " + juce::String (t + 1) + ": " + problem;
            }

            if (failed > 0)
                failures.add (juce::String (describe (window)) + ", " + describe (pointer) + ": "
                              + juce::String (failed) + " of " + juce::String (kTries)
                              + " failed, first: " + firstProblem);
        }

        editor.reset();
        if (hostWindow != 0)
            input.closePlainWindow (std::exchange (hostWindow, 0ul));
        pumpMessages (100);
    }

    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
}

// Return saves from whichever field of the dialog holds the focus: with the category box focused it
// saves, with that category, rather than opening the box's list.
TEST_F (SaveDialogUnderWindowManager, ReturnInTheCategoryBoxSaves)
{
    openEditor (WindowKind::standalone);
    ASSERT_FALSE (HasFatalFailure());

    editor->refreshPresetList (kShown);
    input.moveTo (onScreen (editor->saveButton));
    pumpMessages (80);
    input.pressButton();
    input.releaseButton();
    ASSERT_TRUE (waitUntil ([this] { return openDialog() != nullptr && isViewable (*openDialog()); }));
    pumpMessages (200);

    // A click into the name field first: only the category box's Return is at stake here.
    input.moveTo (openDialog()->getTextEditor ("name")->getScreenBounds().getCentre());
    input.pressButton();
    input.releaseButton();
    pumpMessages (100);
    tap (XK_End);
    for (int i = 0; i < 3; ++i)
        tap (XK_BackSpace);

    for (auto c : juce::String ("catsave"))
        tap ((unsigned long) c);
    pumpMessages (100);
    // Tab to the category box, Down to the first category, Return.
    tap (XK_Tab);
    pumpMessages (100);
    ASSERT_NE (openDialog(), nullptr);
    auto* box = openDialog()->getComboBoxComponent ("category");
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (waitUntil ([box] { return box->hasKeyboardFocus (true); }));
    tap (XK_Down);
    pumpMessages (100);
    ASSERT_EQ (box->getSelectedItemIndex(), 1);
    // Held as a finger holds it: the dialog's Save button answers Return as the key comes up, and by then
    // a list opened on the key going down has taken the keys.
    input.pressKey (XK_Return);
    pumpMessages (150);
    input.releaseKey (XK_Return);

    EXPECT_TRUE (waitUntil ([this] { return presetFile ("catsave").existsAsFile() && openDialog() == nullptr; }));
    EXPECT_EQ (processor.presetManager.getPresetCategory ("catsave"), PresetManager::kCategories[0]);
    EXPECT_EQ (presetFile (kShown).loadFileAsString(), shownBytes);
}

// The question before replacing a preset whose file the typed name leads to is answered from the
// keyboard as the save dialog is, however often the two windows take turns: Escape goes back to the
// dialog with the typed name, Return asks again, Escape in the dialog closes it and writes nothing,
// Return in the question replaces. Each key is pressed once, as a person presses it, and nothing
// gives either window the focus.
TEST_F (SaveDialogUnderWindowManager, TheReplaceQuestionAndTheDialogAnswerEveryKeyAsPressed)
{
    openEditor (WindowKind::standalone);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (processor.presetManager.savePreset ("k2", "Ambient"));
    const auto otherBytes = presetFile ("k2").loadFileAsString();

    const auto showing = [this] (const char* title)
    { return openDialog() != nullptr && openDialog()->getName() == title && isViewable (*openDialog()); };
    // Held as a finger holds a key: what the key going down opens is on screen before it comes up.
    const auto press = [this] (unsigned long key)
    {
        input.pressKey (key);
        pumpMessages (120);
        input.releaseKey (key);
        pumpMessages (400);
    };
    const auto type = [this] (const juce::String& text)
    {
        for (auto c : text)
            tap ((unsigned long) c);
        pumpMessages (200);
    };
    const auto clickSave = [&]
    {
        editor->refreshPresetList (kShown);
        input.moveTo (onScreen (editor->saveButton));
        pumpMessages (80);
        for (int click = 0; click < 2 && ! showing ("Save Preset"); ++click)
        {
            input.pressButton();
            input.releaseButton();
            waitUntil ([&] { return showing ("Save Preset"); }, {}, 2500);
        }
        pumpMessages (300);
    };

    clickSave();
    ASSERT_TRUE (showing ("Save Preset"));
    type ("k;2");
    press (XK_Return);
    ASSERT_TRUE (showing ("Replace Preset")) << "Return in the dialog asked nothing";

    press (XK_Escape);
    ASSERT_TRUE (showing ("Save Preset")) << "Escape in the question did not go back to the dialog";
    EXPECT_EQ (openDialog()->getTextEditorContents ("name"), "k;2");

    press (XK_Return);
    ASSERT_TRUE (showing ("Replace Preset")) << "Return in the dialog brought no question back";
    press (XK_Escape);
    ASSERT_TRUE (showing ("Save Preset")) << "Escape in the question did not go back to the dialog";

    // Escape in the dialog cancels: the name typed there is not saved.
    type ("qz");
    press (XK_Escape);
    EXPECT_EQ (openDialog(), nullptr) << "Escape left the dialog open";
    EXPECT_FALSE (presetFile ("qz").existsAsFile()) << "Escape saved the typed name";
    EXPECT_EQ (presetFile ("k2").loadFileAsString(), otherBytes);
    closeDialog();

    clickSave();
    ASSERT_TRUE (showing ("Save Preset"));
    type ("k;2");
    press (XK_Return);
    ASSERT_TRUE (showing ("Replace Preset")) << "Return in the dialog asked nothing";
    press (XK_Return);
    EXPECT_EQ (openDialog(), nullptr) << "Return left the question open";
    EXPECT_NE (presetFile ("k2").loadFileAsString(), otherBytes) << "Return in the question did not replace";
    EXPECT_EQ (presetFile (kShown).loadFileAsString(), shownBytes);
}
// Under a window manager the keyboard comes back to the window as the dialog closes: a pad's letter
// typed into the name and still held as Return goes down plays nothing, as another key or it comes up.
TEST_F (SaveDialogUnderWindowManager, ALetterStillHeldAsTheDialogClosesPlaysNoPad)
{
    processor.prepareToPlay (48000.0, 256);
    for (const auto& [id, index] :
         { std::pair { "global.quantize", 0.0f }, std::pair { "global.gestureLength", 7.0f } })
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (index));
    }
    juce::AudioBuffer<float> buffer (2, 256);
    const auto play = [&]
    {
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);
    };
    const auto started = [this]
    { return (unsigned long long) processor.engine.voices[0].triggerCount + processor.engine.voices[1].triggerCount; };

    openEditor (WindowKind::standalone);
    ASSERT_FALSE (HasFatalFailure());
    input.moveTo (onScreen (editor->saveButton));
    pumpMessages (80);
    const auto dialogShows = [this] { return openDialog() != nullptr && isViewable (*openDialog()); };
    for (int click = 0; click < 2 && ! dialogShows(); ++click)
    {
        input.pressButton();
        input.releaseButton();
        waitUntil (dialogShows, play, 2500);
    }
    ASSERT_TRUE (dialogShows());
    pumpMessages (200);
    const auto startedBefore = started();
    const auto selectedBefore = processor.bank.selectedSlot.load();

    tap (XK_q);
    input.pressKey (XK_z);
    ASSERT_TRUE (waitUntil ([] { return openDialog()->getTextEditorContents ("name") == "qz"; }, play))
        << "the name field reads \"" << openDialog()->getTextEditorContents ("name") << "\"";
    tap (XK_Return);
    ASSERT_TRUE (waitUntil ([] { return openDialog() == nullptr; }, play));
    ASSERT_TRUE (waitUntil ([this] { return editor->hasKeyboardFocus (true); }, play));
    tap (XK_n);
    pumpMessages (150);
    input.releaseKey (XK_z);
    pumpMessages (150);
    for (int i = 0; i < 8; ++i)
        play();

    EXPECT_TRUE (presetFile ("qz").existsAsFile());
    EXPECT_EQ (started(), startedBefore) << "a letter typed into the dialog played a pad";
    EXPECT_EQ (processor.bank.selectedSlot.load(), selectedBefore);
    processor.releaseResources();
}
} // namespace
