#pragma once

#include <juce_core/juce_core.h>

/** Numbers in text that comes from outside: state blocks, presets, the mapping file, skins.

    The framework's own conversions (String::getDoubleValue, getIntValue, and juce::var's, which
    call them for text) gather the digits of an exponent in an int and negate integers without
    checking for overflow, so that text such as "9E99999999999" is undefined behaviour. These read
    the same text the same way, with every count of digits bounded. */
namespace vx::numbers
{
/** The number the text begins with, read as the framework reads one: white space first, then an
    optional sign and digits with at most one point, an optional exponent ("e" or "E", a sign,
    digits), or "inf" or "nan" in any case; text that begins otherwise gives 0. Any number of
    digits in the number or its exponent gives the nearest double, infinite beyond its range. */
double parseDouble (const juce::String& text) noexcept;

/** The integer the text begins with, read as the framework reads one (white space, an optional
    minus, the digits up to the first other character; 0 when there are none), but held at the
    limits of int where the framework's would wrap or overflow. */
int parseInt (const juce::String& text) noexcept;

/** A property or JSON value as a number: text through parseDouble; other types as the framework
    converts them, which is safe for all of them. */
double toDouble (const juce::var& value) noexcept;

/** A property or JSON value as an integer, as the framework converts one (text through parseInt,
    numbers truncated, true = 1), but held at the limits of int; a NaN gives 0. */
int toInt (const juce::var& value) noexcept;

/** A property or JSON value as a boolean, as the framework converts one: text is true when its
    integer (parseInt) is not 0 or when it is "true" or "yes" in any case; numbers when not 0. */
bool toBool (const juce::var& value) noexcept;
} // namespace vx::numbers
