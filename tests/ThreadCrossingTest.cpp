// Work that crosses threads: the audio thread against the message thread, the host's threads and
// the views. These run in the ordinary test runner and again in the ThreadSanitizer build, which
// runs every test named ThreadCrossing*.
#include "engine/CircularBuffer.h"
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

/** Runs processBlock on a thread of its own, as an audio device would, until stopped. */
class AudioThread
{
public:
    AudioThread (KelpwickProcessor& p, std::function<void (juce::MidiBuffer&, int)> midiForBlock = {})
        : processor (p), makeMidi (std::move (midiForBlock))
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running.store (false);

        if (thread.joinable())
            thread.join();
    }

    /** Waits until at least `count` more blocks have run. */
    void waitForBlocks (int count) const
    {
        const auto target = blocks.load() + count;

        while (blocks.load() < target && running.load())
            std::this_thread::yield();
    }

    std::atomic<bool> sawNonFinite { false };
    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (2048);
        juce::Random random (7);

        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < kBlockSize; ++i)
                    buffer.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

            midi.clear();

            if (makeMidi)
                makeMidi (midi, blocks.load());

            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < kBlockSize; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        sawNonFinite.store (true);

            blocks.fetch_add (1);
        }
    }

    KelpwickProcessor& processor;
    std::function<void (juce::MidiBuffer&, int)> makeMidi;
    std::atomic<bool> running { true };
    std::thread thread;
};

void prepare (KelpwickProcessor& processor)
{
    processor.enableAllBuses();
    processor.setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
    processor.prepareToPlay (kSampleRate, kBlockSize);
}

void runMessageLoopFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** Waits, without the message loop, until the flag is raised or two seconds have passed. */
void waitFor (const std::atomic<bool>& flag)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    while (! flag.load() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
}

/** Calls back on every change of one parameter, inside the change, on the thread that makes it. */
class ParameterWatch final : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterWatch (juce::AudioProcessorParameter& watched, std::function<void()> onChange)
        : parameter (watched), callback (std::move (onChange))
    {
        parameter.addListener (this);
    }

    ~ParameterWatch() override { parameter.removeListener (this); }

private:
    void parameterValueChanged (int, float) override { callback(); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::function<void()> callback;
};

/** Holds the window's next push of a slot (the selection, a bank switch) halfway: inside the write
    of the first Gesture field, until release() or two seconds. pushing tells when it has got there. */
class HeldWindowPush
{
public:
    explicit HeldWindowPush (KelpwickProcessor& processor)
        : watch (*processor.apvts.getParameter (vx::fields::defs[0].id),
                 [this]
                 {
                     if (std::this_thread::get_id() != messageThread || ! armed.exchange (false))
                         return;

                     pushing.store (true);
                     waitFor (released);
                 })
    {
    }

    void release() { released.store (true); }

    std::atomic<bool> pushing { false };

private:
    const std::thread::id messageThread = std::this_thread::get_id();
    std::atomic<bool> armed { true };
    std::atomic<bool> released { false };
    ParameterWatch watch;
};

float selectedGestureField (KelpwickProcessor& processor, int field)
{
    return processor.bank.snapshots[(size_t) processor.bank.selectedAbsoluteSlot()][(size_t) field].load();
}
} // namespace

