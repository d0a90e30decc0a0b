// Products.  The product is the sum per exponent of every product term: the
// same as adding the products one by one with AddTerm, since wrapped addition
// does not depend on the order.  Only how the sums are gathered differs:
// dense accumulators (by rows, or by Karatsuba or the transform product of
// polynomial_transform.cpp when both operands fill their spans), a heap merge
// of sparse rows, or a hash map when exponent sums wrap.  A product known to
// exceed the term limit fails before any of that.
#include <algorithm>
#include <climits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "polynomial/algorithms.h"

// GCC vectorises at -O2 only loops that need no remainder: the row loops
// below are worth the cheap cost model (Clang vectorises them anyway).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")
#endif

// On x86 the row loops have a second body for AVX2, which multiplies eight
// 32-bit words at once; it is chosen when the processor has it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define POLYTRAN_AVX2_ROWS 1
#endif

#define POLYTRAN_ROW_LOOP(op)                                                                                \
    for (std::int64_t i = 0; i < n; ++i) to[i] op row[i] * c

namespace polynomial {

namespace {

void AddRowPlain(std::uint32_t* __restrict to, const std::uint32_t* __restrict row, std::int64_t n,
                 std::uint32_t c) {
    POLYTRAN_ROW_LOOP(+=);
}
void SubtractRowPlain(std::uint32_t* __restrict to, const std::uint32_t* __restrict row, std::int64_t n,
                      std::uint32_t c) {
    POLYTRAN_ROW_LOOP(-=);
}

#ifdef POLYTRAN_AVX2_ROWS
__attribute__((target("avx2"))) void AddRowWide(std::uint32_t* __restrict to,
                                                const std::uint32_t* __restrict row, std::int64_t n,
                                                std::uint32_t c) {
    POLYTRAN_ROW_LOOP(+=);
}
__attribute__((target("avx2"))) void SubtractRowWide(std::uint32_t* __restrict to,
                                                     const std::uint32_t* __restrict row, std::int64_t n,
                                                     std::uint32_t c) {
    POLYTRAN_ROW_LOOP(-=);
}
const bool kWideRows = __builtin_cpu_supports("avx2");
#endif

} // namespace

KeptWords::KeptWords(Kept use, std::size_t words) {
    constexpr std::size_t kMost[] = {5 << 22, 1 << 22, 1 << 21, 1 << 21}; // by Kept
    const auto k = static_cast<std::size_t>(use);
    if (words > kMost[k]) {
        own_.reset(new std::uint32_t[words]);
        words_ = own_.get();
        return;
    }
    thread_local std::unique_ptr<std::uint32_t[]> kept[std::size(kMost)];
    thread_local std::size_t kept_words[std::size(kMost)] = {};
    if (kept_words[k] < words) {
        kept[k].reset(new std::uint32_t[words]);
        kept_words[k] = words;
    }
    words_ = kept[k].get();
}

void AddRow(std::uint32_t* to, const std::uint32_t* row, std::int64_t n, std::uint32_t c) {
#ifdef POLYTRAN_AVX2_ROWS
    if (kWideRows) return AddRowWide(to, row, n, c);
#endif
    AddRowPlain(to, row, n, c);
}

void SubtractRow(std::uint32_t* to, const std::uint32_t* row, std::int64_t n, std::uint32_t c) {
#ifdef POLYTRAN_AVX2_ROWS
    if (kWideRows) return SubtractRowWide(to, row, n, c);
#endif
    SubtractRowPlain(to, row, n, c);
}

namespace {

using Coefficients = std::vector<std::uint32_t>;

// out[0, n + m - 1) += a * b, row by row.
void AddRows(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b, std::int64_t m,
             std::uint32_t* out) {
    for (std::int64_t i = 0; i < n; ++i) AddRow(out + i, b, m, a[i]);
}

std::int64_t KaratsubaScratch(std::int64_t n) {
    if (n < kKaratsubaThreshold) return 0;
    const std::int64_t k = n - n / 2;
    return 4 * k + KaratsubaScratch(k);
}

// out[0, 2n) = a * b for two arrays of n coefficients (out[2n - 1] is 0).
void Karatsuba(const std::uint32_t* a, const std::uint32_t* b, std::int64_t n, std::uint32_t* out,
               std::uint32_t* scratch) {
    if (n < kKaratsubaThreshold) {
        std::fill(out, out + 2 * n, 0u);
        AddRows(a, n, b, n, out);
        return;
    }
    // a = a0 + x^h a1, b = b0 + x^h b1, with h low and k >= h high coefficients.
    const std::int64_t h = n / 2, k = n - h;
    Karatsuba(a, b, h, out, scratch);                 // z0 = a0 b0 in out[0, 2h)
    Karatsuba(a + h, b + h, k, out + 2 * h, scratch); // z2 = a1 b1 in out[2h, 2n)
    std::uint32_t* sa = scratch;
    std::uint32_t* sb = sa + k;
    std::uint32_t* middle = sb + k;
    for (std::int64_t i = 0; i < k; ++i) {
        sa[i] = a[h + i] + (i < h ? a[i] : 0u);
        sb[i] = b[h + i] + (i < h ? b[i] : 0u);
    }
    Karatsuba(sa, sb, k, middle, middle + 2 * k); // (a0 + a1)(b0 + b1)
    for (std::int64_t i = 0; i < 2 * h; ++i) middle[i] -= out[i];
    for (std::int64_t i = 0; i < 2 * k; ++i) middle[i] -= out[2 * h + i];
    for (std::int64_t i = 0; i < 2 * k && h + i < 2 * n; ++i) out[h + i] += middle[i];
}

} // namespace

void DenseProduct(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b, std::int64_t m,
                  std::uint32_t* out) {
    if (n < m) {
        std::swap(a, b);
        std::swap(n, m);
    }
    if (m >= kTransformThreshold) return TransformProduct(a, n, b, m, out);
    std::fill(out, out + n + m - 1, 0u);
    if (m < kKaratsubaThreshold) {
        AddRows(b, m, a, n, out);
        return;
    }
    // The longer operand in pieces of m coefficients, each a square product.
    Coefficients piece(static_cast<std::size_t>(m)), part(static_cast<std::size_t>(2 * m));
    Coefficients scratch(static_cast<std::size_t>(KaratsubaScratch(m)));
    for (std::int64_t start = 0; start < n; start += m) {
        const std::int64_t length = std::min(m, n - start);
        std::copy(a + start, a + start + length, piece.begin());
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(length), piece.end(), 0u);
        Karatsuba(piece.data(), b, m, part.data(), scratch.data());
        const std::int64_t used = std::min<std::int64_t>(2 * m - 1, n + m - 1 - start);
        for (std::int64_t i = 0; i < used; ++i) out[start + i] += part[static_cast<std::size_t>(i)];
    }
}

