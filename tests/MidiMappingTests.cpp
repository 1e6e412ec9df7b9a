/*
 * Checks MIDI learn and mapped control in KelpwickProcessor. Each target in macroCC holds a
 * controller number, 128 plus a note number, or -1 for none, and each pad in padNotes holds a note
 * or -1, starting at 36 plus its index. applyMidiControls reads a MidiBuffer and either learns for
 * the armed midiLearnTarget or drives parameters, raising mappingsSaveRequested when the map
 * changes; handleAsyncUpdate writes the XML mappings file that each new processor reads, and
 * deliverMappedValuesToHost passes mapped values on to the host. Learning keeps the map
 * consistent: no two pads on one note and no target on a pad's note.
 */
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Pads = std::array<int, KelpwickProcessor::kNumPads>;
using Targets = std::array<int, KelpwickProcessor::kNumMappingTargets>;

// The file the tests expect the processor to read and write; the first test checks that
// getMappingsFile returns it.
juce::File mappingsFile()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
        .getChildFile ("Drovak Audio/Kelpwick/midi-mappings.xml");
}

// Pad p defaults to note 36 + p, so pad 0 sits on 36 and pad 15 on 51.
Pads defaultPads()
{
    Pads pads {};

    for (int p = 0; p < KelpwickProcessor::kNumPads; ++p)
        pads[(size_t) p] = 36 + p;

    return pads;
}

// -1 marks a target with no controller or note.
Targets unmappedTargets()
{
    Targets targets {};
    targets.fill (-1);
    return targets;
}

// Copies the atomics into a plain array so whole maps compare in one EXPECT_EQ.
Pads padsOf (const KelpwickProcessor& processor)
{
    Pads pads {};

    for (size_t p = 0; p < pads.size(); ++p)
        pads[p] = processor.padNotes[p].load();

    return pads;
}

Targets targetsOf (const KelpwickProcessor& processor)
{
    Targets targets {};

    for (size_t k = 0; k < targets.size(); ++k)
        targets[k] = processor.macroCC[k].load();

    return targets;
}

/** Learning must never leave two pads on one note, nor a target on a note that plays a pad. */
void expectMapConsistent (const KelpwickProcessor& processor)
{
    // Notes held by pads; a pad at -1 has no note and is skipped.
    std::set<int> held;

    for (const auto note : padsOf (processor))
    {
        if (note < 0)
            continue;

        EXPECT_TRUE (held.insert (note).second) << "two pads on note " << note;
    }

    // A note mapping is 128 plus the note, so subtracting 128 recovers it; controller and unmapped
    // values turn negative and never match a pad note.
    for (const auto mapping : targetsOf (processor))
        EXPECT_EQ (held.count (mapping - 128), 0u) << "a target on pad note " << mapping - 128;
}

juce::MidiMessage cc (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }
juce::MidiMessage noteOn (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}
juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }

class MidiMapping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleting first makes the constructor find no file, so each test starts from the
        // defaults.
        mappingsFile().deleteFile();
        processor = std::make_unique<KelpwickProcessor>();
    }

    void TearDown() override
    {
        // The processor goes first because destroying it writes a pending save, which would
        // otherwise leave a file behind for the next test.
        processor.reset();
        mappingsFile().deleteFile();
    }

    void send (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer buffer;
        int position = 0;

        // Increasing sample positions keep the messages in the order given.
        for (const auto& message : messages)
            buffer.addEvent (message, position++);

        processor->applyMidiControls (buffer);
    }

    void learnPad (int pad, int note)
    {
        // Pad learn targets follow the mapping targets, so pad p is armed as kNumMappingTargets +
        // p.
        processor->midiLearnTarget = KelpwickProcessor::kNumMappingTargets + pad;
        send ({ noteOn (note) });
        // A successful pad learn disarms learning.
        ASSERT_EQ (processor->midiLearnTarget.load(), -1);
    }

    /** The parameter's value once the message thread has told the host what mapped controls did. */
    float parameterValue (const char* id) const
    {
        processor->deliverMappedValuesToHost();
        return processor->apvts.getParameter (id)->getValue();
    }

    std::unique_ptr<KelpwickProcessor> processor;
};
} // namespace