TEST (ThreadCrossing, CaptureRingReadByAViewWhileTheAudioThreadWrites)
{
    constexpr int capacity = 4096;
    constexpr int blocksToWrite = 4000;

    CircularBuffer ring;
    ring.prepare (2, capacity);

    std::atomic<bool> writing { true };
    std::atomic<int> wrongReads { 0 };
    std::atomic<int> samplesSeen { 0 };
    std::atomic<int> readerRounds { 0 };
    uint64_t blocksWritten = 0;

    // Sample j of the stream holds j + 1, so a reader can tell which lap a value came from.
    std::thread writer (
        [&]
        {
            std::vector<float> left ((size_t) kBlockSize), right ((size_t) kBlockSize);
            uint64_t next = 0;

            // At least so many blocks, and on until readers have come and gone many times.
            for (; blocksWritten < (uint64_t) blocksToWrite || readerRounds.load() < 200; ++blocksWritten)
            {
                for (int i = 0; i < kBlockSize; ++i, ++next)
                    left[(size_t) i] = right[(size_t) i] = (float) (next % 16777216 + 1);

                const float* channels[] = { left.data(), right.data() };
                ring.write (channels, 2, kBlockSize);
            }

            writing.store (false);
        });

    // The view's reads: the newest samples, as it draws them, and the oldest ones, which the writer is
    // about to overwrite. Readers come and go while the writer runs.
    const auto check = [&] (float value, uint64_t index)
    {
        // Either not readable, or the sample of this index on this lap or a later one.
        if (value != 0.0f && ((uint64_t) value - 1) % capacity != index % capacity)
            wrongReads.fetch_add (1);

        samplesSeen.fetch_add (value != 0.0f ? 1 : 0, std::memory_order_relaxed);
    };

    while (writing.load())
    {
        CircularBuffer::Reader reader (ring);

        for (int pass = 0; pass < 20 && writing.load(); ++pass)
        {
            const auto written = ring.totalWritten.load();
            const auto newest = written > 512 ? written - 512 : 0;

            for (uint64_t index = newest; index < newest + 512; ++index)
                check (reader.read (1, index), index);

            const auto oldest = written > (uint64_t) capacity ? written - capacity : 0;

            for (uint64_t index = oldest; index < oldest + 2 * kBlockSize; ++index)
                check (reader.read (0, index), index);
        }

        readerRounds.fetch_add (1);
    }

    writer.join();
    EXPECT_EQ (wrongReads.load(), 0);
    EXPECT_GT (samplesSeen.load(), 0) << "the readers never got to read";
    EXPECT_EQ (ring.totalWritten.load(), blocksWritten * kBlockSize);
}

TEST (ThreadCrossing, CaptureRingPreparedAgainWhileAViewReads)
{
    // A host may prepare again, with a new rate and so a new ring size, while the window is open. No
    // audio runs meanwhile, but the view keeps reading.
    CircularBuffer ring;
    ring.prepare (2, 1024);
    CircularBuffer::Reader reader (ring);

    std::vector<float> block (256, 0.5f);
    const float* channels[] = { block.data(), block.data() };
    ring.write (channels, 2, 256); // lets the reader in

    std::atomic<bool> preparing { true };
    std::atomic<int> wrongReads { 0 };
    std::atomic<int> passes { 0 };

    std::thread view (
        [&]
        {
            while (preparing.load())
            {
                for (uint64_t index = 0; index < 300; ++index)
                    if (const auto value = reader.read ((int) index % 2, index); value != 0.0f && value != 0.5f)
                        wrongReads.fetch_add (1);

                passes.fetch_add (1);
            }
        });

    for (int round = 0; round < 300 || passes.load() < 300; ++round)
    {
        ring.prepare (round % 3 == 0 ? 1 : 2, 512 + 256 * (round % 5));
        ring.write (channels, 2, 256);
    }

    preparing.store (false);
    view.join();

    EXPECT_EQ (wrongReads.load(), 0);
    EXPECT_EQ (reader.read (0, 255), 0.5f);
}

