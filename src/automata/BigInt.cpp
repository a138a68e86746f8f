/*
 * Implements signed integers of any length as a sign and a vector of base-10^9 limbs, least
 * significant first. The public operations end in normalise, which strips leading zero limbs and
 * makes zero positive; comparison and long division depend on that form. Addition and subtraction
 * hand over to each other until the signs agree and the larger magnitude comes first. Full
 * products are formed in base 10^6 and re-cut into limbs. Division by a longer divisor estimates
 * one limb at a time and corrects it with the other operators.
 */
#include "automata/BigInt.h"

#include <algorithm>
#include <stdexcept>

namespace
{
using Digits = std::vector<std::int64_t>;

// Six decimal digits instead of a limb's nine: a product of two stays below 10^12, which leaves
// room to add many before carrying.
constexpr std::int64_t productBase = 1000000;

// Above this many base-10^6 digits per operand, the sums that Karatsuba's
// method builds could overflow its 64-bit accumulators, so longer operands
// are multiplied block by block.
constexpr std::size_t largestKaratsubaLength = 16384;

// Part of the overflow bound: from 16384 down to 32 there are nine halvings, so digit sums stay
// below 512 * 10^6, and 32 products of such sums stay below 8.4 * 10^18, within the signed 64-bit
// limit of about 9.2 * 10^18. Raising either length breaks this.
constexpr std::size_t schoolbookLength = 32;

std::int64_t powerOfTen (int exponent)
{
    std::int64_t p = 1;
    while (exponent-- > 0)
        p *= 10;
    return p;
}

/** Re-cuts the digits of a number from one power-of-ten base into another,
    least significant first, dropping leading zeros. */
template <typename Source>
Digits repack (const Source& source, int sourceDigits, int targetDigits)
{
    Digits target;
    const auto targetBase = powerOfTen (targetDigits);
    std::int64_t accumulator = 0;
    int pending = 0;

    for (auto limb : source)
    {
        // pending counts the decimal digits waiting in the accumulator. Cutting 9 into 6, the limb
        // 123456789 yields 456789 and leaves 123 with pending 3, so the next limb is added times
        // 1000.
        accumulator += (std::int64_t) limb * powerOfTen (pending);
        pending += sourceDigits;

        while (pending >= targetDigits)
        {
            target.push_back (accumulator % targetBase);
            accumulator /= targetBase;
            pending -= targetDigits;
        }
    }

    // The last, partial digit may be 0; the loop below strips it, so zero becomes an empty vector.
    target.push_back (accumulator);

    while (! target.empty() && target.back() == 0)
        target.pop_back();

    return target;
}

/** result[0 .. 2n) += a[0 .. n) * b[0 .. n), n a power of two. */
void karatsuba (const std::int64_t* a, const std::int64_t* b, std::size_t n, std::int64_t* result)
{
    if (n <= schoolbookLength)
    {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                result[i + j] += a[i] * b[j];
        return;
    }

    const auto k = n / 2;
    Digits low (2 * k, 0), high (2 * k, 0), middle (2 * k, 0);
    karatsuba (a, b, k, low.data());
    karatsuba (a + k, b + k, k, high.data());

    // These sums are not carried, so each level of recursion can double the size of the digits.
    Digits aSum (a + k, a + n), bSum (b + k, b + n);
    for (std::size_t i = 0; i < k; ++i)
    {
        aSum[i] += a[i];
        bSum[i] += b[i];
    }

    karatsuba (aSum.data(), bSum.data(), k, middle.data());

    for (std::size_t i = 0; i < 2 * k; ++i)
    {
        // Leaves only the cross products. For 12 * 34 in base 10: low is 8, high is 3, middle is 3
        // * 7 - 11 = 10, and 300 + 100 + 8 = 408.
        middle[i] -= low[i] + high[i];
        result[i] += low[i];
        result[i + k] += middle[i];
        result[i + n] += high[i];
    }
}

/** Carries a sum of products into digits below 10^6. */
void carryDigits (Digits& digits)
{
    // Expects no negative digits, since % would keep their sign. The middle terms of karatsuba
    // meet this once low and high are subtracted.
    std::int64_t carry = 0;

    for (auto& d : digits)
    {
        const auto total = d + carry;
        d = total % productBase;
        carry = total / productBase;
    }

    while (carry > 0)
    {
        digits.push_back (carry % productBase);
        carry /= productBase;
    }
}

/** The product of two base-10^6 magnitudes of at most largestKaratsubaLength
    digits: both padded to one power-of-two length, then Karatsuba. */
Digits multiplyPadded (Digits a, Digits b)
{
    auto n = std::max (a.size(), b.size());

    if (n == 0)
        return {};

    // Karatsuba halves evenly only from a power of two. Operands of 33 and 40 digits both grow to
    // 64 and give 128 result digits; repack later drops the surplus zeros.
    std::size_t padded = 1;
    while (padded < n)
        padded *= 2;

    a.resize (padded, 0);
    b.resize (padded, 0);

    Digits result (2 * padded, 0);
    karatsuba (a.data(), b.data(), padded, result.data());
    carryDigits (result);
    return result;
}

Digits multiplyMagnitudes (const Digits& a, const Digits& b)
{
    if (a.size() <= largestKaratsubaLength && b.size() <= largestKaratsubaLength)
        return multiplyPadded (a, b);

    // Block by block: every block product is carried before it is added, so
    // the accumulators never hold more than a few carried digits.
    const auto blocksOf = [] (const Digits& d) {
        std::vector<Digits> blocks;
        for (std::size_t i = 0; i < d.size(); i += largestKaratsubaLength)
            blocks.emplace_back (d.begin() + (std::ptrdiff_t) i,
                                 d.begin() + (std::ptrdiff_t) std::min (d.size(), i + largestKaratsubaLength));
        return blocks;
    };

    const auto aBlocks = blocksOf (a), bBlocks = blocksOf (b);
    Digits total (a.size() + b.size() + 1, 0);

    for (std::size_t i = 0; i < aBlocks.size(); ++i)
    {
        for (std::size_t j = 0; j < bBlocks.size(); ++j)
        {
            const auto part = multiplyPadded (aBlocks[i], bBlocks[j]);
            const auto offset = (i + j) * largestKaratsubaLength;

            // Padding can make a part longer than the estimate: 16385 digits times 1 digit
            // reserves 16387, but the first part alone has 32768.
            if (total.size() < offset + part.size())
                total.resize (offset + part.size(), 0);

            for (std::size_t k = 0; k < part.size(); ++k)
                total[offset + k] += part[k];
        }

        carryDigits (total);
    }

    return total;
}

[[noreturn]] void throwDivisionByZero()
{
    throw std::domain_error ("Division par zéro");
}
} // namespace

