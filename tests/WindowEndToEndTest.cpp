// The real window on a real X display, played with real mouse and key input (XTEST), and the engine
// checked for what it did. Skipped without a display.
#include "XTestInput.h"
#include "editor/GesturePad.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "support/WindowTestProcessor.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace
{
class WindowEndToEndTest : public kelpwick::testing::WindowTestProcessor<::testing::Test>
{
protected:
    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "no X display with the XTEST extension";

        prepareForHeldPresses();
        editor.reset (processor.createEditor());
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        waitForWindow();
    }

    void TearDown() override
    {
        editor.reset();
        processor.releaseResources();
    }

    void waitForWindow()
    {
        for (int i = 0; i < 50 && (editor->getPeer() == nullptr || ! editor->isShowing()); ++i)
            pumpMessages (20);
        pumpMessages (200);
    }

    GesturePad* findPad (int index)
    {
        GesturePad* found = nullptr;
        std::function<void (juce::Component&)> search = [&] (juce::Component& c)
        {
            if (auto* pad = dynamic_cast<GesturePad*> (&c); pad != nullptr && pad->getIndex() == index)
                found = pad;
            for (auto* child : c.getChildren())
                search (*child);
        };
        search (*editor);
        return found;
    }

    void focusEditor()
    {
        input.focusWindowOf (*editor);
        editor->grabKeyboardFocus();
        EXPECT_TRUE (waitUntil ([this] { return editor->hasKeyboardFocus (true); }));
        pumpMessages (100);
    }

    KelpwickEditor& kelpwickEditor() { return *dynamic_cast<KelpwickEditor*> (editor.get()); }

    static bool menuIsOpen() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }

    enum class PopupClick
    {
        rightButton,
        ctrlLeftButton
    };

    /** A pop-up click as a hand makes it, then Escape: the menu opens and closes having done nothing. */
    void popupClickThenEscape (juce::Component& target, PopupClick kind)
    {
        input.moveTo (target.getScreenBounds().getCentre());
        pumpMessages (30);
        const int button = kind == PopupClick::rightButton ? 3 : 1;
        if (kind == PopupClick::ctrlLeftButton)
            input.pressKey (XK_Control_L);
        input.pressButton (button);
        input.releaseButton (button);
        if (kind == PopupClick::ctrlLeftButton)
            input.releaseKey (XK_Control_L);
        EXPECT_TRUE (waitUntil (menuIsOpen, [this] { play (1); }));
        handleInputAndPlay (2);

        input.pressKey (XK_Escape);
        input.releaseKey (XK_Escape);
        EXPECT_TRUE (waitUntil ([] { return ! menuIsOpen(); }, [this] { play (1); }));
        handleInputAndPlay (4);
    }

    XTestInput input;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (WindowEndToEndTest, AClickedPadPlaysWhileHeldAndStopsOnRelease)
{
    auto* pad = findPad (5);
    ASSERT_NE (pad, nullptr);
    ASSERT_TRUE (pad->isShowing());

    input.moveTo (pad->getScreenBounds().getCentre());
    input.pressButton();
    EXPECT_TRUE (playsSlot (5));
    EXPECT_EQ (processor.bank.selectedSlot.load(), 5);

    input.releaseButton();
    EXPECT_TRUE (playsSlot (-1));
}

TEST_F (WindowEndToEndTest, PadKeysPlayAndAModifierLetsAHeldKeyGo)
{
    input.moveTo (editor->getScreenBounds().getCentre());
    focusEditor();

    // "QZSE..." : Z is the key of pad 1.
    input.pressKey (XK_z);
    EXPECT_TRUE (playsSlot (1));
    EXPECT_EQ (processor.bank.selectedSlot.load(), 1);

    input.releaseKey (XK_z);
    EXPECT_TRUE (playsSlot (-1));

    // A modifier pressed while a pad key is held: the held key is let go at once, not left playing.
    input.pressKey (XK_z);
    ASSERT_TRUE (playsSlot (1));
    input.pressKey (XK_Shift_L);
    EXPECT_TRUE (playsSlot (-1));
    input.releaseKey (XK_z);
    input.releaseKey (XK_Shift_L);
    handleInputAndPlay();
    EXPECT_EQ (playingSlot(), -1);
}

