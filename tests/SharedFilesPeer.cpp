/*
 * Runs a processor in a process of its own, driven one line at a time from standard input by the
 * shared-files tests, and answers each line on standard output. A learn is armed through
 * midiLearnTarget, completed by a MIDI message sent through processBlock, and then saved by
 * calling handleAsyncUpdate directly. The same processor lasts the whole session, so learns and
 * favourites build up from one command to the next.
 */
#include "engine/MidiMappingTable.h"
#include "engine/PluginProcessor.h"
#include "support/SharedFilesPeer.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <sstream>
#include <string>

//==============================================================================
// The peer: a process of its own, as a second standalone or a host's plug-in process would be.

namespace
{
void playOneMessage (KelpwickProcessor& processor, const juce::MidiMessage& message)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (message, 0);
    processor.processBlock (buffer, midi);
}

/** Arms the learn of a target and plays the controller, as a user does. */
void learnController (KelpwickProcessor& processor, int target, int controller)
{
    processor.midiLearnTarget.store (target);
    playOneMessage (processor, juce::MidiMessage::controllerEvent (1, controller, 100));
}

void learnPadNote (KelpwickProcessor& processor, int pad, int note)
{
    // Pad learns are armed with indices past the mapping targets, so pad 2 is armed as
    // kNumMappingTargets + 2.
    processor.midiLearnTarget.store (KelpwickProcessor::kNumMappingTargets + pad);
    playOneMessage (processor, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    playOneMessage (processor, juce::MidiMessage::noteOff (1, note));
}

/** Serves the save requests, as the message thread does soon after a learn. */
void serveRequests (KelpwickProcessor& processor) { processor.handleAsyncUpdate(); }
} // namespace

int runSharedFilesPeer()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    KelpwickProcessor processor;
    // processBlock is called below with 64-sample buffers, which matches this block size.
    processor.prepareToPlay (48000.0, 64);
    auto& presets = processor.presetManager;
    // The parent waits for this line before it sends any command.
    std::cout << "ok ready" << std::endl;

    for (std::string line; std::getline (std::cin, line);)
    {
        std::istringstream words (line);
        std::string command;
        words >> command;
        std::string rest;
        // Only the spaces after the command are skipped, so inner spaces stay: "star Kick #2"
        // names the preset "Kick #2".
        std::getline (words >> std::ws, rest);
        const auto name = juce::String::fromUTF8 (rest.c_str());
        std::ostringstream answer;
        answer << "ok";

        if (command == "learn" || command == "learn-many")
        {
            int target = 0, controller = 0, times = 1;
            // Numbers left out keep these defaults. "learn-many 2 1 50" learns controllers 1 to 50
            // to target 2 in turn, so controller 50 is the one left mapped.
            std::istringstream (rest) >> target >> controller >> times;

            for (int i = 0; i < times; ++i)
            {
                learnController (processor, target, controller + i);
                // Serving after each learn saves it before the next one starts.
                serveRequests (processor);
            }
        }
        else if (command == "reset-pad")
        {
            processor.resetPadNote (std::stoi (rest));
            serveRequests (processor);
        }
        else if (command == "learn-note")
        {
            int target = 0, note = 0;
            std::istringstream (rest) >> target >> note;
            processor.midiLearnTarget.store (target);
            playOneMessage (processor, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
            playOneMessage (processor, juce::MidiMessage::noteOff (1, note));
            serveRequests (processor);
        }
        else if (command == "learn-pad")
        {
            int pad = 0, note = 0;
            std::istringstream (rest) >> pad >> note;
            learnPadNote (processor, pad, note);
            serveRequests (processor);
        }
        else if (command == "star" || command == "unstar")
        {
            presets.setFavorite (name, command == "star");
        }
        else if (command == "star-many")
        {
            for (int i = 0; i < 100; ++i)
                presets.setFavorite (name + juce::String (i), true);
        }
        else if (command == "mappings")
        {
            // The answer lists every macroCC value and then every pad note, each after a space.
            for (const auto& mapping : processor.macroCC)
                answer << " " << mapping.load();

            for (const auto& note : processor.padNotes)
                answer << " " << note.load();
        }
        else if (command == "quit")
        {
            break;
        }
        else
        {
            // str replaces the "ok" already written instead of adding to it, so the whole answer
            // is "unknown command".
            answer.str ("unknown command");
        }

        // endl flushes, so the parent reading the other end gets each answer as soon as it is
        // written.
        std::cout << answer.str() << std::endl;
    }

    return 0;
}
