#include "engine/UserFileWriter.h"

#include "engine/UserFileLinks.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#if ! JUCE_WINDOWS
    #include <cstdio>
    #include <cstring>
    #include <ctime>
    #include <dirent.h>
    #include <fcntl.h>
    #include <sys/file.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace vx::userfiles
{
namespace
{
#if ! JUCE_WINDOWS
    // Hidden, and with an ending no folder listing looks for, so a save in progress is never listed;
    // short whatever the target's name is.
    constexpr const char* kTemporaryPrefix = ".kelpwick-";
    constexpr const char* kTemporarySuffix = ".tmp";

    /** Where the file system cannot lock, a temporary file this old is taken to be abandoned: no
        write of ours takes an hour. */
    constexpr std::time_t kAbandonedWithoutLockSeconds = 60 * 60;

    juce::String systemReason (int error) { return juce::String::fromUTF8 (std::strerror (error)); }

    juce::String inQuotes (const std::string& text) { return "\"" + juce::String::fromUTF8 (text.c_str()) + "\""; }

    bool isTemporaryName (const std::string& name)
    {
        const std::string prefix (kTemporaryPrefix);
        const std::string suffix (kTemporarySuffix);

        if (name.size() <= prefix.size() + suffix.size() || name.compare (0, prefix.size(), prefix) != 0
            || name.compare (name.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;

        const auto middle = name.substr (prefix.size(), name.size() - prefix.size() - suffix.size());
        return middle.size() <= 16 && middle.find_first_not_of ("0123456789abcdef") == std::string::npos;
    }

    /** Whether the open file is still the one that path names. */
    bool isStillNamed (int descriptor, const std::string& path)
    {
        struct stat opened
        {
        };
        struct stat named
        {
        };

        return ::fstat (descriptor, &opened) == 0 && ::lstat (path.c_str(), &named) == 0
               && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    /** Writes every byte, through interruptions and short writes. */
    bool writeAll (int descriptor, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (descriptor, data, size);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            data += written;
            size -= (size_t) written;
        }

        return true;
    }

    /** The rename itself lives in the folder: flushing it makes the new name last. */
    void flushFolder (const std::string& folder)
    {
        const int descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (descriptor >= 0)
        {
            ::fsync (descriptor);
            ::close (descriptor);
        }
    }

    /** The temporary file of one write: written through `descriptor`, and locked through
        `lockHolder` (the same open file) until it has been put in place or removed. */
    struct Temporary
    {
        std::string path;
        int descriptor = -1;
        int lockHolder = -1;

        void release()
        {
            if (lockHolder >= 0)
                ::close (lockHolder);

            lockHolder = -1;
        }
    };

    Temporary createLockedTemporary (const std::string& folder, int& error)
    {
        juce::Random random;

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto path = folder + "/" + kTemporaryPrefix
                              + juce::String::toHexString (random.nextInt()).toStdString() + kTemporarySuffix;
            const int descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

            if (descriptor < 0)
            {
                if (errno == EEXIST)
                    continue;

                error = errno;
                return {};
            }

            // Locked before anything is written, so that no clean-up takes it for abandoned. One
            // that got to it first holds the lock and is about to remove it; one that removed it
            // before the lock was taken has left this file without a name: either way, another.
            if (::flock (descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            {
                ::close (descriptor);
                continue;
            }

            if (! isStillNamed (descriptor, path))
            {
                ::close (descriptor);
                continue;
            }

            // Closed in any program started meanwhile, which would otherwise hold the lock.
            return { path, descriptor, ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0) };
        }

        error = EEXIST;
        return {};
    }

    /** A file the user keeps private stays private: the new file takes the permissions of the one
        it replaces. */
    void keepPermissions (int descriptor, const std::string& replaced)
    {
        struct stat status
        {
        };

        if (::stat (replaced.c_str(), &status) == 0 && S_ISREG (status.st_mode))
            ::fchmod (descriptor, status.st_mode & 07777);
    }

    /** Gives the file `from` the name `to` unless something already has it; 0 or the error. */
    int placeWithoutReplacing (const std::string& from, const std::string& to)
    {
    #if JUCE_LINUX
        if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;

        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return errno;
    #endif

        // A second name, which fails where the name is taken, and then the first goes.
        if (::link (from.c_str(), to.c_str()) == 0)
        {
            if (::unlink (from.c_str()) == 0)
                return 0;

            const auto error = errno;
            ::unlink (to.c_str());
            return error;
        }

        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
            return errno;

        // A file system that has neither: looked at, then renamed.
        struct stat status
        {
        };

        if (::lstat (to.c_str(), &status) == 0)
            return EEXIST;

        return ::rename (from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    void removeAbandonedIn (const std::string& folder)
    {
        DIR* listing = ::opendir (folder.c_str());

        if (listing == nullptr)
            return;

        while (const auto* entry = ::readdir (listing))
        {
            const std::string name (entry->d_name);

            if (! isTemporaryName (name))
                continue;

            const auto path = folder + "/" + name;
            const int descriptor = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

            if (descriptor < 0)
                continue;

            struct stat status
            {
            };

            if (::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode))
            {
                // Its writer holds the lock for as long as it lives; a file whose lock is free was
                // left by a process that is gone.
                const auto locked = ::flock (descriptor, LOCK_EX | LOCK_NB) == 0;
                const auto cannotLock = ! locked && errno != EWOULDBLOCK;
                const auto abandoned =
                    locked || (cannotLock && std::time (nullptr) - status.st_mtime > kAbandonedWithoutLockSeconds);

                if (abandoned && isStillNamed (descriptor, path))
                    ::unlink (path.c_str());
            }

            ::close (descriptor);
        }

        ::closedir (listing);
    }

    void removeAbandonedOnce (const std::string& folder)
    {
        static std::mutex mutex;
        static std::set<std::string> done;

        const std::lock_guard<std::mutex> lock (mutex);

        if (done.insert (folder).second)
            removeAbandonedIn (folder);
    }

    juce::String write (const juce::File& target, const void* data, size_t size, bool replace)
    {
        if (target == juce::File())
            return "The file has no name.";

        const auto requested = target.getFullPathName().toStdString();
        auto path = requested;

        if (replace)
        {
            const auto end = followLinks (requested);

            if (end.path.empty())
                return end.problem;

            path = end.path;

            // What a link leads to is the user's arrangement: a pipe another program reads, a
            // device, a folder. Only a file is given new contents; anything else stays.
            struct stat status
            {
            };

            if (path != requested && ::lstat (path.c_str(), &status) == 0 && ! S_ISREG (status.st_mode))
                return inQuotes (nameOfPath (requested)) + " is a link to " + inQuotes (path)
                       + ", which is not a file, so it was left as it is.";
        }

        const auto folder = folderOfPath (path);
        const auto name = nameOfPath (path);

        if (name.empty() || name == "." || name == "..")
            return inQuotes (nameOfPath (requested)) + " does not lead to a file.";

        removeAbandonedOnce (folder);

        int error = 0;
        auto temporary = createLockedTemporary (folder, error);

        if (temporary.descriptor < 0)
        {
            if (path != requested && (error == ENOENT || error == ENOTDIR))
                return inQuotes (nameOfPath (requested)) + " is a link to " + inQuotes (path)
                       + ", in a folder that does not exist, so it was left as it is.";

            return "The file could not be written (" + systemReason (error) + ").";
        }

        if (replace)
            keepPermissions (temporary.descriptor, path);

        // The bytes are on the disk before the name points at them.
        auto ok = writeAll (temporary.descriptor, static_cast<const char*> (data), size)
                  && ::fsync (temporary.descriptor) == 0;
        error = errno;

        if (::close (temporary.descriptor) != 0 && ok)
        {
            ok = false;
            error = errno;
        }

        if (! ok)
        {
            ::unlink (temporary.path.c_str());
            temporary.release();
            return "The file could not be written (" + systemReason (error) + ").";
        }

        const auto placed = replace ? (::rename (temporary.path.c_str(), path.c_str()) == 0 ? 0 : errno)
                                    : placeWithoutReplacing (temporary.path, path);

        if (placed != 0)
        {
            ::unlink (temporary.path.c_str());
            temporary.release();

            if (! replace && placed == EEXIST)
                return inQuotes (name) + " is already there.";

            return "The file " + inQuotes (name) + " could not be " + (replace ? "replaced" : "put in place") + " ("
                   + systemReason (placed) + ").";
        }

        flushFolder (folder);
        temporary.release();
        return {};
    }
#endif
} // namespace

juce::String replaceAtomically (const juce::File& target, const void* data, size_t size)
{
#if JUCE_WINDOWS
    if (target == juce::File())
        return "The file has no name.";

    const juce::TemporaryFile temporary (target);

    if (! temporary.getFile().replaceWithData (data, size))
        return "The file could not be written.";

    if (! temporary.overwriteTargetFileWithTemporary())
        return "The file \"" + target.getFileName() + "\" could not be replaced.";

    return {};
#else
    return write (target, data, size, true);
#endif
}

juce::String replaceAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return replaceAtomically (target, bytes.getData(), bytes.getSize());
}

juce::String createAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
#if JUCE_WINDOWS
    if (target.exists())
        return "\"" + target.getFileName() + "\" is already there.";

    return replaceAtomically (target, bytes);
#else
    return write (target, bytes.getData(), bytes.getSize(), false);
#endif
}

int renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
#if JUCE_WINDOWS
    if (to.exists())
        return EEXIST;

    return from.moveFileTo (to) ? 0 : EACCES;
#else
    if (from == juce::File() || to == juce::File())
        return ENOENT;

    return placeWithoutReplacing (from.getFullPathName().toStdString(), to.getFullPathName().toStdString());
#endif
}

int renameWithoutReplacing (const std::string& from, const std::string& to)
{
#if JUCE_WINDOWS
    return renameWithoutReplacing (juce::File (juce::String::fromUTF8 (from.c_str())),
                                   juce::File (juce::String::fromUTF8 (to.c_str())));
#else
    if (from.empty() || to.empty())
        return ENOENT;

    return placeWithoutReplacing (from, to);
#endif
}

bool isTemporaryFileName ([[maybe_unused]] const juce::String& name)
{
#if JUCE_WINDOWS
    return false;
#else
    return isTemporaryName (name.toStdString());
#endif
}

void removeAbandonedTemporaryFiles ([[maybe_unused]] const juce::File& folder)
{
#if ! JUCE_WINDOWS
    if (folder != juce::File())
        removeAbandonedOnce (folder.getFullPathName().toStdString());
#endif
}
} // namespace vx::userfiles
