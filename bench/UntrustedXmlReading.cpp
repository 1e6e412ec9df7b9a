// What reading XML from outside costs on the thread that reads it: the message thread for presets
// (the preset browser reads each one for its category, then the user loads it) and a host's thread
// or the message thread for state blocks. Measured for the states the program itself writes at
// their largest, and for hostile texts of the largest size each kind may have (presets
// PresetManager::kMaxPresetFileBytes, state blocks vx::xml::kMaxStateBlockBytes): as many
// attributes and elements as the reader takes, values as long as it takes, written plainly and as
// references, long distinct names, long comments, and a text refused only at its very end.
// Each line gives the fastest of a few runs, the slowest beside it, and the least processor time
// one took (what a busy machine does not stretch); every read must stay well under half a second.
//
//   build/bench/kelpwick_bench_UntrustedXmlReading [preset bytes] [state block bytes] [texts whose name holds this]

#include "engine/PluginProcessor.h"
#include "engine/UntrustedXml.h"
#include "tests/support/DeepXml.h"
#include "tests/support/ThrowawayHome.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

/** The document element, then pieces made by `piece (i)` until the text is about `bytes` long. */
std::string documentOf (const std::function<std::string (int)>& piece, size_t bytes, bool closed = true)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VexlineState presetCategory=\"\">\r\n";
    const std::string closing = "</VexlineState>\r\n";

    for (int i = 0;; ++i)
    {
        auto next = piece (i);

        if (next.empty() || text.size() + next.size() + closing.size() > bytes)
            break;

        text += next;
    }

    return closed ? text + closing : text;
}

using kelpwick::testing::repeated;

/** An element of `count` attributes k<first>.. with the value given. */
std::string elementOfAttributes (int first, int count, const std::string& value)
{
    std::string tag = "  <P";

    for (int a = 0; a < count; ++a)
        tag += " k" + std::to_string (first + a) + "=\"" + value + "\"";

    return tag + "/>\r\n";
}

struct Hostile
{
    const char* what;
    std::function<std::string (size_t bytes)> text;
};

std::vector<Hostile> hostileTexts()
{
    using namespace vx::xml;
    constexpr int perElement = kMaxAttributesPerElement;

    return {
        { "as many attributes as read, in elements of the most",
          [] (size_t bytes)
          {
              const auto value = std::string (std::min<size_t> ((size_t) kMaxValueBytes, bytes / kMaxAttributes), 'v');
              return documentOf (
                  [&value] (int i)
                  { return i < kMaxAttributes / perElement - 1 ? elementOfAttributes (0, perElement, value) : ""; },
                  bytes);
          } },
        { "as many different names as read, as long as read",
          [] (size_t bytes)
          {
              // Names alike up to their last bytes: the framework compares them from the start.
              const auto nameOf = [] (int i)
              {
                  const auto number = std::to_string (i);
                  return std::string ((size_t) kMaxNameBytes - number.size(), 'n') + number;
              };

              return documentOf (
                  [&nameOf] (int i)
                  {
                      if (i >= kMaxElements - 2)
                          return std::string();

                      const auto first = (i * 2) % (kMaxDistinctNames - 8);
                      return "  <" + nameOf (first) + " " + nameOf (first + 1) + "=\"1\"/>\r\n";
                  },
                  bytes);
          } },
        { "as many elements as read",
          [] (size_t bytes)
          {
              const auto value = std::string (std::min<size_t> ((size_t) kMaxValueBytes, bytes / kMaxElements), 'v');
              return documentOf ([&value] (int i)
                                 { return i < kMaxElements - 2 ? "  <P v=\"" + value + "\"/>\r\n" : std::string(); },
                                 bytes);
          } },
        { "values as long as read",
          [] (size_t bytes)
          {
              const auto element = elementOfAttributes (0, 16, std::string ((size_t) kMaxValueBytes, 'v'));
              return documentOf ([&element] (int) { return element; }, bytes);
          } },
        { "values of references to quotation marks",
          [] (size_t bytes)
          {
              const auto element = elementOfAttributes (0, 4, repeated ("&quot;", (size_t) kMaxValueBytes));
              return documentOf ([&element] (int) { return element; }, bytes);
          } },
        { "values of references to four-byte characters",
          [] (size_t bytes)
          {
              const auto element = elementOfAttributes (0, 16, repeated ("&#1114111;", (size_t) kMaxValueBytes / 4));
              return documentOf ([&element] (int) { return element; }, bytes);
          } },
        { "one long comment",
          [] (size_t bytes) {
              return documentOf ([] (int) { return std::string ("<!-- ") + std::string (4096, '-') + " -->"; }, bytes);
          } },
        { "attributes written again, as many as read",
          [] (size_t bytes)
          {
              const auto element = "  <P x=\"1\"" + repeated (" x=\"1\"", (size_t) perElement - 1) + "/>\r\n";
              return documentOf ([&element] (int i) { return i < kMaxAttributes / perElement - 1 ? element : ""; },
                                 bytes);
          } },
        { "one attribute written again in one tag",
          [] (size_t bytes)
          {
              return documentOf ([] (int) { return std::string (" "); }, 0, false) + "<P"
                     + repeated (" x=''", bytes / 5 - 64) + "/>";
          } },
        { "attributes written again after the document element",
          [] (size_t bytes) { return "<VexlineState/><P" + repeated (" x=''", bytes / 5 - 64) + "/>"; } },
        { "seventeen names each written again, in every tag",
          [] (size_t bytes)
          {
              std::string names;

              for (int a = 0; a < 17; ++a)
                  names += " k" + std::to_string (a) + "=''";

              const auto element = "  <P" + names + names + "/>\r\n";
              return documentOf ([&element] (int) { return element; }, bytes);
          } },
        { "attributes written again, cut short in every tag",
          [] (size_t bytes) { return "<VexlineState>" + repeated ("<b x='1' x='", bytes / 12 - 8); } },
        { "values as long as read, refused at the end",
          [] (size_t bytes)
          {
              const auto element = elementOfAttributes (0, 16, std::string ((size_t) kMaxValueBytes, 'v'));
              return documentOf ([&element] (int) { return element; }, bytes, false);
          } },
    };
}

