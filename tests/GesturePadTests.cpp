/*
 * Drives the pad grid of the Gesture editor against a real processor and checks what reaches the
 * engine. PadRig builds a processor that plays silence, with quantize off and a Hold Gesture
 * length, and puts a 498-unit grid over it. It hands the pads synthetic mouse events. A press or
 * release only changes what plays once runBlocks feeds the processor a block, so tests alternate
 * pad calls with blocks and then read the engine's published slot and voice flag. Menu tests read
 * built menus through entriesOf, or call performAction and the result handler directly. The last
 * test sends real clicks through XTestInput when a display is present.
 */
#include "XTestInput.h"
#include "editor/GestureGridView.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/DrovakLookAndFeel.h"
#include "lookandfeel/Theme.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// At 48 kHz a 256-sample block lasts about 5.3 ms, so the 40 blocks run after a release cover
// about 213 ms and the 200 held blocks about 1.07 s.
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// Modifier sets a press or release can carry. kLeft is the default for a press and kNone for a
// release, while kRight and kCtrlLeft are the clicks that open the pad menu instead of playing.
const juce::ModifierKeys kLeft { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys kRight { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys kCtrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys kNone {};

/** A processor playing silence, with the grid its window would show. Notes it learns or sends back to
    their defaults land in a mapping file of its own, which goes with it: the pads of processors made
    after it in the same process play their own notes. */
struct PadRig
{
    // prepareToPlay has to come before any processBlock in runBlocks. Quantize 0 lets a press play
    // in the very next block, where under quantize 4 it waits on the clock.
    PadRig()
    {
        processor.prepareToPlay (kRate, kBlock);
        set ("global.quantize", 0.0f);
        set ("global.gestureLength", 7.0f); // Hold: the Gesture plays until its release
        // The grid is made after the parameters are set, at the editor's 498-unit size, so its
        // pads get the bounds the editor gives them.
        grid = std::make_unique<GestureGridView> (processor);
        grid->setBounds (0, 0, 498, 498);
    }

    ~PadRig()
    {
        // A press with kRight or kCtrlLeft leaves a popup open, and closing it before the grid
        // goes keeps it from lingering into later tests.
        juce::PopupMenu::dismissAllActiveMenus();
        grid.reset();
    }

    // Takes a plain value and converts it through the parameter's own range to the 0..1 value the
    // host call needs. The id must name an existing parameter of apvts.
    void set (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void runBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Each block gets a fresh, cleared stereo buffer and empty MIDI, so only what the pads
            // post drives the engine.
            juce::AudioBuffer<float> buffer (2, kBlock);
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }
    }

    /** Whether the engine has anything at all to do: nothing plays, waits or was posted. */
    bool engineIdle()
    {
        // Asks hasWork with no incoming MIDI and quantize 0, so a true result can only come from
        // something already playing, waiting or posted.
        const juce::MidiBuffer noMidi;
        GestureEngine::GlobalParams params;
        params.quantize = 0;
        return ! processor.engine.hasWork (noMidi, processor.tempoClock, params);
    }

    juce::MouseEvent event (GesturePad& pad, juce::ModifierKeys modifiers)
    {
        const juce::Point<float> at (20.0f, 20.0f);
        const auto now = juce::Time::getCurrentTime();
        // The event sits at (20, 20) in the pad's own coordinates, with the pad as both event and
        // originating component. It uses the same time for the event and the mouse-down, pressure
        // 1, one click and no drag.
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 at,
                 modifiers,
                 1.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 &pad,
                 &pad,
                 now,
                 at,
                 now,
                 1,
                 false };
    }

    void press (int index, juce::ModifierKeys modifiers = kLeft)
    {
        // Calls the pad's handler directly rather than through the desktop, so selection and hold
        // state change at once, while the engine sees the press only in the next block.
        auto& pad = grid->getPad (index);
        pad.mouseDown (event (pad, modifiers));
    }

    void release (int index, juce::ModifierKeys modifiers = kNone)
    {
        auto& pad = grid->getPad (index);
        pad.mouseUp (event (pad, modifiers));
    }

    // -1 means no slot plays, as the tests expect after a release has run its course.
    int playing() const { return processor.engine.publishedActiveSlot.load(); }
    bool sounding() const { return processor.engine.anyVoiceActive.load(); }

    std::vector<float> slotValues (int slot) const
    {
        std::vector<float> values;
        for (const auto& field : processor.bank.snapshots[(size_t) processor.bank.absoluteSlotInActiveBank (slot)])
            values.push_back (field.load());
        return values;
    }

    // Declared before processor, so the temporary folders exist when the processor is built and
    // are removed only after it is gone, keeping its mapping file away from other rigs.
    kelpwick::testing::TemporaryUserFolders folders;
    KelpwickProcessor processor;
    // Destroyed first of the three members; tests that reset it early check what the pads do as
    // they are destroyed.
    std::unique_ptr<GestureGridView> grid;
};

