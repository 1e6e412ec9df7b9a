// The real window on a real X display, played with real mouse and key input (XTEST), and the engine
// checked for what it did. Skipped without a display.
#include "XTestInput.h"
#include "editor/GesturePad.h"
#include "engine/PluginProcessor.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

class WindowEndToEndTest : public ::testing::Test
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

    void setChoice (const char* id, int index)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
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

    /** Lets the window handle its input, then runs audio as a host would. */
    void handleInputAndPlay (int blocks = 8)
    {
        pumpMessages (150);
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < kBlockSize; ++s)
                    buffer.setSample (ch, s, 0.25f * std::sin ((float) (i * kBlockSize + s) * 0.05f));
            processor.processBlock (buffer, midi);
        }
    }

    int playingSlot() const { return processor.engine.publishedActiveSlot.load(); }

    XTestInput input;
    KelpwickProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (WindowEndToEndTest, AClickedPadPlaysWhileHeldAndStopsOnRelease)
{
    auto* pad = findPad (5);
    ASSERT_NE (pad, nullptr);
    ASSERT_TRUE (pad->isShowing());

    input.moveTo (pad->getScreenBounds().getCentre());
    input.pressButton();
    handleInputAndPlay();

    EXPECT_EQ (playingSlot(), 5);
    EXPECT_EQ (processor.bank.selectedSlot.load(), 5);

    input.releaseButton();
    handleInputAndPlay();
    EXPECT_EQ (playingSlot(), -1);
}

TEST_F (WindowEndToEndTest, PadKeysPlayAndAModifierLetsAHeldKeyGo)
{
    input.moveTo (editor->getScreenBounds().getCentre());
    input.focusWindowOf (*editor);
    editor->grabKeyboardFocus();
    pumpMessages (100);

    // "QZSE..." : Z is the key of pad 1.
    input.pressKey (XK_z);
    handleInputAndPlay();
    EXPECT_EQ (playingSlot(), 1);
    EXPECT_EQ (processor.bank.selectedSlot.load(), 1);

    input.releaseKey (XK_z);
    handleInputAndPlay();
    EXPECT_EQ (playingSlot(), -1);

    // A modifier pressed while a pad key is held: the held key is let go at once, not left playing.
    input.pressKey (XK_z);
    handleInputAndPlay();
    ASSERT_EQ (playingSlot(), 1);
    input.pressKey (XK_Shift_L);
    handleInputAndPlay();
    EXPECT_EQ (playingSlot(), -1);
    input.releaseKey (XK_z);
    input.releaseKey (XK_Shift_L);
    handleInputAndPlay();
    EXPECT_EQ (playingSlot(), -1);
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
    handleInputAndPlay (1);
    EXPECT_EQ (processor.bank.activeBank.load(), 2);
}
} // namespace
