/*
 * Reduces at construction, so each operator just settles the common modulus, computes the plain
 * BigInt result and hands both to the constructor.
 */
#include "automata/ModularInteger.h"

#include <stdexcept>

// The test for 0 comes first because reduce() divides by m.
ModularInteger::ModularInteger (BigInt v, std::int32_t m)
    : value (m != 0 ? reduce (v, m) : std::move (v)),
      modulus (m)
{
}

BigInt ModularInteger::reduce (const BigInt& v, std::int32_t m)
{
    // The remainder carries the dividend's sign: shift it up once and take
    // the remainder again to land in the modulus's range.
    const BigInt divisor (m);
    const auto once = BigInt::divideWithRemainder (v, divisor).second;
    // With m = 12, -5 stays -5, becomes 7 and remains 7, while 17 goes to 5, 17 and back to 5.
    // With m = -12, 5 becomes -7.
    return BigInt::divideWithRemainder (once + divisor, divisor).second;
}

std::int32_t ModularInteger::commonModulus (std::int32_t a, std::int32_t b)
{
    if (a == b || b == 0)
        return a;

    if (a == 0)
        return b;

    throw std::logic_error (mixedModuliMessage);
}

ModularInteger ModularInteger::operator+ (const ModularInteger& other) const
{
    const auto m = commonModulus (modulus, other.modulus);
    return { value + other.value, m };
}

ModularInteger ModularInteger::operator- (const ModularInteger& other) const
{
    const auto m = commonModulus (modulus, other.modulus);
    // The difference may be negative: 3 - 7 modulo 12 is -4, which the constructor turns into 8.
    return { value - other.value, m };
}

ModularInteger ModularInteger::operator* (const ModularInteger& other) const
{
    const auto m = commonModulus (modulus, other.modulus);
    return { value * other.value, m };
}
