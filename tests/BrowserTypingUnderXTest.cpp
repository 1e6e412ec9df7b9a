// Typing while the preset browser is open, and into the save dialog, with real mouse and key input
// (XTEST) on a real X display: the window on its own, as the standalone application shows it, and inside
// a host's window, as an LV2 host embeds it. The test gives the window no focus: it goes where the clicks
// put it (and where a host takes it), and the pointer stays where the last click left it. Skipped without
// a display.
#include "XTestInput.h"
#include "editor/GesturePad.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "tests/support/GestureStarts.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

enum class Arrangement
{
    ownWindow, // the editor is a window of its own on the desktop
    insideHostWindow, // the editor's window is a child of another client's window
    // ... whose window takes the keyboard to itself as a click goes down in the editor's, as jalv's does
    // (its window manager focuses the host's window, and its toolkit keeps the focus there)
    insideFocusTakingHostWindow
};

/** What an LV2 host's wrapper puts between the host's window and the editor: a window of the plug-in's
    inside the host's. */
class EmbeddedWindow : public juce::Component
{
public:
    EmbeddedWindow (juce::Component& editor, unsigned long hostWindow)
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow);
        setVisible (true);
    }

    ~EmbeddedWindow() override { removeAllChildren(); }
};

class BrowserUnderX : public ::testing::TestWithParam<Arrangement>
{
protected:
    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "no X display with the XTEST extension";

        processor.prepareToPlay (kSampleRate, kBlockSize);
        // Presses start at once and last while held.
        setChoice ("global.quantize", 0);
        setChoice ("global.gestureLength", 7);

        ownedEditor.reset (processor.createEditor());
        editor = dynamic_cast<KelpwickEditor*> (ownedEditor.get());
        ASSERT_NE (editor, nullptr);

        if (GetParam() == Arrangement::ownWindow)
        {
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        else
        {
            hostWindow = input.openPlainWindow ({ 20, 20, editor->getWidth() + 40, editor->getHeight() + 40 });
            ASSERT_NE (hostWindow, 0u);
            embedded = std::make_unique<EmbeddedWindow> (*editor, hostWindow);
        }

        ASSERT_TRUE (waitUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
        pumpMessages (200);
    }

    void TearDown() override
    {
        embedded.reset();
        ownedEditor.reset();
        input.closePlainWindow (hostWindow);
        processor.releaseResources();
    }

    void setChoice (const char* id, int index)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    }

    void play (int blocks = 2)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < kBlockSize; ++s)
                    buffer.setSample (ch, s, 0.25f * std::sin ((float) (sampleCount + s) * 0.05f));
            sampleCount += kBlockSize;
            processor.processBlock (buffer, midi);
        }
    }

    int playingSlot() const { return processor.engine.publishedActiveSlot.load(); }

    bool playsSlot (int slot)
    {
        return waitUntil ([this, slot] { return playingSlot() == slot; }, [this] { play(); });
    }

    /** For what must not happen: the input gets a fair while to have an effect. */
    void handleInputAndPlay (int blocks = 8)
    {
        pumpMessages (150);
        play (blocks);
    }

    unsigned long long gesturesStarted() const
    {
        return kelpwick::testing::GestureStarts::triggersSoFar (processor.engine);
    }

    void click (juce::Component& target)
    {
        input.moveTo (target.getScreenBounds().getCentre());
        pumpMessages (30);
        input.pressButton();
        if (GetParam() == Arrangement::insideFocusTakingHostWindow)
            input.focusWindow (hostWindow);
        input.releaseButton();
    }

    void tap (unsigned long key)
    {
        input.pressKey (key);
        input.releaseKey (key);
    }

    /** A pad clicked as a user does: it plays while held and becomes the selected one. */
    void clickPad (int index)
    {
        auto& pad = editor->gridView.getPad (index);
        click (pad);
        ASSERT_TRUE (
            waitUntil ([this, index] { return processor.bank.selectedSlot.load() == index; }, [this] { play(); }));
        ASSERT_TRUE (playsSlot (-1));
    }

    void clickBrowse()
    {
        click (editor->browseButton);
        ASSERT_TRUE (waitUntil ([this] { return editor->presetBrowser.isShowing(); }, [this] { play (1); }));
    }

    juce::String searchText() const { return editor->presetBrowser.searchBox.getText(); }

    XTestInput input;
    KelpwickProcessor processor;
    KelpwickEditor* editor = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> ownedEditor;
    std::unique_ptr<EmbeddedWindow> embedded;
    unsigned long hostWindow = 0;
    juce::AudioBuffer<float> buffer { 2, kBlockSize };
    int sampleCount = 0;
};

