// The window shows the state it is opened on, whatever brought the state there: after any command,
// host call or switch, the window looks as a window freshly opened on the result would.
#include "support/EditorPictures.h"

#include "editor/EditorSkinMenu.h"
#include "editor/SkinChoices.h"

#include <functional>
#include <thread>

using namespace kelpwick::testing;

namespace
{
// Builds a single left-button click at a point in the component's own coordinates, with the
// component as both event and originating component.
juce::MouseEvent clickAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                             &component, now, position, now, 1, false);
}

void playOneBlock (KelpwickProcessor& processor, const juce::MidiBuffer& midi)
{
    // One 256-sample block of silent stereo audio, so only the MIDI can change anything; the size
    // matches the block size the test below prepares with.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    // processBlock takes the MIDI buffer by non-const reference, so the caller's const buffer is
    // copied first.
    auto events = midi;
    processor.processBlock (buffer, events);
}

/** Compares the window after an action with a window opened afresh on the state it left. */
void expectSamePictureAsAFreshWindow (KelpwickProcessor& processor, ShownEditor& window, const juce::String& label)
{
    const auto after = window.picture();
    // Animated areas are left out, since their pixels depend on when the picture is taken; both
    // windows' areas are joined because an animation may run in only one of them.
    auto ignored = window.animatedAreas();

    // Built on the same processor after the action, so it opens on exactly the state the action
    // left.
    ShownEditor fresh (processor);
    const auto expected = fresh.picture();
    ignored.add (fresh.animatedAreas());

    const auto differing = differingPixels (after, expected, ignored);
    EXPECT_EQ (differing, 0) << label << ": the window differs from a fresh one in " << differing << " pixels";
    // Both pictures are kept only on a mismatch, labelled so the pair can be compared side by
    // side.
    if (differing != 0)
    {
        keepPicture (after, label + " (after)");
        keepPicture (expected, label + " (fresh)");
    }
}

struct EditorPicture : ::testing::Test
{
    // activeSliderDrags is shared by every window, so it is reset to keep a count left by one test
    // out of the next.
    void TearDown() override { vx::ui::activeSliderDrags = 0; }
};
} // namespace

// Every path that replaces the Gestures, the preset or the whole state, with the window open.
TEST_F (EditorPicture, AfterEveryChangeOfStateTheWindowLooksLikeOneOpenedOnIt)
{
    // prepare shapes the state before the window exists and act changes it with the window open;
    // act also gets the processor, because some actions never touch the editor.
    struct Action
    {
        const char* label;
        std::function<void (KelpwickProcessor&)> prepare; // before the window opens
        std::function<void (KelpwickProcessor&, KelpwickEditor&)> act;
    };

    const auto nothing = [] (KelpwickProcessor&) {};

    // The project as a host stored it: another preset, and other Gestures in every bank.
    juce::MemoryBlock storedProject;
    {
        // A throwaway processor whose only output is the stored bytes; preset 7 and a regenerated
        // bank 0 make that state unlike the one each action starts on.
        KelpwickProcessor stored;
        stored.presetManager.loadPreset (stored.presetManager.listPresets()[7]);
        stored.bank.regenerateBank (0, 2);
        stored.getStateInformation (storedProject);
    }

    const Action actions[] = {
        { "preset box", nothing,
          [] (KelpwickProcessor&, KelpwickEditor& e)
          { e.presetBox.setSelectedItemIndex (3, juce::sendNotificationSync); } },
        { "next preset", nothing, [] (KelpwickProcessor&, KelpwickEditor& e) { e.nextPresetButton.onClick(); } },
        { "previous preset", nothing, [] (KelpwickProcessor&, KelpwickEditor& e) { e.prevPresetButton.onClick(); } },
        { "preset browser", nothing,
          [] (KelpwickProcessor&, KelpwickEditor& e)
          {
              e.browseButton.onClick();
              // A row of the browser's list is clicked at a point inside it and the browser then
              // closed, so the comparison is made with the browser shut.
              e.presetBrowser.listBoxItemClicked (5, clickAt (e.presetBrowser.list, { 120.0f, 5.0f }));
              e.presetBrowser.closeButton.onClick();
          } },
        { "undo",
          [] (KelpwickProcessor& p)
          {
              // The snapshot holds the Gestures from generateAll (1), and generateAll (2) then
              // replaces them, so undo has a different state to return to.
              p.captureUndoSnapshot();
              p.bank.generateAll (2);
          },
          [] (KelpwickProcessor&, KelpwickEditor& e) { e.undoButton.onClick(); } },
        { "redo",
          [] (KelpwickProcessor& p)
          {
              // After snapshot, clear and undo, the generated bank is back and the clear waits to
              // be redone, so redo clears the pads under the open window.
              p.captureUndoSnapshot();
              p.bank.clearAll();
              p.undoState();
          },
          [] (KelpwickProcessor&, KelpwickEditor& e) { e.redoButton.onClick(); } },
        { "bank paste",
          [] (KelpwickProcessor& p)
          {
              // Bank 2 is regenerated and copied, so the clipboard holds Gestures unlike bank 0's
              // and the paste visibly changes bank 0.
              p.bank.regenerateBank (2, 0);
              p.bank.copyBankToClipboard (2);
          },
          [] (KelpwickProcessor&, KelpwickEditor& e) { e.performBankAction (0, 4); } },
        { "bank regenerate", nothing, [] (KelpwickProcessor&, KelpwickEditor& e) { e.performBankAction (0, 1); } },
        { "bank clear", nothing, [] (KelpwickProcessor&, KelpwickEditor& e) { e.performBankAction (0, 2); } },
        { "pad regenerate", nothing,
          [] (KelpwickProcessor&, KelpwickEditor& e) { e.gridView.getPad (9).performAction (padRegenerate); } },
        { "CLEAR", nothing, [] (KelpwickProcessor&, KelpwickEditor& e) { e.clearButton.onClick(); } },
        { "CLEAR ALL", nothing, [] (KelpwickProcessor&, KelpwickEditor& e) { e.clearAllButton.onClick(); } },
        { "RANDOM", nothing, [] (KelpwickProcessor&, KelpwickEditor& e) { e.randomButton.onClick(); } },
        { "ALL", nothing, [] (KelpwickProcessor&, KelpwickEditor& e) { e.randomAllButton.onClick(); } },
        { "bank switch from a mapped controller",
          [] (KelpwickProcessor& p)
          {
              // Bank 2 gets Gestures of its own, so switching to it changes what the grid shows.
              p.bank.regenerateBank (2, 2);
              p.macroCC[8 + 2] = 20; // the switch to bank 3
          },
          [] (KelpwickProcessor& p, KelpwickEditor&)
          {
              juce::MidiBuffer midi;
              // Controller 20 at full value on channel 1 reaches the processor only through
              // processBlock, never through the editor, so the window must follow the switch on
              // its own.
              midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
              playOneBlock (p, midi);
          } },
        { "host restores its project", nothing,
          [&storedProject] (KelpwickProcessor& p, KelpwickEditor&)
          {
              // The restore is called from a thread other than the message thread and joined
              // before the window settles and is compared.
              std::thread host ([&]
                                { p.setStateInformation (storedProject.getData(), (int) storedProject.getSize()); });
              host.join();
          } },
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.label);
        // Each action gets its own processor and window, so nothing one action leaves can reach
        // the next.
        KelpwickProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        // Every pad starts with a name and division of its own, unlike those any action leaves.
        processor.presetManager.loadPreset (processor.presetManager.listPresets()[1]);
        processor.bank.generateAll (1);
        action.prepare (processor);

        {
            // Scoped so the window is destroyed before releaseResources runs on its processor.
            ShownEditor window (processor);
            window.picture(); // on screen before the action
            action.act (processor, *window);
            window.settle();
            expectSamePictureAsAFreshWindow (processor, window, action.label);
        }
        processor.releaseResources();
    }
}