/** A state of the program's own at its largest: 64 Gestures whose names are as long as a value may
    be, made of the character the writer writes longest ("&quot;"), as a preset holding them saves it. */
std::string largestOwnState()
{
    std::string gestures;

    for (int slot = 0; slot < 64; ++slot)
        gestures += "    <GESTURE name='" + std::string ((size_t) vx::xml::kMaxValueBytes, '"') + "'/>\r\n";

    const auto preset = juce::File::createTempFile (".vexline");
    const auto text =
        "<VexlineState>\r\n  <GESTURES selectedGesture=\"0\">\r\n" + gestures + "  </GESTURES>\r\n</VexlineState>\r\n";
    preset.replaceWithData (text.data(), text.size());

    KelpwickProcessor processor;
    const auto folder = processor.presetManager.getPresetDirectory();
    preset.moveFileTo (folder.getChildFile ("Largest.vexline"));
    processor.presetManager.loadPreset ("Largest");
    folder.getChildFile ("Largest.vexline").deleteFile();

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

/** The fastest and the slowest of a few runs of `run`, which answers whether the text was read. */
void measure (const char* kind, const char* what, size_t bytes, const std::function<bool()>& run,
              const std::function<void()>& beforeEachRun = {}, int runs = 3)
{
    double fastest = 1.0e9, slowest = 0.0, leastProcessor = 1.0e9;
    bool read = false;

    for (int i = 0; i < runs; ++i)
    {
        if (beforeEachRun)
            beforeEachRun();

        const auto start = Clock::now();
        const auto processorStart = std::clock();
        read = run();
        const auto processorMs = 1000.0 * (double) (std::clock() - processorStart) / CLOCKS_PER_SEC;
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        fastest = std::min (fastest, ms);
        slowest = std::max (slowest, ms);
        leastProcessor = std::min (leastProcessor, processorMs);
    }

    // Processor time, of all the process's threads, is what a busy machine does not stretch.
    std::printf ("%-32s %-50s %8.0f KiB: %8.1f ms (slowest %8.1f ms, processor %8.1f ms), %s\n", kind, what,
                 (double) bytes / 1024.0, fastest, slowest, leastProcessor, read ? "read" : "refused");
    std::fflush (stdout);
}

juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Every way a text of one kind is read: parsed alone, then as the program reads the file or block. */
void measureAll (const char* what, const std::string& text, size_t presetBytes, size_t stateBytes)
{
    if (text.size() <= presetBytes)
    {
        KelpwickProcessor processor;
        const auto file = processor.presetManager.getPresetDirectory().getChildFile ("Bench.vexline");
        file.replaceWithData (text.data(), text.size());

        measure (
            "parse", what, text.size(),
            [&]
            { return vx::xml::parseUntrusted (juce::String::fromUTF8 (text.data(), (int) text.size())) != nullptr; });
        measure ("preset category", what, text.size(),
                 [&] { return processor.presetManager.parsePreset ("Bench") != nullptr; });
        measure ("preset load", what, text.size(), [&] { return processor.loadPresetWithUndo ("Bench"); });
        file.deleteFile();
    }

    if (text.size() <= stateBytes)
    {
        const auto block = stateBlock (text);
        KelpwickProcessor processor;
        measure ("state block restore", what, text.size(),
                 [&]
                 {
                     const auto before = processor.apvts.state;
                     processor.setStateInformation (block.getData(), (int) block.getSize());
                     return processor.apvts.state != before;
                 });

        // A host's own thread reads the block and sets every parameter; the tree follows on the
        // message thread.
        const auto completeOnMessageThread = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); };
        measure (
            "state block, host thread", what, text.size(),
            [&]
            {
                const auto before = processor.bank.parameterLoadCount();
                std::thread host ([&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
                host.join();
                return processor.bank.parameterLoadCount() != before;
            },
            completeOnMessageThread);
        measure (
            "state block, then message thread", what, text.size(),
            [&]
            {
                const auto before = processor.apvts.state;
                completeOnMessageThread();
                return processor.apvts.state != before;
            },
            [&]
            {
                std::thread host ([&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
                host.join();
            });
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Presets go into a folder of the bench's own, never the user's.
    const kelpwick::testing::ThrowawayHome home ("kelpwick-bench-home");

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto presetBytes = (size_t) (argc > 1 ? std::atoll (argv[1]) : PresetManager::kMaxPresetFileBytes);
        const auto stateBytes = (size_t) (argc > 2 ? std::atoll (argv[2]) : vx::xml::kMaxStateBlockBytes);

        {
            KelpwickProcessor processor;
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            measureAll ("the whole state as written",
                        std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9), presetBytes,
                        stateBytes);
        }

        measureAll ("64 Gestures with the longest names", largestOwnState(), presetBytes, stateBytes);

        const juce::String only (argc > 3 ? argv[3] : "");

        for (const auto& hostile : hostileTexts())
        {
            if (! juce::String (hostile.what).contains (only))
                continue;

            measureAll (hostile.what, hostile.text (presetBytes), presetBytes, 0);
            measureAll (hostile.what, hostile.text (stateBytes), 0, stateBytes);
        }
    }

    return 0;
}
