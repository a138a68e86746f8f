/*
 * Checks big integer arithmetic against fixed values and against GMP, then the modular integers
 * built on top of it. A BigInt is a sign and a list of limbs in base 10^9, lowest limb first, with
 * zero as an empty list and a positive sign. For random operands, `reference` rebuilds the same
 * number in GMP from the limbs, the operation is done on both sides, and `expectEquals` compares
 * the results and the normal form. The fixed tables cover signs, carries, borrows and the limits
 * of machine integers.
 */
#include "automata/BigInt.h"
#include "automata/ModularInteger.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace
{
using Limbs = std::vector<std::int32_t>;

/** The reference value of a BigInt, built from its limbs by the reference library. */
mpz_class reference (const BigInt& v)
{
    // Goes from the highest limb down, multiplying by the base at each step: { 5, 1 } gives 1,
    // then 1 * 10^9 + 5. Testing `i-- > 0` lets the unsigned index stop correctly, also for an
    // empty list, which yields 0.
    mpz_class result = 0;
    const auto& limbs = v.getLimbs();

    for (auto i = limbs.size(); i-- > 0;)
        result = result * BigInt::base + limbs[i];

    // Negating an mpz_class yields an expression object, so it is wrapped to give both branches
    // the same type.
    return v.getSign() < 0 ? mpz_class (-result) : result;
}

/** Checks value and normal form: limbs in range, no leading zero, zero positive. */
void expectEquals (const BigInt& actual, const mpz_class& expected, const std::string& what)
{
    SCOPED_TRACE (what);
    // The value is rebuilt from the limbs and the text comes from toString, so a fault in the
    // printing can be told from a fault in the arithmetic.
    EXPECT_EQ (reference (actual), expected);
    EXPECT_EQ (actual.toString(), expected.get_str());

    // Stops at the first limb out of range, which avoids thousands of reports for one long number.
    for (auto limb : actual.getLimbs())
        ASSERT_TRUE (limb >= 0 && limb < BigInt::base);

    if (actual.getLimbs().empty())
        EXPECT_EQ (actual.getSign(), 1) << "zero is positive";
    else
        EXPECT_NE (actual.getLimbs().back(), 0) << "no leading zero limb";
}

BigInt randomBigInt (std::mt19937_64& rng, std::size_t numLimbs, bool allowNegative = true)
{
    // The highest limb is drawn from 1 upwards, so the number has exactly `numLimbs` limbs and no
    // leading zero.
    std::uniform_int_distribution<std::int32_t> limb (0, BigInt::base - 1), top (1, BigInt::base - 1);
    Limbs limbs;

    // Written as `i + 1 < numLimbs` because `numLimbs - 1` would wrap around to a huge value when
    // `numLimbs` is 0.
    for (std::size_t i = 0; i + 1 < numLimbs; ++i)
        limbs.push_back (limb (rng));

    if (numLimbs > 0)
        limbs.push_back (top (rng));

    // With no limbs the sign may still be drawn as -1; fromLimbs turns that into positive zero.
    return BigInt::fromLimbs (limbs, allowNegative && (rng() & 1) ? -1 : 1);
}
} // namespace

TEST (BigInt, SmallValuesKeepTheNormalForm)
{
    // Limbs are listed lowest first. The lowest int64, -9223372036854775808, splits into 9,
    // 223372036 and 854775808 and is therefore written { 854775808, 223372036, 9 }. Three times
    // the lowest int is -6442450944, giving { 442450944, 6 }.
    struct Case { const char* what; BigInt value; Limbs limbs; int sign; };
    const Case cases[] = {
        { "zero", BigInt (0), {}, 1 },
        { "default", BigInt(), {}, 1 },
        { "-10^9", BigInt (-1000000000), { 0, 1 }, -1 },
        { "0 x -5", BigInt (0) * BigInt (-5), {}, 1 },
        { "7 - 7", BigInt (7) - BigInt (7), {}, 1 },
        { "-7 + 7", BigInt (-7) + BigInt (7), {}, 1 },
        { "999999999 + 1", BigInt (999999999) + BigInt (1), { 0, 1 }, 1 },
        { "10^9 - 1", BigInt (1000000000) - BigInt (1), { 999999999 }, 1 },
        { "5 - 7", BigInt (5) - BigInt (7), { 2 }, -1 },
        { "-5 - -7", BigInt (-5) - BigInt (-7), { 2 }, 1 },
        { "-3 x 4", BigInt (-3) * BigInt (4), { 12 }, -1 },
        { "-(0)", -BigInt (0), {}, 1 },
        { "int64 min", BigInt (INT64_MIN), { 854775808, 223372036, 9 }, -1 },
        { "3 x int min", BigInt (3) * (std::int32_t) INT_MIN, { 442450944, 6 }, -1 },
        { "-3 x int min", BigInt (-3) * (std::int32_t) INT_MIN, { 442450944, 6 }, 1 },
        { "0 x int min", BigInt (0) * (std::int32_t) INT_MIN, {}, 1 },
        { "-7 / 2", BigInt (-7) / 2, { 3 }, -1 },
        { "10^9+5 / -1", BigInt (1000000005) / -1, { 5, 1 }, -1 },
        { "from limbs with leading zeros", BigInt::fromLimbs ({ 4, 0, 0 }, -1), { 4 }, -1 },
        { "negative zero from limbs", BigInt::fromLimbs ({ 0 }, -1), {}, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.value.getLimbs(), c.limbs);
        EXPECT_EQ (c.value.getSign(), c.sign);
    }

    EXPECT_EQ (BigInt (1000000005).lowLimb(), 5);
    EXPECT_EQ (BigInt (0).lowLimb(), 0);
    EXPECT_EQ (BigInt (-3).lowLimb(), 3) << "the sign is not applied";
    // A limb must be below the base and the sign must be 1 or -1; other input throws instead of
    // being corrected.
    EXPECT_THROW (BigInt::fromLimbs ({ 1000000000 }, 1), std::invalid_argument);
    EXPECT_THROW (BigInt::fromLimbs ({ 1 }, 0), std::invalid_argument);
}

