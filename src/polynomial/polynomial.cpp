// The storage of a polynomial, term editing, addition, subtraction and the
// comparisons; products and divisions are in their own files.
#include "polynomial/polynomial.h"

#include <algorithm>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "polynomial/algorithms.h"

using polynomial::WrapAdd;
using polynomial::WrapNeg;
using polynomial::WrapSub;

namespace polynomial {

void Throw(const CText& message) { throw CFailure(message); }

void FailTermLimit() { Throw(CText("Ошибка : многочлен превысил предельное число членов 4194304"_cp)); }

} // namespace polynomial

// ---------------------------------------------------------------------------
// Storage.

CPolynomial::CPolynomial(const CPolynomial& other) : one_{0, 0} {
    GrowFor(other.count_);
    count_ = other.count_;
    std::memcpy(Exponents(), other.Exponents(), static_cast<std::size_t>(count_) * sizeof(std::int32_t));
    std::memcpy(Coefficients(), other.Coefficients(),
                static_cast<std::size_t>(count_) * sizeof(std::int32_t));
}

CPolynomial::CPolynomial(CPolynomial&& other) noexcept : one_{0, 0} { Swap(other); }

CPolynomial& CPolynomial::Assign(const CPolynomial& other) {
    if (this == &other) return *this;
    count_ = 0;
    GrowFor(other.count_);
    count_ = other.count_;
    std::memcpy(Exponents(), other.Exponents(), static_cast<std::size_t>(count_) * sizeof(std::int32_t));
    std::memcpy(Coefficients(), other.Coefficients(),
                static_cast<std::size_t>(count_) * sizeof(std::int32_t));
    return *this;
}

// The moved-from value is zero; it keeps the storage this one had.
CPolynomial& CPolynomial::operator=(CPolynomial&& other) noexcept {
    if (this != &other) {
        Swap(other);
        other.count_ = 0;
    }
    return *this;
}

CPolynomial::~CPolynomial() { Release(); }

void CPolynomial::Release() noexcept {
    if (capacity_ > 1) delete[] heap_;
    capacity_ = 1;
    one_ = Term{0, 0};
}

void CPolynomial::GrowFor(std::int32_t n) {
    if (n <= capacity_) return;
    const std::int64_t room = std::max<std::int64_t>({n, 2 * static_cast<std::int64_t>(capacity_), 4});
    auto* block = new std::int32_t[static_cast<std::size_t>(2 * room)];
    const auto bytes = static_cast<std::size_t>(count_) * sizeof(std::int32_t);
    std::memcpy(block, Exponents(), bytes);
    std::memcpy(block + room, Coefficients(), bytes);
    if (capacity_ > 1) delete[] heap_;
    heap_ = block;
    capacity_ = static_cast<std::int32_t>(room);
}

void CPolynomial::Reserve(std::int32_t n) { GrowFor(n); }

void CPolynomial::AppendGrowing(std::int32_t exponent, std::int32_t coefficient) {
    polynomial::CheckTermCount(count_);
    if (count_ == capacity_) GrowFor(count_ + 1);
    Exponents()[count_] = exponent;
    Coefficients()[count_] = coefficient;
    ++count_;
}

// ---------------------------------------------------------------------------
// Terms.

void CPolynomial::AddTerm(std::int32_t exponent, std::int32_t coefficient) {
    if (coefficient == 0) return;
    const std::int32_t* e = Exponents();
    // The first term whose exponent is not above the new one.
    std::int32_t at = count_;
    if (count_ > 0 && exponent >= e[count_ - 1]) {
        at = static_cast<std::int32_t>(
            std::partition_point(e, e + count_, [&](std::int32_t x) { return x > exponent; }) - e);
    }
    if (at < count_ && e[at] == exponent) {
        std::int32_t& c = Coefficients()[at];
        c = WrapAdd(c, coefficient);
        if (c == 0) DeleteTerm(at);
        return;
    }
    polynomial::CheckTermCount(count_);
    GrowFor(count_ + 1);
    std::int32_t* exponents = Exponents();
    std::int32_t* coefficients = Coefficients();
    const auto tail = static_cast<std::size_t>(count_ - at) * sizeof(std::int32_t);
    std::memmove(exponents + at + 1, exponents + at, tail);
    std::memmove(coefficients + at + 1, coefficients + at, tail);
    exponents[at] = exponent;
    coefficients[at] = coefficient;
    ++count_;
}

void CPolynomial::DeleteTerm(std::int32_t index) {
    if (index < 0) return;
    if (count_ == 0 || index >= count_) polynomial::Throw(CText("Ошибка удоления многочлена"_cp));
    const auto tail = static_cast<std::size_t>(count_ - index - 1) * sizeof(std::int32_t);
    std::memmove(Exponents() + index, Exponents() + index + 1, tail);
    std::memmove(Coefficients() + index, Coefficients() + index + 1, tail);
    --count_;
}

void CPolynomial::Negate() {
    std::int32_t* c = Coefficients();
    for (std::int32_t i = 0; i < count_; ++i) c[i] = WrapNeg(c[i]);
}

// ---------------------------------------------------------------------------
// Addition and subtraction.