TEST_F (MidiMapping, FreshInstallationHasDefaultsAndNoFileUntilASaveIsServed)
{
    EXPECT_EQ (targetsOf (*processor), unmappedTargets());
    EXPECT_EQ (padsOf (*processor), defaultPads());
    EXPECT_EQ (processor->getMappingsFile(), mappingsFile());
    EXPECT_FALSE (mappingsFile().exists());

    // The request only raises a flag; the file appears once handleAsyncUpdate serves it.
    processor->requestMappingsSave();
    EXPECT_FALSE (mappingsFile().exists());
    processor->handleAsyncUpdate();
    EXPECT_TRUE (mappingsFile().existsAsFile());
}

TEST_F (MidiMapping, TargetLearnTakesAControllerAndSkipsSustainAndChannelModeControllers)
{
    processor->midiLearnTarget = 0;

    // Sustain (64), the channel mode controllers 120, 123 and 127, and a note-off all pass without
    // being learned.
    send ({ cc (64, 127), cc (123, 0), cc (120, 0), cc (127, 5), noteOff (70) });
    EXPECT_EQ (processor->midiLearnTarget.load(), 0) << "still armed";
    EXPECT_EQ (processor->macroCC[0].load(), -1);
    EXPECT_FALSE (processor->mappingsSaveRequested.load());

    // Controller 1 is taken; learning disarms and asks for a save.
    send ({ cc (1, 10) });
    EXPECT_EQ (processor->midiLearnTarget.load(), -1);
    EXPECT_EQ (processor->macroCC[0].load(), 1);
    EXPECT_TRUE (processor->mappingsSaveRequested.load());

    processor->handleAsyncUpdate();
    // Serving the save clears the flag.
    EXPECT_FALSE (processor->mappingsSaveRequested.load());
    const auto xml = juce::XmlDocument::parse (mappingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("index", "0")->getIntAttribute ("mapping"), 1);
}

TEST_F (MidiMapping, TargetLearnRefusesAPadNoteUntilThePadMoves)
{
    processor->midiLearnTarget = 2;
    // Note 36 is pad 0's default, so the target refuses it and reports it through
    // learnRejectedNote, which exchange resets for the later check.
    send ({ noteOn (36) });
    EXPECT_EQ (processor->learnRejectedNote.exchange (-1), 36);
    EXPECT_EQ (processor->midiLearnTarget.load(), 2);
    EXPECT_EQ (processor->macroCC[2].load(), -1);

    // Pad 0 moves to 60, freeing note 36.
    learnPad (0, 60);

    processor->midiLearnTarget = 2;
    send ({ noteOn (36) });
    // 164 is 128 + 36, the note mapping.
    EXPECT_EQ (processor->macroCC[2].load(), 164);
    EXPECT_EQ (processor->learnRejectedNote.load(), -1);
    expectMapConsistent (*processor);
}

TEST_F (MidiMapping, LaterMessagesOfTheBlockActOnTheNewMapping)
{
    processor->midiLearnTarget = 0;
    // The first message learns controller 7, and the second, later in the same buffer, already
    // drives the parameter at 127, full scale.
    send ({ cc (7, 0), cc (7, 127) });

    EXPECT_EQ (processor->macroCC[0].load(), 7);
    EXPECT_FLOAT_EQ (parameterValue ("macro.repeat"), 1.0f);
}

TEST_F (MidiMapping, OutOfRangeLearnTargetsDoNothing)
{
    processor->macroCC[0] = 7;
    const auto before = parameterValue ("macro.repeat");

    // -2 is below every target and 28 is one past the last pad target; an armed value out of range
    // learns nothing, and while it stays armed the mapped controls do not act.
    for (const auto target : { -2, 28, 100 })
    {
        processor->midiLearnTarget = target;
        send ({ cc (7, 127), noteOn (90), cc (3, 50) });

        EXPECT_EQ (processor->midiLearnTarget.load(), target);
        EXPECT_EQ (targetsOf (*processor)[0], 7);
        EXPECT_EQ (padsOf (*processor), defaultPads());
        EXPECT_FLOAT_EQ (parameterValue ("macro.repeat"), before) << "no mapped control acts either";
        EXPECT_FALSE (processor->mappingsSaveRequested.load());
    }
}