TEST (ThreadCrossing, HostAutomationOfEveryParameterWhileBlocksRun)
{
    KelpwickProcessor processor;
    prepare (processor);

    const auto parameters = processor.getParameters();
    {
        // Controller 1 drives a macro from the audio thread while the host automates everything.
        processor.macroCC[0].store (1);
        AudioThread audio (processor, [] (juce::MidiBuffer& midi, int block)
                           { midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 0); });

        std::thread host (
            [&]
            {
                juce::Random hostRandom (5);

                for (int edit = 0; edit < 3000; ++edit)
                {
                    auto* parameter = parameters[hostRandom.nextInt (parameters.size())];

                    // Switching the processor off or into Link only makes the blocks do less.
                    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                        if (withId->paramID == "global.enabled" || withId->paramID == "link.enabled")
                            continue;

                    parameter->setValueNotifyingHost (hostRandom.nextFloat());
                }
            });

        // Meanwhile the message thread runs its timers (the bank writing edits into the tree).
        while (audio.blocks.load() < 400)
            runMessageLoopFor (5);

        host.join();
        audio.waitForBlocks (20);
        audio.stop();
        EXPECT_FALSE (audio.sawNonFinite.load());
    }

    // The state still saves and restores after all that.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_GT (saved.getSize(), 0u);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
}

TEST (ThreadCrossing, StateSavedAndRestoredOnAHostThreadWhileBlocksRun)
{
    KelpwickProcessor processor;
    prepare (processor);

    juce::MemoryBlock original;
    processor.getStateInformation (original);

    {
        AudioThread audio (processor,
                           [] (juce::MidiBuffer& midi, int block)
                           {
                               if (block % 8 == 0)
                                   midi.addEvent (
                                       juce::MidiMessage::noteOn (1, 36 + (block / 8) % 16, (juce::uint8) 100), 0);
                           });

        std::atomic<bool> hostDone { false };
        std::thread host (
            [&]
            {
                for (int round = 0; round < 20; ++round)
                {
                    juce::MemoryBlock block;
                    processor.getStateInformation (block);
                    processor.setStateInformation (original.getData(), (int) original.getSize());
                }

                hostDone.store (true);
            });

        // The message thread edits the selected Gesture and finishes the restores.
        juce::Random random (3);

        while (! hostDone.load())
        {
            if (auto* cutoff = processor.apvts.getParameter ("filter.cutoff"))
                cutoff->setValueNotifyingHost (random.nextFloat());
            runMessageLoopFor (2);
        }

        host.join();
        runMessageLoopFor (20);
        audio.waitForBlocks (10);
        audio.stop();
        EXPECT_FALSE (audio.sawNonFinite.load());
    }
}

TEST (ThreadCrossing, HostThreadSaveRightAfterAHostThreadRestoreReturnsTheRestoredState)
{
    KelpwickProcessor source;
    source.apvts.getParameter ("global.dryWet")->setValueNotifyingHost (0.33f);
    source.bank.setActiveBank (2);
    juce::MemoryBlock restoredBlock;
    source.getStateInformation (restoredBlock);

    KelpwickProcessor processor;
    juce::MemoryBlock savedBlock;

    std::thread host (
        [&]
        {
            processor.setStateInformation (restoredBlock.getData(), (int) restoredBlock.getSize());
            processor.getStateInformation (savedBlock);
        });
    host.join();

    const auto saved = juce::AudioProcessor::getXmlFromBinary (savedBlock.getData(), (int) savedBlock.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getIntAttribute ("uiActiveBank"), 2);

    const auto* dryWet = saved->getChildByAttribute ("id", "global.dryWet");
    ASSERT_NE (dryWet, nullptr);
    EXPECT_NEAR (dryWet->getDoubleAttribute ("value"), 33.0, 0.01);

    // The message thread then carries the restore out.
    runMessageLoopFor (50);
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("global.dryWet")->load(), 33.0f, 0.01f);
    EXPECT_EQ (processor.bank.activeBank.load(), 2);
}

