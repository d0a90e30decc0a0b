/*
 * Pins CPolynomial to results worked out by hand: adding and deleting terms, arithmetic, division,
 * ordering, reading and printing. Operands are mostly written as text that P parses, and results
 * go through Show, so a fault in Parse or Print can show up in the arithmetic tables as well.
 * Failing calls run inside Thrown, whose message is compared with a literal that Cp has converted
 * to the stored bytes. The tests share no state, and each table row builds its own operands.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "polynomial/polynomial.h"

namespace {

// A Parse failure passes straight through to the caller, and the terms read up to then are lost
// with the local p.
CPolynomial P(const char* text) {
    CPolynomial p;
    p.Parse(text);
    return p;
}

std::string Show(const CPolynomial& p) {
    CText t;
    p.Print(t);
    return std::string(t.Data(), static_cast<std::size_t>(t.Length()));
}

// The message a failing call throws, in its stored bytes.
template <class F> std::string Thrown(F f) {
    // Only CFailure is turned into text; an exception of another type leaves the helper and fails
    // the test.
    try {
        f();
    } catch (const CFailure& failure) {
        return failure.Message();
    }
    // Differs from each expected message, so a call that wrongly succeeds fails the comparison.
    return "(nothing thrown)";
}

// The bytes a literal stands for once stored in code page 1251.
std::string Cp(const char* utf8) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        if (*p < 0x80) {
            out += static_cast<char>(*p++);
            continue;
        }
        // Takes a two-byte UTF-8 sequence, so literals may hold only ASCII, the letters U+0410 to
        // U+044F, and U+0401 and U+0451, which lie outside that run. Example: the bytes D0 9E give
        // 0x10 << 6 | 0x1E = 0x41E, stored as 0x41E - 0x410 + 0xC0 = 0xCE.
        unsigned cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        p += 2;
        out += static_cast<char>(cp == 0x401 ? 0xA8 : cp == 0x451 ? 0xB8 : cp - 0x410 + 0xC0);
    }
    return out;
}

} // namespace

TEST(PolynomialTerms, AddTermKeepsOrderAndCancels) {
    CPolynomial p;
    // A zero coefficient must not create a term, and 2 + -2 below must remove the one it cancels:
    // IsZero and Count rely on no zero terms being stored.
    p.AddTerm(3, 0);
    EXPECT_EQ(p.Count(), 0);
    p.AddTerm(1, 2);
    p.AddTerm(1, -2);
    EXPECT_TRUE(p.IsZero());
    EXPECT_EQ(p.Count(), 0);

    p.AddTerm(0, 1);
    p.AddTerm(3, 1);
    p.AddTerm(1, 1);
    EXPECT_EQ(Show(p), "[1 x^3 + 1 x^1 + 1 x^0]");
    EXPECT_EQ(p.Count(), 3);

    CPolynomial q = P("[1x^2+1x^0]");
    q.AddTerm(2, 3);
    EXPECT_EQ(Show(q), "[4 x^2 + 1 x^0]");
    EXPECT_EQ(q.Count(), 2);
}

TEST(PolynomialTerms, DeleteTermRefusesForeignTerms) {
    CPolynomial empty;
    EXPECT_EQ(Thrown([&] { empty.DeleteTerm(0); }), Cp("Ошибка удоления многочлена"));
    CPolynomial p = P("[1x^2+1x^1]");
    // With two terms the valid places are 0 and 1, so 2 is just past the end. Place 1 is the lower
    // term, x^1, because terms are held by falling exponent.
    EXPECT_EQ(Thrown([&] { p.DeleteTerm(2); }), Cp("Ошибка удоления многочлена"));
    p.DeleteTerm(1);
    EXPECT_EQ(Show(p), "[1 x^2]");
    // Unlike a place past the end, -1 is accepted silently and changes nothing.
    p.DeleteTerm(-1); // no term
    EXPECT_EQ(p.Count(), 1);
}

TEST(PolynomialArithmetic, OperationsTable) {
    struct Case {
        const char *left, *right;
        const char *sum, *difference, *product;
    };
    // Coefficients and exponents both wrap in 32 bits: 2147483647 + 1 gives -2147483648, and
    // x^2147483647 times x^1 gives x^-2147483648. 65536 * 65536 is 2^32, which wraps to 0, so that
    // product has no term left.
    const Case cases[] = {
        {"[1x^2-1x^0]", "[1x^1-1x^0]", "[1 x^2 + 1 x^1 - 2 x^0]", "[1 x^2 - 1 x^1]",
         "[1 x^3 - 1 x^2 - 1 x^1 + 1 x^0]"},
        {"[]", "[5x^0]", "[5 x^0]", "[ - 5 x^0]", "[]"},
        {"[2147483647x^0]", "[1x^0]", "[ - 2147483648 x^0]", "[2147483646 x^0]", "[2147483647 x^0]"},
        {"[3x^1]", "[3x^1]", "[6 x^1]", "[]", "[9 x^2]"},
        {"[65536x^0]", "[65536x^0]", "[131072 x^0]", "[]", "[]"}, // the product wraps to 0
        {"[1x^2147483647]", "[1x^1]", "[1 x^2147483647 + 1 x^1]", "[1 x^2147483647 - 1 x^1]",
         "[1 x^-2147483648]"},
    };
    for (const Case& c : cases) {
        CPolynomial l = P(c.left), r = P(c.right);
        EXPECT_EQ(Show(l + r), c.sum) << c.left << " + " << c.right;
        EXPECT_EQ(Show(l - r), c.difference) << c.left << " - " << c.right;
        EXPECT_EQ(Show(l * r), c.product) << c.left << " * " << c.right;
    }
    // The operand is also the target here, so its terms must not be lost or read twice while the
    // result is being written.
    CPolynomial self = P("[2x^1+1x^0]");
    self += self;
    EXPECT_EQ(Show(self), "[4 x^1 + 2 x^0]");
    self -= self;
    EXPECT_TRUE(self.IsZero());
}

TEST(PolynomialDivision, QuotientsAndRemainders) {
    struct Case {
        const char *dividend, *divisor, *quotient, *remainder;
    };
    // Coefficients divide with truncation toward zero, so a remainder may keep the divisor's
    // degree or a higher one: 7x^2 by 2x^1 takes 7 / 2 = 3, subtracts 6x^2 and leaves 1x^2.
    // Likewise -7 by 2 gives -3 and leaves -1. Zero by zero is not a failure but gives zero for
    // both results.
    const Case cases[] = {
        {"[7x^2]", "[2x^1]", "[3 x^1]", "[1 x^2]"},
        {"[1x^2-1x^0]", "[1x^1-1x^0]", "[1 x^1 + 1 x^0]", "[]"},
        {"[-7x^0]", "[2x^0]", "[ - 3 x^0]", "[ - 1 x^0]"},
        {"[1x^2]", "[1x^1+1x^0]", "[1 x^1 - 1 x^0]", "[1 x^0]"},
        {"[6x^3+5x^1]", "[3x^1]", "[2 x^2 + 1 x^0]", "[2 x^1]"},
        {"[5x^0]", "[1x^1]", "[]", "[5 x^0]"},
        {"[7x^0]", "[2x^0]", "[3 x^0]", "[1 x^0]"},
        {"[]", "[]", "[]", "[]"},
        {"[-2147483648x^0]", "[-1x^0]", "[ - 2147483648 x^0]", "[]"}, // the quotient step wraps
    };
    for (const Case& c : cases) {
        CPolynomial a = P(c.dividend), b = P(c.divisor);
        EXPECT_EQ(Show(a / b), c.quotient) << c.dividend << " / " << c.divisor;
        EXPECT_EQ(Show(a % b), c.remainder) << c.dividend << " % " << c.divisor;
    }
}

TEST(PolynomialDivision, ByZeroFailsWithBothOperandsAndKeepsTheDividend) {
    CPolynomial a = P("[3x^2]");
    std::string expected =
        Cp("Ошибка при делении : ") + "[3 x^2] / []" + Cp(" делить на ноль нельзя") + "\n\r ";
    // The message quotes both operands as Print writes them, and the failure must come before the
    // dividend is touched; the check of a after both calls depends on that.
    EXPECT_EQ(Thrown([&] { a /= CPolynomial(); }), expected);
    EXPECT_EQ(Thrown([&] { a %= CPolynomial(); }), expected);
    EXPECT_EQ(Show(a), "[3 x^2]");
    EXPECT_EQ(Thrown([&] { (void)(P("[5x^0]") % CPolynomial()); }),
              Cp("Ошибка при делении : ") + "[5 x^0] / []" + Cp(" делить на ноль нельзя") + "\n\r ");
}

TEST(PolynomialComparison, TotalOrderByHighestDifference) {
    struct Case {
        const char *left, *right;
        bool eq, ne, lt, le, gt, ge, same_degree;
    };
    // The sign of the highest term of left - right decides the order: 3x^2 against -1x^2 + 4
    // differs by 4x^2 at the top, so left is greater. SameDegree looks at the top exponent alone,
    // and zero has the same degree as zero but not as a constant.
    const Case cases[] = {
        {"[1x^2]", "[100x^1]", false, true, false, false, true, true, false},
        {"[-1x^2]", "[5x^0]", false, true, true, true, false, false, false},
        {"[]", "[1x^0]", false, true, true, true, false, false, false},
        {"[]", "[]", true, false, false, true, false, true, true},
        {"[3x^2]", "[-1x^2+4x^0]", false, true, false, false, true, true, true},
        {"[5x^0]", "[7x^0]", false, true, true, true, false, false, true},
        {"[5x^0]", "[]", false, true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        CPolynomial l = P(c.left), r = P(c.right);
        std::string what = std::string(c.left) + " ? " + c.right;
        EXPECT_EQ(l == r, c.eq) << what;
        EXPECT_EQ(l != r, c.ne) << what;
        EXPECT_EQ(l < r, c.lt) << what;
        EXPECT_EQ(l <= r, c.le) << what;
        EXPECT_EQ(l > r, c.gt) << what;
        EXPECT_EQ(l >= r, c.ge) << what;
        EXPECT_EQ(l.SameDegree(r), c.same_degree) << what;
    }
}

TEST(PolynomialText, ReadingAndPrinting) {
    // A missing exponent reads as 0, and so does a missing coefficient, which makes the whole term
    // vanish: "[x^2]" is zero. Terms may come in any order, equal exponents add up, and text after
    // the closing bracket is ignored. 4294967297 is 2^32 + 1 and therefore reads as 1.
    const std::pair<const char*, const char*> cases[] = {
        {"[]", "[]"},
        {"[5x^0]", "[5 x^0]"},
        {"[5x^]", "[5 x^0]"},
        {"[-3x^2+1x^0]", "[ - 3 x^2 + 1 x^0]"},
        {"[x^2]", "[]"},
        {"[3x^2-x^1]", "[3 x^2]"},
        {"[2x^1+3x^1]", "[5 x^1]"},
        {"[1x^1-1x^1]", "[]"},
        {"[1x^0+1x^3]", "[1 x^3 + 1 x^0]"},
        {"[3x^2]junk", "[3 x^2]"},
        {"[1x^1]", "[1 x^1]"},
        {"[-1x^1]", "[ - 1 x^1]"},
        {"[-2147483648x^0]", "[ - 2147483648 x^0]"},
        {"[4294967297x^0]", "[1 x^0]"}, // digits wrap in 32 bits
        {"[1x^0+2x^1+3x^2+4x^3]", "[4 x^3 + 3 x^2 + 2 x^1 + 1 x^0]"},
        {"[3x^3+1x^1+2x^2]", "[3 x^3 + 2 x^2 + 1 x^1]"},
    };
    for (auto [text, printed] : cases) EXPECT_EQ(Show(P(text)), printed) << text;
}

TEST(PolynomialText, ReadingFailures) {
    const std::string start = Cp("Ошибка ввода или чтения константы, должен начинаться с '['");
    const std::string coefficient = Cp("Ошибка ввода или чтения константы, не верный коэфициент");
    const std::string x_power = Cp("Ошибка ввода или чтения константы, не верно написано \"x^\"");
    const std::string exponent = Cp("Ошибка ввода или чтения константы, не верная степень");
    // The message depends on where reading stopped: "[3" ends inside the coefficient, "[3x" before
    // the "^", "[3x^2" inside the exponent. A space is refused, so printed text such as "[3 x^2]"
    // cannot be read back.
    const std::pair<const char*, std::string> cases[] = {
        {"[-]", x_power},         {"[+]", x_power},      {"[5]", x_power}, {"[ ]", coefficient},
        {"5x^0]", start},         {"[3x^2", exponent},   {"[3x", x_power}, {"[3", coefficient},
        {"[3 x^2]", coefficient}, {"[3x^2*]", exponent}, {"", start},      {"[1x^1+]", x_power},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(Thrown([&] { P(text); }), message) << text;
    }
    // Calls Parse directly instead of P, because the object has to outlive the exception for its
    // terms to be inspected.
    CPolynomial partial;
    (void)Thrown([&] { partial.Parse("[1x^3+2x^1+5]"); });
    EXPECT_EQ(Show(partial), "[1 x^3 + 2 x^1]"); // the terms read so far stay
}
