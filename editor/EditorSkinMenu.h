#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class KelpwickEditor;

namespace vx::skin
{
/** Where the window's warnings go (vx::ui::showWindowWarning); when unset, to an asynchronous
    message box. */
inline std::function<void (const juce::String& message)> skinWarningHandler;
} // namespace vx::skin

/** Carries out the SKIN menu's choice (the item ids of vx::skin::makeSkinMenu) on the window;
    files is the list the menu was made from. 0 (dismissed) and unknown ids do nothing. */
void handleSkinMenuResult (KelpwickEditor& editor, int result, const juce::Array<juce::File>& files);