namespace {

std::int64_t Span(const CPolynomial& p) {
    return static_cast<std::int64_t>(p.Exponent(0)) - p.Exponent(p.Count() - 1) + 1;
}

// Fills most of its span: worth a dense row.
bool Filled(const CPolynomial& p) { return 2 * static_cast<std::int64_t>(p.Count()) >= Span(p); }

// The coefficients of p by exponent from its highest down, as dense
// products take them (the product of two arrays reversed is their product
// reversed): its own coefficients where it has no holes, else spread out.
class Dense {
public:
    Dense(Kept use, const CPolynomial& p) : span_(Span(p)) {
        if (span_ == p.Count()) {
            words_ = reinterpret_cast<const std::uint32_t*>(p.Coefficients());
            return;
        }
        spread_.emplace(use, static_cast<std::size_t>(span_));
        std::uint32_t* dense = spread_->get();
        std::fill(dense, dense + span_, 0u);
        const std::int64_t top = p.Exponent(0);
        for (std::int32_t i = 0; i < p.Count(); ++i)
            dense[top - p.Exponent(i)] = static_cast<std::uint32_t>(p.Coefficient(i));
        words_ = dense;
    }
    const std::uint32_t* data() const { return words_; }
    std::int64_t size() const { return span_; }

private:
    std::int64_t span_;
    std::optional<KeptWords> spread_;
    const std::uint32_t* words_;
};

// Dense: one accumulator per exponent of the product, from high down to
// high - range + 1.
void MultiplyDense(const CPolynomial& left, const CPolynomial& right, std::int64_t high, std::int64_t range,
                   CPolynomial& out) {
    const KeptWords kept(Kept::kAccumulator, static_cast<std::size_t>(range));
    std::uint32_t* acc = kept.get();
    const CPolynomial& rows = left.Count() <= right.Count() ? left : right;
    const CPolynomial& other = left.Count() <= right.Count() ? right : left;
    const std::int64_t other_top = other.Exponent(0);
    if (Filled(other) && Filled(rows) && rows.Count() >= kKaratsubaThreshold) {
        // The product of the two spans covers the range: written whole.
        const Dense line(Kept::kLine, other), column(Kept::kColumn, rows);
        DenseProduct(line.data(), line.size(), column.data(), column.size(), acc);
    } else if (Filled(other)) {
        std::fill(acc, acc + range, 0u);
        const Dense line(Kept::kLine, other);
        for (std::int32_t r = 0; r < rows.Count(); ++r) {
            const auto c = static_cast<std::uint32_t>(rows.Coefficient(r));
            AddRow(acc + (high - rows.Exponent(r) - other_top), line.data(), line.size(), c);
        }
    } else {
        std::fill(acc, acc + range, 0u);
        const std::int32_t *oe = other.Exponents(), *oc = other.Coefficients();
        for (std::int32_t r = 0; r < rows.Count(); ++r) {
            const auto c = static_cast<std::uint32_t>(rows.Coefficient(r));
            const std::int64_t base = high - rows.Exponent(r);
            for (std::int32_t i = 0; i < other.Count(); ++i)
                acc[base - oe[i]] += static_cast<std::uint32_t>(oc[i]) * c;
        }
    }
    // Out has room for every term the product can have below the limit.
    std::int32_t* exponents = out.Exponents();
    std::int32_t* coefficients = out.Coefficients();
    std::int32_t count = 0;
    for (std::int64_t d = 0; d < range; ++d) {
        if (acc[d] == 0) continue;
        CheckTermCount(count);
        exponents[count] = static_cast<std::int32_t>(high - d);
        coefficients[count++] = static_cast<std::int32_t>(acc[d]);
    }
    out.SetCount(count);
}

// Sparse: the rows (one per term of the shorter operand, each falling in
// exponent) merged through a heap, highest exponent first.
void MultiplySparse(const CPolynomial& left, const CPolynomial& right, CPolynomial& out) {
    const CPolynomial& rows = left.Count() <= right.Count() ? left : right;
    const CPolynomial& other = left.Count() <= right.Count() ? right : left;
    struct Cursor {
        std::int64_t exponent;
        std::int32_t row;
        std::int32_t term;
    };
    auto lower = [](const Cursor& a, const Cursor& b) { return a.exponent < b.exponent; };
    std::vector<Cursor> heap;
    heap.reserve(static_cast<std::size_t>(rows.Count()));
    for (std::int32_t r = 0; r < rows.Count(); ++r) {
        heap.push_back({static_cast<std::int64_t>(rows.Exponent(r)) + other.Exponent(0), r, 0});
    }
    std::make_heap(heap.begin(), heap.end(), lower);
    while (!heap.empty()) {
        const std::int64_t exponent = heap.front().exponent;
        std::uint32_t sum = 0;
        while (!heap.empty() && heap.front().exponent == exponent) {
            std::pop_heap(heap.begin(), heap.end(), lower);
            Cursor& c = heap.back();
            sum += static_cast<std::uint32_t>(rows.Coefficient(c.row)) *
                   static_cast<std::uint32_t>(other.Coefficient(c.term));
            if (++c.term == other.Count()) {
                heap.pop_back();
            } else {
                c.exponent = static_cast<std::int64_t>(rows.Exponent(c.row)) + other.Exponent(c.term);
                std::push_heap(heap.begin(), heap.end(), lower);
            }
        }
        if (sum != 0) out.Append(static_cast<std::int32_t>(exponent), static_cast<std::int32_t>(sum));
    }
}

// Exponent sums wrap around: gathered per wrapped exponent, then ordered.
void MultiplyWrapping(const CPolynomial& left, const CPolynomial& right, CPolynomial& out) {
    std::unordered_map<std::int32_t, std::uint32_t> sums;
    for (std::int32_t o = 0; o < right.Count(); ++o) {
        for (std::int32_t t = 0; t < left.Count(); ++t) {
            auto [slot, fresh] = sums.emplace(WrapAdd(left.Exponent(t), right.Exponent(o)), 0u);
            if (fresh) CheckTermCount(static_cast<std::int32_t>(sums.size() - 1));
            slot->second += static_cast<std::uint32_t>(left.Coefficient(t)) *
                            static_cast<std::uint32_t>(right.Coefficient(o));
        }
    }
    std::vector<std::pair<std::int32_t, std::uint32_t>> terms(sums.begin(), sums.end());
    std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [exponent, coefficient] : terms) {
        if (coefficient != 0) out.Append(exponent, static_cast<std::int32_t>(coefficient));
    }
}

