// Turns arbitrary bytes into MIDI input of a run of audio blocks, as a misbehaving controller or
// host might deliver it: any status and data bytes, running status, SysEx, truncated messages
// and event positions outside the block.
//
// Input layout: six setting bytes, then events. Each event is one timing byte and a message.
// Timing byte 0xFF ends the block; 0xF0..0xFE place the message past the block's end; any
// other value moves the position forward by that many samples (clamped to the block). A message
// starting with a data byte reuses the last channel status (running status), as on a MIDI wire.
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <array>

namespace
{
constexpr size_t kNumSettingBytes = 6;
// Blocks of 16 ms: enough for a press to wait for a 1/16 grid line and play on.
constexpr int kMaxBlocks = 24;

float choiceValue (uint8_t byte, int numChoices) { return (float) (byte % numChoices); }

void setPlain (KelpwickProcessor& processor, const char* id, float plainValue)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void applySettings (KelpwickProcessor& processor, const uint8_t* settings)
{
    setPlain (processor, "global.quantize", choiceValue (settings[0], 7));
    setPlain (processor, "global.gestureLength", choiceValue (settings[1], 8));
    setPlain (processor, "global.triggerMode", (settings[2] & 1) != 0 ? 1.0f : 0.0f);
    setPlain (processor, "global.latch", (settings[2] & 2) != 0 ? 1.0f : 0.0f);
    setPlain (processor, "global.limiter", (settings[2] & 4) != 0 ? 1.0f : 0.0f);
    setPlain (processor, "macro.repeatDiv", (settings[2] & 8) != 0 ? 1.0f : 0.0f);
    setPlain (processor, "global.enabled", (settings[2] & 0x30) == 0x30 ? 0.0f : 1.0f);

    // A learn armed from the window in about one input of nine (0..11 a target, 12..27 a pad);
    // otherwise the mapped controls act. Each learn also writes the mapping file.
    processor.midiLearnTarget.store (settings[3] >= 228 ? settings[3] - 228 : -1);

    // One mapping set up front, a controller or a note, so that mapped controls get exercised.
    processor.macroCC[(size_t) (settings[4] % KelpwickProcessor::kNumMappingTargets)].store ((int) settings[5]);
}

/** Length of the message starting at `data`, at most `available` bytes, as a MIDI stream reader
    would take it. */
size_t messageLength (const uint8_t* data, size_t available)
{
    const auto status = data[0];

    if (status == 0xf0)
    {
        size_t length = 1;

        while (length < available)
            if (data[length++] == 0xf7)
                break;

        return length;
    }

    return std::min (available, (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (status));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::startFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < kNumSettingBytes)
        return 0;

    auto& processor = fuzz::processorForNextInput();
    applySettings (processor, data);

    juce::MidiBuffer midi;
    int blocks = 0;
    int position = 0;
    uint8_t runningStatus = 0;
    size_t pos = kNumSettingBytes;

    const auto endBlock = [&]
    {
        fuzz::processAndCheck (processor, midi, fuzz::kBlockSize, (uint32_t) blocks);
        fuzz::serviceMessageThread (processor);
        midi.clear();
        position = 0;
        ++blocks;
    };

    while (pos < size && blocks < kMaxBlocks)
    {
        const auto timing = data[pos++];

        if (timing == 0xff)
        {
            endBlock();
            continue;
        }

        const int eventPosition = timing >= 0xf0 ? fuzz::kBlockSize + (timing - 0xf0)
                                                 : (position = std::min (position + timing, fuzz::kBlockSize - 1));

        if (pos >= size)
            break;

        std::array<uint8_t, 3> withStatus {};
        const uint8_t* message = data + pos;
        size_t length = 0;

        if (data[pos] >= 0x80)
        {
            length = messageLength (data + pos, size - pos);

            if (data[pos] < 0xf0)
                runningStatus = data[pos];
        }
        else if (runningStatus != 0)
        {
            const auto dataBytes =
                std::min (size - pos, (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (runningStatus) - 1);
            withStatus[0] = runningStatus;
            std::copy (data + pos, data + pos + dataBytes, withStatus.begin() + 1);
            message = withStatus.data();
            length = dataBytes + 1;
            pos += dataBytes;
            midi.addEvent (message, (int) length, eventPosition);
            continue;
        }
        else
        {
            ++pos; // a stray data byte with no status to run on
            continue;
        }

        midi.addEvent (message, (int) length, eventPosition);
        pos += length;
    }

    if (! midi.isEmpty() || blocks == 0)
        endBlock();

    // Let whatever was started ring out.
    for (int i = 0; i < 2; ++i)
        endBlock();

    fuzz::checkGesturesAreSafe (processor);
    fuzz::checkMappingsAreConsistent (processor);
    return 0;
}