struct MenuEntry
{
    // Separators are stored with id -1.
    int id;
    juce::String text, shortcut;
    bool enabled;
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // Walks only the menu's top level. A separator's text and shortcut are recorded, but the tests
    // compare only its id.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back (
            { item.isSeparator ? -1 : item.itemID, item.text, item.shortcutKeyDescription, item.isEnabled });
    }
    return entries;
}
} // namespace

// At 438 units each cell is 105 with gaps of 6 (4 × 105 + 3 × 6 = 438), so columns start every 111
// and pad 0's bottom row sits at y = 333. Pads number left to right, from the bottom row up.
TEST (PadGrid, PlacesPadZeroBottomLeftAndPadFifteenTopRight)
{
    KelpwickProcessor processor;
    GestureGridView grid (processor);

    grid.setBounds (0, 0, 438, 438);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ (grid.getPad (column).getBounds(), juce::Rectangle<int> (column * 111, 333, 105, 105));
    EXPECT_EQ (grid.getPad (15).getBounds(), juce::Rectangle<int> (333, 0, 105, 105));

    // The editor's 498-unit grid: cells of 120, gaps of 6, none at the edges.
    grid.setBounds (29, 163, 498, 498);
    // Pad bounds are relative to the grid, so moving the grid to (29, 163) leaves them unchanged;
    // with a pitch of 126 the bottom row starts at 3 × 126 = 378.
    EXPECT_EQ (grid.getPad (0).getBounds(), juce::Rectangle<int> (0, 378, 120, 120));
    EXPECT_EQ (grid.getPad (12).getBounds(), juce::Rectangle<int> (0, 0, 120, 120));
    EXPECT_EQ (grid.getPad (15).getBounds().getBottomRight(), juce::Point<int> (498, 120));

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (grid.getPad (i).getIndex(), i);
}

TEST (PadGrid, PressPlaysThePadsSlotInTheNextBlockAndReleaseEndsTheHoldGesture)
{
    PadRig rig;
    // One block runs first so the engine is already going when the press arrives.
    rig.runBlocks (1);

    // Selection and hold state change on the press itself, before any block runs.
    rig.press (6);
    EXPECT_EQ (rig.processor.bank.selectedSlot.load(), 6);
    EXPECT_TRUE (rig.grid->getPad (6).isHoldingPress());

    rig.runBlocks (1);
    EXPECT_EQ (rig.playing(), 6);
    EXPECT_TRUE (rig.sounding());

    // Held over many blocks a Hold Gesture plays on.
    rig.runBlocks (200);
    EXPECT_EQ (rig.playing(), 6);

    rig.release (6);
    EXPECT_FALSE (rig.grid->getPad (6).isHoldingPress());
    EXPECT_EQ (rig.processor.bank.selectedSlot.load(), 6) << "a release leaves the selection alone";
    // About 213 ms of blocks for the released Gesture to end and its voices to fall silent.
    rig.runBlocks (40);
    EXPECT_EQ (rig.playing(), -1);
    EXPECT_FALSE (rig.sounding());
    EXPECT_TRUE (rig.engineIdle());
}