TEST_F (WindowEndToEndTest, KeyTable)
{
    focusEditor();
    auto tapUntil = [this] (unsigned long key, std::function<bool()> done)
    {
        input.pressKey (key);
        input.releaseKey (key);
        return waitUntil (done);
    };
    auto& activeBank = processor.bank.activeBank;

    // W and X step through the banks and wrap around.
    processor.switchBank (0);
    EXPECT_TRUE (tapUntil (XK_w, [&] { return activeBank.load() == 3; }));
    EXPECT_TRUE (tapUntil (XK_x, [&] { return activeBank.load() == 0; }));

    // C and V step the output gain by 2 dB within -24..+6.
    auto* gain = processor.apvts.getParameter ("global.outputGain");
    struct Case
    {
        float before;
        unsigned long key;
        float after;
    };
    const auto gainIs = [gain] (float dB) { return std::abs (gain->convertFrom0to1 (gain->getValue()) - dB) < 1.0e-3f; };
    for (const auto& c : { Case { -23.0f, XK_c, -24.0f }, Case { 5.0f, XK_v, 6.0f }, Case { 0.0f, XK_c, -2.0f } })
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 (c.before));
        pumpMessages (60);
        EXPECT_TRUE (tapUntil (c.key, [&] { return gainIs (c.after); })) << c.before;
    }
    // At the top, V keeps the gain where it is.
    gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
    pumpMessages (60);
    input.pressKey (XK_v);
    input.releaseKey (XK_v);
    pumpMessages (200);
    EXPECT_TRUE (gainIs (6.0f));

    // A key held past the keyboard's auto-repeat starts its Gesture once.
    input.pressKey (XK_q);
    ASSERT_TRUE (playsSlot (0));
    const int voice = processor.engine.currentVoice.load();
    for (int i = 0; i < 8; ++i)
        handleInputAndPlay (2);
    EXPECT_EQ (processor.engine.currentVoice.load(), voice);
    EXPECT_EQ (playingSlot(), 0);
    input.releaseKey (XK_q);
    EXPECT_TRUE (playsSlot (-1));
}

TEST_F (WindowEndToEndTest, KeysSwitchedOffSilencePlainKeysButNotCtrlShortcuts)
{
    processor.apvts.state.setProperty ("uiKeysEnabled", false, nullptr);
    editor.reset();
    editor.reset (processor.createEditor());
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);
    waitForWindow();

    auto* pad = findPad (2);
    ASSERT_NE (pad, nullptr);
    input.moveTo (pad->getScreenBounds().getCentre());
    focusEditor();

    input.pressKey (XK_s); // the key of pad 2
    handleInputAndPlay();
    EXPECT_EQ (playingSlot(), -1);
    input.releaseKey (XK_s);

    // Ctrl+R over a pad regenerates its Gesture (undoably) whatever the Keys switch says.
    const auto before = processor.undoStack.size();
    input.pressKey (XK_Control_L);
    input.pressKey (XK_r);
    input.releaseKey (XK_r);
    input.releaseKey (XK_Control_L);
    EXPECT_TRUE (waitUntil ([&] { return processor.undoStack.size() == before + 1; }));
    EXPECT_EQ (processor.bank.selectedSlot.load(), 2);
}

TEST_F (WindowEndToEndTest, BankButtonsSwitchTheBank)
{
    juce::TextButton* bank3 = nullptr;
    std::function<void (juce::Component&)> search = [&] (juce::Component& c)
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (&c); b != nullptr && b->getButtonText() == "Bank 3")
            bank3 = b;
        for (auto* child : c.getChildren())
            search (*child);
    };
    search (*editor);
    ASSERT_NE (bank3, nullptr);

    input.moveTo (bank3->getScreenBounds().getCentre());
    input.pressButton();
    input.releaseButton();
    EXPECT_TRUE (waitUntil ([this] { return processor.bank.activeBank.load() == 2; }));
}