namespace {

// left + sign * right in one merge of the two descending term arrays: the
// result of adding the right terms one by one with AddTerm.  The term limit
// is checked once the result is whole.
void Merge(CPolynomial& left, const CPolynomial& right, bool subtract) {
    const std::int32_t n = left.Count(), m = right.Count();
    CPolynomial sum;
    sum.Reserve(n + m);
    const std::int32_t *le = left.Exponents(), *lc = left.Coefficients();
    const std::int32_t *re = right.Exponents(), *rc = right.Coefficients();
    std::int32_t* se = sum.Exponents();
    std::int32_t* sc = sum.Coefficients();
    std::int32_t i = 0, j = 0, k = 0;
    while (i < n || j < m) {
        std::int32_t e, c;
        if (j == m || (i < n && le[i] > re[j])) {
            e = le[i];
            c = lc[i++];
        } else {
            e = re[j];
            c = subtract ? WrapNeg(rc[j]) : rc[j];
            if (i < n && le[i] == e) c = WrapAdd(lc[i++], c);
            ++j;
        }
        se[k] = e;
        sc[k] = c;
        k += c != 0 ? 1 : 0;
    }
    sum.SetCount(k);
    left.Swap(sum);
    if (k > CPolynomial::kMaxTerms) polynomial::FailTermLimit();
}

} // namespace

CPolynomial& CPolynomial::Add(const CPolynomial& right) {
    if (&right == this) {
        CPolynomial copy(right);
        Merge(*this, copy, false);
    } else if (right.count_ == 1) {
        AddTerm(right.Exponent(0), right.Coefficient(0)); // one term: the same as the merge
    } else if (right.count_ > 0) {
        Merge(*this, right, false);
    }
    return *this;
}

CPolynomial& CPolynomial::Subtract(const CPolynomial& right) {
    if (&right == this) {
        Clear(); // every coefficient minus itself is 0
    } else if (right.count_ == 1) {
        AddTerm(right.Exponent(0), WrapNeg(right.Coefficient(0)));
    } else if (right.count_ > 0) {
        Merge(*this, right, true);
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Products and divisions.

CPolynomial& CPolynomial::Multiply(const CPolynomial& right) {
    if (count_ == 0 || right.count_ == 0) {
        Clear();
        return *this;
    }
    if (count_ == 1 && right.count_ == 1) {
        // One term by one term: the product term in place.
        SetTerm(WrapAdd(Exponent(0), right.Exponent(0)),
                polynomial::WrapMul(Coefficient(0), right.Coefficient(0)));
        return *this;
    }
    CPolynomial product;
    polynomial::Multiply(*this, right, product);
    Swap(product);
    return *this;
}

namespace {

[[noreturn]] void FailDivision(const CPolynomial& dividend, const CPolynomial& divisor) {
    CText message("Ошибка при делении : "_cp);
    dividend.Print(message);
    message += " / ";
    divisor.Print(message);
    message += " делить на ноль нельзя\n\r "_cp;
    polynomial::Throw(message);
}

} // namespace

CPolynomial& CPolynomial::operator/=(const CPolynomial& right) {
    if (count_ == 0) return *this;
    if (right.count_ == 0) FailDivision(*this, right);
    if (&right == this) {
        CPolynomial divisor(right);
        return *this /= divisor;
    }
    CPolynomial remainder;
    Swap(remainder);
    polynomial::Divide(remainder, right, *this);
    return *this;
}

CPolynomial& CPolynomial::Remainder(const CPolynomial& right) {
    if (count_ == 0) return *this;
    if (right.count_ == 0) FailDivision(*this, right);
    if (&right == this) {
        Clear(); // p = 1 * p exactly
        return *this;
    }
    if (count_ == 1 && right.count_ == 1) {
        // One term by one term: the truncation remainder in place.
        const std::int32_t c = Coefficient(0), d = right.Coefficient(0);
        if (Exponent(0) >= right.Exponent(0)) {
            SetTerm(Exponent(0), WrapSub(c, polynomial::WrapMul(polynomial::TruncDiv(c, d), d)));
        }
        return *this;
    }
    CPolynomial quotient;
    polynomial::Divide(*this, right, quotient);
    return *this;
}

CPolynomial operator+(const CPolynomial& left, const CPolynomial& right) {
    CPolynomial result(left);
    return static_cast<CPolynomial&&>(result += right);
}
CPolynomial operator-(const CPolynomial& left, const CPolynomial& right) {
    CPolynomial result(left);
    return static_cast<CPolynomial&&>(result -= right);
}
CPolynomial operator*(const CPolynomial& left, const CPolynomial& right) {
    CPolynomial result(left);
    return static_cast<CPolynomial&&>(result *= right);
}
CPolynomial operator/(const CPolynomial& left, const CPolynomial& right) {
    CPolynomial result(left);
    return static_cast<CPolynomial&&>(result /= right);
}
CPolynomial operator%(const CPolynomial& left, const CPolynomial& right) {
    CPolynomial result(left);
    return static_cast<CPolynomial&&>(result %= right);
}

// ---------------------------------------------------------------------------
// Comparisons.

// The leading term of left - right is at the highest exponent whose wrapped
// coefficient difference is not 0; found by walking both, without building
// the difference.
int CompareTerms(const CPolynomial& left, const CPolynomial& right) {
    const std::int32_t n = left.Count(), m = right.Count();
    const std::int32_t *le = left.Exponents(), *lc = left.Coefficients();
    const std::int32_t *re = right.Exponents(), *rc = right.Coefficients();
    std::int32_t i = 0, j = 0;
    while (i < n || j < m) {
        std::int32_t difference;
        if (j == m || (i < n && le[i] > re[j])) {
            difference = lc[i++];
        } else if (i == n || re[j] > le[i]) {
            difference = WrapNeg(rc[j++]);
        } else {
            difference = WrapSub(lc[i++], rc[j++]);
        }
        if (difference != 0) return difference < 0 ? -1 : 1;
    }
    return 0;
}

bool CPolynomial::SameDegree(const CPolynomial& other) const {
    if (count_ == 0 || other.count_ == 0) return count_ == 0 && other.count_ == 0;
    return Exponent(0) == other.Exponent(0);
}