TEST (PadGrid, EveryPostedPressGetsItsReleaseWhateverIsHeldWhenTheButtonComesUp)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys atRelease;
    };
    // Each case builds a fresh rig, so nothing posted in one case reaches the next.
    const Case cases[] = {
        { "nothing", kNone },
        { "Ctrl", juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) },
        { "Ctrl with the left button", kCtrlLeft },
        { "the right button", kRight },
        { "Shift and Alt", juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadRig rig;
        rig.runBlocks (1);
        rig.press (2);
        rig.runBlocks (1);
        ASSERT_EQ (rig.playing(), 2);

        rig.release (2, c.atRelease);
        rig.runBlocks (40);
        EXPECT_EQ (rig.playing(), -1);
        EXPECT_FALSE (rig.sounding());

        // A second mouse-up (a stray one, or one after the menu closed) posts nothing more.
        rig.release (2, c.atRelease);
        EXPECT_TRUE (rig.engineIdle());
    }
}

TEST (PadGrid, MenuClickSelectsTheSlotButPostsNeitherPressNorRelease)
{
    if (! hasDisplay())
        GTEST_SKIP() << "the pad menu needs a display";

    struct Case
    {
        const char* what;
        juce::ModifierKeys atPress, atRelease;
    };
    // A right-click releases with nothing held, while a Ctrl-click may release with Ctrl still
    // down or already let go. None of them may post a press or release.
    const Case cases[] = {
        { "right-click", kRight, kNone },
        { "Ctrl-click", kCtrlLeft, kCtrlLeft },
        { "Ctrl-click with Ctrl let go first", kCtrlLeft, kNone },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadRig rig;
        rig.runBlocks (1);

        rig.press (9, c.atPress);
        EXPECT_EQ (rig.processor.bank.selectedSlot.load(), 9);
        // dismissAllActiveMenus returns true only if a menu was open, so this both checks that the
        // press opened the menu and closes it before the release arrives.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), true) << "the pad menu opened";
        rig.release (9, c.atRelease);

        // Idle at once, and still nothing plays after two blocks have run.
        EXPECT_TRUE (rig.engineIdle());
        rig.runBlocks (2);
        EXPECT_EQ (rig.playing(), -1);
    }
}

TEST (PadGrid, DestroyingTheGridUnderAHeldPadReleasesIt)
{
    PadRig rig;
    rig.runBlocks (1);
    rig.press (4);
    rig.runBlocks (1);
    ASSERT_EQ (rig.playing(), 4);

    // The pad is still held when the grid goes, so only its destruction can end the Hold Gesture.
    rig.grid.reset();
    rig.runBlocks (40);
    EXPECT_FALSE (rig.sounding());
}

TEST (PadGrid, RefreshShowsPlayingSelectedAndWaitingSlots)
{
    PadRig rig;
    rig.set ("global.quantize", 4.0f); // 1/4: the internal clock always runs, so a press waits
    rig.runBlocks (1);

    rig.press (5);
    // One block is too soon for the quarter note, so the pad shows as waiting and selected but not
    // lit. refresh is called before each check so the pads take up the latest state.
    rig.runBlocks (1);
    rig.grid->refresh();
    EXPECT_TRUE (rig.grid->getPad (5).isPending());
    EXPECT_TRUE (rig.grid->getPad (5).isSelected());
    EXPECT_FALSE (rig.grid->getPad (5).isLit());

    // 100 blocks are 25 600 samples, about 533 ms.
    rig.runBlocks (100); // past the next quarter note
    rig.grid->refresh();
    EXPECT_FALSE (rig.grid->getPad (5).isPending());
    EXPECT_TRUE (rig.grid->getPad (5).isLit());

    // Selecting another pad (a menu click does so) moves only the selection.
    rig.processor.bank.selectSlot (11);
    rig.grid->refresh();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (rig.grid->getPad (i).isLit(), i == 5) << i;
        EXPECT_EQ (rig.grid->getPad (i).isSelected(), i == 11) << i;
        EXPECT_FALSE (rig.grid->getPad (i).isPending()) << i;
    }

    // After the release and 40 blocks, pad 5 is neither lit nor selected, which leaves pad 11 as
    // the only one marked.
    rig.release (5);
    rig.runBlocks (40);
    rig.grid->refresh();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (rig.grid->getPad (i).isLit() || rig.grid->getPad (i).isSelected(), i == 11) << i;
}

