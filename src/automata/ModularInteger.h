#pragma once

#include "automata/BigInt.h"
#include "automata/NeedsTrans.h"

/**
    An integer together with a modulus, kept reduced: with a modulus m other
    than 0 the value lies between 0 and m - 1 (between m + 1 and 0 for a
    negative m); with modulus 0 it is a plain integer.

    Two values meet in +, - and x under one modulus: their common one, or the
    non-zero one when the other has none. Two different non-zero moduli cannot
    meet: that throws std::logic_error before anything is computed.

    A plain value type, used on one thread at a time.
*/
class ModularInteger
{
public:
    static constexpr const char* mixedModuliMessage = NEEDS_TRANS ("Opération impossible entre entiers de modulo différents");

    ModularInteger() = default;
    ModularInteger (BigInt value, std::int32_t modulus = 0);

    const BigInt& getValue() const noexcept { return value; }
    std::int32_t getModulus() const noexcept { return modulus; }

    ModularInteger operator+ (const ModularInteger& other) const;
    ModularInteger operator- (const ModularInteger& other) const;
    ModularInteger operator* (const ModularInteger& other) const;

    /** The modulus two values meet under (throws for two different non-zero ones). */
    static std::int32_t commonModulus (std::int32_t a, std::int32_t b);

    /** v reduced modulo m (m not 0). */
    static BigInt reduce (const BigInt& v, std::int32_t m);

private:
    BigInt value;
    std::int32_t modulus = 0;
};
