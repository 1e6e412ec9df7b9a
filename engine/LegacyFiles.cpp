#include "engine/LegacyFiles.h"

#include "engine/LegacyFileChecks.h"
#include "engine/LegacyFilesRecord.h"

#include "engine/SharedFileLock.h"
#include "engine/UntrustedXml.h"
#include "engine/UserFileLinks.h"
#include "engine/UserFileName.h"
#include "engine/UserFileReader.h"
#include "engine/UserFileWriter.h"
#include "engine/UserFolders.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace vx::userfolders
{
namespace
{
    using namespace legacy;

    /** Larger than any file the program reads from these folders (a preset may have 32 MiB). */
    constexpr juce::int64 kMaxCopiedBytes = 64 * 1024 * 1024;

    constexpr juce::int64 kMaxFavouritesBytes = 1024 * 1024;

    constexpr const char* kFavouritesFileName = "favorites.txt";

    /** As many files as a warning box shows whole on a small screen, each with its reason; the
        others are counted. */
    constexpr size_t kMaxFilesNamed = 5;

    juce::String systemReason ([[maybe_unused]] int error)
    {
#if JUCE_WINDOWS
        return "error " + juce::String (error);
#else
        return juce::String::fromUTF8 (std::strerror (error));
#endif
    }

    juce::StringArray favouriteNames (const juce::MemoryBlock& bytes)
    {
        // Line by line, as the favourites are read: the merged list is written back whole.
        auto names = vx::userfiles::linesFromFileBytes (bytes.getData(), bytes.getSize());

        for (int i = names.size(); --i >= 0;)
            if (names[i].trim().isEmpty())
                names.remove (i);

        return names;
    }

    class CarryOver
    {
    public:
        explicit CarryOver (const LegacyFolders& legacyFolders) : record (legacyFolders.record), folders (legacyFolders)
        {
        }

        /** Brings `from` to `to`. relinkTo names, for a link to a file that lay beside it and has
            been brought over, that file in its new folder: the link is made again to lead there. */
        void carryFile (const juce::File& from, const juce::File& to, const juce::String& relinkTo = {})
        {
            const auto source = relinkTo.isEmpty() ? from : fileInFolder (to.getParentDirectory(), relinkTo);
            const auto stamp = stampOf (source);

            if (! stamp)
                return;

            if (to == juce::File())
            {
                leftBehind (from, "No file of the new folders can have its name.");
                return;
            }

            const auto outcome = record.outcomeOf (from, *stamp);

            if (nameIsTaken (to))
            {
                // The new name leads to this very file: the user linked it there, or one of the two
                // folders is a link to the other. It is in place already, and removing it from the
                // old folder would take it from the new one too.
                if (vx::userfiles::leadsThrough (to.getFullPathName().toStdString(),
                                                 from.getFullPathName().toStdString()))
                    return;

                // Dealt with at an earlier start: the copy there is the user's, changed or not.
                if (outcome != Outcome::none)
                    return;

                if (sameContents (source, to)
                    || (to.getFileName() == kFavouritesFileName && takeFavourites (source, to)))
                {
                    removeOrRemember (from, *stamp);
                    return;
                }

                leftBehind (from, "A different file of that name is already in "
                                      + to.getParentDirectory().getFullPathName() + ".");
                record.note (from, *stamp, Outcome::reported);
                return;
            }

            // Brought over before, and the user has removed the copy since: it stays removed.
            if (outcome == Outcome::copied)
                return;

            if (! to.getParentDirectory().createDirectory())
            {
                leftBehind (from, "The folder " + to.getParentDirectory().getFullPathName() + " could not be made.");
                return;
            }

#if ! JUCE_WINDOWS
            if (from.isSymbolicLink())
            {
                carryLink (from, to, *stamp, relinkTo);
                return;
            }
#endif

            if (keepOriginals)
            {
                copy (from, to, *stamp);
                return;
            }

            const auto moved = vx::userfiles::renameWithoutReplacing (from, to);

            if (moved == 0)
            {
                record.forget (from);
                return;
            }

            // Gone meanwhile, or its name taken meanwhile: the next start looks again.
            if (moved == ENOENT || moved == EEXIST)
                return;

            // Not movable: the old folder may not be changed, or the new one lies on another disk.
            copy (from, to, *stamp);
        }

        /** Every regular file directly in `from` but the one called `skip`; the folder goes once
            nothing of the user's is left in it. */
        void carryFolder (const juce::File& from, const juce::File& to, const juce::String& skip)
        {
            if (! from.isDirectory())
                return;

            keepOriginalsOf (from);

            // An old folder that is, through a link, one of the folders used now holds nothing to
            // bring over, and the files of ours in it are in use.
            for (const auto& current : { folders.presets, folders.skins, folders.record.getParentDirectory() })
                if (isSameFolder (from, current))
                    return;

            vx::userfiles::removeAbandonedTemporaryFiles (from);

            juce::Array<juce::File> files;
            juce::Array<juce::File> links;

            for (const auto& file : from.findChildFiles (juce::File::findFiles, false, "*"))
                if (const auto name = file.getFileName(); name != skip && ! isBookkeeping (file))
                    (file.isSymbolicLink() ? links : files).add (file);

            // Links go last: one that leads to a file beside it (another name for a preset) is
            // made again beside that file's new place once the file has gone there, rather than
            // left leading to where it was.
            const auto besideIt = filesTheLinksLeadTo (files, links);

            for (const auto& file : files)
                carryFile (file, fileInFolder (to, file.getFileName()));

            for (const auto& link : links)
            {
                const auto sibling = besideIt.find (link.getFullPathName());
                const auto broughtOver =
                    sibling != besideIt.end() && ! nameIsTaken (fileInFolder (from, sibling->second));
                carryFile (link, fileInFolder (to, link.getFileName()), broughtOver ? sibling->second : juce::String());
            }

            if (keepOriginals)
                return;

            const auto left = from.findChildFiles (juce::File::findFilesAndDirectories, false, "*");

            for (const auto& file : left)
                if (file.isDirectory() || ! isBookkeeping (file))
                    return;

            for (const auto& file : left)
                file.deleteFile();

            from.deleteFile();
        }

        /** An old folder that is a link to one kept elsewhere (a synced folder, which other computers
            or an older version may still use) keeps its files: they are copied, as from a folder
            that may not be changed, and the link stays. */
        void keepOriginalsOf (const juce::File& oldFolder) { keepOriginals = oldFolder.isSymbolicLink(); }

        juce::String notice (const juce::File& dataFolder) const
        {
            if (stayedBehind.empty())
                return {};

            // Folder by folder as they were looked at, and by name within each: the folder
            // listing's order is no order.
            juce::StringArray folderOrder;

            for (const auto& entry : stayedBehind)
                folderOrder.addIfNotAlreadyThere (entry.file.getParentDirectory().getFullPathName());

            const auto key = [&folderOrder] (const LeftBehind& entry)
            {
                return std::make_pair (folderOrder.indexOf (entry.file.getParentDirectory().getFullPathName()),
                                       entry.file.getFullPathName());
            };

            auto sorted = stayedBehind;
            std::sort (sorted.begin(), sorted.end(),
                       [&key] (const auto& a, const auto& b) { return key (a) < key (b); });

            juce::StringArray paragraphs;
            juce::StringArray foldersOfTheRest;

            for (size_t i = 0; i < sorted.size(); ++i)
            {
                if (i < kMaxFilesNamed)
                    paragraphs.add (sorted[i].file.getFullPathName() + "\n" + sorted[i].reason);
                else
                    foldersOfTheRest.addIfNotAlreadyThere (sorted[i].file.getParentDirectory().getFullPathName());
            }

            if (sorted.size() > kMaxFilesNamed)
            {
                const auto rest = (int) (sorted.size() - kMaxFilesNamed);
                paragraphs.add ("... and " + juce::String (rest) + (rest == 1 ? " more file" : " more files")
                                + ", also still in " + foldersOfTheRest.joinIntoString (" and ") + ".");
            }

            return "Kelpwick now keeps your presets, favourites, MIDI mappings and skins in "
                   + dataFolder.getFullPathName()
                   + ". These files from the folders that older versions used could not be brought there, and are "
                     "still where they were:\n\n"
                   + paragraphs.joinIntoString ("\n\n");
        }

        Record record;

    private:
        void leftBehind (const juce::File& from, const juce::String& reason)
        {
            stayedBehind.push_back ({ from, reason });
        }

        void removeOrRemember (const juce::File& from, const Stamp& stamp)
        {
            if (! keepOriginals && from.deleteFile() && ! from.exists())
                record.forget (from);
            else
                record.note (from, stamp, Outcome::copied);
        }

        void copy (const juce::File& from, const juce::File& to, const Stamp& stamp)
        {
            juce::String problem;
            const auto bytes = vx::userfiles::readRegularFile (from, kMaxCopiedBytes, problem);

            if (! bytes)
            {
#if ! JUCE_WINDOWS
                if (::access (from.getFullPathName().toRawUTF8(), R_OK) != 0)
                    problem = "It may not be read (" + systemReason (errno) + ").";
#endif
                leftBehind (from, problem);
                return;
            }

            if (const auto failed = vx::userfiles::createAtomically (to, *bytes); failed.isNotEmpty())
            {
                if (! nameIsTaken (to))
                    leftBehind (from, "It could not be copied into " + to.getParentDirectory().getFullPathName() + ". "
                                          + failed);

                return;
            }

            removeOrRemember (from, stamp);
        }

#if ! JUCE_WINDOWS
        /** A link the user put in the old folder becomes the same link in the new one: moved as it
            stands, a link relative to the old folder would lead nowhere. */
        void carryLink (const juce::File& from, const juce::File& to, const Stamp& stamp, const juce::String& relinkTo)
        {
            if (relinkTo.isNotEmpty())
            {
                if (::symlink (relinkTo.toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
                    removeOrRemember (from, stamp);
                else if (errno != EEXIST)
                    leftBehind (from, "It could not be made again in " + to.getParentDirectory().getFullPathName()
                                          + " (" + systemReason (errno) + ").");

                return;
            }

            auto target = from.getNativeLinkedTarget();

            if (target.isEmpty())
            {
                copy (from, to, stamp);
                return;
            }

            if (! target.startsWithChar ('/'))
                target = from.getParentDirectory().getFullPathName() + "/" + target;

            if (::symlink (target.toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
            {
                removeOrRemember (from, stamp);
                return;
            }

            if (errno != EEXIST)
                copy (from, to, stamp);
        }
#endif

        /** For each link that leads to one of the files, that file's name. */
        static std::map<juce::String, juce::String> filesTheLinksLeadTo (const juce::Array<juce::File>& files,
                                                                         const juce::Array<juce::File>& links)
        {
            std::map<juce::String, juce::String> found;
#if ! JUCE_WINDOWS
            std::map<std::pair<dev_t, ino_t>, juce::String> names;
            struct stat status
            {
            };

            for (const auto& file : files)
                if (::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode))
                    names.emplace (std::make_pair (status.st_dev, status.st_ino), file.getFileName());

            for (const auto& link : links)
                if (::stat (link.getFullPathName().toRawUTF8(), &status) == 0)
                    if (const auto name = names.find ({ status.st_dev, status.st_ino }); name != names.end())
                        found[link.getFullPathName()] = name->second;
#else
            juce::ignoreUnused (files, links);
#endif
            return found;
        }

        static bool sameContents (const juce::File& a, const juce::File& b)
        {
            juce::String ignored;
            const auto first = vx::userfiles::readRegularFile (a, kMaxCopiedBytes, ignored);
            const auto second = first ? vx::userfiles::readRegularFile (b, kMaxCopiedBytes, ignored) : std::nullopt;
            return first && second && *first == *second;
        }

        /** The favourites of the old file join those of the new one, which other processes may be
            changing: under their lock. */
        static bool takeFavourites (const juce::File& from, const juce::File& to)
        {
            const SharedFileLock lock (to);
            juce::String ignored;
            const auto oldText = vx::userfiles::readRegularFile (from, kMaxFavouritesBytes, ignored);
            const auto newText = vx::userfiles::readRegularFile (to, kMaxFavouritesBytes, ignored);

            if (! oldText || ! newText)
                return false;

            auto names = favouriteNames (*newText);
            const auto before = names.size();

            for (const auto& name : favouriteNames (*oldText))
                names.addIfNotAlreadyThere (name);

            if (names.size() == before)
                return true;

            const auto text = names.joinIntoString ("\r\n");

            // Past the size read, the list would hide every favourite: the old file stays behind.
            if ((juce::int64) text.getNumBytesAsUTF8() > kMaxFavouritesBytes)
                return false;

            return vx::userfiles::replaceAtomically (to, text.toRawUTF8(), text.getNumBytesAsUTF8()).isEmpty();
        }

        struct LeftBehind
        {
            juce::File file;
            juce::String reason;
        };

        const LegacyFolders& folders;
        std::vector<LeftBehind> stayedBehind;
        bool keepOriginals = false;
    };
} // namespace

juce::String carryOverLegacyFiles (const LegacyFolders& folders)
{
    if (! folders.oldPresets.isDirectory() && ! folders.oldSkins.isDirectory())
        return {};

    // Two processes starting at once: the second finds what the first did.
    folders.record.getParentDirectory().createDirectory();
    const SharedFileLock lock (folders.record);

    CarryOver carry (folders);

    // The mapping file first: moving the presets may remove the emptied old folder.
    if (folders.oldPresets.isDirectory())
    {
        carry.keepOriginalsOf (folders.oldPresets);
        carry.carryFile (folders.oldPresets.getChildFile (kMappingsFileName), folders.mappingsFile);
    }

    carry.carryFolder (folders.oldPresets, folders.presets, kMappingsFileName);
    carry.carryFolder (folders.oldSkins, folders.skins, {});
    carry.record.save();

    return carry.notice (folders.record.getParentDirectory());
}
} // namespace vx::userfolders