//==============================================================================
BigInt::BigInt (std::int64_t value)
{
    // The magnitude of the most negative value does not fit in its own type.
    auto magnitude = value < 0 ? (std::uint64_t) 0 - (std::uint64_t) value : (std::uint64_t) value;
    sign = value < 0 ? -1 : 1;

    // Zero adds no limb, so it is the empty vector with sign 1.
    while (magnitude > 0)
    {
        limbs.push_back ((std::int32_t) (magnitude % (std::uint64_t) base));
        magnitude /= (std::uint64_t) base;
    }
}

BigInt BigInt::fromLimbs (std::vector<std::int32_t> newLimbs, int newSign)
{
    if (newSign != 1 && newSign != -1)
        throw std::invalid_argument ("sign must be +1 or -1");

    // Checked before anything is built, because the carry arithmetic relies on this range. Leading
    // zero limbs are accepted and stripped.
    for (auto limb : newLimbs)
        if (limb < 0 || limb >= base)
            throw std::invalid_argument ("limb outside 0..999999999");

    BigInt result;
    result.limbs = std::move (newLimbs);
    result.sign = newSign;
    result.normalise();
    return result;
}

void BigInt::normalise() noexcept
{
    while (! limbs.empty() && limbs.back() == 0)
        limbs.pop_back();

    if (limbs.empty())
        sign = 1;
}

