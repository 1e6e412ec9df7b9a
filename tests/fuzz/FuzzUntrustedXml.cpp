// Reads arbitrary bytes as untrusted XML, as a preset or mapping file is read and as a host's state
// block, on a thread whose stack is far smaller than the main thread's (hosts give their threads
// less). Whatever the reader accepts must nest no deeper than its limit; a reader that recursed
// once per level of the text, as the framework's parser does, overflows this stack within a few
// thousand levels, which the inputs (up to 100,000 levels, see run.sh) reach.
#include "engine/UntrustedXml.h"
#include "tests/support/DeepXml.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>

namespace
{
constexpr size_t kReaderStackBytes = 256 * 1024;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::abort();
}

void checkWithinLimit (const std::unique_ptr<juce::XmlElement>& read)
{
    if (read != nullptr && kelpwick::testing::depthOf (*read) > vx::xml::kMaxNesting)
        fail ("the reader accepted a tree deeper than its limit");
}

struct Input
{
    const uint8_t* data;
    size_t size;
};

void* readBothWays (void* argument)
{
    const auto& input = *static_cast<const Input*> (argument);

    // As a file's text is read (a byte order mark and UTF-16 are taken into account).
    checkWithinLimit (vx::xml::parseUntrusted (juce::String::createStringFromData (input.data, (int) input.size)));

    // As a host hands over a state block: the framework's wrapping around the bytes.
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) input.size);
    block.write (input.data, input.size);
    block.writeByte (0);
    checkWithinLimit (vx::xml::parseStateBlock (block.getData(), (int) block.getDataSize()));
    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Input input { data, size };

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, kReaderStackBytes);
    pthread_t reader;

    if (pthread_create (&reader, &attributes, readBothWays, &input) != 0)
        fail ("the reading thread could not be started");

    pthread_join (reader, nullptr);
    pthread_attr_destroy (&attributes);
    return 0;
}
