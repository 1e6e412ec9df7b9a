// A start of the program in a process of its own (see support/UserFilesChild.h): what a user's
// second copy, a restart, or a copy killed in the middle of a save does to the user's folders.

#include "support/UserFilesChild.h"
#include "editor/EditorSkinMenu.h"
#include "engine/PluginProcessor.h"

#include <iostream>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// environ is the parent's whole environment; the constructor copies it entry by entry so that
// options.environment can replace or add variables before execve.
extern char** environ;

namespace
{
// The value is given in the parameter's own range; convertTo0to1 turns it into the normalised
// value that setValueNotifyingHost expects.
void setParameter (KelpwickProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Saves the named preset over and over, the state changing between saves, until killed. */
int saveForEver (const juce::String& name)
{
    KelpwickProcessor processor;

    // round % 100 cycles dry/wet through 0 to 99, so each save writes a state different from the
    // one before, and a kill is likely to land while a file is being written.
    for (int round = 0;; ++round)
    {
        setParameter (processor, "global.dryWet", (float) (round % 100));
        const auto saved = processor.presetManager.savePreset (name, "Drum Fills");

        // Only the first round reports, so the parent can wait for one line ("ready" or "failed"
        // and the problem) before it signals; later rounds print nothing, and the loop ends only
        // when a signal kills the process.
        if (round == 0)
            std::cout << (saved ? std::string ("ready") : "failed " + saved.problem.toStdString()) << std::endl;
    }
}

/** A start as the user's: the processor and its window; then reports what it found, a line each:
    "warning" and the window's warning (line breaks as "\n"), "loaded" and "favourite" with a
    preset name and yes or no, "mapping 0" and REPEAT's mapping, and "end". */
int start (const juce::StringArray& presetNames)
{
    juce::StringArray warnings;
    // The handler captures warnings by reference and is cleared before the function returns, so no
    // warning reaches it once the list is gone.
    vx::skin::skinWarningHandler = [&warnings] (const juce::String& message) { warnings.add (message); };

    {
        // The inner block destroys the processor before "end" is printed, so whatever its
        // destructor does to the user folders is finished by the time the parent reads "end".
        KelpwickProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // Only building the editor matters here; it is destroyed at once, and the warnings
        // collected during its construction are then printed.
        editor.reset();

        for (const auto& warning : warnings)
            std::cout << "warning " << warning.replace ("\n", "\\n").toStdString() << std::endl;

        for (const auto& name : presetNames)
        {
            // Each name gives two lines, in the order of the arguments: first whether loadPreset
            // succeeded, then whether the name is a favourite.
            std::cout << "loaded " << name.toStdString() << " "
                      << (processor.presetManager.loadPreset (name) ? "yes" : "no") << std::endl;
            std::cout << "favourite " << name.toStdString() << " "
                      << (processor.presetManager.isFavorite (name) ? "yes" : "no") << std::endl;
        }

        // macroCC is read atomically with load(); the printed number is whatever the processor
        // took for the first target while it was constructed.
        std::cout << "mapping 0 " << processor.macroCC[0].load() << std::endl;
    }

    vx::skin::skinWarningHandler = nullptr;
    std::cout << "end" << std::endl;
    return 0;
}

int starMany (const juce::String& prefix, int count)
{
    KelpwickProcessor processor;

    for (int i = 0; i < count; ++i)
        processor.presetManager.setFavorite (prefix + juce::String (i), true);

    std::cout << "ok" << std::endl;
    return 0;
}
} // namespace

// argv[1] is the marker argument the constructor puts there, argv[2] is the command, and the rest
// are its words; for example "star-many Fav 3" stars "Fav0", "Fav1" and "Fav2".
int runUserFilesChild (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc > 2 ? argv[2] : "";
    juce::StringArray words;

    for (int i = 3; i < argc; ++i)
        words.add (juce::String::fromUTF8 (argv[i]));

    // save-loop needs exactly one word, start takes any number including none, and star-many needs
    // two; a wrong command or word count prints "unknown command" and exits with 2.
    if (command == "save-loop" && words.size() == 1)
        return saveForEver (words[0]);

    if (command == "start")
        return start (words);

    if (command == "star-many" && words.size() == 2)
        return starMany (words[0], words[1].getIntValue());

    std::cout << "unknown command" << std::endl;
    return 2;
}

namespace kelpwick::testing
{
// Runs this same test binary again, with the marker argument and the words, the adjusted
// environment, and stdout piped back to the parent. If readlink or pipe2 fails it returns before
// forking, so no child is started.
UserFilesChild::UserFilesChild (const std::vector<std::string>& words, const Options& options)
{
    // The runner's own file: /proc/self/exe is not for a process that has given up root to follow.
    char self[4096] {};
    const auto length = ::readlink ("/proc/self/exe", self, sizeof (self) - 1);

    if (length <= 0)
        return;

    std::vector<std::string> arguments { "kelpwick_tests", kUserFilesChildArgument };
    arguments.insert (arguments.end(), words.begin(), words.end());

    std::vector<std::string> environment;

    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        // The name is the text before the first '='; an entry without '=' keeps its whole text as
        // the name.
        const auto name = entry.substr (0, entry.find ('='));
        bool overridden = false;

        // An option with the same name drops the inherited entry, and the option's own entry is
        // appended below, so the variable appears only once, with the option's value.
        for (const auto& [key, value] : options.environment)
            overridden = overridden || key == name;

        if (! overridden)
            environment.push_back (entry);
    }