TEST (ThreadCrossing, HostThreadSaveSeesMessageThreadEditsOnceTheyArePublished)
{
    KelpwickProcessor processor;
    processor.bank.getGesturesTree().getChild (5).setProperty ("name", "Renamed", nullptr);
    processor.apvts.getParameter ("filter.cutoff")->setValueNotifyingHost (0.25f);
    runMessageLoopFor (100);

    juce::MemoryBlock block;
    std::thread host ([&] { processor.getStateInformation (block); });
    host.join();

    const auto saved = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getChildByName ("GESTURES")->getChildElement (5)->getStringAttribute ("name"), "Renamed");

    const auto* cutoff = saved->getChildByAttribute ("id", "filter.cutoff");
    ASSERT_NE (cutoff, nullptr);
    EXPECT_FLOAT_EQ ((float) cutoff->getDoubleAttribute ("value"),
                     processor.apvts.getRawParameterValue ("filter.cutoff")->load());
}

TEST (ThreadCrossing, PadEventsStopRequestsAndPublishedStateWhileBlocksRun)
{
    KelpwickProcessor processor;
    prepare (processor);

    // Every module of the first Gestures on, so the voices have work to do.
    for (int slot = 0; slot < 4; ++slot)
        for (int field = 0; field < vx::fields::kNumFields; ++field)
            if (juce::String (vx::fields::defs[(size_t) field].id).endsWith (".on"))
                processor.bank.snapshots[(size_t) slot][(size_t) field].store (1.0f);

    AudioThread audio (processor);
    const CircularBuffer::Reader captureView (processor.captureBuffer);
    juce::Random random (11);
    int sawPlaying = 0;

    for (int step = 0; step < 600; ++step)
    {
        const auto slot = random.nextInt (4);

        switch (random.nextInt (6))
        {
            case 0:
            case 1:
                processor.engine.postUiEvent (slot, true);
                break;
            case 2:
                processor.engine.postUiEvent (slot, false);
                break;
            case 3:
                processor.engine.requestStop (random.nextBool() ? -1 : slot);
                break;
            case 4:
                processor.bank.selectSlot (slot);
                break;
            default:
                // The window's bank switch: stop what plays, then change banks.
                processor.engine.requestStop (-1);
                processor.bank.setActiveBank (random.nextInt (2));
                break;
        }

        // What the pads, the motion preview and the capture view read.
        const auto playing = processor.engine.publishedActiveSlot.load();
        const auto voice = juce::jlimit (0, 1, processor.engine.currentVoice.load());
        const auto progress = processor.engine.voices[(size_t) voice].publishedProgress.load();
        EXPECT_TRUE (std::isfinite (progress));
        EXPECT_GE (playing, -1);
        sawPlaying += playing >= 0 ? 1 : 0;
        juce::ignoreUnused (processor.engine.anyVoiceActive.load(), processor.engine.publishedPendingSlot.load(),
                            captureView.read (0, processor.captureBuffer.totalWritten.load() / 2));

        if (step % 20 == 0)
            runMessageLoopFor (1);

        audio.waitForBlocks (1);
    }

    // Stopped voices fade out and their sends ring for 4 seconds (750 blocks).
    processor.engine.requestStop (-1);
    audio.waitForBlocks (900);
    audio.stop();

    EXPECT_FALSE (audio.sawNonFinite.load());
    EXPECT_GT (sawPlaying, 0);
    EXPECT_FALSE (processor.engine.anyVoiceActive.load()) << "voices still sound after stopping everything";
}

