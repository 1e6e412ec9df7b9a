// What reading XML from outside costs on the thread that reads it (the message thread for presets
// and the mapping file, a host's thread for state blocks): a full state as the program writes it,
// and hostile texts of the largest size a preset file may have (32 MiB): many attributes in one
// tag or spread over many elements, many elements side by side or under one parent, much text.
// Each line gives the fastest of a few reads and the slowest beside it.
//
//   build/bench/kelpwick_bench_UntrustedXmlReading [bytes of each hostile text, 32 MiB when not given]

#include "engine/PluginProcessor.h"
#include "engine/UntrustedXml.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kMaxFileBytes = 32 * 1024 * 1024;

/** The document element, then pieces made by `piece (i)` until the text is about `bytes` long. */
juce::String documentOf (const char* opening, const std::function<juce::String (int)>& piece, int bytes,
                         const char* closing = "</VexlineState>")
{
    juce::MemoryOutputStream out;
    out << opening;

    for (int i = 0; (int) out.getDataSize() < bytes; ++i)
        out << piece (i);

    out << closing;
    return out.toString();
}

void measure (const char* what, const juce::String& text, int runs = 3)
{
    double fastest = 1.0e9, slowest = 0.0;
    bool valid = false;

    for (int run = 0; run < runs; ++run)
    {
        const auto start = Clock::now();
        valid = vx::xml::parseUntrusted (text) != nullptr;
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        fastest = std::min (fastest, ms);
        slowest = std::max (slowest, ms);
    }

    std::printf ("%-48s %9.1f KiB: %9.2f ms (slowest %9.2f ms), %s\n", what, text.getNumBytesAsUTF8() / 1024.0, fastest,
                 slowest, valid ? "valid" : "refused");
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto bytes =
        argc > 1 ? juce::jlimit (1024, kMaxFileBytes, juce::String (argv[1]).getIntValue()) : kMaxFileBytes;

    {
        KelpwickProcessor processor;
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto text =
            juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
        measure ("the whole state as written", text, 10);
    }

    measure ("distinct attributes in one tag",
             documentOf (
                 "<VexlineState", [] (int i) { return " k" + juce::String (i) + "=\"0\""; }, bytes, "/>"));
    measure ("elements of 1,000 distinct attributes each", documentOf (
                                                               "<VexlineState>",
                                                               [] (int i)
                                                               {
                                                                   juce::String tag ("<P");

                                                                   for (int a = 0; a < 1000; ++a)
                                                                       tag << " k" << (i * 1000 + a) << "=\"0\"";

                                                                   return tag + "/>";
                                                               },
                                                               bytes));
    measure ("elements of one distinct attribute each",
             documentOf (
                 "<VexlineState>", [] (int i) { return "<P k" + juce::String (i) + "=\"0\"/>"; }, bytes));
    measure ("elements with distinct names",
             documentOf (
                 "<VexlineState>", [] (int i) { return "<e" + juce::String (i) + "/>"; }, bytes));
    measure ("empty elements under the document element",
             documentOf (
                 "<VexlineState>", [] (int) { return juce::String ("<a/>"); }, bytes));
    measure ("empty elements under one parent each",
             documentOf (
                 "<VexlineState>", [] (int i) { return juce::String (i % 1000 == 0 ? "</g><g>" : "<a/>"); }, bytes,
                 "</g></VexlineState>")
                 .replaceFirstOccurrenceOf ("</g>", ""));
    measure ("text between elements",
             documentOf (
                 "<VexlineState>", [] (int) { return juce::String ("text text text &amp; "); }, bytes));
    return 0;
}
