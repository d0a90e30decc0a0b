// Division by one term dC x^dE.  The walk of the long division touches only
// the term it divides: each term c x^E with E >= dE gives q = c / dC
// (truncated) to the quotient at E - dE and keeps c - q dC; the terms below
// dE are never looked at.  So the quotient is the top terms shifted and
// divided, and the remainder is the top terms' truncation remainders above
// the untouched bottom; both are worked in place.
#include <algorithm>

#include "polynomial/algorithms.h"

namespace polynomial {

namespace {

// How many terms, from the top, have an exponent of at least dE: looked for
// from the bottom first (a remainder by x or a number has a term or two
// there), then halving.
inline std::int32_t TopTerms(const CPolynomial& p, std::int32_t dE) {
    const std::int32_t* e = p.Exponents();
    std::int32_t n = p.Count();
    for (int step = 0; step < 4; ++step, --n) {
        if (n == 0 || e[n - 1] >= dE) return n;
    }
    return static_cast<std::int32_t>(
        std::partition_point(e, e + n, [dE](std::int32_t x) { return x >= dE; }) - e);
}

} // namespace

void QuotientByTerm(CPolynomial& p, std::int32_t dE, std::int32_t dC) {
    const std::int32_t top = TopTerms(p, dE);
    std::int32_t* e = p.Exponents();
    std::int32_t* c = p.Coefficients();
    const auto shift = static_cast<std::uint32_t>(dE);
    // E - dE passes the largest exponent only where dE is negative, for the
    // highest terms: those wrap below every other and go behind them.
    std::int32_t wrapped = 0;
    while (wrapped<top&& static_cast<std::int64_t>(e[wrapped]) - dE> INT32_MAX) ++wrapped;
    std::int32_t kept = 0, kept_wrapped = 0;
    if (dC == 1 || dC == -1) {
        // Every term divides whole: a shift, the coefficients negated by -1.
        for (std::int32_t i = 0; i < top; ++i)
            e[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(e[i]) - shift);
        if (dC == -1) {
            for (std::int32_t i = 0; i < top; ++i) c[i] = WrapNeg(c[i]);
        }
        kept = top;
        kept_wrapped = wrapped;
    } else {
        for (std::int32_t i = 0; i < top; ++i) {
            const std::int32_t q = c[i] / dC; // dC is not -1: no overflow
            e[kept] = static_cast<std::int32_t>(static_cast<std::uint32_t>(e[i]) - shift);
            c[kept] = q;
            kept += q != 0 ? 1 : 0;
            if (i + 1 == wrapped) kept_wrapped = kept;
        }
    }
    if (kept_wrapped > 0) {
        std::rotate(e, e + kept_wrapped, e + kept);
        std::rotate(c, c + kept_wrapped, c + kept);
    }
    p.SetCount(kept);
}

void RemainderByTerm(CPolynomial& p, std::int32_t dE, std::int32_t dC) {
    const std::int32_t top = TopTerms(p, dE);
    if (dC == 1 || dC == -1) return p.DropFirst(top); // every top term divides whole
    // The top terms' remainders are written from the bottom up, so that
    // they end next to the untouched terms below them.
    std::int32_t* e = p.Exponents();
    std::int32_t* c = p.Coefficients();
    std::int32_t to = top;
    for (std::int32_t i = top - 1; i >= 0; --i) {
        const std::int32_t left = c[i] % dC; // dC is not -1: no overflow
        if (left != 0) {
            --to;
            e[to] = e[i];
            c[to] = left;
        }
    }
    p.DropFirst(to);
}

} // namespace polynomial
