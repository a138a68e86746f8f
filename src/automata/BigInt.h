#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/**
    A signed integer of unbounded size, for the automata's sequence engine,
    whose binomial coefficients outgrow every machine integer before they are
    reduced modulo 12.

    The magnitude is held in base 10^9, least significant limb first, every
    limb in 0..999999999; the sign is +1 or -1. Every value is kept in normal
    form: the most significant limb is never 0, and zero has no limbs and sign
    +1. Products go through base 10^6 and Karatsuba's method above 32 digits of
    that base; division is normalised long division, truncating toward zero
    with the remainder carrying the dividend's sign.

    A plain value type, used on one thread at a time.
*/
class BigInt
{
public:
    static constexpr std::int32_t base = 1000000000;

    BigInt() = default;
    BigInt (std::int64_t value);

    /** A value from its limbs (least significant first) and its sign; the
        limbs must lie in 0..999999999. Leading zero limbs are dropped. */
    static BigInt fromLimbs (std::vector<std::int32_t> limbs, int sign);

    const std::vector<std::int32_t>& getLimbs() const noexcept { return limbs; }
    int getSign() const noexcept { return sign; }
    bool isZero() const noexcept { return limbs.empty(); }
    bool isNegative() const noexcept { return sign < 0; }

    /** The least significant limb, without the sign; 0 for zero. */
    std::int32_t lowLimb() const noexcept { return limbs.empty() ? 0 : limbs.front(); }

    /** The value in decimal, with a leading '-' when negative. */
    std::string toString() const;

    BigInt operator-() const;
    BigInt operator+ (const BigInt& other) const;
    BigInt operator- (const BigInt& other) const;
    BigInt operator* (const BigInt& other) const;

    /** Multiplication by a machine int (any int, the most negative one included). */
    BigInt operator* (std::int32_t factor) const;

    /** Division of the value by a positive int, truncating toward zero.
        Throws std::domain_error for a divisor that is not positive. */
    BigInt operator/ (std::int32_t divisor) const;

    /** (quotient, remainder) of dividend / divisor: the quotient truncated
        toward zero, the remainder carrying the dividend's sign.
        Throws std::domain_error "Division par zéro" for a zero divisor. */
    static std::pair<BigInt, BigInt> divideWithRemainder (const BigInt& dividend, const BigInt& divisor);

    bool operator== (const BigInt& other) const noexcept { return sign == other.sign && limbs == other.limbs; }
    bool operator!= (const BigInt& other) const noexcept { return ! (*this == other); }

    /** |a| < |b|. */
    static bool magnitudeLess (const BigInt& a, const BigInt& b) noexcept;

private:
    std::vector<std::int32_t> limbs;
    int sign = 1;

    void normalise() noexcept;
    BigInt withSign (int newSign) const;
};
