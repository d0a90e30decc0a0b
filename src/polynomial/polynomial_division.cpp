// Truncating long division, the walk of the remainder's terms by falling
// exponent E: q = (coefficient at E) / dC; when q is not 0, q x^k times the
// divisor (k = E - dE) leaves the remainder and q x^k joins the quotient.
// Every exponent the subtraction touches lies between the divisor's lowest
// exponent and E, so the walk never needs to look above E again.  Two
// algorithms do that walk for divisors of two terms or more: over dense
// accumulators, and over an ordered map of sparse terms (one term:
// polynomial_monomial.cpp).
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "polynomial/algorithms.h"

namespace polynomial {

namespace {

// The quotient's terms, which come by falling exponent of the remainder;
// k = E - dE wraps only for exponents near the ends of the 32-bit range,
// where the terms are put in place one by one instead.  For a remainder
// alone they are only counted, so that the quotient's term limit holds all
// the same.
class QuotientTerms {
public:
    explicit QuotientTerms(CPolynomial* terms) : terms_(terms) {}
    void Add(std::int32_t k, std::int32_t q) {
        if (terms_ == nullptr) {
            CheckTermCount(count_++);
        } else if (terms_->IsZero() || k < terms_->Exponent(terms_->Count() - 1)) {
            terms_->Append(k, q);
        } else {
            terms_->AddTerm(k, q); // exponents k never repeat
        }
    }

private:
    CPolynomial* terms_;
    std::int32_t count_ = 0;
};

// q = c / dC truncated; a divisor led by 1 or -1 needs no division.
struct LeadingDivisor {
    std::int32_t dC;
    std::int32_t Quotient(std::int32_t c) const {
        if (dC == 1) return c;
        if (dC == -1) return WrapNeg(c); // -2^31 / -1 stays -2^31, as TruncDiv gives
        return TruncDiv(c, dC);
    }
};

using Words = std::vector<std::uint32_t>;

// The first n terms of the power series 1 / f, f[0] = 1 or -1 (its own
// inverse), by Newton's steps: g' = g - g (f g - 1), each doubling the
// terms that are right.
Words InverseSeries(const Words& f, std::int64_t n) {
    Words g(1, f[0]), fg, correction;
    for (std::int64_t k = 1; k < n;) {
        const std::int64_t next = std::min(2 * k, n);
        const std::int64_t used = std::min<std::int64_t>(next, static_cast<std::int64_t>(f.size()));
        fg.assign(static_cast<std::size_t>(used + k - 1), 0u);
        DenseProduct(f.data(), used, g.data(), k, fg.data()); // 1 + x^k h below x^next
        fg.resize(static_cast<std::size_t>(next), 0u);
        const std::int64_t h = next - k;
        correction.assign(static_cast<std::size_t>(h + k - 1), 0u);
        DenseProduct(g.data(), k, fg.data() + k, h, correction.data());
        g.resize(static_cast<std::size_t>(next));
        for (std::int64_t i = 0; i < h; ++i)
            g[static_cast<std::size_t>(k + i)] = 0u - correction[static_cast<std::size_t>(i)];
        k = next;
    }
    return g;
}

// The walk's result by products where the divisor is led by 1 or -1, so that
// every step of the walk takes the whole coefficient and the walk is the
// division of the textbooks: the quotient's reversal is the dividend's times
// the divisor's inverse series, then the remainder the dividend less the
// quotient times the divisor.  acc holds the dividend from low to high, row
// the divisor from its lowest exponent to dE.
void DivideByProducts(std::uint32_t* acc, const Words& row, QuotientTerms& quotient, std::int64_t low,
                      std::int64_t high, std::int64_t d_low, std::int32_t dE) {
    const std::int64_t terms = high - dE + 1; // of the quotient, exponents 0 to high - dE
    Words reversed_divisor(row.rbegin(), row.rend());
    const Words inverse = InverseSeries(reversed_divisor, terms);
    Words reversed_dividend(static_cast<std::size_t>(terms));
    for (std::int64_t i = 0; i < terms; ++i)
        reversed_dividend[static_cast<std::size_t>(i)] = acc[high - low - i];
    Words product(static_cast<std::size_t>(2 * terms - 1));
    DenseProduct(reversed_dividend.data(), terms, inverse.data(), terms, product.data());
    Words q(static_cast<std::size_t>(terms)); // q[k]: the quotient at exponent k
    for (std::int64_t k = 0; k < terms; ++k)
        q[static_cast<std::size_t>(k)] = product[static_cast<std::size_t>(terms - 1 - k)];
    const auto span = static_cast<std::int64_t>(row.size());
    product.assign(static_cast<std::size_t>(terms + span - 1), 0u);
    DenseProduct(q.data(), terms, row.data(), span, product.data());
    for (std::int64_t s = 0; s < terms + span - 1; ++s)
        acc[s + d_low - low] -= product[static_cast<std::size_t>(s)];
    for (std::int64_t k = terms - 1; k >= 0; --k) {
        const auto c = static_cast<std::int32_t>(q[static_cast<std::size_t>(k)]);
        if (c != 0) quotient.Add(static_cast<std::int32_t>(k), c);
    }
}

// Dense: one accumulator per exponent from low to high.  A divisor that
// fills its span is subtracted as one flat row; a long one led by 1 or -1
// below a long quotient, by products.
void DivideDense(CPolynomial& remainder, const CPolynomial& divisor, QuotientTerms& quotient,
                 std::int64_t low, std::int64_t high) {
    const std::int32_t dE = divisor.Exponent(0);
    const std::int64_t d_low = divisor.Exponent(divisor.Count() - 1);
    const std::int64_t d_span = dE - d_low + 1;
    const LeadingDivisor lead{divisor.Coefficient(0)};
    const KeptWords kept(Kept::kAccumulator, static_cast<std::size_t>(high - low + 1));
    std::uint32_t* acc = kept.get();
    std::fill(acc, acc + (high - low + 1), 0u);
    for (std::int32_t i = 0; i < remainder.Count(); ++i)
        acc[remainder.Exponent(i) - low] = static_cast<std::uint32_t>(remainder.Coefficient(i));
    std::vector<std::uint32_t> row;
    if (2 * static_cast<std::int64_t>(divisor.Count()) >= d_span) {
        row.assign(static_cast<std::size_t>(d_span), 0u);
        for (std::int32_t i = 0; i < divisor.Count(); ++i) {
            row[static_cast<std::size_t>(divisor.Exponent(i) - d_low)] =
                static_cast<std::uint32_t>(divisor.Coefficient(i));
        }
    }
    const std::int64_t quotient_span = high - dE + 1;
    const bool by_products = (lead.dC == 1 || lead.dC == -1) &&
                             static_cast<std::int64_t>(row.size()) >= kDivisionThreshold &&
                             quotient_span >= kDivisionThreshold && quotient_span <= CPolynomial::kMaxTerms;
    if (by_products) DivideByProducts(acc, row, quotient, low, high, d_low, dE);
    for (std::int64_t E = by_products ? dE - 1 : high; E >= dE; --E) {
        const auto c = static_cast<std::int32_t>(acc[E - low]);
        if (c == 0) continue;
        const std::int32_t q = lead.Quotient(c);
        if (q == 0) continue;
        const auto uq = static_cast<std::uint32_t>(q);
        const std::int64_t shift = E - dE;
        if (!row.empty()) {
            SubtractRow(acc + (shift + d_low - low), row.data(), static_cast<std::int64_t>(row.size()), uq);
        } else {
            for (std::int32_t i = 0; i < divisor.Count(); ++i) {
                acc[divisor.Exponent(i) + shift - low] -=
                    static_cast<std::uint32_t>(divisor.Coefficient(i)) * uq;
            }
        }
        quotient.Add(WrapSub(static_cast<std::int32_t>(E), dE), q);
    }
    remainder.Clear();
    remainder.Reserve(static_cast<std::int32_t>(std::min<std::int64_t>(dE - low, CPolynomial::kMaxTerms)));
    for (std::int64_t E = high; E >= low; --E) {
        const std::uint32_t c = acc[E - low];
        if (c != 0) remainder.Append(static_cast<std::int32_t>(E), static_cast<std::int32_t>(c));
    }
}

// Sparse: the remainder's terms in an ordered map, highest first.
void DivideSparse(CPolynomial& remainder, const CPolynomial& divisor, QuotientTerms& quotient) {
    const std::int32_t dE = divisor.Exponent(0);
    const LeadingDivisor lead{divisor.Coefficient(0)};
    std::map<std::int32_t, std::uint32_t, std::greater<std::int32_t>> terms;
    for (std::int32_t i = 0; i < remainder.Count(); ++i) {
        terms.emplace(remainder.Exponent(i), static_cast<std::uint32_t>(remainder.Coefficient(i)));
    }
    auto current = terms.begin();
    while (current != terms.end() && current->first >= dE) {
        const std::int32_t E = current->first;
        const std::int32_t q = lead.Quotient(static_cast<std::int32_t>(current->second));
        if (q != 0) {
            const std::int64_t shift = static_cast<std::int64_t>(E) - dE;
            for (std::int32_t i = 0; i < divisor.Count(); ++i) {
                auto exponent = static_cast<std::int32_t>(divisor.Exponent(i) + shift);
                auto [slot, fresh] = terms.emplace(exponent, 0u);
                if (fresh) CheckTermCount(static_cast<std::int32_t>(terms.size() - 1));
                slot->second -=
                    static_cast<std::uint32_t>(divisor.Coefficient(i)) * static_cast<std::uint32_t>(q);
                if (slot->second == 0) terms.erase(slot);
            }
            quotient.Add(WrapSub(E, dE), q);
        }
        current = terms.upper_bound(E); // the highest exponent below E
    }
    remainder.Clear();
    for (const auto& [exponent, coefficient] : terms)
        remainder.Append(exponent, static_cast<std::int32_t>(coefficient));
}

} // namespace

void Divide(CPolynomial& remainder, const CPolynomial& divisor, CPolynomial* quotient_terms) {
    if (quotient_terms != nullptr) quotient_terms->Clear();
    QuotientTerms quotient(quotient_terms);
    const std::int32_t dE = divisor.Exponent(0);
    const std::int64_t high = remainder.Exponent(0);
    if (high < dE) return; // nothing to divide: the remainder is the dividend
    const std::int64_t low =
        std::min(remainder.Exponent(remainder.Count() - 1), divisor.Exponent(divisor.Count() - 1));
    const std::int64_t range = high - low + 1;
    const std::int64_t sizes = static_cast<std::int64_t>(remainder.Count()) + divisor.Count();
    if (range <= std::max<std::int64_t>(1 << 16, 32 * sizes) && range <= (1 << 24)) {
        return DivideDense(remainder, divisor, quotient, low, high);
    }
    DivideSparse(remainder, divisor, quotient);
}

} // namespace polynomial
