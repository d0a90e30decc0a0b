// The fast multiplication and division against a plain model that adds every
// product term one by one and walks the remainder term by term, on random
// polynomials: small dense ones, scattered sparse ones, and ones whose
// exponents or coefficients wrap around 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "polynomial/algorithms.h"
#include "polynomial/polynomial.h"

namespace {

using Terms = std::vector<std::pair<std::int32_t, std::int32_t>>; // (exponent, coefficient), falling

std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

void AddTerm(Terms& p, std::int32_t e, std::int32_t c) {
    if (c == 0) return;
    auto it = p.begin();
    while (it != p.end() && it->first > e) ++it;
    if (it != p.end() && it->first == e) {
        it->second = Add(it->second, c);
        if (it->second == 0) p.erase(it);
    } else {
        p.insert(it, {e, c});
    }
}

Terms Multiply(const Terms& l, const Terms& r) {
    Terms out;
    for (auto [oe, oc] : r)
        for (auto [le, lc] : l) AddTerm(out, Add(le, oe), Mul(lc, oc));
    return out;
}

// Returns the quotient; r becomes the remainder.
Terms Divide(Terms& r, const Terms& d) {
    Terms q;
    const std::int32_t dE = d.front().first, dC = d.front().second;
    std::size_t current = 0;
    while (current < r.size() && r[current].first >= dE) {
        const std::int32_t E = r[current].first;
        const auto k =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(E) - static_cast<std::uint32_t>(dE));
        const auto c = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::int64_t>(r[current].second) / dC));
        if (c != 0) {
            Terms step = Multiply(Terms{{k, c}}, d);
            for (auto [e, v] : step)
                AddTerm(r, e, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)));
            AddTerm(q, k, c);
        }
        current = 0;
        while (current < r.size() && r[current].first >= E) ++current;
    }
    return q;
}

CPolynomial Make(const Terms& t) {
    CPolynomial p;
    for (auto [e, c] : t) p.AddTerm(e, c);
    return p;
}

std::string Show(const CPolynomial& p) {
    CText t;
    p.Print(t);
    return std::string(t.Data(), static_cast<std::size_t>(t.Length()));
}

struct Shape {
    const char* name;
    std::int64_t exponent_low, exponent_high;
    std::int64_t coefficient_low, coefficient_high;
    int max_terms;
    std::int64_t step = 1; // exponents are multiples of it (sparse ones that still collide)
    int rounds = 150;
    bool monic = false; // the divisor led by 1 or -1
};

Terms Random(std::mt19937& rng, const Shape& s, bool non_zero) {
    std::uniform_int_distribution<int> count(non_zero ? 1 : 0, s.max_terms);
    std::uniform_int_distribution<std::int64_t> exponent(s.exponent_low, s.exponent_high);
    std::uniform_int_distribution<std::int64_t> coefficient(s.coefficient_low, s.coefficient_high);
    Terms t;
    int n = count(rng);
    for (int i = 0; i < n; ++i)
        AddTerm(t, static_cast<std::int32_t>(exponent(rng) * s.step),
                static_cast<std::int32_t>(coefficient(rng)));
    if (non_zero && t.empty()) t.push_back({0, 1});
    return t;
}

} // namespace