// Asking for a negative zero gives plain zero. Unlike fromLimbs, it does not check that the sign
// is 1 or -1.
BigInt BigInt::withSign (int newSign) const
{
    auto result = *this;
    result.sign = newSign;
    result.normalise();
    return result;
}

std::string BigInt::toString() const
{
    if (limbs.empty())
        return "0";

    std::string text = sign < 0 ? "-" : "";
    text += std::to_string (limbs.back());

    for (auto i = limbs.size() - 1; i-- > 0;)
    {
        const auto part = std::to_string (limbs[i]);
        // Every limb but the first stands for nine digits, so its zeros must be restored: limbs 5
        // and 1 print as 1000000005, not 15.
        text.append (9 - part.size(), '0');
        text += part;
    }

    return text;
}

bool BigInt::magnitudeLess (const BigInt& a, const BigInt& b) noexcept
{
    // Length decides only because normalised numbers have no leading zero limbs.
    if (a.limbs.size() != b.limbs.size())
        return a.limbs.size() < b.limbs.size();

    for (auto i = a.limbs.size(); i-- > 0;)
        if (a.limbs[i] != b.limbs[i])
            return a.limbs[i] < b.limbs[i];

    return false;
}

//==============================================================================
BigInt BigInt::operator-() const
{
    return withSign (-sign);
}

BigInt BigInt::operator+ (const BigInt& other) const
{
    // Zero is always positive, so its sign says nothing about the other operand's.
    if (other.isZero())
        return *this;

    if (isZero())
        return other;

    // Negating the other operand makes the signs equal, so the subtraction does not call back
    // here.
    if (sign != other.sign)
        return *this - (-other);

    auto result = other;
    std::int32_t carry = 0;

    for (std::size_t i = 0; i < std::max (limbs.size(), other.limbs.size()) || carry != 0; ++i)
    {
        if (i == result.limbs.size())
            result.limbs.push_back (0);

        // At most 999999999 * 2 + 1 = 1999999999, which still fits 32 bits.
        result.limbs[i] += carry + (i < limbs.size() ? limbs[i] : 0);
        carry = result.limbs[i] >= base ? 1 : 0;

        if (carry != 0)
            result.limbs[i] -= base;
    }

    result.sign = sign;
    result.normalise();
    return result;
}

BigInt BigInt::operator- (const BigInt& other) const
{
    if (other.isZero())
        return *this;

    if (isZero())
        return -other;

    if (sign != other.sign)
        return *this + (-other);

    // The larger magnitude must be on the left, or the borrow below would run past the last limb.
    if (magnitudeLess (*this, other))
        return -(other - *this);

    auto result = *this;
    std::int32_t borrow = 0;

    for (std::size_t i = 0; i < other.limbs.size() || borrow != 0; ++i)
    {
        result.limbs[i] -= borrow + (i < other.limbs.size() ? other.limbs[i] : 0);
        borrow = result.limbs[i] < 0 ? 1 : 0;

        if (borrow != 0)
            result.limbs[i] += base;
    }

    result.normalise();
    return result;
}

BigInt BigInt::operator* (std::int32_t factor) const
{
    auto result = *this;

    if (factor < 0)
        result.sign = -result.sign;

    // Widened before negation, because the magnitude of the lowest 32-bit value does not fit in 32
    // bits.
    const auto magnitude = factor < 0 ? -(std::int64_t) factor : (std::int64_t) factor;
    std::int64_t carry = 0;

    for (std::size_t i = 0; i < result.limbs.size() || carry != 0; ++i)
    {
        if (i == result.limbs.size())
            result.limbs.push_back (0);

        const auto cur = result.limbs[i] * magnitude + carry;
        result.limbs[i] = (std::int32_t) (cur % base);
        carry = cur / base;
    }

    result.normalise();
    return result;
}

