#include "engine/StandaloneQuitSignals.h"

#include <csignal>

namespace vx::standalone
{
namespace
{
    // All a signal handler may safely do: store to a flag of this type.
    volatile std::sig_atomic_t quitRequested = 0;

    void raiseQuitRequest (int) { quitRequested = 1; }
} // namespace

void installQuitSignalHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = raiseQuitRequest;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
}

bool takeQuitRequest() noexcept
{
    if (quitRequested == 0)
        return false;

    quitRequested = 0;
    return true;
}
} // namespace vx::standalone
