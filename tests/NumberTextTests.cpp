#include "engine/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
constexpr auto inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (NumberText, ReadsNumbersAsTheFrameworkDoesWithoutItsOverflows)
{
    struct Case
    {
        const char* text;
        double expected;
    };

    // In the first group, leading spaces and trailing junk are ignored and a bare "1e" reads as 1.
    // Text with no leading number reads as 0, and so does "0x10", because reading stops at the x.
    const Case cases[] = {
        // As the framework reads them.
        { "3.0", 3.0 },
        { "  -12.5e1xyz", -125.0 },
        { "+7", 7.0 },
        { ".5", 0.5 },
        { "1e", 1.0 },
        { "2E+2", 200.0 },
        { "0.000123", 0.000123 },
        { "1237", 1237.0 },
        { "18000.0", 18000.0 },
        { "1e39", 1.0e39 },
        { "1e308", 1.0e308 },
        { "4.9e-324", 4.9e-324 },
        { "-inf", -inf },
        { "INF", inf },
        { "", 0.0 },
        { "abc", 0.0 },
        { "-", 0.0 },
        { ".", 0.0 },
        { "0x10", 0.0 },
        { "12345678901234567890123456789", 12345678901234567890123456789.0 },
        { "0.00000000000000000000000000000000000000000000000000001234", 1.234e-53 },
        // Past what the framework reads without overflowing: exponents of any length.
        { "9999999E99999999999999999", inf },
        { "-9999999E99999999999999999", -inf },
        { "5E4294967298", inf },
        { "2E-4294967296", 0.0 },
        { "1e-400", 0.0 },
        { "1e400", inf },
        { "0e99999999999", 0.0 },
        { "0.0000000000000000000000000000000000000001e340", 1.0e300 },
    };

    // EXPECT_EQ compares with ==, so each result must be the exact double its literal gives,
    // infinities included.
    for (const auto& c : cases)
        EXPECT_EQ (vx::numbers::parseDouble (c.text), c.expected) << c.text;

    // NaN is checked on its own because it never compares equal to itself, so it cannot sit in the
    // table.
    EXPECT_TRUE (std::isnan (vx::numbers::parseDouble ("nan")));
    EXPECT_TRUE (std::isnan (vx::numbers::parseDouble (" -NaN")));

    // A number as long as a whole value may be.
    EXPECT_EQ (vx::numbers::parseDouble (juce::String::repeatedString ("9", 100000) + "e-99990"), 1.0e10);
}

TEST (NumberText, ReadsIntegersAndFlagsHeldAtTheLimitsOfInt)
{
    struct Case
    {
        juce::var value;
        int integer;
        bool flag;
    };

    // toInt clamps out-of-range text and doubles to INT_MAX or INT_MIN, truncates toward zero
    // (-3.7 gives -3) and gives 0 for NaN. toBool is true for any nonzero number, for NaN and for
    // "true" or " Yes ". The leading plus in "+5" makes both helpers read zero.
    const Case cases[] = {
        { "42", 42, true },
        { " -7 apples", -7, true },
        { "+5", 0, false }, // as the framework reads it
        { "1.9", 1, true },
        { "0", 0, false },
        { "true", 0, true },
        { " Yes ", 0, true },
        { "no", 0, false },
        { "2147483647", INT_MAX, true },
        { "2147483648", INT_MAX, true },
        { "-2147483648", INT_MIN, true },
        { "-99999999999999999999", INT_MIN, true },
        { 1.0e300, INT_MAX, true },
        { -1.0e300, INT_MIN, true },
        { std::numeric_limits<double>::quiet_NaN(), 0, true },
        { -3.7, -3, true },
        { (juce::int64) 1 << 40, INT_MAX, true },
        { true, 1, true },
        { juce::var(), 0, false },
    };

    for (const auto& c : cases)
    {
        // Traced by place: the framework turns a NaN into text with an out-of-range conversion.
        SCOPED_TRACE (testing::Message() << "case " << (&c - cases));
        EXPECT_EQ (vx::numbers::toInt (c.value), c.integer);
        EXPECT_EQ (vx::numbers::toBool (c.value), c.flag);
    }

    // The exponent 4294967299 is larger than any 32-bit unsigned value, yet the result still
    // overflows cleanly to infinity.
    EXPECT_EQ (vx::numbers::toDouble ("1E4294967299"), inf);
    EXPECT_EQ (vx::numbers::toDouble (2.5), 2.5);
    // 2^40 held as a 64-bit integer converts exactly here, while toInt clamps the same value to
    // INT_MAX.
    EXPECT_EQ (vx::numbers::toDouble ((juce::int64) 1 << 40), 1099511627776.0);
    EXPECT_EQ (vx::numbers::toDouble (juce::var()), 0.0);
}
