#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Where a write to one of the user's files really lands. The user may keep a preset, the
    favourites or the mapping file elsewhere (a synced folder) and leave a symbolic link in our
    folder: the file to replace is the one at the end of the links, and the links stay. */
namespace vx::userfiles
{
struct LinkEnd
{
    /** The path at the end of the chain of links (the path itself when it is no link). It may
        not exist yet: a link to a missing file is written by creating that file. Empty when
        the chain cannot be followed, and problem then says why, as a sentence for the user. */
    std::string path;
    juce::String problem;
};

/** Follows the links in the last part of path, link by link, as the system does when it opens
    the path for writing; the folders on the way are left to the system. */
LinkEnd followLinks (const std::string& path);

/** Whether the name path, or any link on the way from it to the end of its links, is the very
    directory entry that entry names (a link is its own entry; the folders on the way are left to
    the system, so a folder that is a link to another is seen through). Removing that entry would
    take away what path leads to. */
bool leadsThrough (const std::string& path, const std::string& entry);

/** The folder part and the name part of a path ("/a/b" gives "/a" and "b"). */
std::string folderOfPath (const std::string& path);
std::string nameOfPath (const std::string& path);
} // namespace vx::userfiles