TEST (PadMenu, ListsTheCommandsWithPasteFollowingTheClipboard)
{
    PadRig rig;
    auto& pad = rig.grid->getPad (3);

    // Pad 3's note is 39 (36 + 3), shown as D#1. Paste is disabled because nothing has been copied
    // yet, and the separator's text goes unchecked.
    const std::vector<MenuEntry> expected {
        { 1, "Regenerate", "Ctrl+R", true },
        { 2, "Clear", "Ctrl+Backspace", true },
        { 3, "Copier", "Ctrl+C", true },
        { 4, "Coller", "Ctrl+V", false },
        { -1, "", "", true },
        { 5, "MIDI Learn (note : D#1)", "", true },
    };
    const auto entries = entriesOf (pad.createMenu());
    ASSERT_EQ (entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (entries[i].id, expected[i].id);
        if (expected[i].id > 0)
        {
            EXPECT_EQ (entries[i].text, expected[i].text);
            EXPECT_EQ (entries[i].shortcut, expected[i].shortcut);
            EXPECT_EQ (entries[i].enabled, expected[i].enabled);
        }
    }

    // Copying any pad fills the clipboard, which enables Paste, at index 3, in pad 3's menu.
    rig.grid->getPad (0).performAction (padCopy);
    EXPECT_TRUE (entriesOf (pad.createMenu())[3].enabled);
}