TEST_F (MidiMapping, MappedControllersAndNotesSetTheirParameters)
{
    processor->macroCC[0] = 1; // REPEAT on controller 1
    processor->macroCC[4] = 1; // RING FREQ on controller 1 too: both act
    processor->macroCC[7] = 128 + 70; // FILTER CUT on note 70

    send ({ cc (1, 127) });
    EXPECT_FLOAT_EQ (parameterValue ("macro.repeat"), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue ("ringmod.freq"), 1.0f);

    send ({ cc (1, 0) });
    EXPECT_FLOAT_EQ (parameterValue ("macro.repeat"), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue ("ringmod.freq"), 0.0f);

    // Velocity 64 sets the parameter to 64/127 of its range.
    send ({ noteOn (70, 64) });
    EXPECT_NEAR (parameterValue ("filter.cutoff"), 64.0f / 127.0f, 1.0e-4f);

    send ({ noteOff (70), noteOn (70, 0) });
    EXPECT_NEAR (parameterValue ("filter.cutoff"), 64.0f / 127.0f, 1.0e-4f) << "note-offs change nothing";

    // Unmapped controller 2 and note 71 change nothing.
    send ({ cc (2, 127), noteOn (71, 127) });
    EXPECT_NEAR (parameterValue ("filter.cutoff"), 64.0f / 127.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (parameterValue ("macro.repeat"), 0.0f);
}

TEST_F (MidiMapping, TheHostNoticeOfAMappedControllerNeverEditsAGesture)
{
    // FILTER CUT on controller 20, the controller at 0 (40 Hz into the selected Gesture), then one
    // action before the message thread's next service tick. The tick tells the host, and whatever the
    // action left in the selected Gesture and its parameter stays as it was.
    constexpr auto cutoff = vx::fields::filterCutoff;
    constexpr float anyValue = -1.0f;

    struct Case
    {
        const char* action;
        std::function<void (KelpwickProcessor&)> before;
        std::function<void (KelpwickProcessor&)> act;
        float expected; // the selected Gesture's cutoff after the action; anyValue when it draws one
    };

    // Moves the cutoff through the parameter, converting hertz to its normalised value, as a host
    // or a knob would.
    const auto setCutoff = [] (KelpwickProcessor& p, float hz)
    {
        auto* parameter = p.apvts.getParameter ("filter.cutoff");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (hz));
    };

    const Case cases[] = {
        { "select a pad", {}, [] (KelpwickProcessor& p) { p.bank.selectSlot (3); }, 1200.0f },
        { "switch bank", {}, [] (KelpwickProcessor& p) { p.switchBank (1); }, 1200.0f },
        { "RANDOM", {}, [] (KelpwickProcessor& p) { p.bank.generateSelected (2); }, anyValue },
        { "paste",
          [] (KelpwickProcessor& p)
          {
              // Writes the cutoff straight into slot 5, then copies that slot.
              p.bank.snapshots[5][cutoff].store (9000.0f);
              p.bank.copySlotToClipboard (5);
          },
          [] (KelpwickProcessor& p) { p.bank.pasteClipboardToSlot (0); }, 9000.0f },
        { "preset load",
          [&] (KelpwickProcessor& p)
          {
              setCutoff (p, 2500.0f);
              // The preset keeps 2500 Hz; setting 1200 afterwards means the load must bring 2500
              // back.
              ASSERT_TRUE (p.presetManager.savePreset ("Notice", {}));
              setCutoff (p, 1200.0f);
          },
          [] (KelpwickProcessor& p) { ASSERT_TRUE (p.loadPresetWithUndo ("Notice")); }, 2500.0f },
        { "undo",
          [&] (KelpwickProcessor& p)
          {
              setCutoff (p, 2500.0f);
              // The undo snapshot holds 2500 Hz, which undo must restore over the later 700.
              p.captureUndoSnapshot();
              setCutoff (p, 700.0f);
          },
          [] (KelpwickProcessor& p) { ASSERT_TRUE (p.undoState()); }, 2500.0f },
        { "a knob", {}, [&] (KelpwickProcessor& p) { setCutoff (p, 8576.0f); }, 8576.0f },
    };

    for (const auto& c : cases)
    {
        auto p = std::make_unique<KelpwickProcessor>();
        // Target 7, FILTER CUT, on controller 20.
        p->macroCC[7] = 20;

        if (c.before)
            c.before (*p);

        juce::MidiBuffer controller;
        controller.addEvent (cc (20, 0), 0);
        p->applyMidiControls (controller);
        // The controller at 0 must first have reached slot 0's snapshot.
        ASSERT_FLOAT_EQ (p->bank.snapshots[0][cutoff].load(), 40.0f) << c.action;

        c.act (*p);
        // The action may change which slot is selected, so the check reads whichever one it is
        // afterwards.
        const auto selected = (size_t) p->bank.selectedAbsoluteSlot();
        const auto afterAction = p->bank.snapshots[selected][cutoff].load();

        if (c.expected != anyValue)
        {
            ASSERT_FLOAT_EQ (afterAction, c.expected) << c.action;
        }

        p->handleAsyncUpdate(); // the service tick

        EXPECT_FLOAT_EQ (p->bank.snapshots[selected][cutoff].load(), afterAction) << c.action;
        // The raw parameter is in hertz and is compared within half a hertz.
        EXPECT_NEAR (p->apvts.getRawParameterValue ("filter.cutoff")->load(), afterAction, 0.5f)
            << c.action << ": the parameter shows the selected Gesture";
    }

    // The preset-load case wrote this preset file; removing it leaves the preset folder as it was.
    processor->presetManager.getPresetDirectory().getChildFile ("Notice.vexline").deleteFile();
}

