#pragma once

#include <juce_core/juce_core.h>

/** Warnings the window shows the user: a refused skin, files that could not be brought over. */
namespace vx::ui
{
/** Shows the message in an asynchronous warning box, or hands it to vx::skin::skinWarningHandler
    when one is set. */
void showWindowWarning (const juce::String& message);

/** Shows, once, what this start could not bring over from the folders older versions used
    (vx::userfolders::takeLegacyFilesNotice); nothing when all came over. Called as a window opens. */
void showLegacyFilesNotice();
} // namespace vx::ui
