#include "engine/UserFileName.h"

namespace vx::userfolders
{
juce::File fileInFolder (const juce::File& folder, const juce::String& name)
{
#if JUCE_WINDOWS
    const char* separators = "/\\";
#else
    // A backslash is an ordinary character of a file name here.
    const char* separators = "/";
#endif

    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.containsAnyOf (separators))
        return {};

    auto path = folder.getFullPathName();

    if (! path.endsWithChar (juce::File::getSeparatorChar()))
        path += juce::File::getSeparatorChar();

    const juce::File file (path + name);

    // The framework's constructor tidies a path: whatever it changed would be another file.
    if (file.getParentDirectory() != folder || file.getFileName() != name)
        return {};

    return file;
}
} // namespace vx::userfolders