TEST_F (WindowEndToEndTest, ShortcutKeysLetGoBeforeOrAfterCtrlActOnlyAsShortcuts)
{
    auto* pad = findPad (3);
    ASSERT_NE (pad, nullptr);
    input.moveTo (pad->getScreenBounds().getCentre());
    focusEditor();

    auto* gain = processor.apvts.getParameter ("global.outputGain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (0.0f));
    processor.switchBank (0);
    pumpMessages (60);

    // Ctrl let go while the letter is still held: the letter's own release must not act as C, V or X.
    for (const auto key : { XK_c, XK_v, XK_x })
    {
        input.pressKey (XK_Control_L);
        input.pressKey (key);
        handleInputAndPlay (2);
        input.releaseKey (XK_Control_L);
        handleInputAndPlay (2);
        input.releaseKey (key);
        handleInputAndPlay (2);
        EXPECT_NEAR (gain->convertFrom0to1 (gain->getValue()), 0.0f, 1.0e-3f) << key;
        EXPECT_EQ (processor.bank.activeBank.load(), 0) << key;
    }

    // The keys still work on their own afterwards.
    input.pressKey (XK_x);
    input.releaseKey (XK_x);
    EXPECT_TRUE (waitUntil ([this] { return processor.bank.activeBank.load() == 1; }));
}

TEST_F (WindowEndToEndTest, AfterAPadClickReturnLeavesTheEffectOnAndLosingTheFocusLetsHeldKeysGo)
{
    auto* pad = findPad (4);
    ASSERT_NE (pad, nullptr);
    input.moveTo (pad->getScreenBounds().getCentre());
    focusEditor();
    input.pressButton();
    input.releaseButton();
    handleInputAndPlay();

    input.pressKey (XK_Return);
    input.releaseKey (XK_Return);
    handleInputAndPlay();
    EXPECT_GT (processor.apvts.getRawParameterValue ("global.enabled")->load(), 0.5f);

    // With the focus where the click left it, a held pad key plays, and another window taking the
    // focus lets it go.
    input.pressKey (XK_z);
    ASSERT_TRUE (playsSlot (1));

    juce::TextEditor other;
    other.setBounds (700, 500, 200, 40);
    other.addToDesktop (0);
    other.setVisible (true);
    pumpMessages (200);
    input.focusWindowOf (other);
    other.grabKeyboardFocus();
    EXPECT_TRUE (playsSlot (-1));
    input.releaseKey (XK_z);
    handleInputAndPlay();
    EXPECT_EQ (playingSlot(), -1);
}

TEST_F (WindowEndToEndTest, PopupClicksOnBankButtonsPadsAndKnobsOnlyOpenTheirMenus)
{
    auto& e = kelpwickEditor();
    for (const auto kind : { PopupClick::rightButton, PopupClick::ctrlLeftButton })
    {
        for (int k = 0; k < 4; ++k)
        {
            // The bank before is another one, so that a click taken for a plain one would show.
            const int before = (k + 1) % 4;
            processor.switchBank (before);
            handleInputAndPlay (2);
            popupClickThenEscape (e.bankButtons[(size_t) k], kind);
            EXPECT_EQ (processor.bank.activeBank.load(), before) << "bank button " << k << ", kind " << (int) kind;
        }
    }

    // A pad's menu click selects its slot and plays nothing; a knob's does not move it.
    processor.switchBank (0);
    handleInputAndPlay (2);
    for (const auto kind : { PopupClick::rightButton, PopupClick::ctrlLeftButton })
    {
        auto* pad = findPad (9);
        ASSERT_NE (pad, nullptr);
        popupClickThenEscape (*pad, kind);
        EXPECT_EQ (processor.bank.selectedSlot.load(), 9);
        EXPECT_EQ (playingSlot(), -1);
        EXPECT_FALSE (processor.engine.anyVoiceActive.load());

        for (auto* knob : { &e.macroSliders[1], &e.macroSliders2[3] })
        {
            const auto value = knob->getValue();
            popupClickThenEscape (*knob, kind);
            EXPECT_EQ (knob->getValue(), value);
        }
    }
}

// The focus the window takes while the pointer is over it goes back to the window that had it (a host's)
// when the pointer leaves; after a click into the window, it stays, as it would with any window.
TEST_F (WindowEndToEndTest, HoveringBorrowsTheKeyboardAndLeavingGivesItBack)
{
    auto& e = kelpwickEditor();
    const auto hostWindow = input.openPlainWindow (
        e.getScreenBounds().withY (e.getScreenBounds().getBottom() + 20).withHeight (150).withWidth (400));
    ASSERT_NE (hostWindow, 0u);
    const auto ownWindow = (unsigned long) (juce::pointer_sized_uint) e.getPeer()->getNativeHandle();
    const auto overHost = e.getScreenBounds().getBottomLeft().translated (200, 90);
    const auto overEditor = e.getScreenBounds().getCentre();
    const auto focusIs = [this] (unsigned long window)
    { return [this, window] { return input.focusedWindow() == window; }; };

    // The window may have taken the focus while the pointer happened to lie over it: it settles first.
    input.moveTo (overHost);
    pumpMessages (200);
    input.focusWindow (hostWindow);
    ASSERT_TRUE (waitUntil ([] { return juce::Component::getCurrentlyFocusedComponent() == nullptr; }));

    // Over the window the pad keys play; leaving hands the keyboard back.
    input.moveTo (overEditor);
    ASSERT_TRUE (waitUntil (focusIs (ownWindow)));
    input.pressKey (XK_q);
    EXPECT_TRUE (playsSlot (0));
    input.releaseKey (XK_q);
    EXPECT_TRUE (playsSlot (-1));
    input.moveTo (overHost);
    EXPECT_TRUE (waitUntil (focusIs (hostWindow)));

    // A pad key held as the pointer leaves is let go over the window first: its Gesture plays on till then.
    input.moveTo (overEditor);
    ASSERT_TRUE (waitUntil (focusIs (ownWindow)));
    input.pressKey (XK_q);
    ASSERT_TRUE (playsSlot (0));
    input.moveTo (overHost);
    handleInputAndPlay();
    EXPECT_EQ (input.focusedWindow(), ownWindow);
    EXPECT_EQ (playingSlot(), 0);
    input.releaseKey (XK_q);
    EXPECT_TRUE (playsSlot (-1));
    EXPECT_TRUE (waitUntil (focusIs (hostWindow)));

    // A click into the window makes the keyboard the window's.
    input.moveTo (e.bigNameLabel.getScreenBounds().getCentre());
    ASSERT_TRUE (waitUntil (focusIs (ownWindow)));
    input.pressButton();
    input.releaseButton();
    handleInputAndPlay();
    input.moveTo (overHost);
    handleInputAndPlay();
    pumpMessages (200);
    EXPECT_EQ (input.focusedWindow(), ownWindow);

    input.closePlainWindow (hostWindow);
}
} // namespace