TEST(PolynomialReference, FastOperationsAgreeWithTheTermByTermModel) {
    const Shape shapes[] = {
        {"dense small", 0, 12, -4, 4, 8},
        {"dense monic-ish", 0, 40, -1, 1, 30},
        {"scattered", 0, 5000000, -1000, 1000, 25},
        {"scattered, colliding", 0, 40, -5, 5, 25, 250000},
        {"big coefficients", 0, 30, INT32_MIN, INT32_MAX, 10},
        {"negative exponents", -20, 20, -9, 9, 10},
        {"wrapping exponents", INT32_MAX - 40, INT32_MAX, -9, 9, 6},
        {"both ends", INT32_MIN, INT32_MAX, -3, 3, 6},
        // Long dense operands, below and above the Karatsuba threshold, with
        // products of coefficients that wrap around 32 bits.
        {"dense long, wrapping", 0, 260, INT32_MIN, INT32_MAX, 260, 1, 12},
        {"dense long, monic", 0, 200, -100000, 100000, 200, 1, 12, true},
        {"dense long, with holes", 0, 400, -1, 1, 120, 1, 12, true},
    };
    std::mt19937 rng(20261218);
    for (const Shape& s : shapes) {
        for (int round = 0; round < s.rounds; ++round) {
            Terms a = Random(rng, s, false), b = Random(rng, s, true);
            if (s.monic) b.front().second = round % 2 == 0 ? 1 : -1;
            CPolynomial pa = Make(a), pb = Make(b);
            ASSERT_EQ(Show(pa * pb), Show(Make(Multiply(a, b))))
                << s.name << ": " << Show(pa) << " * " << Show(pb);
            ASSERT_EQ(Show(pb * pa), Show(Make(Multiply(b, a)))) << s.name;
            Terms difference = a;
            for (auto [e, c] : b)
                AddTerm(difference, e, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(c)));
            const bool less = !difference.empty() && difference.front().second < 0;
            ASSERT_EQ(pa < pb, less) << s.name << ": " << Show(pa) << " < " << Show(pb);
            ASSERT_EQ(pa == pb, difference.empty()) << s.name;
            ASSERT_EQ(pb <= pa, !less || difference.empty()) << s.name;
            if (a.empty()) continue;
            Terms r = a;
            Terms q = Divide(r, b);
            ASSERT_EQ(Show(pa / pb), Show(Make(q))) << s.name << ": " << Show(pa) << " / " << Show(pb);
            ASSERT_EQ(Show(pa % pb), Show(Make(r))) << s.name << ": " << Show(pa) << " % " << Show(pb);
            Terms product = Multiply(a, b); // exact division gives the factor back
            Terms pr = product;
            if (!product.empty()) {
                CPolynomial pp = Make(product);
                ASSERT_EQ(Show(pp / pb), Show(Make(Divide(pr, b)))) << s.name;
                ASSERT_EQ(Show(pp % pb), Show(Make(pr))) << s.name;
            }
        }
    }
}

// A quotient past the limit of 4194304 terms fails in / and in % alike,
// though % keeps no quotient: x^20000000 / (x + 1) (sparse, twenty million
// quotient terms) and the sum of x^16k to x^4194320 by x + 1 (dense, a
// quotient term at every exponent below 4194320).
TEST(PolynomialLimits, TooManyTermsFailWithAMessage) {
    CPolynomial sparse, dense, divisor;
    sparse.AddTerm(20000000, 1);
    for (std::int32_t e = 4194320; e >= 0; e -= 16) dense.Append(e, 1);
    divisor.AddTerm(1, 1);
    divisor.AddTerm(0, 1);
    for (const CPolynomial* dividend : {&sparse, &dense}) {
        for (bool remainder : {false, true}) {
            CPolynomial p(*dividend);
            std::string message;
            try {
                if (remainder) {
                    p %= divisor;
                } else {
                    p /= divisor;
                }
            } catch (const CFailure& failure) {
                message = failure.Message();
            }
            EXPECT_NE(message.find("4194304"), std::string::npos)
                << (dividend == &sparse ? "sparse" : "dense") << (remainder ? " %" : " /");
        }
    }
}

// A product whose exponent range is past the limit is refused before it is
// computed only when its terms cannot cancel or leave holes; these have few.
TEST(PolynomialLimits, ProductsWithAWideRangeAndFewTermsAreComputed) {
    CPolynomial ones, binomial, spaced;
    for (std::int32_t e = CPolynomial::kMaxTerms - 1; e >= 0; --e) ones.Append(e, 1);
    binomial.AddTerm(1, -1);
    binomial.AddTerm(0, 1);
    for (std::int32_t k = 2999; k >= 0; --k) spaced.Append(1500 * k, 1);
    // (1 - x)(1 + x + ... + x^4194303) = 1 - x^4194304
    EXPECT_EQ(Show(binomial * ones), "[ - 1 x^4194304 + 1 x^0]");
    const CPolynomial square = spaced * spaced;
    EXPECT_EQ(square.Count(), 5999);
    EXPECT_EQ(square.Exponent(0), 2 * 1500 * 2999);
    EXPECT_EQ(square.Coefficient(2999), 3000); // x^(1500 * 2999): every pair k + l = 2999
}