TEST (PadMenu, NoteItemsFollowThePadsNote)
{
    PadRig rig;
    struct Case
    {
        int pad, note;
        juce::String learnText, defaultText; // empty: no return item
    };
    // One rig serves all cases, and each case overwrites its pad's note before building the menu.
    // Notes are named with 60 as C3, so 0 is C-2 and 127 is G8. The return item appears only when
    // the note differs from the pad's default of 36 + pad: pad 9 set to 127 offers A1 (45), while
    // pad 0 at 36 offers nothing.
    const Case cases[] = {
        { 0, 36, "MIDI Learn (note : C1)", "" },
        { 15, 51, "MIDI Learn (note : D#2)", "" },
        { 2, -1, "MIDI Learn (note : aucune note)", "Retablir la note d'origine (D1)" },
        { 4, 60, "MIDI Learn (note : C3)", "Retablir la note d'origine (E1)" },
        { 7, 0, "MIDI Learn (note : C-2)", "Retablir la note d'origine (G1)" },
        { 9, 127, "MIDI Learn (note : G8)", "Retablir la note d'origine (A1)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.learnText);
        // padNotes is indexed by pad, not by absolute slot.
        rig.processor.padNotes[(size_t) c.pad] = c.note;
        const auto entries = entriesOf (rig.grid->getPad (c.pad).createMenu());
        ASSERT_GE (entries.size(), 6u);
        EXPECT_EQ (entries[5].id, 5);
        EXPECT_EQ (entries[5].text, c.learnText);

        if (c.defaultText.isEmpty())
        {
            EXPECT_EQ (entries.size(), 6u);
        }
        else
        {
            ASSERT_EQ (entries.size(), 7u);
            EXPECT_EQ (entries[6].id, 6);
            EXPECT_EQ (entries[6].text, c.defaultText);
            EXPECT_TRUE (entries[6].shortcut.isEmpty());
        }
    }
}

TEST (PadMenu, RewritingCommandsTakeOneUndoSnapshotFirstAndTheOthersNone)
{
    struct Case
    {
        int id;
        bool rewrites;
    };
    // 0 and 42 name no command; like the rest, they still select the pad's slot.
    const Case cases[] = { { padRegenerate, true }, { padClear, true },        { padPaste, true }, { padCopy, false },
                           { padLearnNote, false }, { padDefaultNote, false }, { 0, false },       { 42, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        PadRig rig;
        rig.processor.bank.generateSlotAt (1, 2); // something that clearing and pasting change
        rig.processor.bank.writeSlotToTreeAt (1);
        rig.processor.bank.copySlotToClipboard (0); // a default Gesture to paste
        const auto before = rig.slotValues (1);
        // Differs from pad 1's default note 37, so padDefaultNote has something to change while
        // still rewriting no Gesture and taking no snapshot.
        rig.processor.padNotes[1] = 70;

        rig.grid->getPad (1).performAction (c.id);

        EXPECT_EQ (rig.processor.bank.selectedSlot.load(), 1) << "every command selects the pad's slot";
        EXPECT_EQ (rig.processor.undoStack.size(), c.rewrites ? 1u : 0u);
        EXPECT_EQ (rig.slotValues (1) != before, c.rewrites);

        if (c.rewrites)
        {
            // The snapshot holds the Gesture as it was before the command.
            ASSERT_TRUE (rig.processor.undoState());
            EXPECT_EQ (rig.slotValues (1), before);
        }
    }
}

TEST (PadMenu, CommandsActOnThePadsSlotInTheActiveBank)
{
    PadRig rig;
    // Bank 2's slots are rows 32 to 47, so pad 3 addresses row 35 (2 × 16 + 3), while row 3 lies
    // outside the active bank.
    rig.processor.switchBank (2);
    rig.runBlocks (1); // takes the bank switch's stop of everything
    const auto values = [&rig] (int absoluteSlot)
    {
        std::vector<float> v;
        for (const auto& field : rig.processor.bank.snapshots[(size_t) absoluteSlot])
            v.push_back (field.load());
        return v;
    };
    const auto bankOneSlot = values (3);
    const auto before = values (35);

    rig.grid->getPad (3).performAction (padRegenerate);
    EXPECT_NE (values (35), before);
    EXPECT_EQ (values (3), bankOneSlot);

    rig.grid->getPad (3).performAction (padClear);
    EXPECT_EQ (rig.processor.engine.stopRequest.load(), 3) << "the engine's slots are those of the active bank";

    // The first undo takes back Clear and the second takes back Regenerate, which leaves row 35 as
    // it was.
    rig.processor.undoState();
    rig.processor.undoState();
    EXPECT_EQ (values (35), before);
}

TEST (PadMenu, PasteWithAnEmptyClipboardOnlySelectsThePad)
{
    PadRig rig;
    rig.processor.bank.generateSlotAt (7, 1);
    rig.processor.bank.writeSlotToTreeAt (7);
    const auto before = rig.slotValues (7);
    // A fresh rig's clipboard holds nothing.
    ASSERT_FALSE (rig.processor.bank.slotClipboard.isValid());

    rig.grid->getPad (7).performAction (padPaste);

    EXPECT_EQ (rig.processor.bank.selectedSlot.load(), 7);
    // Paste with nothing to paste still selects the slot, but takes no undo snapshot and leaves
    // the Gesture alone.
    EXPECT_TRUE (rig.processor.undoStack.empty());
    EXPECT_EQ (rig.slotValues (7), before);
}

TEST (PadMenu, CopyThenPasteCarriesTheGestureButNotTheName)
{
    PadRig rig;
    rig.processor.bank.generateSlotAt (2, 2);
    const auto source = rig.slotValues (2);

    // Copy rewrites nothing, so it takes no undo snapshot.
    rig.grid->getPad (2).performAction (padCopy);
    EXPECT_TRUE (rig.processor.undoStack.empty());
    rig.grid->getPad (13).performAction (padPaste);

    EXPECT_EQ (rig.slotValues (13), source);
    // Slot 13 keeps its own name, the note name of 36 + 13 = 49.
    EXPECT_EQ (rig.processor.bank.getName (13), "C#2");
}

TEST (PadMenu, ClearStopsOnlyThePadsSlot)
{
    PadRig rig;
    rig.grid->getPad (3).performAction (padClear);
    // Only pad 3's slot is asked to stop, not every slot.
    EXPECT_EQ (rig.processor.engine.stopRequest.load(), 3);
}

TEST (PadMenu, LearnArmsThePadsNoteAndTheNextNoteLandsOnIt)
{
    PadRig rig;
    // Learn arms a target for pad 10. The note-on at sample 0 of the next block then becomes that
    // pad's note and disarms learning.
    rig.grid->getPad (10).performAction (padLearnNote);
    EXPECT_EQ (rig.processor.midiLearnTarget.load(), 22);

    juce::AudioBuffer<float> buffer (2, kBlock);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
    rig.processor.processBlock (buffer, midi);

    EXPECT_EQ (rig.processor.midiLearnTarget.load(), -1);
    EXPECT_EQ (rig.processor.padNotes[10].load(), 72);
}

TEST (PadMenu, DefaultNoteComesBackUnlessAnotherPadHoldsIt)
{
    PadRig rig;
    // Pad 4's default is 40 (36 + 4), which no other pad holds, so it comes back.
    rig.processor.padNotes[4] = 90;
    rig.grid->getPad (4).performAction (padDefaultNote);
    EXPECT_EQ (rig.processor.padNotes[4].load(), 40);

    rig.processor.padNotes[0] = 90;
    rig.processor.padNotes[5] = 36; // pad 6 took pad 1's default note
    rig.grid->getPad (0).performAction (padDefaultNote);
    // Pad 0's default 36 is held by pad index 5, so pad 0 is left with no note (-1) rather than
    // sharing it.
    EXPECT_EQ (rig.processor.padNotes[0].load(), -1);
}

TEST (PadMenu, AResultArrivingAfterThePadIsGoneDoesNothing)
{
    PadRig rig;
    // The handler is taken while the pad exists and is called again after the pad is gone, when it
    // has to act on nothing.
    auto handler = rig.grid->getPad (8).createMenuResultHandler();

    handler (0); // dismissed
    EXPECT_EQ (rig.processor.midiLearnTarget.load(), -1);
    EXPECT_EQ (rig.processor.bank.selectedSlot.load(), 0);

    handler (padLearnNote);
    // Pad 8's learn target is 20. It is reset by hand so that the calls made after the grid is
    // gone start from an unarmed state.
    EXPECT_EQ (rig.processor.midiLearnTarget.load(), 20);
    rig.processor.midiLearnTarget = -1;

    // With the pad gone, both Learn and Regenerate leave nothing armed and take no undo snapshot.
    rig.grid.reset();
    handler (padLearnNote);
    handler (padRegenerate);
    EXPECT_EQ (rig.processor.midiLearnTarget.load(), -1);
    EXPECT_TRUE (rig.processor.undoStack.empty());
}

TEST (PadMenu, AnOpenMenuWhosePadIsDestroyedReportsNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "the pad menu needs a display";

    PadRig rig;
    // A right press opens the pad's menu and leaves it open.
    rig.press (8, kRight);

    // The open menu outlives the grid and the look it was drawn with; it keeps working (or closes
    // itself when the process is not in front) and reports nothing.
    rig.grid.reset();
    // Lets the orphaned menu run for 100 ms, then closes it and gives any result callback 50 ms to
    // arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.processor.midiLearnTarget.load(), -1);
    EXPECT_TRUE (rig.processor.undoStack.empty());
}

TEST (PadPainting, AnotherLookDrawsTheVectorPadWithAnAccentFillAndADashedWaitingOutline)
{
    KelpwickProcessor processor;
    DrovakLookAndFeel flat (vx::theme::kKelpwickTheme);
    GestureGridView grid (processor);
    grid.setLookAndFeel (&flat);
    grid.setBounds (0, 0, 498, 498);
    auto& pad = grid.getPad (5);

    // Each paint refreshes first, so the pad draws the state just set, and then snapshots only the
    // pad.
    const auto paint = [&]
    {
        grid.refresh();
        return pad.createComponentSnapshot (pad.getLocalBounds());
    };
    // A rough test for the accent colour: strongly red, with little green and blue.
    const auto isAccent = [] (juce::Colour c) { return c.getRed() > 160 && c.getGreen() < 110 && c.getBlue() < 60; };
    // Counts accent pixels along row 1 from x = 10 to 109, 100 pixels in all, so the checks below
    // can tell a gapped outline from none.
    const auto dashedPixels = [&] (const juce::Image& image)
    {
        int count = 0;
        for (int x = 10; x < 110; ++x)
            count += isAccent (image.getPixelAt (x, 1)) ? 1 : 0;
        return count;
    };
    const juce::Point<int> plainSpot (100, 100); // clear of the key letter and the text block

    const auto idle = paint();
    EXPECT_FALSE (isAccent (idle.getPixelAt (plainSpot.x, plainSpot.y)));
    EXPECT_EQ (dashedPixels (idle), 0);

    // Set directly on the engine with no block run; refresh is what carries it to the pad.
    processor.engine.publishedActiveSlot = 5;
    EXPECT_EQ (paint().getPixelAt (plainSpot.x, plainSpot.y), vx::theme::accentFill);

    processor.engine.publishedActiveSlot = -1;
    processor.bank.selectSlot (5);
    EXPECT_EQ (paint().getPixelAt (plainSpot.x, plainSpot.y), vx::theme::accentFill) << "selected looks like playing";

    // Moves the selection off pad 5, so that only the pending state marks it.
    processor.bank.selectSlot (0);
    processor.engine.publishedPendingSlot = 5;
    const auto waiting = dashedPixels (paint());
    EXPECT_GT (waiting, 30);
    EXPECT_LT (waiting, 80) << "the outline has gaps";

    // Gives the grid back its default look before the test ends.
    grid.setLookAndFeel (nullptr);
}

TEST (PadGridUnderX, RealClicksPlayAndReleaseAndARightClickOnlySelects)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    XTestInput input;
    if (! input.isAvailable())
        GTEST_SKIP() << "no XTEST extension";

    PadRig rig;
    rig.runBlocks (1);
    // The grid becomes its own desktop window at (40, 40), and the wait makes sure it shows and
    // has a peer before any click is sent.
    rig.grid->setTopLeftPosition (40, 40);
    rig.grid->addToDesktop (0);
    rig.grid->setVisible (true);
    ASSERT_TRUE (waitUntil ([&rig] { return rig.grid->isShowing() && rig.grid->getPeer() != nullptr; }));
    pumpMessages (100);

    // Pad centres in screen coordinates, which is where the pointer is moved.
    const auto centreOf = [&rig] (int pad)
    { return rig.grid->localPointToGlobal (rig.grid->getPad (pad).getBounds().getCentre()); };
    // Handed to waitUntil so that blocks keep running while it waits, since a press plays only
    // after a block.
    const auto runBlock = [&rig] { rig.runBlocks (1); };
    constexpr unsigned long controlKey = 0xffe3; // Control_L

    // A left press held, then let go while Ctrl is down: the Hold Gesture starts and stops.
    input.moveTo (centreOf (6));
    input.pressButton (1);
    EXPECT_TRUE (waitUntil ([&rig] { return rig.playing() == 6; }, runBlock));
    EXPECT_EQ (rig.processor.bank.selectedSlot.load(), 6);

    // Ctrl goes down before the button comes up, so the mouse-up carries Ctrl, and the release
    // must still end the Gesture.
    input.pressKey (controlKey);
    input.releaseButton (1);
    input.releaseKey (controlKey);
    EXPECT_TRUE (waitUntil ([&rig] { return ! rig.grid->getPad (6).isHoldingPress(); }));
    rig.runBlocks (40);
    EXPECT_FALSE (rig.sounding()) << "the release with Ctrl held was lost";

    // A right-click selects and plays nothing.
    input.moveTo (centreOf (12));
    // X button 3 is the right button.
    input.pressButton (3);
    input.releaseButton (3);
    EXPECT_TRUE (waitUntil ([&rig] { return rig.processor.bank.selectedSlot.load() == 12; }));
    // The click leaves the pad menu open, so it is closed before the next click.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (rig.engineIdle());

    // A Ctrl-click likewise.
    input.moveTo (centreOf (1));
    input.pressKey (controlKey);
    input.pressButton (1);
    input.releaseButton (1);
    input.releaseKey (controlKey);
    EXPECT_TRUE (waitUntil ([&rig] { return rig.processor.bank.selectedSlot.load() == 1; }));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (rig.engineIdle());

    // Takes the window off the desktop before the rig is destroyed.
    rig.grid->removeFromDesktop();
}
