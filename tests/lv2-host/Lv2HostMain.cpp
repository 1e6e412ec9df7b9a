#include "tests/support/ThrowawayHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Neither the test's processor nor the loaded plug-in may touch the real user's files.
    const kelpwick::testing::ThrowawayHome home ("kelpwick-home");

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
