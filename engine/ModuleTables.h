#pragma once

#include <array>
#include <cstdint>

namespace vx::fields
{
/** Inclusive field range of one effect module; the first field is its on-switch. */
struct ModuleRange
{
    int32_t first;
    int32_t last;
};

/** Module k (also lock bit k and module-panel page k): stutter, gate, pitch, filter, crush, tape,
    delay, reverb, divide, flanger, drive, ring mod. Not the field order and not the voice's chain. */
inline constexpr int kNumModules = 12;
inline constexpr std::array<ModuleRange, kNumModules> kModuleRanges { {
    { 0, 4 }, // stutter
    { 5, 10 }, // gate
    { 16, 18 }, // pitch
    { 11, 15 }, // filter
    { 25, 28 }, // crush
    { 29, 30 }, // tape
    { 19, 24 }, // delay
    { 31, 34 }, // reverb
    { 35, 38 }, // divide
    { 39, 44 }, // flanger
    { 45, 48 }, // drive
    { 49, 51 }, // ring mod
} };

struct ModuleSwitch
{
    int32_t onField;
    int32_t lockBit;
};

/** On-switch and lock bit of the eleven modules other than stutter, in lock-bit order. */
inline constexpr std::array<ModuleSwitch, 11> kModuleSwitches { {
    { 5, 1 },
    { 16, 2 },
    { 11, 3 },
    { 25, 4 },
    { 29, 5 },
    { 19, 6 },
    { 31, 7 },
    { 35, 8 },
    { 39, 9 },
    { 45, 10 },
    { 49, 11 },
} };
} // namespace vx::fields
