/*
 * hold posts a call that parks the message thread on a shared Parking until release sets released,
 * while the caller waits up to patience for it to arrive. The lambda and the holder each own the
 * Parking, so one that hold abandons stays valid for a call that runs later. Call hold before
 * release; release with nothing parked does nothing.
 */
#include "engine/MessageThreadHold.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <mutex>

struct MessageThreadHold::Parking
{
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool released = false;
    bool abandoned = false;
};

void MessageThreadHold::hold (std::chrono::milliseconds patience)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // Already holding, no manager, or on the message thread itself, where waiting for its own
    // message would never end: nothing is held.
    if (parked != nullptr || messageManager == nullptr || messageManager->isThisTheMessageThread())
        return;

    auto parking = std::make_shared<Parking>();

    const auto posted = juce::MessageManager::callAsync (
        [parking]
        {
            std::unique_lock<std::mutex> lock (parking->mutex);

            // abandoned and arrived change only under the mutex, so a call that runs after hold
            // gave up sees abandoned and returns rather than park with nobody to release it.
            if (parking->abandoned)
                return;

            parking->arrived = true;
            parking->changed.notify_all();
            // The wait gives up the mutex, which lets hold's wait_for see arrived.
            parking->changed.wait (lock, [&] { return parking->released; });
        });

    // Nothing was posted, so there is nothing to wait for.
    if (! posted)
        return;

    std::unique_lock<std::mutex> lock (parking->mutex);

    // A message thread that never comes is not dispatching, so it runs nothing that needs holding off.
    if (! parking->changed.wait_for (lock, patience, [&] { return parking->arrived; }))
    {
        parking->abandoned = true;
        return;
    }

    parked = std::move (parking);
}

void MessageThreadHold::release()
{
    if (parked == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> lock (parked->mutex);
        // Set under the mutex so the parked call's predicate cannot miss it between its check and
        // its sleep.
        parked->released = true;
    }

    parked->changed.notify_all();
    parked.reset();
}