// Whether the product is known, before it is computed, to have more terms
// than a polynomial may hold: every exponent of its range is a sum of two
// operand exponents (one operand without holes, the other's gaps no wider
// than it is long), and no sum of products can vanish (each operand of one
// sign, its coefficients too small for a sum to reach 2^32).
bool KnownPastLimit(const CPolynomial& left, const CPolynomial& right, std::int64_t range) {
    if (range <= CPolynomial::kMaxTerms) return false;
    const bool left_full = Span(left) == left.Count();
    const CPolynomial& full = left_full ? left : right;
    const CPolynomial& other = left_full ? right : left;
    if (Span(full) != full.Count()) return false;
    for (std::int32_t i = 1; i < other.Count(); ++i) {
        if (static_cast<std::int64_t>(other.Exponent(i - 1)) - other.Exponent(i) > full.Count()) return false;
    }
    std::uint64_t largest[2] = {0, 0};
    const CPolynomial* operands[2] = {&left, &right};
    for (int k = 0; k < 2; ++k) {
        const CPolynomial& p = *operands[k];
        const bool negative = p.Coefficient(0) < 0;
        for (std::int32_t i = 0; i < p.Count(); ++i) {
            const std::int64_t c = p.Coefficient(i);
            if ((c < 0) != negative) return false;
            largest[k] = std::max(largest[k], static_cast<std::uint64_t>(c < 0 ? -c : c));
        }
    }
    const std::uint64_t product = largest[0] * largest[1]; // below 2^62
    const auto pairs = static_cast<std::uint64_t>(std::min(left.Count(), right.Count()));
    return product < (std::uint64_t{1} << 32) && product * pairs < (std::uint64_t{1} << 32);
}

} // namespace

void Multiply(const CPolynomial& left, const CPolynomial& right, CPolynomial& out) {
    out.Clear();
    const std::int64_t low =
        static_cast<std::int64_t>(left.Exponent(left.Count() - 1)) + right.Exponent(right.Count() - 1);
    const std::int64_t high = static_cast<std::int64_t>(left.Exponent(0)) + right.Exponent(0);
    if (low < INT32_MIN || high > INT32_MAX) return MultiplyWrapping(left, right, out);
    const std::int64_t products = static_cast<std::int64_t>(left.Count()) * right.Count();
    const std::int64_t range = high - low + 1;
    if (KnownPastLimit(left, right, range)) FailTermLimit();
    out.Reserve(static_cast<std::int32_t>(std::min<std::int64_t>({range, products, CPolynomial::kMaxTerms})));
    if (range <= std::max<std::int64_t>(1 << 16, 8 * products) && range <= (1 << 24)) {
        return MultiplyDense(left, right, high, range, out);
    }
    MultiplySparse(left, right, out);
}

} // namespace polynomial