TEST_P (BrowserUnderX, TypingGoesToTheSearchFieldAndEscapeGivesTheKeysBackToThePads)
{
    clickPad (0);
    clickBrowse();
    const auto startedBefore = gesturesStarted();

    // "hul" typed without a pause, each key going down before the one before it comes up: all three are
    // pad keys (pads 10, 11 and 15).
    input.pressKey (XK_h);
    input.pressKey (XK_u);
    input.releaseKey (XK_h);
    input.pressKey (XK_l);
    input.releaseKey (XK_u);
    EXPECT_TRUE (waitUntil ([this] { return searchText() == "hul"; }, [this] { play (1); }))
        << "the search field reads \"" << searchText() << "\"";

    // Escape goes down while the last letter is still held: that letter was typed, it plays nothing when
    // the keys return to the pads, nor as it comes up.
    input.pressKey (XK_Escape);
    input.releaseKey (XK_Escape);
    EXPECT_TRUE (waitUntil ([this] { return ! editor->presetBrowser.isVisible(); }, [this] { play (1); }))
        << "Escape left the browser open";
    handleInputAndPlay();
    input.releaseKey (XK_l);
    handleInputAndPlay();

    EXPECT_EQ (gesturesStarted(), startedBefore) << "a typed key played a pad";
    EXPECT_EQ (playingSlot(), -1);
    EXPECT_EQ (processor.bank.selectedSlot.load(), 0) << "a typed key moved the selection";

    // With the browser closed the keys play the pads again: Y is the key of pad 9.
    input.pressKey (XK_y);
    EXPECT_TRUE (playsSlot (8));
    EXPECT_EQ (processor.bank.selectedSlot.load(), 8);
    input.releaseKey (XK_y);
    EXPECT_TRUE (playsSlot (-1));
}

TEST_P (BrowserUnderX, APadKeyHeldAsTheBrowserOpensLetsItsGestureGoAndCloseGivesTheKeysBack)
{
    clickPad (0);

    // Z is the key of pad 2: held, it plays until the browser opens over the pads.
    input.pressKey (XK_z);
    ASSERT_TRUE (playsSlot (1));
    clickBrowse();
    EXPECT_TRUE (playsSlot (-1)) << "the Gesture of the key held as the browser opened plays on";
    const auto startedBefore = gesturesStarted();
    const auto selectedBefore = processor.bank.selectedSlot.load();
    input.releaseKey (XK_z);
    handleInputAndPlay();
    EXPECT_EQ (gesturesStarted(), startedBefore);

    // Bank and gain keys type too while the browser is open.
    const auto gainBefore = processor.apvts.getRawParameterValue ("global.outputGain")->load();
    tap (XK_x);
    tap (XK_v);
    EXPECT_TRUE (waitUntil ([this] { return searchText() == "xv"; }, [this] { play (1); }));
    handleInputAndPlay();
    EXPECT_EQ (processor.bank.activeBank.load(), 0);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("global.outputGain")->load(), gainBefore);
    EXPECT_EQ (gesturesStarted(), startedBefore);

    // A click into the list (empty: no preset holds "xv") takes the focus from the search field: the
    // typing still goes to the search, and plays no pad.
    auto& list = editor->presetBrowser.list;
    ASSERT_EQ (editor->presetBrowser.getNumRows(), 0);
    click (list);
    ASSERT_TRUE (waitUntil ([&list] { return list.hasKeyboardFocus (true); }, [this] { play (1); }));
    tap (XK_z);
    EXPECT_TRUE (waitUntil ([this] { return searchText() == "xvz"; }, [this] { play (1); }))
        << "the search field reads \"" << searchText() << "\"";
    handleInputAndPlay();
    EXPECT_EQ (gesturesStarted(), startedBefore) << "a key played a pad with the list focused";
    EXPECT_EQ (processor.bank.selectedSlot.load(), selectedBefore);

    click (editor->presetBrowser.closeButton);
    EXPECT_TRUE (waitUntil ([this] { return ! editor->presetBrowser.isVisible(); }, [this] { play (1); }));

    input.pressKey (XK_z);
    EXPECT_TRUE (playsSlot (1));
    input.releaseKey (XK_z);
    EXPECT_TRUE (playsSlot (-1));
}

