#include "tests/realtime/RealtimeCounters.h"
#include "tests/support/ThrowawayHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // The processor reads its mapping file from the user's data folder: never the real user's.
    const kelpwick::testing::ThrowawayHome home ("kelpwick-rt-home");

    rtcheck::warmUp();

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