// Terms added and removed in every place, above the top, below the bottom
// and between, with the room at both ends of the storage used and moved: the
// same terms as the model's after every step.
TEST(PolynomialReference, TermsAddedAnywhereAgreeWithTheModel) {
    std::mt19937 rng(26);
    for (int round = 0; round < 40; ++round) {
        CPolynomial p;
        Terms model;
        std::int32_t top = 0, bottom = 0;
        for (int step = 0; step < 400; ++step) {
            std::int32_t e;
            switch (rng() % 4) {
            case 0:
                e = ++top; // above the top
                break;
            case 1:
                e = --bottom; // below the bottom
                break;
            default:
                e = bottom + static_cast<std::int32_t>(rng() % static_cast<unsigned>(top - bottom + 1));
            }
            const auto c = static_cast<std::int32_t>(rng() % 5) - 2;
            if (rng() % 8 == 0 && p.Count() > 0) {
                const auto at = static_cast<std::int32_t>(rng() % static_cast<unsigned>(p.Count()));
                model.erase(model.begin() + at);
                p.DeleteTerm(at);
            } else if (rng() % 2 == 0) {
                AddTerm(model, e, c);
                p.AddTerm(e, c);
            } else {
                AddTerm(model, e, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(c)));
                CPolynomial term;
                term.AddTerm(e, c);
                p -= term;
            }
            ASSERT_EQ(Show(p), Show(Make(model))) << "round " << round << " step " << step;
            std::int32_t e0 = 0, c0 = 0; // a number reads as its term, zero as coefficient 0
            if (p.Number(e0, c0)) {
                ASSERT_EQ(c0 != 0, p.Count() == 1) << "round " << round << " step " << step;
            }
            CPolynomial copy(p);
            ASSERT_EQ(Show(copy), Show(p));
        }
        // Multiplied by one term in place, products wrapping to 0 dropped.
        CPolynomial k;
        k.AddTerm(3, 1 << 31);
        ASSERT_EQ(Show(p * k), Show(Make(Multiply(model, Terms{{3, 1 << 31}}))));
        p *= k;
        ASSERT_EQ(Show(p), Show(Make(Multiply(model, Terms{{3, 1 << 31}}))));
    }
}

// The dense products (rows, Karatsuba, the transform) against the rows of
// the definition, on random coefficients of all 32 bits (whose products wrap
// and whose exact sums come nearest the transform's bound), at lengths on
// both sides of every threshold, unbalanced, and squares (the same array,
// and an equal copy).
TEST(PolynomialReference, DenseProductsAgreeWithTheRowsAtEveryThreshold) {
    using Words = std::vector<std::uint32_t>;
    auto rows = [](const Words& a, const Words& b) {
        Words out(a.size() + b.size() - 1, 0u);
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
        return out;
    };
    std::mt19937 rng(2026);
    auto random = [&](std::int64_t n, bool largest) {
        Words w(static_cast<std::size_t>(n));
        for (auto& x : w) x = largest ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rng());
        return w;
    };
    const std::int64_t k = polynomial::kKaratsubaThreshold, t = polynomial::kTransformThreshold;
    const std::pair<std::int64_t, std::int64_t> sizes[] = {
        {1, 1},         {2, 3}, {k - 1, k - 1}, {k, k},         {k + 1, 3 * k + 5},
        {t - 1, t - 1}, {t, t}, {t + 1, t + 1}, {t, 2 * t + 7}, {5, t + 3}};
    for (const auto& [n, m] : sizes) {
        for (bool largest : {false, true}) {
            const Words a = random(n, largest), b = random(m, largest);
            Words out(static_cast<std::size_t>(n + m - 1), 1u);
            polynomial::DenseProduct(a.data(), n, b.data(), m, out.data());
            ASSERT_EQ(out, rows(a, b)) << n << " x " << m << (largest ? ", largest coefficients" : "");
            Words square(static_cast<std::size_t>(2 * n - 1), 1u), copy = a;
            polynomial::DenseProduct(a.data(), n, a.data(), n, square.data());
            ASSERT_EQ(square, rows(a, a)) << n << " squared";
            polynomial::DenseProduct(a.data(), n, copy.data(), n, square.data());
            ASSERT_EQ(square, rows(a, a)) << n << " times a copy";
        }
    }
    // The same products of values, as the operators take them: an operand
    // without holes read where it lies, one with holes (every third
    // coefficient 0) spread out, the lowest exponents not 0, and the square
    // of one value.
    auto value = [](const Words& w, std::int32_t low) {
        CPolynomial p;
        for (std::size_t i = w.size(); i-- > 0;)
            if (w[i] != 0) p.Append(low + static_cast<std::int32_t>(i), static_cast<std::int32_t>(w[i]));
        return p;
    };
    const std::pair<std::int64_t, std::int64_t> value_sizes[] = {
        {k + 1, 3 * k + 5}, {t, t}, {t + 1, 2 * t + 7}, {5, t + 3}};
    for (const auto& [n, m] : value_sizes) {
        for (bool holes : {false, true}) {
            Words a = random(n, false), b = random(m, false);
            for (std::size_t i = 1; holes && i + 1 < a.size(); i += 3) a[i] = 0;
            const CPolynomial pa = value(a, 7), pb = value(b, -3);
            ASSERT_EQ(Show(pa * pb), Show(value(rows(a, b), 4)))
                << n << " x " << m << (holes ? ", holes" : "");
            ASSERT_EQ(Show(pb * pa), Show(value(rows(a, b), 4)))
                << m << " x " << n << (holes ? ", holes" : "");
            ASSERT_EQ(Show(pa * pa), Show(value(rows(a, a), 14)))
                << n << " squared" << (holes ? ", holes" : "");
        }
    }
    // The transform by itself, where no threshold sends it: at short lengths,
    // and on the portable path as well as the vector one, at lengths of 2^k
    // and of 3 2^k, across those where the levels change hands (16 words,
    // 8,192 words worked in the cache and the levels above them, once and
    // twice); squares where the rows are quick.
    for (bool portable : {false, true}) {
        for (std::int64_t n = 1; n <= 20; ++n) {
            const Words a = random(n, false), b = random(21 - n, false);
            Words out(20, 1u);
            polynomial::TransformProduct(a.data(), n, b.data(), 21 - n, out.data(), portable);
            ASSERT_EQ(out, rows(a, b)) << n << (portable ? ", portable" : "");
        }
        const std::pair<std::int64_t, std::int64_t> lengths[] = {
            {9, 8},       {17, 30},     {3001, 5000}, {7000, 6000}, // 16, 48, 8192, 16384
            {8193, 3000}, {26000, 500}, {40000, 500}};              // 12288, 32768, 49152
        for (const auto& [n, m] : lengths) {
            for (bool largest : {false, true}) {
                const Words a = random(n, largest), b = random(m, largest);
                Words out(static_cast<std::size_t>(n + m - 1), 1u);
                polynomial::TransformProduct(a.data(), n, b.data(), m, out.data(), portable);
                ASSERT_EQ(out, rows(a, b)) << n << " x " << m << (portable ? ", portable" : "");
                if (n > 8193) continue;
                Words square(static_cast<std::size_t>(2 * n - 1), 1u);
                polynomial::TransformProduct(a.data(), n, a.data(), n, square.data(), portable);
                ASSERT_EQ(square, rows(a, a)) << n << " squared" << (portable ? ", portable" : "");
            }
        }
    }
}

