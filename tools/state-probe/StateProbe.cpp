// Loads the built Kelpwick VST3 the way a host does and checks its state block from outside:
// every Gesture of every bank and the active bank survive a save and a restore into a fresh
// instance, an older block with twelve Gestures restores as 64, and hostile values in a block
// leave the plug-in playing finite audio and saving only plain numbers.
//
//   kelpwick_state_probe <folder holding Kelpwick.vst3>
//
// The host keeps the plug-in's own block inside its VST3 state (base64 in "IComponent", followed by
// the wrapper's private data); the probe edits that block and hands the state back.

#include "../plugin-probe/KelpwickPluginChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
// Counts every failed check across all three scenarios; main turns it into the exit code at the
// end.
int failures = 0;

// A failed check is reported and counted but does not stop the run, so later checks still execute.
void check (bool condition, const juce::String& what)
{
    if (! condition)
    {
        ++failures;
        std::cerr << "FAILED: " << what << "\n";
    }
}

// Holds the three layers of a saved state: the host's XML document, the plug-in's own tree decoded
// from it, and the wrapper bytes that follow that tree.
struct PluginBlock
{
    std::unique_ptr<juce::XmlElement> host; // the host's own state document
    std::unique_ptr<juce::XmlElement> state; // the plug-in's state tree
    juce::MemoryBlock wrapperTail; // what the VST3 wrapper stores after it
};

PluginBlock readBlock (juce::AudioPluginInstance& plugin)
{
    PluginBlock block;
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    // getXmlFromBinary only accepts the binary XML format; anything else leaves host null and the
    // block empty.
    block.host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (block.host == nullptr)
        return block;

    juce::MemoryBlock component;

    // Without an IComponent child the component block stays empty and no plug-in tree is read.
    if (auto* element = block.host->getChildByName ("IComponent"))
        component.fromBase64Encoding (element->getAllSubText());

    block.state = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());

    // Fewer than 8 bytes cannot hold the magic and the length, so no tail is taken.
    if (component.getSize() >= 8)
    {
        // copyXmlToBinary: magic, text length, text, terminating zero.
        const auto textLength =
            (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
        // Example: a text length of 1000 gives 8 + 1000 + 1 = 1009 bytes of the plug-in's own
        // data; everything after that is the wrapper's tail.
        const auto ownSize = 8 + textLength + 1;

        // A length field larger than the data leaves the tail empty instead of reading past the
        // end.
        if (ownSize <= component.getSize())
            block.wrapperTail = juce::MemoryBlock (static_cast<const char*> (component.getData()) + ownSize,
                                                   component.getSize() - ownSize);
    }

    return block;
}

// Requires a block whose host document was read and holds an IComponent child; both are
// dereferenced without checks.
void writeBlock (juce::AudioPluginInstance& plugin, const PluginBlock& block, const juce::XmlElement& state)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (state, component);
    // The wrapper's private bytes go back unchanged after the edited tree, so only the plug-in's
    // own part differs.
    component.append (block.wrapperTail.getData(), block.wrapperTail.getSize());

    // The host document is copied, so the same block can be written again with another state.
    juce::XmlElement host (*block.host);
    host.getChildByName ("IComponent")->deleteAllTextElements();
    host.getChildByName ("IComponent")->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (host, hostState);
    // The same binary XML wrapping that readBlock undoes is applied to the host document before it
    // is handed back.
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());

    // The plug-in finishes a restore on its own message thread, which this host's loop drives.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
}

bool plainNumber (const juce::String& text)
{
    // The character set rejects words such as nan, inf or banana, and isfinite rejects text whose
    // value overflows to infinity.
    return text.isNotEmpty() && text.containsOnly ("0123456789.-e+") && std::isfinite (text.getDoubleValue());
}

