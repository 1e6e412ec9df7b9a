#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours shared by every look-and-feel and view. The mutable globals follow the current accent and
// the applied skin; only DrovakLookAndFeel::setAccentVariant and setSkinColours write them, on the
// message thread. They are process-wide; a window that paints puts its own palette (below) into them first.
namespace vx::theme
{
struct Theme
{
    juce::Colour accent, accentHot, accentDim, textOnAccent, screenTop, screenBot, accentFill;
};

inline const Theme kKelpwickTheme { juce::Colour (0xFFFD3D01), juce::Colour (0xFFFD3D01), juce::Colour (0xFFFD3D01),
                                    juce::Colour (0xFF12151B), juce::Colour (0xFF3D3D3D), juce::Colour (0xFF12151B),
                                    juce::Colour (0xFFFD3D01) };

inline const Theme kKelpwickThemeGreen { juce::Colour (0xFF3F6F68), juce::Colour (0xFF3F6F68),
                                         juce::Colour (0xFF3F6F68), juce::Colour (0xFF12151B),
                                         juce::Colour (0xFF3D3D3D), juce::Colour (0xFF12151B),
                                         juce::Colour (0xFF3F6F68) };

// The five colours of a skin, in the order of a skin file's "colours" object.
struct SkinColours
{
    juce::Colour accent, chassis, bay, pads, modules;
};

inline const juce::Colour kFactoryChassisLight { 0xFF929390 };
inline const juce::Colour kFactoryChassisDark { 0xFF000000 };
inline const juce::Colour kFactoryBay { 0xFF3D3D3D };

inline juce::Colour accent { 0xFFFD3D01 };
inline juce::Colour accentFill { 0xFFFD3D01 };
inline juce::Colour chassisLight = kFactoryChassisLight;
inline juce::Colour chassisDark = kFactoryChassisDark;
inline juce::Colour bayLight = kFactoryBay;
inline juce::Colour bayDark = kFactoryBay;
inline bool skinActive = false;
// Keeps the last applied skin after it is removed; read only while skinActive is true.
inline SkinColours skinColours {};

// Everything the mutable globals hold. Each window keeps the palette its own accent and skin made and
// puts it into the globals before it, or anything in it, paints or ticks: two windows in one host then
// each show their own skin, although every view reads the same globals.
struct Palette
{
    juce::Colour accent, accentFill, chassisLight, chassisDark, bayLight, bayDark;
    bool skinActive = false;
    SkinColours skinColours {};
};

// The globals as they are at start: the factory accent and chassis, no skin.
inline const Palette kFactoryPalette { kKelpwickTheme.accent,
                                       kKelpwickTheme.accentFill,
                                       kFactoryChassisLight,
                                       kFactoryChassisDark,
                                       kFactoryBay,
                                       kFactoryBay,
                                       false,
                                       {} };

inline Palette currentPalette()
{
    return { accent, accentFill, chassisLight, chassisDark, bayLight, bayDark, skinActive, skinColours };
}

inline void usePalette (const Palette& palette)
{
    accent = palette.accent;
    accentFill = palette.accentFill;
    chassisLight = palette.chassisLight;
    chassisDark = palette.chassisDark;
    bayLight = palette.bayLight;
    bayDark = palette.bayDark;
    skinActive = palette.skinActive;
    skinColours = palette.skinColours;
}

// Fixed colours (namespace-scope constants: internal linkage, nothing writes them).
const juce::Colour screenText { 0xFFE8EAED };
const juce::Colour screenTextDim { 0xFFB9BEC5 };
const juce::Colour comboTextOnLight { 0xFF3F6F68 };
const juce::Colour padGrey { 0xFF45474A };
const juce::Colour chassisTextDark { 0xFFB9BEC5 };
const juce::Colour bayTextDark { 0xFF9D9E9B };

// Eighteen neutral colours, one role per index; several share a value but a reader uses the index of
// its own role. Defined once, beside the flat look-and-feel.
constexpr int kNumNeutrals = 18;
extern const juce::Colour kNeutrals[kNumNeutrals];
} // namespace vx::theme
