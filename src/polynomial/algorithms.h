// What the polynomial's algorithm files share: wrapped 32-bit arithmetic, the
// failures, and the products and divisions behind the operators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "polynomial/polynomial.h"

class CText;

namespace polynomial {

// 32-bit two's complement arithmetic without undefined behaviour.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapNeg(std::int32_t a) {
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}
// Truncating quotient; the most negative value divided by -1 stays itself.
inline std::int32_t TruncDiv(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(a) / b));
}

// Every failure of a polynomial leaves through these.
[[noreturn]] void Throw(const CText& message);
[[noreturn]] void FailTermLimit();
inline void CheckTermCount(std::int32_t count) {
    if (count >= CPolynomial::kMaxTerms) FailTermLimit();
}

// out = left * right, both non-zero and neither of them out.
void Multiply(const CPolynomial& left, const CPolynomial& right, CPolynomial& out);

// Truncating long division: remainder (the dividend, non-zero) becomes the
// remainder, quotient (cleared first; null where only the remainder is
// wanted) the quotient; the divisor has two terms or more and is neither of
// them.
void Divide(CPolynomial& remainder, const CPolynomial& divisor, CPolynomial* quotient);
// The same by one term dC x^dE (dC not 0), in place: p becomes the quotient,
// or the remainder.
void QuotientByTerm(CPolynomial& p, std::int32_t dE, std::int32_t dC);
void RemainderByTerm(CPolynomial& p, std::int32_t dE, std::int32_t dC);

// The flat loops: to[i] += row[i] * c and to[i] -= row[i] * c for i below n,
// in the ring of 32-bit words.
void AddRow(std::uint32_t* to, const std::uint32_t* row, std::int64_t n, std::uint32_t c);
void SubtractRow(std::uint32_t* to, const std::uint32_t* row, std::int64_t n, std::uint32_t c);

// Dense products of coefficient arrays, lowest power first: out (n + m - 1
// entries, written whole) = a (n) * b (m), by the transform product when
// both are at least kTransformThreshold long, by Karatsuba when both are at
// least kKaratsubaThreshold long, by rows otherwise.
inline constexpr std::int64_t kKaratsubaThreshold = 64;
inline constexpr std::int64_t kTransformThreshold = 1024; // measured: bench/README.md
void DenseProduct(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b, std::int64_t m,
                  std::uint32_t* out);
// A dense division whose divisor, led by 1 or -1, and quotient both span at
// least this many exponents is worked by products.
inline constexpr std::int64_t kDivisionThreshold = 4096; // measured: bench/README.md
// The same product by number-theoretic transforms (a square when b is a or
// holds the same coefficients), for any lengths; portable: without the
// processor's vector instructions even where it has them.
void TransformProduct(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b, std::int64_t m,
                      std::uint32_t* out, bool portable = false);

// Words kept on the thread from one product to the next.  Memory fresh from
// the system costs a page fault for every 4 KB first written, as much as the
// transform itself spends on a long product; so each use of a product's
// buffers (the transforms, the accumulator, the operands spread out) keeps
// its words, up to those of a product of two operands of 2^21 terms, and
// takes longer ones for the time of the use only.  The words come unset.
enum class Kept { kTransform, kAccumulator, kLine, kColumn };
class KeptWords {
public:
    KeptWords(Kept use, std::size_t words);
    std::uint32_t* get() const { return words_; }

private:
    std::unique_ptr<std::uint32_t[]> own_;
    std::uint32_t* words_;
};

} // namespace polynomial
