// A plug-in client may make and destroy the processor on the host's thread while its own message thread
// runs the processor's timers and posted calls. These run in the ordinary runner and again under
// ThreadSanitizer (every test named ThreadCrossing*). The test's main thread is the message thread.
#include "engine/MessageThreadHold.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
void dispatchUntil (const std::atomic<bool>& done)
{
    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

/** A processor made as the framework's LV2 client makes it, on the calling thread. */
std::unique_ptr<KelpwickProcessor> makeAsTheLv2ClientDoes()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<KelpwickProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

struct WrapperTypeRestored
{
    ~WrapperTypeRestored() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = before; }
    const juce::AudioProcessor::WrapperType before = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
};
} // namespace

TEST (ThreadCrossingMessageThreadHold, NothingPostedRunsWhileHeldAndAMessageUnderWayFinishesFirst)
{
    std::atomic<bool> slowStarted { false }, slowFinished { false }, postedRan { false };
    std::atomic<bool> finishedWhenHeld { false }, ranWhileHeld { false }, done { false };

    juce::MessageManager::callAsync (
        [&]
        {
            slowStarted.store (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            slowFinished.store (true);
        });

    std::thread host (
        [&]
        {
            while (! slowStarted.load())
                std::this_thread::yield();

            MessageThreadHold hold;
            hold.hold();
            finishedWhenHeld.store (slowFinished.load() && hold.isHolding());

            juce::MessageManager::callAsync ([&] { postedRan.store (true); });
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            ranWhileHeld.store (postedRan.load());
            hold.release();

            while (! postedRan.load())
                std::this_thread::yield();

            done.store (true);
        });

    dispatchUntil (done);
    host.join();

    EXPECT_TRUE (finishedWhenHeld.load());
    EXPECT_FALSE (ranWhileHeld.load());
}

TEST (ThreadCrossingMessageThreadHold, AMessageThreadThatIsNotDispatchingIsNotWaitedForAgain)
{
    // Nobody dispatches while the host thread holds: it gives up, and the message it left behind lets the
    // message thread through when it comes to it.
    std::thread host (
        [&]
        {
            MessageThreadHold hold;
            hold.hold (std::chrono::milliseconds (50));
            EXPECT_FALSE (hold.isHolding());
        });
    host.join();

    std::atomic<bool> after { false };
    juce::MessageManager::callAsync ([&] { after.store (true); });
    dispatchUntil (after);

    // On the message thread itself there is nothing to hold.
    MessageThreadHold onMessageThread;
    onMessageThread.hold();
    EXPECT_FALSE (onMessageThread.isHolding());
}

TEST (ThreadCrossingMessageThreadHold, Lv2ProcessorsMadeEditedAndDestroyedOnAHostThreadWhileTheMessageThreadRuns)
{
    // The bank writes edits at its timer, the parameter state flushes at its own, the service runs at 30 Hz
    // and a host-thread restore posts its completion: each may be under way when the host destroys the
    // processor, and none may then run into members already gone.
    const WrapperTypeRestored restored;
    std::atomic<bool> done { false };

    std::thread host (
        [&]
        {
            juce::MemoryBlock state;
            juce::Random random (11);

            for (int round = 0; round < 24; ++round)
            {
                auto processor = makeAsTheLv2ClientDoes();
                ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_LV2);
                processor->prepareToPlay (48000.0, 256);

                if (state.isEmpty())
                    processor->getStateInformation (state);

                const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) random.nextInt (300);

                while (juce::Time::getMillisecondCounter() < until)
                {
                    if (auto* cutoff = processor->apvts.getParameter ("filter.cutoff"))
                        cutoff->setValueNotifyingHost (random.nextFloat());

                    juce::AudioBuffer<float> buffer (2, 256);
                    buffer.clear();
                    juce::MidiBuffer midi;
                    processor->processBlock (buffer, midi);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }

                processor->setStateInformation (state.getData(), (int) state.getSize());
                processor.reset();
            }

            done.store (true);
        });

    dispatchUntil (done);
    host.join();
}
