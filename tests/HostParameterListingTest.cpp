#include "engine/PluginProcessor.h"
#include "tools/plugin-probe/ParameterListing.h"

#include <gtest/gtest.h>

// The listing hosts see of the built plug-ins is checked against the same file (plugin-formats.sh),
// so a change in the layout that hosts would notice fails in one place with a readable diff.
TEST (HostParameterListing, InProcessListingMatchesTheListingHostsSee)
{
    const auto expected = juce::File (KELPWICK_TEST_DATA_DIR).getChildFile ("host-parameters.txt");
    ASSERT_TRUE (expected.existsAsFile());

    juce::StringArray expectedLines;
    expectedLines.addLines (expected.loadFileAsString().trimEnd());

    KelpwickProcessor processor;
    const auto actual = kelpwick::probe::describeParameters (processor, vx::params::kNumParameters);

    ASSERT_EQ (actual.size(), expectedLines.size());

    for (int i = 0; i < actual.size(); ++i)
        EXPECT_EQ (actual[i], expectedLines[i]);
}