/** Plays a few seconds of noise with pad 1 held; true when every output sample is finite. */
bool playsFiniteAudio (juce::AudioPluginInstance& plugin)
{
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (2, blockSize);
    // A fixed seed feeds the plug-in the same noise on every run.
    juce::Random noise (3);

    // 300 blocks of 512 samples at 48 kHz is 153600 samples, 3.2 seconds.
    for (int block = 0; block < 300; ++block)
    {
        juce::MidiBuffer midi;

        // The note-on goes out only in the first block and no note-off follows, so the pad stays
        // held for the whole run.
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, noise.nextFloat() * 2.0f - 1.0f);

        plugin.processBlock (buffer, midi);

        // Returns at the first non-finite sample in either channel.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
    }

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    // Exit code 2 means wrong usage, 1 means a failed check or a load failure, 0 means every check
    // passed.
    if (argc < 2)
    {
        std::cerr << "usage: kelpwick_state_probe <folder holding Kelpwick.vst3>\n";
        return 2;
    }

    // The plug-in reads and writes files in the home and data folders; keep the user's own out of reach.
    const auto home = juce::File::createTempFile ("kelpwick-state-probe");
    // The temporary file path is reused as a directory, and the home and XDG variables all point
    // inside it.
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);

    // result lives outside the inner scope so the JUCE runtime shuts down before the temporary
    // home is deleted.
    int result = 1;

    {
        // The GUI initialiser provides the message manager that writeBlock's dispatch loop needs.
        juce::ScopedJuceInitialiser_GUI juceRuntime;

        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();

        juce::OwnedArray<juce::PluginDescription> found;

        // Only the VST3 format is searched, and only its matches reach found.
        for (auto* format : formats.getFormats())
            if (format->getName() == "VST3")
                kelpwick::probe::findKelpwick (*format, folder, found);

        // Each call makes a new instance from the first description found, prepared at 48 kHz with
        // 512-sample blocks; if none loads, the whole process exits with 1.
        const auto load = [&]
        {
            juce::String error;
            auto plugin = found.isEmpty() ? nullptr : formats.createPluginInstance (*found[0], 48000.0, 512, error);

            if (plugin == nullptr)
            {
                std::cerr << "could not load the VST3 from " << folder.getFullPathName() << " " << error << "\n";
                std::exit (1);
            }

            plugin->prepareToPlay (48000.0, 512);
            return plugin;
        };

        // 1. Every Gesture of every bank and the active bank survive a round trip.
        {
            auto source = load();
            auto block = readBlock (*source);
            check (block.state != nullptr, "the plug-in's block is readable inside the host's state");

            if (block.state != nullptr)
            {
                auto* gestures = block.state->getChildByName ("GESTURES");
                check (gestures != nullptr && gestures->getNumChildElements() == 64, "a fresh state holds 64 Gestures");

                int k = 0;

                // Each Gesture gets its own name, cutoff and gate value, so a swapped or dropped
                // slot shows up on comparison.
                for (auto* gesture : gestures->getChildWithTagNameIterator ("GESTURE"))
                {
                    gesture->setAttribute ("name", "P" + juce::String (k));
                    gesture->setAttribute ("filter_cutoff", 100.0 + 10.0 * k);
                    gesture->setAttribute ("gate_pattern", (double) (k + 3));
                    ++k;
                }

                gestures->setAttribute ("selectedGesture", 5);
                block.state->setAttribute ("uiActiveBank", 2);
                writeBlock (*source, block, *block.state);

                // The state is read back from source after the write, so the values have passed
                // through the plug-in's own restore and save before they go into the fresh
                // instance.
                auto restored = load();
                const auto saved = readBlock (*source);
                writeBlock (*restored, saved, *saved.state);
                // Reading the fresh instance checks the second hop as well.
                const auto again = readBlock (*restored);
                auto* restoredGestures = again.state->getChildByName ("GESTURES");

                k = 0;
                // The count is checked first, so a wrong number of Gestures fails even when every
                // present one matches.
                bool allEqual = restoredGestures != nullptr && restoredGestures->getNumChildElements() == 64;

                for (auto* gesture : restoredGestures->getChildWithTagNameIterator ("GESTURE"))
                {
                    allEqual = allEqual && gesture->getStringAttribute ("name") == "P" + juce::String (k)
                               && gesture->getDoubleAttribute ("filter_cutoff") == 100.0 + 10.0 * k
                               && gesture->getDoubleAttribute ("gate_pattern") == k + 3;
                    ++k;
                }

                check (allEqual, "every Gesture of every bank comes back");
                check (again.state->getIntAttribute ("uiActiveBank", -1) == 2, "the active bank comes back");
                check (restoredGestures->getIntAttribute ("selectedGesture") == 5, "the selected slot comes back");

                // What the host shows is the selected Gesture of the active bank: slot 5 of bank 3.
                bool cutoffShown = false;

                // Parameter names are compared after truncation to 64 characters.
                for (auto* parameter : restored->getParameters())
                    if (parameter->getName (64) == "Filter Cutoff")
                        cutoffShown = parameter->getCurrentValueAsText().getDoubleValue() == 100.0 + 10.0 * 37;

                check (cutoffShown, "the host sees the selected Gesture of the active bank");
            }
        }

        // 2. An older block with twelve Gestures and legacy properties restores as 64.
        {
            auto plugin = load();
            auto block = readBlock (*plugin);
            auto* gestures = block.state->getChildByName ("GESTURES");

            // Removing index 12 repeatedly drops every Gesture after the first twelve.
            while (gestures->getNumChildElements() > 12)
                gestures->removeChildElement (gestures->getChildElement (12), true);

            for (int i = 0; i < 12; ++i)
                gestures->getChildElement (i)->setAttribute ("name", "G" + juce::String (i + 1));

            // The bank now lives only in the legacy attribute on GESTURES; the restore is expected
            // to turn it into uiActiveBank 1.
            gestures->setAttribute ("activeBank", 1);
            block.state->removeAttribute ("uiActiveBank");
            writeBlock (*plugin, block, *block.state);

            const auto again = readBlock (*plugin);
            auto* migrated = again.state->getChildByName ("GESTURES");
            check (migrated->getNumChildElements() == 64, "an older block with 12 Gestures restores as 64");
            // C1 at index 0 and C2 at index 12 are note names an octave apart, one per index.
            check (migrated->getChildElement (0)->getStringAttribute ("name") == "C1", "legacy names are renamed");
            check (migrated->getChildElement (12)->getStringAttribute ("name") == "C2", "new Gestures get note names");
            check (! migrated->hasAttribute ("activeBank"), "the legacy active bank is not kept in the tree");
            check (again.state->getIntAttribute ("uiActiveBank", -1) == 1, "the legacy active bank is honoured");
        }

        // 3. Hostile values leave the plug-in playing.
        {
            auto plugin = load();
            auto block = readBlock (*plugin);
            // n keeps counting across parameters and Gestures, so each attribute takes the next of
            // the eight strings in turn.
            const char* hostile[] = { "nan", "inf", "-inf", "1e39", "-1e300", "1e9", "-77", "banana" };
            int n = 0;

            for (auto* param : block.state->getChildWithTagNameIterator ("PARAM"))
                param->setAttribute ("value", hostile[n++ % 8]);

            // Names and colours keep their values; every other Gesture attribute gets a hostile
            // one.
            for (auto* gesture : block.state->getChildByName ("GESTURES")->getChildWithTagNameIterator ("GESTURE"))
                for (int i = 0; i < gesture->getNumAttributes(); ++i)
                    if (gesture->getAttributeName (i) != "name" && gesture->getAttributeName (i) != "colour")
                        gesture->setAttribute (gesture->getAttributeName (i), hostile[n++ % 8]);

            // The active bank is made hostile too.
            block.state->setAttribute ("uiActiveBank", "nan");
            writeBlock (*plugin, block, *block.state);

            // Audio is played after the hostile restore and before the state is read back.
            check (playsFiniteAudio (*plugin), "a hostile block leaves the plug-in playing finite audio");

            const auto again = readBlock (*plugin);
            // plain starts false when no tree could be read.
            bool plain = again.state != nullptr;

            for (auto* param : again.state->getChildWithTagNameIterator ("PARAM"))
                plain = plain && plainNumber (param->getStringAttribute ("value"));

            for (auto* gesture : again.state->getChildByName ("GESTURES")->getChildWithTagNameIterator ("GESTURE"))
                for (int i = 0; i < gesture->getNumAttributes(); ++i)
                    if (gesture->getAttributeName (i) != "name")
                        plain = plain && plainNumber (gesture->getAttributeValue (i));

            check (plain, "after a hostile block the plug-in saves only plain numbers");
        }

        result = failures == 0 ? 0 : 1;
        // The summary line goes to standard output and the individual failures to standard error.
        std::cout << (failures == 0 ? "state block checks passed through the VST3\n"
                                    : "state block checks failed through the VST3\n");
    }

    // The temporary home and everything the plug-in wrote under it are removed before exit.
    home.deleteRecursively();
    return result;
}
