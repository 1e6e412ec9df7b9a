#include "XTestInput.h"
#include "support/SharedFilesPeer.h"
#include "support/ThrowawayHome.h"
#include "support/UserFilesChild.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>

int main (int argc, char** argv)
{
    // A peer works in the folders of the test that started it.
    if (argc > 1 && std::strcmp (argv[1], kSharedFilesPeerArgument) == 0)
        return runSharedFilesPeer();

    if (argc > 1 && std::strcmp (argv[1], kUserFilesChildArgument) == 0)
        return runUserFilesChild (argc, argv);

    // Nothing a test does may touch the real user's presets, mappings or skins.
    const kelpwick::testing::ThrowawayHome home ("kelpwick-home");

    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