TEST_P (BrowserUnderX, TheKeyboardComingBackToTheWindowWhileTheBrowserIsOpenGoesToItsSearch)
{
    clickPad (0);
    clickBrowse();

    // The browser leaves the pads' first column uncovered: one of them clicked plays like any pad, and
    // the typing after it still goes to the search.
    auto& pad = editor->gridView.getPad (4);
    ASSERT_FALSE (editor->presetBrowser.getScreenBounds().contains (pad.getScreenBounds().getCentre()));
    clickPad (4);
    const auto startedBefore = gesturesStarted();
    tap (XK_h);
    tap (XK_u);
    EXPECT_TRUE (waitUntil ([this] { return searchText() == "hu"; }, [this] { play (1); }))
        << "the search field reads \"" << searchText() << "\"";

    // A host that hands the keyboard back to the window (jalv does after every click into it) has the
    // framework give it to the window itself, the last control to have it being unknown.
    editor->grabKeyboardFocus();
    EXPECT_TRUE (editor->presetBrowser.searchBox.hasKeyboardFocus (false));
    tap (XK_l);
    EXPECT_TRUE (waitUntil ([this] { return searchText() == "hul"; }, [this] { play (1); }))
        << "the search field reads \"" << searchText() << "\"";

    handleInputAndPlay();
    EXPECT_EQ (gesturesStarted(), startedBefore) << "a typed key played a pad";
    EXPECT_EQ (processor.bank.selectedSlot.load(), 4);
}

// A letter typed into the save dialog and still held as Return or Escape closes it went into the dialog:
// once the window has the keys back it plays no pad, neither as another key comes up nor as it does.
TEST_P (BrowserUnderX, ALetterStillHeldAsTheSaveDialogClosesPlaysNoPad)
{
    clickPad (0);
    const auto folder = processor.presetManager.getPresetDirectory();

    for (const auto closingKey : { (unsigned long) XK_Escape, (unsigned long) XK_Return })
    {
        SCOPED_TRACE (closingKey == XK_Escape ? "Escape" : "Return");
        click (editor->saveButton);
        ASSERT_TRUE (waitUntil (
            [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; },
            [this] { play (1); }));
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        auto* field = dialog->getTextEditor ("name");
        ASSERT_TRUE (waitUntil ([field] { return field->hasKeyboardFocus (false); }, [this] { play (1); }));
        const auto startedBefore = gesturesStarted();

        // "qzx", Z (the key of pad 2) and X (next bank) still down as the closing key goes down and comes up.
        tap (XK_q);
        input.pressKey (XK_z);
        input.pressKey (XK_x);
        ASSERT_TRUE (waitUntil ([field] { return field->getText() == "qzx"; }, [this] { play (1); }));
        tap (closingKey);
        ASSERT_TRUE (
            waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, [this] { play (1); }));
        ASSERT_TRUE (waitUntil ([this] { return editor->hasKeyboardFocus (true); }, [this] { play (1); }));

        // Another key coming up, then Z.
        tap (XK_n);
        handleInputAndPlay();
        input.releaseKey (XK_z);
        input.releaseKey (XK_x);
        handleInputAndPlay();
        EXPECT_EQ (gesturesStarted(), startedBefore) << "a letter typed into the dialog played a pad";
        EXPECT_EQ (processor.bank.activeBank.load(), 0) << "a letter typed into the dialog switched the bank";
        EXPECT_EQ (processor.bank.selectedSlot.load(), 0) << "a letter typed into the dialog moved the selection";
    }
    EXPECT_TRUE (folder.getChildFile ("qzx.vexline").existsAsFile());
    folder.getChildFile ("qzx.vexline").deleteFile();

    // The keys play the pads again.
    input.pressKey (XK_z);
    EXPECT_TRUE (playsSlot (1));
    input.releaseKey (XK_z);
    EXPECT_TRUE (playsSlot (-1));
}

std::string arrangementName (const ::testing::TestParamInfo<Arrangement>& arrangement)
{
    switch (arrangement.param)
    {
        case Arrangement::ownWindow:
            return "OwnWindow";
        case Arrangement::insideHostWindow:
            return "InsideHostWindow";
        case Arrangement::insideFocusTakingHostWindow:
            return "InsideFocusTakingHostWindow";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P (Windows, BrowserUnderX,
                          ::testing::Values (Arrangement::ownWindow, Arrangement::insideHostWindow,
                                             Arrangement::insideFocusTakingHostWindow),
                          arrangementName);
} // namespace