TEST_F (MidiMapping, TwoInstancesShareWhatEitherLearns)
{
    // Two instances in one host: A learns REPEAT on controller 21, then B learns MOVEMENT on 22 and
    // a pad note. Both play every mapping, and the next session has all of them.
    auto& a = *processor;
    auto b = std::make_unique<KelpwickProcessor>();

    // Serving the save straight away puts each learned mapping in the file before the other
    // instance learns.
    const auto learn = [] (KelpwickProcessor& p, int target, const juce::MidiMessage& message)
    {
        p.midiLearnTarget = target;
        juce::MidiBuffer buffer;
        buffer.addEvent (message, 0);
        p.applyMidiControls (buffer);
        p.handleAsyncUpdate();
    };

    learn (a, 0, cc (21, 1));
    learn (*b, 1, cc (22, 1));
    learn (*b, KelpwickProcessor::kNumMappingTargets + 2, noteOn (60));

    // Neither instance is rebuilt, yet both must hold all three learned mappings.
    EXPECT_EQ (targetsOf (a), targetsOf (*b));
    EXPECT_EQ (padsOf (a), padsOf (*b));
    EXPECT_EQ (a.macroCC[0].load(), 21);
    EXPECT_EQ (a.macroCC[1].load(), 22);
    EXPECT_EQ (a.padNotes[2].load(), 60);

    // B plays what A learned; once A is gone, B keeps playing it.
    juce::MidiBuffer repeatUp;
    repeatUp.addEvent (cc (21, 127), 0);
    b->applyMidiControls (repeatUp);
    // Controller 21 at 127 drives REPEAT in B's slot 0 to 100.
    EXPECT_FLOAT_EQ (b->bank.snapshots[0][vx::fields::macroRepeat].load(), 100.0f);

    // A is destroyed; B must keep playing A's mapping.
    processor.reset();
    juce::MidiBuffer movementDown;
    movementDown.addEvent (cc (22, 0), 0);
    movementDown.addEvent (cc (21, 0), 1);
    b->applyMidiControls (movementDown);
    EXPECT_FLOAT_EQ (b->bank.snapshots[0][vx::fields::macroMovement].load(), 0.0f);
    EXPECT_FLOAT_EQ (b->bank.snapshots[0][vx::fields::macroRepeat].load(), 0.0f);

    b.reset();
    // A fresh processor reads the file, so every learned mapping must have been saved.
    KelpwickProcessor nextSession;
    EXPECT_EQ (nextSession.macroCC[0].load(), 21);
    EXPECT_EQ (nextSession.macroCC[1].load(), 22);
    EXPECT_EQ (nextSession.padNotes[2].load(), 60);
}

