#include "engine/SharedFileLock.h"

#include "engine/UserFileLinks.h"

#if ! JUCE_WINDOWS
    #include <cerrno>
    #include <fcntl.h>
    #include <sys/file.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

SharedFileLock::SharedFileLock ([[maybe_unused]] const juce::File& sharedFile,
                                [[maybe_unused]] int patienceMilliseconds)
{
#if ! JUCE_WINDOWS
    if (sharedFile == juce::File())
        return;

    // The lock belongs to the file that is really written: two processes that reach it through
    // different links (each from a folder of its own) must meet on one lock. A chain of links that
    // cannot be followed will not be written either; the lock then stays beside the name.
    auto shared = vx::userfiles::followLinks (sharedFile.getFullPathName().toStdString()).path;

    if (shared.empty())
        shared = sharedFile.getFullPathName().toStdString();

    const auto name = vx::userfiles::nameOfPath (shared);

    if (name.empty() || name == "." || name == "..")
        return;

    const auto lockFile = vx::userfiles::folderOfPath (shared) + "/." + name + ".lock";

    // Not blocking and not following a link: whatever else stands under that name is not used.
    const int opened =
        ::open (lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);

    if (opened < 0)
        return;

    struct stat status
    {
    };

    if (::fstat (opened, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (opened);
        return;
    }

    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, patienceMilliseconds);

    for (;;)
    {
        if (::flock (opened, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = opened;
            return;
        }

        if ((errno != EWOULDBLOCK && errno != EINTR) || juce::Time::getMillisecondCounter() >= giveUpAt)
            break;

        juce::Thread::sleep (2);
    }

    ::close (opened);
#endif
}

SharedFileLock::~SharedFileLock()
{
#if ! JUCE_WINDOWS
    if (descriptor >= 0)
        ::close (descriptor); // closing lets the lock go
#endif
}
