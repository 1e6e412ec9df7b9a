// What reading a skin costs on the message thread, for the built-in skin with a picture and for
// hostile texts of the largest size a skin file may have (12 MiB): many object members in one
// object or spread over many small ones, one long string, many array elements, much white space.
// Each line gives the fastest of a few reads and the slowest beside it.
//
//   build/bench/kelpwick_bench_SkinReading [bytes of each hostile text, 12 MiB when not given]

#include "lookandfeel/SkinFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kMaxFileBytes = 12 * 1024 * 1024;

juce::String skinWith (const juce::String& extraMember)
{
    return R"({"format":"kelpwickskin","version":1,"name":"Bench","colours":{"accent":"#3f6f68",)"
           R"("chassis":"#929390","bay":"#3d3d3d","pads":"#46474b","modules":"#979795"},)"
           + extraMember + "}";
}

/** Pieces repeated until the text is about `bytes` long. */
juce::String repeatedUpTo (const juce::String& piece, int bytes)
{
    return juce::String::repeatedString (piece, bytes / piece.length());
}

/** Members "k0":0, "k1":0, ... in one object, up to about `bytes`. */
juce::String distinctKeys (int bytes)
{
    juce::MemoryOutputStream out;
    out << "\"many\":{";

    for (int i = 0; (int) out.getDataSize() < bytes; ++i)
        out << (i > 0 ? "," : "") << "\"k" << i << "\":0";

    out << "}";
    return out.toString();
}

/** As many members as a skin may have, with long distinct keys, up to about `bytes`. */
juce::String longKeys (int bytes)
{
    const auto count = vx::skin::kMaxJsonValues - 20;
    const auto filler = juce::String::repeatedString ("k", juce::jmax (1, bytes / count - 16));
    juce::MemoryOutputStream out;
    out << "\"many\":{";

    for (int i = 0; i < count; ++i)
        out << (i > 0 ? "," : "") << "\"" << filler << i << "\":0";

    out << "}";
    return out.toString();
}

/** Objects of 160 distinct keys each, in an array, up to about `bytes`. */
juce::String smallObjects (int bytes)
{
    juce::MemoryOutputStream out;
    out << "\"many\":[";

    for (int object = 0, key = 0; (int) out.getDataSize() < bytes; ++object)
    {
        out << (object > 0 ? "," : "") << "{";

        for (int i = 0; i < 160; ++i, ++key)
            out << (i > 0 ? "," : "") << "\"k" << key << "\":0";

        out << "}";
    }

    out << "]";
    return out.toString();
}

void measure (const char* what, const juce::String& text, int runs = 3)
{
    double fastest = 1.0e9, slowest = 0.0;
    bool valid = false;

    for (int run = 0; run < runs; ++run)
    {
        const auto start = Clock::now();
        valid = vx::skin::readSkinText (text).document.has_value();
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        fastest = std::min (fastest, ms);
        slowest = std::max (slowest, ms);
    }

    std::printf ("%-44s %9.1f KiB: %8.2f ms (slowest %8.2f ms), %s\n", what, text.getNumBytesAsUTF8() / 1024.0, fastest,
                 slowest, valid ? "valid" : "refused");
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto kFileBytes =
        argc > 1 ? juce::jlimit (1024, kMaxFileBytes, juce::String (argv[1]).getIntValue()) : kMaxFileBytes;

    const auto& fluoFull = vx::skin::builtinSkinData()[2];
    measure ("built-in skin with its picture", juce::String::fromUTF8 (fluoFull.data, fluoFull.size), 10);

    measure ("distinct keys in one object", skinWith (distinctKeys (kFileBytes)));
    measure ("objects of 160 distinct keys", skinWith (smallObjects (kFileBytes)));
    measure ("the most members allowed, with long keys", skinWith (longKeys (kFileBytes)));
    measure ("one key repeated in one object",
             skinWith ("\"many\":{" + repeatedUpTo ("\"k\":0,", kFileBytes) + "\"k\":0}"));
    measure ("one long string", skinWith ("\"long\":\"" + repeatedUpTo ("abcdefgh", kFileBytes) + "\""));
    measure ("long string of escapes", skinWith ("\"long\":\"" + repeatedUpTo ("\\u00e9", kFileBytes) + "\""));
    measure ("array of numbers", skinWith ("\"many\":[" + repeatedUpTo ("1,", kFileBytes) + "1]"));
    measure ("array of empty objects", skinWith ("\"many\":[" + repeatedUpTo ("{},", kFileBytes) + "{}]"));
    measure ("array of nested empty arrays", skinWith ("\"many\":[" + repeatedUpTo ("[[[[]]]],", kFileBytes) + "[]]"));
    measure ("number with a long fraction", skinWith ("\"n\":0." + repeatedUpTo ("1234567890", kFileBytes)));
    measure ("white space", skinWith ("\"pad\":" + repeatedUpTo (" ", kFileBytes) + "0"));
    return 0;
}
