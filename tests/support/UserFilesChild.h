#pragma once

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

/** The test runner started with this argument is a start of the program in a process of its own,
    on the user folders it inherits, doing what the words after it say (UserFilesChild.cpp). */
inline constexpr const char* kUserFilesChildArgument = "--user-files-child";

int runUserFilesChild (int argc, char** argv);

namespace kelpwick::testing
{
/** A copy of the test runner started as such a process. Its output lines are read here; it is
    killed, if it still runs, when this goes. */
class UserFilesChild
{
public:
    struct Options
    {
        /** Variables set for the child, over those of this process. */
        std::vector<std::pair<std::string, std::string>> environment;

        /** When this process is root: the child runs as this unprivileged user and group instead,
            as a user's own start does. Ignored otherwise. */
        bool asUnprivilegedUser = false;
    };

    explicit UserFilesChild (const std::vector<std::string>& words, const Options& options);
    explicit UserFilesChild (const std::vector<std::string>& words) : UserFilesChild (words, Options {}) {}
    ~UserFilesChild();

    /** The next line the child writes, or "" when none comes within the time or it has ended. */
    std::string readLine (int timeoutMilliseconds = 60000);

    /** Everything the child still writes, until it ends (at most a minute). */
    std::string readRest();

    void signal (int number) const;

    /** Stops the child and returns once it has stopped (a signal alone arrives a moment later). */
    bool stop();

    /** Waits for the child to end; its exit status, or -1 when it was killed or did not end. */
    int wait();

    bool started() const noexcept { return pid > 0; }

    pid_t processId() const noexcept { return pid; }

    /** The user id a child runs as when asUnprivilegedUser is asked for and this process is root. */
    static constexpr uid_t kUnprivilegedId = 65534;

private:
    pid_t pid = -1;
    int output = -1;
    std::string pending;
    bool ended = false;
};
} // namespace kelpwick::testing