// A switch of the window's look or view reaches every control, as opening the window in it does.
TEST_F (EditorPicture, AWindowSwitchedIntoAModeLooksLikeOneOpenedInIt)
{
    // opening writes the setting opposite to where the flip ends, so "Dark on" opens with
    // uiDarkMode false and its flip turns it on.
    struct Switch
    {
        const char* label;
        std::function<void (juce::ValueTree&)> opening; // the stored settings the window opens with
        std::function<void (KelpwickEditor&)> flip;
    };

    // The state is flipped silently and onClick then run, so the handler reads the new state as
    // after a user's click, with no second notification.
    const auto click = [] (juce::Button& toggle)
    {
        toggle.setToggleState (! toggle.getToggleState(), juce::dontSendNotification);
        toggle.onClick();
    };
    // Returns a setter for one property of the stored settings, applied without an undo manager.
    const auto set = [] (juce::Identifier id, juce::var value)
    { return [id, value] (juce::ValueTree& state) { state.setProperty (id, value, nullptr); }; };
    // Sends a skin menu item id straight to the result handler, with an empty list of skin files.
    const auto chooseFromSkinMenu = [] (int item)
    { return [item] (KelpwickEditor& e) { handleSkinMenuResult (e, item, {}); }; };

    const Switch switches[] = {
        { "Dark on", set ("uiDarkMode", false), [&] (KelpwickEditor& e) { click (e.darkToggle); } },
        { "Dark off", set ("uiDarkMode", true), [&] (KelpwickEditor& e) { click (e.darkToggle); } },
        { "Dark on in a skin", set (vx::skin::kSkinProperty, "builtin:fluo-green"),
          [&] (KelpwickEditor& e) { click (e.darkToggle); } },
        { "skin applied", set ("uiDarkMode", false), chooseFromSkinMenu (vx::skin::kFirstBuiltinItem + 2) },
        { "skin applied in dark mode", set ("uiDarkMode", true), chooseFromSkinMenu (vx::skin::kFirstBuiltinItem) },
        { "skin removed", set (vx::skin::kSkinProperty, "builtin:light-mint"),
          chooseFromSkinMenu (vx::skin::kFactoryLookItem) },
        { "Lite on", set ("uiLiteMode", false), [&] (KelpwickEditor& e) { click (e.liteToggle); } },
        { "Lite on with the preset browser open", set ("uiLiteMode", false),
          [&] (KelpwickEditor& e)
          {
              // The browser is opened first, so the view switches while the browser is showing.
              e.browseButton.onClick();
              click (e.liteToggle);
          } },
        { "Lite off", set ("uiLiteMode", true), [&] (KelpwickEditor& e) { click (e.liteToggle); } },
        { "Motion on", set ("uiMotionEnabled", false), [&] (KelpwickEditor& e) { click (e.motionToggle); } },
        { "Motion off", set ("uiMotionEnabled", true), [&] (KelpwickEditor& e) { click (e.motionToggle); } },
    };

    for (const auto& change : switches)
    {
        SCOPED_TRACE (change.label);
        KelpwickProcessor processor;
        // Written into the processor's state before any window exists, so the window opens in the
        // starting mode.
        change.opening (processor.apvts.state);

        ShownEditor window (processor);
        // Taken once before the flip, so the switch happens on a window already on screen.
        window.picture();
        change.flip (*window);
        window.settle();
        expectSamePictureAsAFreshWindow (processor, window, change.label);
        // The switched window leaves no colours of its own behind for the next one.
        window->applySkin (nullptr);
    }
}