TEST_F (MidiMapping, BankControlsSwitchOncePerPress)
{
    processor->macroCC[9] = 20; // BANK 2 on controller 20
    processor->macroCC[11] = 128 + 90; // BANK 4 on note 90

    struct Step
    {
        juce::MidiMessage message;
        int expectedRequest;
    };

    // A controller presses at 64 and above and releases below: 100 switches to bank index 1, 120
    // while held does nothing, 10 releases, 70 presses, 63 releases, 64 presses again. A note-on
    // presses, a repeat without release does not switch, and both a note-off and a note-on at
    // velocity 0 release it.
    const Step steps[] = { { cc (20, 0), -1 },   { cc (20, 100), 1 },  { cc (20, 120), -1 }, { cc (20, 10), -1 },
                           { cc (20, 70), 1 },   { cc (20, 63), -1 },  { cc (20, 64), 1 },   { noteOn (90), 3 },
                           { noteOn (90), -1 },  { noteOff (90), -1 }, { noteOn (90), 3 },   { noteOn (90, 0), -1 },
                           { noteOn (90, 1), 3 } };

    for (const auto& step : steps)
    {
        send ({ step.message });
        // exchange clears the request so each step sees only its own.
        EXPECT_EQ (processor->pendingBankRequest.exchange (-1), step.expectedRequest) << step.message.getDescription();
    }
}

TEST_F (MidiMapping, PadNoteLearnMovesTheNoteAndNeverLeavesTwoPadsOnIt)
{
    // A pad that gives its note up to the learning pad goes back to its default note.
    learnPad (2, 36);
    EXPECT_EQ (processor->padNotes[2].load(), 36);
    EXPECT_EQ (processor->padNotes[0].load(), -1) << "pad 1's default is the learned note itself";

    // Pad 1 takes note 40 from pad 4, whose default it is, so pad 4 is left without a note.
    learnPad (1, 40);
    EXPECT_EQ (processor->padNotes[4].load(), -1);
    learnPad (2, 40);
    EXPECT_EQ (processor->padNotes[1].load(), 37) << "pad 2 falls back to its default note";
    EXPECT_EQ (processor->padNotes[2].load(), 40);
    expectMapConsistent (*processor);

    // Falling back to a default note that another pad holds now leaves the pad without a note.
    learnPad (0, 38);
    // Pad 5 takes 37 from pad 1, and pad 1's default is 37 itself, so it is left with none.
    learnPad (5, 37);
    EXPECT_EQ (processor->padNotes[1].load(), -1);
    // Pad 1 takes 50, then pad 6 takes it away again.
    learnPad (1, 50);
    learnPad (6, 50);
    EXPECT_EQ (processor->padNotes[1].load(), -1) << "its default 37 belongs to pad 6";
    expectMapConsistent (*processor);
}

TEST_F (MidiMapping, PadNoteLearnIgnoresControllersAndNoteOffs)
{
    // 12 + 3 arms pad 3.
    processor->midiLearnTarget = 12 + 3;
    // Controllers, note-offs and note-ons at velocity 0 are all passed over.
    send ({ cc (1, 100), noteOff (60), noteOn (60, 0) });
    EXPECT_EQ (processor->midiLearnTarget.load(), 15);
    EXPECT_EQ (padsOf (*processor), defaultPads());

    // Any nonzero velocity is learned, even 5.
    send ({ noteOn (60, 5) });
    EXPECT_EQ (processor->padNotes[3].load(), 60);
    EXPECT_TRUE (processor->mappingsSaveRequested.load());
}