TEST (BigInt, DivisionTruncatesAndKeepsTheDividendsSign)
{
    // In each row a = q * b + r, with q rounded towards zero and r taking the sign of a: -13 / 12
    // gives -1 and -1, where rounding down would give -2 and 11.
    struct Case { std::int64_t a, b, q, r; };
    const Case cases[] = {
        { 7, 12, 0, 7 }, { -7, 12, 0, -7 }, { -13, 12, -1, -1 }, { 24, -12, -2, 0 },
        { 0, 5, 0, 0 }, { 1000000000, 1, 1000000000, 0 }, { 999999999999999999, 1000000000, 999999999, 999999999 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.a) + " / " + std::to_string (c.b));
        const auto [q, r] = BigInt::divideWithRemainder (c.a, c.b);
        EXPECT_EQ (q, BigInt (c.q));
        EXPECT_EQ (r, BigInt (c.r));
    }

    // A quotient outside every machine integer.
    const auto [q, r] = BigInt::divideWithRemainder (INT64_MIN, -1);
    // The result is 2^63, one more than the largest int64, so it is compared as text.
    EXPECT_EQ (q.toString(), "9223372036854775808");
    EXPECT_TRUE (r.isZero());

    // The unary plus turns both lambdas into plain function pointers. Without it they would have
    // two different types and could not share one list.
    for (auto* divide : { +[] { BigInt::divideWithRemainder (5, 0); }, +[] { (void) (BigInt (5) / 0); } })
    {
        try
        {
            divide();
            ADD_FAILURE() << "a zero divisor must be refused";
        }
        catch (const std::domain_error& e)
        {
            // This exact text is part of what is checked, and both ways of dividing must give it.
            EXPECT_STREQ (e.what(), "Division par zéro");
        }
    }
}

// Random operands against the reference library: small (1 to 3 limbs), around
// 200 digits (where products switch to Karatsuba's method), above 13,000
// digits (where sums of products outgrow 32 bits), and above 100,000 digits
// (where a single Karatsuba product would outgrow 64 bits).
TEST (BigInt, ProductsAndQuotientsMatchTheReference)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937_64 rng (20240521);
    struct Size { std::size_t minLimbs, maxLimbs; int rounds; };
    // A limb holds nine digits, so 20 to 26 limbs are about 180 to 234 digits, 1445 limbs about
    // 13,000 and 11200 limbs about 100,800. The first range starts at 0 limbs, so zero can occur
    // as an operand. Rounds become fewer as the numbers grow.
    const Size sizes[] = { { 0, 3, 400 }, { 20, 26, 60 }, { 1445, 1700, 3 }, { 11200, 11300, 1 } };

    for (auto& size : sizes)
    {
        std::uniform_int_distribution<std::size_t> length (size.minLimbs, size.maxLimbs);

        for (int round = 0; round < size.rounds; ++round)
        {
            const auto a = randomBigInt (rng, length (rng));
            const auto b = randomBigInt (rng, length (rng));
            const auto ra = reference (a), rb = reference (b);
            const auto label = std::to_string (a.getLimbs().size()) + " x " + std::to_string (b.getLimbs().size()) + " limbs";

            expectEquals (a * b, ra * rb, "product of " + label);
            expectEquals (a + b, ra + rb, "sum of " + label);
            expectEquals (a - b, ra - rb, "difference of " + label);

            // Zero cannot be a divisor, and operands of the largest size are left out of the
            // division check.
            if (b.isZero() || a.getLimbs().size() > 3000)
                continue;

            // A dividend longer than the divisor, so the quotient has many limbs.
            const auto dividend = a * b + randomBigInt (rng, b.getLimbs().size());
            // The number added to a * b has as many limbs as b and its own sign, so it can exceed
            // b and shift the quotient away from a. That is why q is compared with GMP's quotient
            // and not with a.
            const auto [q, r] = BigInt::divideWithRemainder (dividend, b);
            mpz_class rq, rr;
            // The tdiv functions round towards zero and give the remainder the dividend's sign,
            // the same rule as divideWithRemainder. The temporaries live until the end of this
            // statement, long enough for the call.
            mpz_tdiv_qr (rq.get_mpz_t(), rr.get_mpz_t(), reference (dividend).get_mpz_t(), rb.get_mpz_t());
            expectEquals (q, rq, "quotient of " + label);
            expectEquals (r, rr, "remainder of " + label);
        }
    }
}

