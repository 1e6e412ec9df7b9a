// A musician who only opens the window and closes it again has changed nothing: the host must not be told
// of a change, and the state it would save must be the one it saved before. A real change of what the window
// keeps (its size, dark mode) is told, and saved.
#include "XTestInput.h"
#include "editor/PluginEditor.h"
#include "editor/WindowStateIds.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
/** What a host hears from the processor: the framework's plug-in clients learn of every change this way. */
struct HostEars : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        changedParameters.add (p->getParameters()[index]->getName (64));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    juce::StringArray changedParameters;
    int stateChanges = 0;
    int gestures = 0;
};

juce::MemoryBlock savedState (KelpwickProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::String stateText (const juce::MemoryBlock& block)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        return xml->toString();
    return {};
}

/** A state the user may have left the plug-in in, set before the host's session is loaded. */
struct StartingState
{
    const char* name;
    std::function<void (KelpwickProcessor&)> arrange;
};

const std::vector<StartingState>& startingStates()
{
    static const std::vector<StartingState> list {
        { "fresh", [] (KelpwickProcessor&) {} },
        { "stored full width",
          [] (KelpwickProcessor& p)
          {
              p.apvts.state.setProperty (vx::ui::kUiWidth, 1500, nullptr);
              p.apvts.state.setProperty (vx::ui::kUiHeight, 812, nullptr);
          } },
        { "stored width out of range",
          [] (KelpwickProcessor& p) { p.apvts.state.setProperty (vx::ui::kUiWidth, 3000, nullptr); } },
        { "compact view",
          [] (KelpwickProcessor& p)
          {
              p.apvts.state.setProperty (vx::ui::kUiLiteMode, true, nullptr);
              p.apvts.state.setProperty (vx::ui::kUiLiteWidth, 500, nullptr);
          } },
        { "compact view without spectrum",
          [] (KelpwickProcessor& p)
          {
              p.apvts.state.setProperty (vx::ui::kUiLiteMode, true, nullptr);
              p.apvts.state.setProperty (vx::ui::kUiLiteSpectrum, false, nullptr);
          } },
        { "dark, motion, keys off",
          [] (KelpwickProcessor& p)
          {
              p.apvts.state.setProperty (vx::ui::kUiDarkMode, true, nullptr);
              p.apvts.state.setProperty (vx::ui::kUiMotionEnabled, true, nullptr);
              p.apvts.state.setProperty (vx::ui::kUiKeysEnabled, false, nullptr);
          } },
        { "built-in skin",
          [] (KelpwickProcessor& p) { p.apvts.state.setProperty ("uiSkin", "builtin:fluo-full", nullptr); } },
        { "skin file gone",
          [] (KelpwickProcessor& p) { p.apvts.state.setProperty ("uiSkin", "gone.kelpwickskin", nullptr); } },
        { "preset name",
          [] (KelpwickProcessor& p) { p.apvts.state.setProperty ("currentPresetName", "Nothing Such", nullptr); } },
        { "factory preset loaded",
          [] (KelpwickProcessor& p)
          {
              const auto names = p.presetManager.listPresets();
              ASSERT_FALSE (names.isEmpty());
              ASSERT_TRUE (p.loadPresetWithUndo (names[names.size() / 2]));
              p.apvts.state.setProperty ("currentPresetName", names[names.size() / 2], nullptr);
          } },
        { "played: another bank and slot, macros moved",
          [] (KelpwickProcessor& p)
          {
              p.bank.generateAll (2);
              p.switchBank (2);
              p.bank.selectSlot (7);
              for (auto* id : { "macro.space", "global.dryWet", "clock.bpm" })
              {
                  auto* parameter = p.apvts.getParameter (id);
                  parameter->setValueNotifyingHost (0.37f);
              }
              p.bank.flushPendingEdit();
          } },
    };
    return list;
}