    for (const auto& [key, value] : options.environment)
        environment.push_back (key + "=" + value);

    // Everything the child needs is made before it is forked: after fork, only system calls.
    std::vector<char*> argumentPointers;
    // The pointers point into the strings of arguments and environment, which stay alive until
    // execve because the child only runs system calls after fork.
    std::vector<char*> environmentPointers;

    for (auto& argument : arguments)
        argumentPointers.push_back (argument.data());

    for (auto& variable : environment)
        environmentPointers.push_back (variable.data());

    argumentPointers.push_back (nullptr);
    environmentPointers.push_back (nullptr);

    int ends[2] {};

    // With O_CLOEXEC both pipe ends close at execve; dup2 gives the child a stdout without that
    // flag, so that copy is the one that carries the child's output.
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return;

    // Privileges are dropped only when the options ask for it and the runner is root; otherwise
    // the child runs as the current user.
    const auto unprivileged = options.asUnprivilegedUser && ::geteuid() == 0;
    pid = ::fork();

    if (pid == 0)
    {
        ::dup2 (ends[1], STDOUT_FILENO);

        // The groups are cleared first, then the group id, then the user id, since the process can
        // no longer change its groups after setuid. A failure here exits with 126 and a failed
        // execve with 127, which wait() can tell apart from the child's own codes 0 and 2.
        if (unprivileged
            && (::setgroups (0, nullptr) != 0 || ::setgid (kUnprivilegedId) != 0 || ::setuid (kUnprivilegedId) != 0))
            ::_exit (126);

        ::execve (self, argumentPointers.data(), environmentPointers.data());
        ::_exit (127);
    }

    ::close (ends[1]);
    // The parent closes its write end, so a read sees end of file once the child's stdout is
    // closed.
    output = ends[0];
}

UserFilesChild::~UserFilesChild()
{
    // A child still running is killed and reaped so that it does not outlive the object; a child
    // that wait() has already reaped is left alone.
    if (pid > 0 && ! ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    if (output >= 0)
        ::close (output);
}

// Returns the next line without its newline and keeps any extra bytes in pending for later calls.
// It returns an empty string on timeout, end of file, a read error or a missing pipe, so an empty
// line from the child looks the same as the end.
std::string UserFilesChild::readLine (int timeoutMilliseconds)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    for (;;)
    {
        if (const auto end = pending.find ('\n'); end != std::string::npos)
        {
            auto line = pending.substr (0, end);
            pending.erase (0, end + 1);
            return line;
        }

        const auto now = juce::Time::getMillisecondCounter();

        if (output < 0 || now >= giveUpAt)
            return {};

        pollfd watched { output, POLLIN, 0 };

        // poll waits only for the time still left, so one timeout covers the whole call however
        // many reads it takes.
        if (::poll (&watched, 1, (int) (giveUpAt - now)) <= 0)
            return {};

        char bytes[4096];
        const auto got = ::read (output, bytes, sizeof (bytes));

        if (got <= 0)
            return {};

        pending.append (bytes, (size_t) got);
    }
}

std::string UserFilesChild::readRest()
{
    std::string rest;

    // Collects lines until the first empty result (timeout, end of output or an empty line) and
    // puts back the "\n" on each.
    for (auto line = readLine(); ! line.empty(); line = readLine())
        rest += line + "\n";

    return rest;
}

void UserFilesChild::signal (int number) const
{
    if (pid > 0 && ! ended)
        ::kill (pid, number);
}

// On true the child has been frozen by SIGSTOP, for example in the middle of a save, and stays
// frozen until it gets SIGCONT or is killed.
bool UserFilesChild::stop()
{
    if (pid <= 0 || ended || ::kill (pid, SIGSTOP) != 0)
        return false;

    int status = 0;
    // WUNTRACED makes waitpid also return for a child that has stopped, not only for one that has
    // ended.
    return ::waitpid (pid, &status, WUNTRACED) == pid && WIFSTOPPED (status);
}

int UserFilesChild::wait()
{
    if (pid <= 0)
        return -1;

    int status = 0;

    // The child's exit is polled every 10 ms, up to 6000 times, which is about 60 seconds.
    for (int i = 0; i < 6000 && ! ended; ++i)
    {
        if (::waitpid (pid, &status, WNOHANG) == pid)
            ended = true;
        else
            ::usleep (10000);
    }

    // A child still running at the timeout is killed, reaped and reported as -1, the same value as
    // a child killed by a signal.
    if (! ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        ended = true;
        return -1;
    }

    // Only a normal exit gives its exit code; a child ended by a signal gives -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace kelpwick::testing