TEST_F (MidiMapping, PadNoteLearnUnmapsTargetsOnTheNotesPadsTake)
{
    processor->macroCC[3] = 128 + 60;
    // Pad 0 taking note 60 unmaps target 3, which was on it.
    learnPad (0, 60);
    EXPECT_EQ (processor->macroCC[3].load(), -1) << "the learned note plays a pad now";

    processor->midiLearnTarget = 5;
    send ({ noteOn (36) });
    EXPECT_EQ (processor->macroCC[5].load(), 128 + 36) << "36 is free since pad 1 moved";

    // Pad 7 takes 60 from pad 0, which falls back to its free default 36 and so unmaps target 5.
    learnPad (7, 60);
    EXPECT_EQ (processor->padNotes[0].load(), 36);
    EXPECT_EQ (processor->macroCC[5].load(), -1) << "pad 1 took its default note back";
    expectMapConsistent (*processor);
}

TEST_F (MidiMapping, ResetPadNoteTakesTheDefaultOnlyWhenItIsFree)
{
    // Pad 4 takes 36 from pad 0, then pad 0 learns 70.
    learnPad (4, 36);
    learnPad (0, 70);
    // Cleared so the reset's own request can be seen.
    processor->mappingsSaveRequested = false;

    // The default 36 is held by pad 4, so pad 0 gives up 70 and is left without a note; a save is
    // still requested.
    processor->resetPadNote (0);
    EXPECT_EQ (processor->padNotes[0].load(), -1) << "pad 5 holds note 36";
    EXPECT_TRUE (processor->mappingsSaveRequested.load());

    // Pad 4 moves to 80, freeing 36 for target 1.
    learnPad (4, 80);
    processor->midiLearnTarget = 1;
    send ({ noteOn (36) });
    ASSERT_EQ (processor->macroCC[1].load(), 128 + 36);

    // With 36 free of pads, pad 0 takes it back and target 1 loses it.
    processor->resetPadNote (0);
    EXPECT_EQ (processor->padNotes[0].load(), 36);
    EXPECT_EQ (processor->macroCC[1].load(), -1);
    expectMapConsistent (*processor);

    processor->mappingsSaveRequested = false;
    const auto before = padsOf (*processor);

    // Indices outside the pads change nothing and ask for no save.
    for (const auto pad : { -1, 16, 1000 })
        processor->resetPadNote (pad);

    EXPECT_EQ (padsOf (*processor), before);
    EXPECT_FALSE (processor->mappingsSaveRequested.load());
}

