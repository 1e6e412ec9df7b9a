#pragma once

#include <chrono>
#include <memory>

/** Holds the framework's message thread still, between two of its messages, from another thread for as
    long as asked: whatever is destroyed meanwhile is destroyed as if on the message thread, with no timer
    or posted call running into it half way. A plug-in client that destroys its processor on the host's
    thread while its own message thread runs needs that; the framework's timers cannot give it, as a
    stopped timer's callback may still be running. */
class MessageThreadHold
{
public:
    MessageThreadHold() = default;
    explicit MessageThreadHold (bool holdNow)
    {
        if (holdNow)
            hold();
    }
    ~MessageThreadHold() { release(); }

    /** Off the message thread: returns once the message thread waits in a message of ours, or after
        `patience` if it does not come there (a loop that is not dispatching). On the message thread, or
        without a message manager, nothing needs holding. */
    void hold (std::chrono::milliseconds patience = std::chrono::milliseconds (5000));

    /** Lets the message thread go on; harmless when nothing is held. */
    void release();

    bool isHolding() const noexcept { return parked != nullptr; }

private:
    struct Parking;
    std::shared_ptr<Parking> parked;

    MessageThreadHold (const MessageThreadHold&) = delete;
    MessageThreadHold& operator= (const MessageThreadHold&) = delete;
};