BigInt BigInt::operator/ (std::int32_t divisor) const
{
    if (divisor == 0)
        throwDivisionByZero();

    auto result = *this;

    if (divisor < 0)
        result.sign = -result.sign;

    const auto magnitude = divisor < 0 ? -(std::int64_t) divisor : (std::int64_t) divisor;
    std::int64_t remainder = 0;

    // From the most significant limb down, each remainder passing into the next limb. The quotient
    // is cut towards zero: -7 / 2 gives -3.
    for (auto i = result.limbs.size(); i-- > 0;)
    {
        const auto cur = result.limbs[i] + remainder * base;
        result.limbs[i] = (std::int32_t) (cur / magnitude);
        remainder = cur % magnitude;
    }

    result.normalise();
    return result;
}

BigInt BigInt::operator* (const BigInt& other) const
{
    const auto product = multiplyMagnitudes (repack (limbs, 9, 6), repack (other.limbs, 9, 6));

    BigInt result;
    for (auto digit : repack (product, 6, 9))
        result.limbs.push_back ((std::int32_t) digit);

    result.sign = sign * other.sign;
    result.normalise();
    return result;
}

std::pair<BigInt, BigInt> BigInt::divideWithRemainder (const BigInt& dividend, const BigInt& divisor)
{
    if (divisor.isZero())
        throwDivisionByZero();

    // A one-limb divisor (a modulus, say) needs no long division: the same
    // quotient and remainder come from one pass over the dividend.
    if (divisor.limbs.size() == 1)
    {
        auto quotient = dividend.withSign (1);
        const std::int64_t v = divisor.limbs.front();
        std::int64_t rest = 0;

        for (auto i = quotient.limbs.size(); i-- > 0;)
        {
            const auto cur = quotient.limbs[i] + rest * base;
            quotient.limbs[i] = (std::int32_t) (cur / v);
            rest = cur % v;
        }

        // The remainder takes the dividend's sign, so quotient * divisor + remainder restores the
        // dividend: -7 by 2 gives -3 and -1.
        return { quotient.withSign (dividend.sign * divisor.sign), BigInt (rest).withSign (dividend.sign) };
    }

    // Scaling both numbers leaves the quotient unchanged and brings the divisor's top limb to at
    // least half the base, which keeps the estimates below close. A top limb of 1 gives a factor
    // of 500000000.
    const auto norm = base / (divisor.limbs.back() + 1);
    const auto a = dividend.withSign (1) * norm;
    const auto b = divisor.withSign (1) * norm;
    const auto top = b.limbs.back();

    BigInt quotient, remainder;
    quotient.limbs.assign (a.limbs.size(), 0);

    for (auto i = a.limbs.size(); i-- > 0;)
    {
        // remainder = remainder * 10^9 + a[i]
        remainder.limbs.insert (remainder.limbs.begin(), a.limbs[i]);
        // Inserting a 0 into an empty remainder would leave a leading zero limb, which
        // magnitudeLess cannot handle.
        remainder.normalise();

        const auto limbAt = [&] (std::size_t index) -> std::int64_t {
            return index < remainder.limbs.size() ? remainder.limbs[index] : 0;
        };

        // Ignoring the divisor's lower limbs can make the estimate too large but never too small,
        // so the correction below only has to count down.
        auto digit = (std::int32_t) (((std::int64_t) base * limbAt (b.limbs.size()) + limbAt (b.limbs.size() - 1)) / top);
        remainder = remainder - b * digit;

        while (remainder.isNegative())
        {
            remainder = remainder + b;
            --digit;
        }

        quotient.limbs[i] = digit;
    }

    quotient.sign = dividend.sign * divisor.sign;
    quotient.normalise();
    remainder.sign = dividend.sign;
    remainder.normalise();

    // The remainder was computed on scaled numbers, so it is a multiple of norm and this division
    // is exact.
    return { quotient, remainder / norm };
}