TEST (BigInt, MultiplicationAndDivisionByAnInt)
{
    std::mt19937_64 rng (7);
    // 1000000000 is the base itself and so needs two limbs, as do INT_MAX and INT_MIN. INT_MIN
    // also has no positive counterpart in 32 bits, so its magnitude cannot be formed by simply
    // negating it.
    const std::int32_t factors[] = { 0, 1, -1, 2, 999999999, 1000000000, INT_MAX, INT_MIN, -123456789 };

    for (auto size : { 1, 2, 30 })
    {
        const auto a = randomBigInt (rng, (std::size_t) size);

        for (auto f : factors)
        {
            SCOPED_TRACE (std::to_string (size) + " limbs, factor " + std::to_string (f));
            expectEquals (a * f, reference (a) * mpz_class (f), "times");

            // Zero is tested as a factor but skipped as a divisor.
            if (f == 0)
                continue;

            mpz_class quotient;
            mpz_tdiv_q (quotient.get_mpz_t(), reference (a).get_mpz_t(), mpz_class (f).get_mpz_t());
            expectEquals (a / f, quotient, "divided");
        }
    }
}

TEST (ModularInteger, ReducesIntoTheModulusAndRefusesMixedModuli)
{
    // The result takes the sign of the modulus: -13 mod 12 is 11 because -13 = -2 * 12 + 11, and 5
    // mod -3 is -1 because 5 = -2 * -3 - 1. A modulus of 0 means no reduction, so -13 stays -13.
    struct Reduction { std::int64_t value; std::int32_t modulus; std::int64_t expected; };
    const Reduction reductions[] = {
        { 14, 12, 2 }, { -1, 12, 11 }, { -13, 12, 11 }, { -24, 12, 0 }, { 7, 12, 7 }, { -7, 12, 5 },
        { 13, 0, 13 }, { -13, 0, -13 }, { 5, -3, -1 }, { INT64_MIN, 12, 4 }, { 1000000000000, INT_MAX, 1000000000000 % INT_MAX },
    };

    for (auto& r : reductions)
    {
        SCOPED_TRACE (std::to_string (r.value) + " mod " + std::to_string (r.modulus));
        const ModularInteger m (BigInt (r.value), r.modulus);
        EXPECT_EQ (m.getValue(), BigInt (r.expected));
        EXPECT_EQ (m.getModulus(), r.modulus);
    }

    // An operand without a modulus adopts the other one's, on either side: 5 mod 12 times -1 is
    // -5, which becomes 7 mod 12. Two plain numbers stay plain, so 13 - 20 is -7.
    struct Operation { const char* what; ModularInteger result; std::int64_t value; std::int32_t modulus; };
    const Operation operations[] = {
        { "(14 mod 12) + 5", ModularInteger (14, 12) + ModularInteger (5), 7, 12 },
        { "(3 mod 12) - (8 mod 12)", ModularInteger (3, 12) - ModularInteger (8, 12), 7, 12 },
        { "(5 mod 12) x -1", ModularInteger (5, 12) * ModularInteger (-1), 7, 12 },
        { "-1 x (5 mod 12)", ModularInteger (-1) * ModularInteger (5, 12), 7, 12 },
        { "plain 13 - 20", ModularInteger (13) - ModularInteger (20), -7, 0 },
    };

    for (auto& o : operations)
    {
        SCOPED_TRACE (o.what);
        EXPECT_EQ (o.result.getValue(), BigInt (o.value));
        EXPECT_EQ (o.result.getModulus(), o.modulus);
    }

    try
    {
        (void) (ModularInteger (1, 12) + ModularInteger (1, 7));
        // Reached only if the addition did not throw, since two different non-zero moduli must be
        // refused.
        ADD_FAILURE() << "moduli 12 and 7 cannot meet";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ (e.what(), "Opération impossible entre entiers de modulo différents");
    }
}
