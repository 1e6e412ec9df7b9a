#include "XTestInput.h"
#include "support/SharedFilesPeer.h"
#include "support/UserFilesChild.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    // A peer works in the folders of the test that started it.
    if (argc > 1 && std::strcmp (argv[1], kSharedFilesPeerArgument) == 0)
        return runSharedFilesPeer();

    if (argc > 1 && std::strcmp (argv[1], kUserFilesChildArgument) == 0)
        return runUserFilesChild (argc, argv);

    // Nothing a test does may touch the real user's presets, mappings or skins.
    const auto home = juce::File::createTempFile ("kelpwick-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    home.deleteRecursively();
    return result;
}
