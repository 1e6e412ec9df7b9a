#pragma once

#include <juce_core/juce_core.h>

/** Held by a process while it reads, merges and rewrites a file that other processes share (two
    standalones, a standalone and a host, a host running each plug-in in a process of its own): an
    exclusive advisory lock on a hidden lock file beside the shared file, ".<name>.lock". When the
    shared file is a symbolic link, the lock file lies beside the file the links lead to, so that
    every process that writes that file takes the same lock, whichever link it came by. The
    system lets it go when the process ends, however it ends.

    A holder that keeps it for more than a couple of seconds is taken to be stuck (a stopped
    process): the lock is then gone without, rather than holding the message thread any longer. */
class SharedFileLock
{
public:
    explicit SharedFileLock (const juce::File& sharedFile, int patienceMilliseconds = 2000);
    ~SharedFileLock();

    /** Whether the lock was taken (false when waiting ran out or there is no lock file to take). */
    bool isHeld() const noexcept { return descriptor >= 0; }

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (SharedFileLock)
};
