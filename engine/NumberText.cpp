/*
 * Reads numbers from outside text and converts juce::var values to double, int and bool, with
 * every count of digits kept bounded. parseDouble skips white space and a sign and catches "nan"
 * and "inf". It then keeps at most kKeptDigits significant digits with a long long decimal
 * exponent and clamps the stated exponent. Magnitudes far outside double's range are settled at
 * once; otherwise it rewrites the digits as "<digits>e<exponent>" for std::from_chars to round.
 * parseInt clamps its running magnitude one past INT_MAX, and the var converters send text through
 * these two and clamp other numeric types.
 */
#include "engine/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <limits>

namespace vx::numbers
{
namespace
{
    // Tab through carriage return: tab, newline, vertical tab, form feed and carriage return.
    bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    bool startsWithIgnoringCase (const char* text, const char* lowerCaseWord) noexcept
    {
        // ORing 0x20 lowers an ASCII capital, which only works because every word passed is
        // lowercase letters; the terminator test stops at the end of the text.
        for (; *lowerCaseWord != 0; ++text, ++lowerCaseWord)
            if (*text == 0 || (*text | 0x20) != *lowerCaseWord)
                return false;

        return true;
    }

    /** More significant digits than a double holds, so that dropping the rest changes nothing. */
    constexpr size_t kKeptDigits = 40;

    /** Far past the exponents at which every double is infinite or zero, and far from overflowing. */
    constexpr long long kExponentLimit = 1000000000000LL;
} // namespace

double parseDouble (const juce::String& text) noexcept
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const auto* p = text.toRawUTF8();

    while (isSpace (*p))
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    if (startsWithIgnoringCase (p, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    if (startsWithIgnoringCase (p, "inf"))
        return negative ? -infinity : infinity;

    // The value is digits x 10^exponent: leading zeros are dropped, digits past the kept ones
    // only move the exponent (before the point) or are dropped (after it).
    char digits[kKeptDigits];
    size_t numDigits = 0;
    long long exponent = 0;
    bool anyDigit = false, afterPoint = false;

    for (;; ++p)
    {
        if (isDigit (*p))
        {
            anyDigit = true;

            // Leading zeros are not kept, but after the point each still scales: "0.005" drops the
            // zeros, lowers the exponent by 2, then keeps '5' with -3, giving 5e-3.
            if (numDigits == 0 && *p == '0')
                exponent -= afterPoint ? 1 : 0;
            else if (numDigits < kKeptDigits)
            {
                digits[numDigits++] = *p;
                exponent -= afterPoint ? 1 : 0;
            }
            else
                exponent += afterPoint ? 0 : 1;
        }
        else if (*p == '.' && ! afterPoint)
            afterPoint = true;
        else
            break;
    }

    // No digit at all (an empty text, "-", ".e5") gives a positive 0.0 and ignores any exponent.
    if (! anyDigit)
        return 0.0;

    // An exponent without digits is no exponent, and the "e" is not part of the number.
    if (*p == 'e' || *p == 'E')
    {
        const auto* q = p + 1;
        const auto negativeExponent = *q == '-';

        if (*q == '-' || *q == '+')
            ++q;

        long long stated = 0;

        for (; isDigit (*q); ++q)
            stated = std::min (stated * 10 + (*q - '0'), kExponentLimit);

        exponent += negativeExponent ? -stated : stated;
    }

    // Every digit was zero, so the result is a signed zero whatever the exponent: "-0e999" gives
    // -0.0.
    if (numDigits == 0)
        return negative ? -0.0 : 0.0;

    // The value lies between 10^(magnitude - 1) and 10^magnitude.
    const auto magnitude = exponent + (long long) numDigits;

    if (magnitude > std::numeric_limits<double>::max_exponent10 + 1)
        return negative ? -infinity : infinity;

    // Thirty decades below min_exponent10 lies under the smallest subnormal double, so zero is
    // exact there.
    if (magnitude < std::numeric_limits<double>::min_exponent10 - 30)
        return negative ? -0.0 : 0.0;

    // Room for the kept digits, the 'e' and any long long exponent with its sign.
    char written[kKeptDigits + 32];
    std::memcpy (written, digits, numDigits);
    auto* end = written + numDigits;
    *end++ = 'e';
    end = std::to_chars (end, written + sizeof (written), exponent).ptr;

    double value = 0.0;

    // On result_out_of_range from_chars leaves value untouched, so the sign of magnitude picks
    // infinity or zero.
    if (std::from_chars (written, end, value).ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? infinity : 0.0;

    return negative ? -value : value;
}

int parseInt (const juce::String& text) noexcept
{
    constexpr long long beyondLimit = (long long) INT_MAX + 1;
    const auto* p = text.toRawUTF8();

    while (isSpace (*p))
        ++p;

    const auto negative = *p == '-';

    if (negative)
        ++p;

    long long magnitude = 0;

    for (; isDigit (*p); ++p)
        magnitude = std::min (magnitude * 10 + (*p - '0'), beyondLimit);

    // Holding the magnitude at INT_MAX + 1 lets "-2147483648" and longer negatives give INT_MIN,
    // while positives stop at INT_MAX.
    return negative ? (int) -magnitude : (int) std::min (magnitude, (long long) INT_MAX);
}

double toDouble (const juce::var& value) noexcept
{
    if (value.isString())
        return parseDouble (value.toString());

    return (double) value;
}

int toInt (const juce::var& value) noexcept
{
    if (value.isString())
        return parseInt (value.toString());

    if (value.isDouble())
    {
        const auto number = (double) value;
        // number != number holds only for NaN.
        return number != number ? 0 : (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, number);
    }

    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, (juce::int64) value);

    return (int) value;
}

bool toBool (const juce::var& value) noexcept
{
    if (value.isString())
    {
        const auto text = value.toString();
        const auto trimmed = text.trim();
        // parseInt skips leading white space itself, so it reads the untrimmed text; "2.5" is true
        // and "0.5" false.
        return parseInt (text) != 0 || trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
    }

    return (bool) value;
}
} // namespace vx::numbers
