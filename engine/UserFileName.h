#pragma once

#include <juce_core/juce_core.h>

namespace vx::userfolders
{
/** The file called exactly `name` directly inside `folder`, or an empty File when no file of that
    name can lie there: an empty name, "." or "..", or one holding a path separator of this system
    ('/', and on Windows '\' too).

    Every name that the user or a file gives (a preset, a favourite, a skin, a file met in an old
    folder) becomes a file in one of the user's folders only through here. The path is the folder's
    full path and the name joined as they stand, so nothing in the name is interpreted: a leading
    "~" is an ordinary character, not the home folder as the framework's getChildFile takes it. */
juce::File fileInFolder (const juce::File& folder, const juce::String& name);
} // namespace vx::userfolders
