#pragma once

/** A desktop that logs out, a session manager or `kill` ends the standalone application with SIGTERM,
    a terminal with SIGINT. Either would end the process at once and lose the state and settings that
    the window's close button saves, so the application takes them as a request to quit instead. */
namespace vx::standalone
{
/** Message thread, standalone application only: from now on SIGTERM and SIGINT only raise a request. */
void installQuitSignalHandlers();

/** Message thread: whether a signal asked to quit since the last call. */
bool takeQuitRequest() noexcept;
} // namespace vx::standalone
