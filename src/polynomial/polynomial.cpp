// The storage of a polynomial, term editing, addition, subtraction and the
// comparisons; products and divisions are in their own files.
#include "polynomial/polynomial.h"

#include <algorithm>
#include <climits>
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
    Clear();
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
        other.Clear();
    }
    return *this;
}

CPolynomial::~CPolynomial() { Release(); }

void CPolynomial::Release() noexcept {
    if (capacity_ > 1) delete[] heap_;
    capacity_ = 1;
    one_ = Term{0, 0};
}

// The terms moved to place front of a block of room for capacity terms (the
// same block when its room stays, a new one otherwise).
void CPolynomial::Relocate(std::int64_t capacity, std::int64_t front) {
    const auto bytes = static_cast<std::size_t>(count_) * sizeof(std::int32_t);
    const std::int32_t *exponents = Exponents(), *coefficients = Coefficients();
    if (capacity == capacity_ && capacity_ > 1) {
        std::memmove(heap_ + kHead + front, exponents, bytes);
        std::memmove(heap_ + kHead + capacity + front, coefficients, bytes);
    } else {
        auto* block = new std::int32_t[static_cast<std::size_t>(kHead + 2 * capacity)];
        std::memcpy(block + kHead + front, exponents, bytes);
        std::memcpy(block + kHead + capacity + front, coefficients, bytes);
        if (capacity_ > 1) delete[] heap_;
        heap_ = block;
        capacity_ = static_cast<std::int32_t>(capacity);
    }
    heap_[0] = static_cast<std::int32_t>(front);
}

// Room for n terms from the first one on.
void CPolynomial::GrowFor(std::int32_t n) {
    if (n <= capacity_ - Front()) return;
    if (n <= capacity_ && capacity_ > 1) return Relocate(capacity_, 0);
    Relocate(std::max<std::int64_t>({n, 2 * static_cast<std::int64_t>(capacity_), 4}), 0);
}

// Room for one more term before the first one or behind the last: the terms
// moved within the block when at least as many places as terms are free
// (the moves then cost no more than the places they make), a block twice
// as large otherwise, with the new room on the side that needs it.
void CPolynomial::MakeRoom(bool at_front) {
    const std::int64_t free = capacity_ > 1 ? capacity_ - count_ : 0;
    if (free > count_) return Relocate(capacity_, at_front ? free - free / 2 : free / 2);
    const std::int64_t capacity = std::max<std::int64_t>(4, 2 * static_cast<std::int64_t>(count_) + 2);
    Relocate(capacity, at_front ? capacity - count_ : 0);
}

void CPolynomial::Reserve(std::int32_t n) { GrowFor(n); }

void CPolynomial::AppendGrowing(std::int32_t exponent, std::int32_t coefficient) {
    polynomial::CheckTermCount(count_);
    if (Front() + count_ == capacity_) MakeRoom(false);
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
    if (count_ == 0 && capacity_ == 1) {
        one_ = Term{exponent, coefficient};
        count_ = 1;
        return;
    }
    // The shorter side of the terms moves aside.
    const bool front = at < count_ - at;
    if (capacity_ == 1 || (front ? Front() == 0 : Front() + count_ == capacity_)) MakeRoom(front);
    std::int32_t* exponents = Exponents();
    std::int32_t* coefficients = Coefficients();
    if (front) {
        const auto head = static_cast<std::size_t>(at) * sizeof(std::int32_t);
        std::memmove(exponents - 1, exponents, head);
        std::memmove(coefficients - 1, coefficients, head);
        --heap_[0];
        --exponents;
        --coefficients;
    } else {
        const auto tail = static_cast<std::size_t>(count_ - at) * sizeof(std::int32_t);
        std::memmove(exponents + at + 1, exponents + at, tail);
        std::memmove(coefficients + at + 1, coefficients + at, tail);
    }
    exponents[at] = exponent;
    coefficients[at] = coefficient;
    ++count_;
}

void CPolynomial::DeleteTerm(std::int32_t index) {
    if (index < 0) return;
    if (count_ == 0 || index >= count_) polynomial::Throw(CText("Ошибка удоления многочлена"_cp));
    std::int32_t* exponents = Exponents();
    std::int32_t* coefficients = Coefficients();
    if (capacity_ > 1 && index < count_ - 1 - index) {
        // The terms above it move down one place.
        const auto head = static_cast<std::size_t>(index) * sizeof(std::int32_t);
        std::memmove(exponents + 1, exponents, head);
        std::memmove(coefficients + 1, coefficients, head);
        ++heap_[0];
    } else {
        const auto tail = static_cast<std::size_t>(count_ - index - 1) * sizeof(std::int32_t);
        std::memmove(exponents + index, exponents + index + 1, tail);
        std::memmove(coefficients + index, coefficients + index + 1, tail);
    }
    --count_;
    if (count_ == 0 && capacity_ == 1) one_.coefficient = 0;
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
    const std::int32_t shift = right.Exponent(0);
    if (right.count_ == 1 && static_cast<std::int64_t>(Exponent(0)) + shift <= INT32_MAX &&
        static_cast<std::int64_t>(Exponent(count_ - 1)) + shift >= INT32_MIN) {
        // By one term, the exponents not wrapping: every term in place, in
        // the same order; the products that wrap to 0 go.
        const auto k = static_cast<std::uint32_t>(right.Coefficient(0));
        std::int32_t* e = Exponents();
        std::int32_t* c = Coefficients();
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < count_; ++i) {
            const std::uint32_t product = static_cast<std::uint32_t>(c[i]) * k;
            e[kept] = e[i] + shift;
            c[kept] = static_cast<std::int32_t>(product);
            kept += product != 0 ? 1 : 0;
        }
        count_ = kept;
        return *this;
    }
    // Into a value kept on the thread, which then holds this one's storage
    // for the next product: a long product's terms come fresh from the
    // system otherwise, a page fault every 4 KB.
    thread_local CPolynomial product;
    polynomial::Multiply(*this, right, product);
    Swap(product);
    if (product.capacity_ > kMaxTerms) product.Release();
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
    if (right.count_ == 1) {
        polynomial::QuotientByTerm(*this, right.Exponent(0), right.Coefficient(0));
        return *this;
    }
    if (&right == this) {
        CPolynomial divisor(right);
        return *this /= divisor;
    }
    CPolynomial remainder;
    Swap(remainder);
    polynomial::Divide(remainder, right, this);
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
    if (right.count_ == 1) {
        polynomial::RemainderByTerm(*this, right.Exponent(0), right.Coefficient(0));
        return *this;
    }
    polynomial::Divide(*this, right, nullptr);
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