struct LookingLeavesState : ::testing::TestWithParam<std::tuple<size_t, bool>>
{
    /** The session as a host restores it: the arranged state, saved and handed back as a block. */
    /** The session as a host restores it: the arranged state, saved and handed back as a block, from the
        message thread or from a thread of the host's own. */
    void restoreArranged (const StartingState& setup, bool fromHostThread)
    {
        KelpwickProcessor arranging;
        setup.arrange (arranging);
        const auto block = savedState (arranging);
        const auto restore = [&] { processor.setStateInformation (block.getData(), (int) block.getSize()); };
        if (fromHostThread)
            std::thread (restore).join();
        else
            restore();
        pumpMessages (300);
    }

    KelpwickProcessor processor;
    HostEars ears;
};

TEST_P (LookingLeavesState, OpeningAndClosingTheWindowTellsTheHostNothingAndSavesTheSameBytes)
{
    const auto& setup = startingStates()[std::get<0> (GetParam())];
    const bool fromHostThread = std::get<1> (GetParam());
    SCOPED_TRACE (juce::String (setup.name) + (fromHostThread ? ", restored on a host thread" : ""));
    restoreArranged (setup, fromHostThread);

    const auto before = savedState (processor);
    processor.addListener (&ears);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // The window's ticks, its posted calls and the bank's timer all get their turn.
        pumpMessages (400);
        processor.editorBeingDeleted (editor.get());
    }
    pumpMessages (400);

    processor.removeListener (&ears);
    const auto after = savedState (processor);

    EXPECT_EQ (ears.changedParameters.joinIntoString (", "), "");
    EXPECT_EQ (ears.stateChanges, 0);
    EXPECT_EQ (ears.gestures, 0);
    EXPECT_EQ (stateText (after), stateText (before));
    EXPECT_TRUE (after == before);
}

struct WindowChanges : ::testing::Test
{
    void SetUp() override
    {
        editor.reset (dynamic_cast<KelpwickEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        pumpMessages (100);
        processor.addListener (&ears);
    }

    void TearDown() override
    {
        processor.removeListener (&ears);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::var saved (const juce::Identifier& id)
    {
        const auto block = savedState (processor);
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
            return juce::var (xml->getStringAttribute (id.toString()));
        return {};
    }

    static void click (juce::Button& toggle, bool on)
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        toggle.onClick();
    }

    KelpwickProcessor processor;
    HostEars ears;
    std::unique_ptr<KelpwickEditor> editor;
};

TEST_F (WindowChanges, AResizeIsSavedAndTheHostIsToldOnceItChangesTheSize)
{
    editor->setSize (1500, 812);
    EXPECT_EQ (saved (vx::ui::kUiWidth).toString(), "1500");
    EXPECT_EQ (saved (vx::ui::kUiHeight).toString(), "812");
    EXPECT_GE (ears.stateChanges, 1);

    // The host lays the window out again at the size it already has: nothing new to save.
    const auto told = ears.stateChanges;
    editor->setSize (1500, 812);
    editor->resized();
    EXPECT_EQ (ears.stateChanges, told);
    EXPECT_EQ (ears.changedParameters.joinIntoString (", "), "");
}

TEST_F (WindowChanges, SwitchesTheUserFlipsAreSavedAndTold)
{
    const struct
    {
        juce::Button* toggle;
        juce::Identifier id;
    } switches[] { { &editor->darkToggle, vx::ui::kUiDarkMode },
                   { &editor->motionToggle, vx::ui::kUiMotionEnabled },
                   { &editor->keysToggle, vx::ui::kUiKeysEnabled } };

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.id.toString());
        const bool on = ! s.toggle->getToggleState();
        auto told = ears.stateChanges;
        click (*s.toggle, on);
        EXPECT_EQ ((bool) saved (s.id), on);
        EXPECT_GT (ears.stateChanges, told);

        told = ears.stateChanges;
        click (*s.toggle, ! on);
        EXPECT_EQ ((bool) saved (s.id), ! on);
        EXPECT_GT (ears.stateChanges, told);
    }
    EXPECT_EQ (ears.changedParameters.joinIntoString (", "), "");
}

INSTANTIATE_TEST_SUITE_P (StartingStates, LookingLeavesState,
                          ::testing::Combine (::testing::Range<size_t> (0, startingStates().size()),
                                              ::testing::Bool()));
} // namespace
