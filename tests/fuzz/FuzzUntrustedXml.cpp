// Reads arbitrary bytes as untrusted XML, as a preset or mapping file is read and as a host's state
// block, on a thread whose stack is far smaller than the main thread's (hosts give their threads
// less). Whatever the reader accepts must nest no deeper than its limit; a reader that recursed
// once per level of the text, as the framework's parser does, overflows this stack within a few
// thousand levels, which the inputs (up to 100,000 levels, see run.sh) reach.
#include "engine/UntrustedXml.h"
#include "engine/UserFileReader.h"
#include "tests/support/DeepXml.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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

/** The input to read, handed to the reading thread and back. */
struct Handover
{
    std::mutex lock;
    std::condition_variable changed;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool pending = false;
};

// Never destroyed: the reading thread waits on it until the process ends, and destroying a
// condition variable that a thread waits on blocks the exit.
Handover& handover = *new Handover();

void readOne (const uint8_t* data, size_t size)
{
    // As a file's text is read (minding a byte order mark and UTF-16).
    checkWithinLimit (vx::xml::parseUntrusted (vx::userfiles::textFromFileBytes (data, size)));

    // As a host hands over a state block: the framework's wrapping around the bytes.
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) size);
    block.write (data, size);
    block.writeByte (0);
    checkWithinLimit (vx::xml::parseStateBlock (block.getData(), (int) block.getDataSize()));
}

/** One thread, started once, reads every input: a thread per input cost far more than reading it. */
void* readInputsForEver (void*)
{
    for (;;)
    {
        std::unique_lock<std::mutex> hold (handover.lock);
        handover.changed.wait (hold, [] { return handover.pending; });
        readOne (handover.data, handover.size);
        handover.pending = false;
        handover.changed.notify_all();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, kReaderStackBytes);
    pthread_t reader;

    if (pthread_create (&reader, &attributes, readInputsForEver, nullptr) != 0)
        fail ("the reading thread could not be started");

    pthread_attr_destroy (&attributes);
    pthread_detach (reader);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::unique_lock<std::mutex> hold (handover.lock);
    handover.data = data;
    handover.size = size;
    handover.pending = true;
    handover.changed.notify_all();
    handover.changed.wait (hold, [] { return ! handover.pending; });
    return 0;
}