TEST_F (MidiMapping, FileRoundTripIntoANewProcessor)
{
    processor->midiLearnTarget = 0;
    send ({ cc (21, 1) });
    processor->midiLearnTarget = 10;
    // Target 10 on note 100, stored as 228.
    send ({ noteOn (100) });
    learnPad (0, 60);
    // Pad 15 takes 36, free since pad 0 moved to 60, so two pads stand off their defaults.
    learnPad (15, 36);
    // Writes the file before the processor goes.
    processor->handleAsyncUpdate();

    const auto expectedTargets = targetsOf (*processor);
    const auto expectedPads = padsOf (*processor);
    processor.reset();

    KelpwickProcessor restarted;
    EXPECT_EQ (targetsOf (restarted), expectedTargets);
    EXPECT_EQ (padsOf (restarted), expectedPads);

    const auto xml = juce::XmlDocument::parse (mappingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KELPWICK_MIDIMAPPINGS"));
    ASSERT_EQ (xml->getNumChildElements(), 12 + 2) << "only pads off their default notes are written";

    for (int k = 0; k < 12; ++k)
    {
        const auto* target = xml->getChildElement (k);
        EXPECT_TRUE (target->hasTagName ("TARGET"));
        // Attribute order is part of the format checked here.
        EXPECT_EQ (target->getAttributeName (0), "index");
        EXPECT_EQ (target->getAttributeName (1), "name");
        EXPECT_EQ (target->getAttributeName (2), "mapping");
        EXPECT_EQ (target->getIntAttribute ("index"), k);
        EXPECT_EQ (target->getStringAttribute ("name"), KelpwickProcessor::kTargetNames[(size_t) k]);
        EXPECT_EQ (target->getIntAttribute ("mapping"), expectedTargets[(size_t) k]);
    }

    EXPECT_EQ (xml->getChildElement (12)->toString (juce::XmlElement::TextFormat().withoutHeader()).trim(),
               "<PADNOTE index=\"0\" note=\"60\"/>");
    EXPECT_EQ (xml->getChildElement (13)->toString (juce::XmlElement::TextFormat().withoutHeader()).trim(),
               "<PADNOTE index=\"15\" note=\"36\"/>");
}

TEST_F (MidiMapping, APendingSaveIsWrittenWhenTheProcessorIsDestroyed)
{
    processor->midiLearnTarget = 3;
    send ({ cc (74, 64) });
    // Learned but not written yet.
    ASSERT_TRUE (processor->mappingsSaveRequested.load());
    ASSERT_FALSE (mappingsFile().exists());

    // Destroying the processor writes the pending save.
    processor.reset();

    KelpwickProcessor restarted;
    EXPECT_EQ (restarted.macroCC[3].load(), 74);
}

TEST_F (MidiMapping, TheMessageThreadTimerWritesWhatTheAudioThreadLearned)
{
    processor->midiLearnTarget = 6;
    send ({ cc (30, 1) });

    // No handleAsyncUpdate is called here: the test pumps the message loop for up to two seconds
    // until the processor writes the file on its own.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    while (! mappingsFile().existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ASSERT_TRUE (mappingsFile().existsAsFile());
    // The write clears the request.
    EXPECT_FALSE (processor->mappingsSaveRequested.load());
}

//==============================================================================
namespace
{
// One mappings file and the changes from the defaults that reading it must give; a null contents
// means the wrapped valid target.
struct FileCase
{
    const char* description;
    const char* contents;
    std::vector<std::pair<int, int>> targets; // target, mapping changed from unmapped
    std::vector<std::pair<int, int>> pads; // pad, note changed from the default
};

// Puts children inside the mappings root after an XML header.
std::string wrap (const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KELPWICK_MIDIMAPPINGS>" + children
           + "</KELPWICK_MIDIMAPPINGS>";
}
} // namespace

TEST (MidiMappingFile, MalformedAndHostileFilesKeepTheDefaults)
{
    // Maps target 0 to controller 7, the one element every wrapped case builds on.
    const std::string valid = R"(<TARGET index="0" name="REPEAT" mapping="7"/>)";

    // Files that are empty, fail to parse or have another root leave every default.
    const FileCase cases[] = {
        { "empty file", "", {}, {} },
        { "not XML", "this is not a mapping file", {}, {} },
        { "truncated XML", "<?xml version=\"1.0\"?><KELPWICK_MIDIMAPPINGS><TARGET index=\"0\" mapping=\"7\"", {}, {} },
        { "foreign root", "<VexlineState><TARGET index=\"0\" mapping=\"7\"/></VexlineState>", {}, {} },
        { "valid target", nullptr, { { 0, 7 } }, {} },
    };

    // Dropped: target 12, pads -1 and 16, mappings above 255 or below -1, notes above 127 or below
    // -1, and values that are not plain integers (letters, an exponent, empty, too large for an
    // int). Numbers padded with spaces are read, -1 unmaps, other tags and the name attribute are
    // ignored, and a later element for an index wins.
    const std::pair<std::string, FileCase> children[] = {
        { valid + R"(<TARGET index="12" mapping="5"/><PADNOTE index="-1" note="60"/><PADNOTE index="16" note="60"/>)",
          { "indices out of range", nullptr, { { 0, 7 } }, {} } },
        { R"(<TARGET index="1" mapping="300"/><TARGET index="2" mapping="-2"/><TARGET index="3" mapping="256"/>)"
          R"(<TARGET index="4" mapping="255"/><TARGET index="5" mapping="-1"/>)",
          { "mappings out of range", nullptr, { { 4, 255 } }, {} } },
        { R"(<PADNOTE index="0" note="128"/><PADNOTE index="1" note="-2"/><PADNOTE index="2" note="-1"/>)"
          R"(<PADNOTE index="3" note="127"/>)",
          { "notes out of range", nullptr, {}, { { 2, -1 }, { 3, 127 } } } },
        { R"(<TARGET index="abc" mapping="5"/><TARGET index="1" mapping="12x"/><TARGET index="2" mapping=""/>)"
          R"(<PADNOTE index="1e0" note="60"/><PADNOTE index="4" note="six"/><TARGET index="3" mapping="99999999999"/>)"
          R"(<TARGET index=" 6 " mapping=" 9 "/>)",
          { "numbers that are not numbers", nullptr, { { 6, 9 } }, {} } },
        { R"(<TARGET mapping="5"/><PADNOTE note="60"/><PADNOTE index="5"/><TARGET index="7"/>)",
          { "missing attributes", nullptr, {}, {} } },
        { R"(<ANYTHING index="8" mapping="20"/><TARGET index="8" mapping="21"/><TARGET index="9" name="x" mapping="22"/>)",
          { "names are not looked at, a later element wins", nullptr, { { 8, 21 }, { 9, 22 } }, {} } },
        { R"(<PADNOTE index="0" note="40"/><PADNOTE index="7" note="40"/><TARGET index="0" mapping="168"/>)"
          R"(<TARGET index="1" mapping="200"/>)",
          { "two pads on one note, a target on a pad note",
            nullptr,
            { { 1, 200 } },
            { { 0, 40 }, { 4, -1 }, { 7, -1 } } } },
    };

    // In the last child case the first pad keeps note 40 while the later pad and pad 4, whose
    // default is 40, have none, and target 0 at 168 = 128 + 40 is dropped while target 1 at 200
    // stays.
    std::vector<std::pair<std::string, FileCase>> all;

    for (const auto& c : cases)
        all.emplace_back (c.contents != nullptr ? std::string (c.contents) : wrap (valid), c);

    for (const auto& c : children)
        all.emplace_back (wrap (c.first), c.second);

    for (const auto& [contents, c] : all)
    {
        // These tests run without the fixture, so the folder may not exist yet.
        ASSERT_TRUE (mappingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (mappingsFile().replaceWithData (contents.data(), contents.size()));

        auto expectedTargets = unmappedTargets();
        auto expectedPads = defaultPads();

        for (const auto& [target, mapping] : c.targets)
            expectedTargets[(size_t) target] = mapping;

        for (const auto& [pad, note] : c.pads)
            expectedPads[(size_t) pad] = note;

        {
            // The processor lives only in this scope so its destructor has also run before the
            // file is read back.
            KelpwickProcessor processor;
            EXPECT_EQ (targetsOf (processor), expectedTargets) << c.description;
            EXPECT_EQ (padsOf (processor), expectedPads) << c.description;
        }

        EXPECT_EQ (mappingsFile().loadFileAsString().toStdString(), contents)
            << c.description << ": reading a file never rewrites it";
    }

    // Leaves no file for later tests.
    mappingsFile().deleteFile();
}

TEST (MidiMappingFile, AnOversizedFileIsNotRead)
{
    ASSERT_TRUE (mappingsFile().getParentDirectory().createDirectory());
    // 2 << 20 is 2097152 spaces, over two megabytes of padding.
    std::string padding (2 << 20, ' ');
    ASSERT_TRUE (mappingsFile().replaceWithText (wrap (R"(<TARGET index="0" mapping="7"/>)" + padding)));

    KelpwickProcessor processor;
    // The target element is valid, so only the file's size keeps it unread.
    EXPECT_EQ (targetsOf (processor), unmappedTargets());
    mappingsFile().deleteFile();
}
