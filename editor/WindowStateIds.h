#pragma once

#include <juce_core/juce_core.h>

/** Properties of the state tree that the window reads and writes. The "ui" ones belong to this
    installation and survive preset loads; the preset name and the generate intensity travel with
    the state. */
namespace vx::ui
{
inline const juce::Identifier kUiLiteMode { "uiLiteMode" };
inline const juce::Identifier kUiLiteSpectrum { "uiLiteSpectrum" };
inline const juce::Identifier kUiMotionEnabled { "uiMotionEnabled" };
inline const juce::Identifier kUiWidth { "uiWidth" };
inline const juce::Identifier kUiHeight { "uiHeight" };
inline const juce::Identifier kUiLiteWidth { "uiLiteWidth" };
inline const juce::Identifier kUiLiteHeight { "uiLiteHeight" };
inline const juce::Identifier kUiKeysEnabled { "uiKeysEnabled" };
inline const juce::Identifier kUiDarkMode { "uiDarkMode" };
inline const juce::Identifier kGenerateIntensity { "generateIntensity" };
inline const juce::Identifier kCurrentPresetName { "currentPresetName" };
} // namespace vx::ui