// Long dense divisions by divisors led by 1 and -1, which go by products past
// the threshold, against the long division of the textbooks on coefficient
// arrays; the divisor's lowest exponent above the dividend's, below it, and
// with wrapping coefficients.
TEST(PolynomialReference, LongDivisionsByProductsAgreeWithTheLongDivision) {
    using Words = std::vector<std::uint32_t>;
    std::mt19937 rng(21);
    const std::int64_t t = polynomial::kDivisionThreshold;
    struct Case {
        std::int64_t dividend, divisor; // terms, from exponent 0 and from exponent shift
        std::int32_t shift;
        std::uint32_t lead;
    };
    const Case cases[] = {{2 * t + 5, t, 0, 1u}, {2 * t + 9, t + 7, 3, 0xFFFFFFFFu}, {2 * t - 2, t, 0, 1u}};
    for (const Case& c : cases) {
        Words a(static_cast<std::size_t>(c.dividend)), b(static_cast<std::size_t>(c.divisor));
        for (auto& x : a) x = static_cast<std::uint32_t>(rng());
        for (auto& x : b) x = static_cast<std::uint32_t>(rng());
        b.back() = c.lead;
        // The walk: a at exponents 0.., b at shift..; quotient exponents from 0.
        Words r = a, q(a.size(), 0u);
        const std::int64_t top_b = c.shift + c.divisor - 1;
        for (std::int64_t e = c.dividend - 1; e >= top_b; --e) {
            const std::uint32_t quotient =
                c.lead == 1u ? r[static_cast<std::size_t>(e)] : 0u - r[static_cast<std::size_t>(e)];
            q[static_cast<std::size_t>(e - top_b)] = quotient;
            for (std::int64_t i = 0; i < c.divisor; ++i)
                r[static_cast<std::size_t>(e - top_b + c.shift + i)] -=
                    quotient * b[static_cast<std::size_t>(i)];
        }
        CPolynomial pa, pb, pq, pr;
        for (std::int64_t e = c.dividend - 1; e >= 0; --e) {
            if (a[static_cast<std::size_t>(e)] != 0)
                pa.Append(static_cast<std::int32_t>(e),
                          static_cast<std::int32_t>(a[static_cast<std::size_t>(e)]));
            if (q[static_cast<std::size_t>(e)] != 0)
                pq.Append(static_cast<std::int32_t>(e),
                          static_cast<std::int32_t>(q[static_cast<std::size_t>(e)]));
            if (r[static_cast<std::size_t>(e)] != 0)
                pr.Append(static_cast<std::int32_t>(e),
                          static_cast<std::int32_t>(r[static_cast<std::size_t>(e)]));
        }
        for (std::int64_t i = c.divisor - 1; i >= 0; --i) {
            if (b[static_cast<std::size_t>(i)] != 0)
                pb.Append(static_cast<std::int32_t>(c.shift + i),
                          static_cast<std::int32_t>(b[static_cast<std::size_t>(i)]));
        }
        ASSERT_EQ(Show(pa / pb), Show(pq)) << c.dividend << " / " << c.divisor;
        ASSERT_EQ(Show(pa % pb), Show(pr)) << c.dividend << " % " << c.divisor;
    }
}