TEST (ThreadCrossing, ARestoreOnAHostThreadIsInPlaceWhenTheCallReturns)
{
    // A host loading a project restores from its own thread and reads the parameters right after; the
    // message thread has not run yet. Every parameter, and the Gestures the audio thread plays, must
    // already hold the restored values.
    KelpwickProcessor source;
    juce::Random random (12);

    for (auto* parameter : source.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID != "stutter.trigger")
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));

    source.bank.snapshots[2 * GestureBank::kSlotsPerBank + 5][vx::fields::stutterDivision].store (6.0f);
    source.bank.writeSlotToTreeAt (2 * GestureBank::kSlotsPerBank + 5);
    source.bank.setActiveBank (2);
    source.bank.selectSlot (5);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    KelpwickProcessor processor;
    std::thread host ([&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
    host.join();

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto* expected = source.apvts.getParameter (ranged->paramID);
        EXPECT_EQ (ranged->getValue(), expected->getValue()) << ranged->paramID;
        EXPECT_EQ (processor.apvts.getRawParameterValue (ranged->paramID)->load(),
                   source.apvts.getRawParameterValue (ranged->paramID)->load())
            << ranged->paramID << ", as the audio thread reads it";
    }

    EXPECT_EQ (processor.bank.activeBank.load(), 2);
    EXPECT_EQ (processor.bank.selectedSlot.load(), 5);

    for (size_t slot = 0; slot < processor.bank.snapshots.size(); ++slot)
        for (size_t field = 0; field < vx::fields::kNumFields; ++field)
            ASSERT_EQ (processor.bank.snapshots[slot][field].load(), source.bank.snapshots[slot][field].load())
                << "slot " << slot << ", field " << field;

    // The message thread then replaces the live tree; nothing changes any more.
    runMessageLoopFor (50);

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        EXPECT_EQ (ranged->getValue(), source.apvts.getParameter (ranged->paramID)->getValue()) << ranged->paramID;
    }

    EXPECT_EQ (processor.bank.activeBank.load(), 2);
}

TEST (ThreadCrossing, EditsFromOtherThreadsReachTheGestureWhileTheWindowPushesASlot)
{
    // The window's push guards only the message thread's own writes: automation from a host thread
    // and a mapped controller from the audio thread, arriving while it loads a pad, are edits.
    KelpwickProcessor processor;
    processor.macroCC[7].store (20); // FILTER CUT on controller 20

    HeldWindowPush windowPush (processor);

    std::thread others (
        [&]
        {
            waitFor (windowPush.pushing);
            kelpwick::testing::setPlain (processor, "delay.mix", 12.0f);

            juce::MidiBuffer controller;
            controller.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
            processor.applyMidiControls (controller);
            windowPush.release();
        });

    processor.bank.selectSlot (3);
    others.join();

    EXPECT_FLOAT_EQ (processor.bank.snapshots[3][vx::fields::delayMix].load(), 12.0f);
    EXPECT_FLOAT_EQ (processor.bank.snapshots[3][vx::fields::filterCutoff].load(), 18000.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("delay.mix")->load(), 12.0f)
        << "the parameter shows what the Gesture holds";
}

TEST (ThreadCrossing, AHostThreadRestoreOverlappingAWindowPushLeavesEveryEditPathWorking)
{
    // The window loads a pad; a host thread's restore raises its guard while the window's is up, and
    // lowers it after the window's is down. Neither may leave the guard raised for good.
    KelpwickProcessor source;
    source.bank.snapshots[5][vx::fields::reverbSize].store (71.0f);
    source.bank.writeSlotToTreeAt (5);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    KelpwickProcessor processor;
    HeldWindowPush windowPush (processor);
    const auto messageThread = std::this_thread::get_id();
    std::atomic<bool> hostArmed { true };
    std::atomic<bool> windowDone { false };
    std::vector<std::unique_ptr<ParameterWatch>> hostWatches;

    // The restore's first write of a plug-in-wide parameter (one the window never pushes) lets the
    // window's push go on and waits until it is over.
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || vx::fields::indexOf (ranged->paramID) >= 0)
            continue;

        hostWatches.push_back (std::make_unique<ParameterWatch> (*parameter,
                                                                 [&]
                                                                 {
                                                                     if (std::this_thread::get_id() == messageThread
                                                                         || ! hostArmed.exchange (false))
                                                                         return;

                                                                     windowPush.release();
                                                                     waitFor (windowDone);
                                                                 }));
    }

    std::thread host (
        [&]
        {
            waitFor (windowPush.pushing);
            processor.setStateInformation (block.getData(), (int) block.getSize());
        });

    processor.bank.selectSlot (3);
    windowDone.store (true);
    host.join();
    hostWatches.clear();
    runMessageLoopFor (50);
    ASSERT_FLOAT_EQ (processor.bank.snapshots[5][vx::fields::reverbSize].load(), 71.0f);

    // A knob in the window, the host's automation, a mapped controller: each reaches the Gesture.
    kelpwick::testing::setPlain (processor, "filter.cutoff", 8576.0f);
    EXPECT_FLOAT_EQ (selectedGestureField (processor, vx::fields::filterCutoff), 8576.0f);

    std::thread automation ([&] { kelpwick::testing::setPlain (processor, "drive.amount", 64.0f); });
    automation.join();
    EXPECT_FLOAT_EQ (selectedGestureField (processor, vx::fields::driveAmount), 64.0f);

    processor.macroCC[0].store (21); // REPEAT on controller 21
    juce::MidiBuffer controller;
    controller.addEvent (juce::MidiMessage::controllerEvent (1, 21, 0), 0);
    processor.applyMidiControls (controller);
    EXPECT_FLOAT_EQ (selectedGestureField (processor, vx::fields::macroRepeat), 0.0f);
}