// Division by one term c x^k, worked in place without the walk, against the
// walk: coefficients 1, -1, ±2^31 and others dividing dividends whose
// coefficients take all 32 bits, k at, between, above and below their
// exponents and at both ends of the 32-bit range (where E - k wraps).  The
// results then take terms above and below, reusing the storage that the
// division left.
TEST(PolynomialReference, DivisionByOneTermAgreesWithTheWalk) {
    std::mt19937 rng(2612);
    const std::int32_t leads[] = {1, -1, 2, -2, 3, -7, 1000, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    const Shape shapes[] = {
        {"dense", 0, 40, -9, 9, 40},
        {"wrapping coefficients", 0, 60, INT32_MIN, INT32_MAX, 50},
        {"the ends of the coefficients", 0, 30, -2, 2, 30},
        {"negative exponents", -30, 30, INT32_MIN, INT32_MAX, 30},
        {"both ends", INT32_MIN, INT32_MAX, -5, 5, 20},
    };
    for (const Shape& s : shapes) {
        for (int round = 0; round < 200; ++round) {
            Terms a = Random(rng, s, true);
            if (s.coefficient_high == 2) { // coefficients of -2^31, 2^31 - 1, -1 and 1
                for (auto& term : a) {
                    const std::int32_t ends[] = {INT32_MIN, INT32_MAX, -1, 1, INT32_MIN + 1};
                    term.second = ends[rng() % 5];
                }
            }
            std::int32_t exponent;
            switch (rng() % 6) {
            case 0:
                exponent = a[rng() % a.size()].first; // at a term
                break;
            case 1:
                exponent = INT32_MIN + static_cast<std::int32_t>(rng() % 3);
                break;
            case 2:
                exponent = INT32_MAX - static_cast<std::int32_t>(rng() % 3);
                break;
            case 3:
                exponent = static_cast<std::int32_t>(rng() % 3); // x^0, x^1, x^2
                break;
            default: {
                std::uniform_int_distribution<std::int64_t> between(s.exponent_low, s.exponent_high);
                exponent = static_cast<std::int32_t>(between(rng));
            }
            }
            const std::int32_t lead = round % 4 == 3
                                          ? static_cast<std::int32_t>(rng() | 1u)
                                          : leads[static_cast<std::size_t>(round / 4) % std::size(leads)];
            const Terms b{{exponent, lead}};
            Terms r = a;
            const Terms q = Divide(r, b);
            const CPolynomial pa = Make(a), pb = Make(b);
            const std::string what = std::string(s.name) + ": " + Show(pa) + " by " + Show(pb);
            CPolynomial quotient = pa / pb, remainder = pa % pb;
            ASSERT_EQ(Show(quotient), Show(Make(q))) << what;
            ASSERT_EQ(Show(remainder), Show(Make(r))) << what;
            const std::int32_t top = static_cast<std::int32_t>(rng() % 100) + 100, bottom = -top;
            Terms qm = q, rm = r;
            for (auto [p, model] : {std::pair{&quotient, &qm}, std::pair{&remainder, &rm}}) {
                for (std::int32_t e : {top, bottom, top + 1, bottom - 1}) {
                    p->AddTerm(e, 5);
                    AddTerm(*model, e, 5);
                }
                ASSERT_EQ(Show(*p), Show(Make(*model))) << what << ", terms added";
            }
        }
    }
    // A number divided by itself, and a one-term polynomial by itself in place.
    for (std::int32_t c : {INT32_MIN, -1, 5}) {
        CPolynomial p = Make(Terms{{3, c}}), quotient = p, remainder = p;
        quotient /= quotient;
        remainder %= remainder;
        EXPECT_EQ(Show(quotient), "[1 x^0]") << c;
        EXPECT_EQ(Show(remainder), "[]") << c;
    }
}