TEST (ThreadCrossing, HostThreadRestoresWhileTheWindowFollowsThePlayingPad)
{
    // The window selects the playing pad every few milliseconds while the host restores from its
    // own thread again and again; afterwards every edit still reaches the selected Gesture.
    KelpwickProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);

    KelpwickProcessor processor;
    std::atomic<bool> hostDone { false };

    std::thread host (
        [&]
        {
            for (int round = 0; round < 40; ++round)
            {
                processor.setStateInformation (block.getData(), (int) block.getSize());
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            hostDone.store (true);
        });

    for (int step = 0; ! hostDone.load(); ++step)
    {
        processor.bank.selectSlot (step % 16);
        runMessageLoopFor (1);
    }

    host.join();
    runMessageLoopFor (20);

    for (const auto cutoff : { 8576.0f, 300.0f })
    {
        processor.bank.selectSlot (cutoff > 1000.0f ? 2 : 9);
        kelpwick::testing::setPlain (processor, "filter.cutoff", cutoff);
        EXPECT_FLOAT_EQ (selectedGestureField (processor, vx::fields::filterCutoff), cutoff);
    }
}

TEST (ThreadCrossing, InstancesShareTheirMappingsWhileTheirAudioThreadsRun)
{
    // Two instances play mapped controllers on their audio threads while a third comes and goes on
    // the message thread, learning as it does: the one table they share is read and written by all
    // of them and outlives every instance that holds it.
    auto first = std::make_unique<KelpwickProcessor>();
    auto second = std::make_unique<KelpwickProcessor>();
    prepare (*first);
    prepare (*second);

    const auto controllers = [] (juce::MidiBuffer& midi, int block)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + block % 4, block % 128), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 16, (juce::uint8) 90), 1);
    };

    {
        AudioThread audioOfFirst (*first, controllers);
        AudioThread audioOfSecond (*second, controllers);

        for (int round = 0; round < 40; ++round)
        {
            auto third = std::make_unique<KelpwickProcessor>();
            third->midiLearnTarget = round % 8;
            juce::MidiBuffer learn;
            learn.addEvent (juce::MidiMessage::controllerEvent (1, 20 + round % 4, 1), 0);
            third->applyMidiControls (learn);
            third.reset();

            first->macroCC[(size_t) ((round + 3) % 8)].store (-1); // the window removes an assignment
            runMessageLoopFor (2);
        }

        audioOfFirst.waitForBlocks (10);
        audioOfSecond.waitForBlocks (10);
    }

    for (size_t k = 0; k < first->macroCC.size(); ++k)
        EXPECT_EQ (first->macroCC[k].load(), second->macroCC[k].load()) << "target " << k;

    // What the third instances learned went into the file; later tests start without one.
    const auto mappingsFile = first->getMappingsFile();
    first.reset();
    second.reset();
    mappingsFile.deleteFile();
}
