// CPolynomial: the language's one value, a polynomial in x with 32-bit
// coefficients, kept as its non-zero terms by descending exponent.
//
// The terms are contiguous: an array of exponents and an array of
// coefficients, highest power first.  A polynomial of at most one term (every
// number) keeps it inline, without any allocation; longer ones have one heap
// block holding both arrays, with room at both ends: the terms start some
// places into each array (the block's first word says how many), so that a
// term above the top, like one below the bottom, is added in amortised
// constant time.  An inline zero keeps coefficient 0 in its term, so that a
// number reads as one term without looking at the count.  A polynomial keeps its block
// when it shrinks, so a value that is reused (a store slot) allocates only
// when it outgrows it.
//
// Coefficient and exponent arithmetic wraps in 32-bit two's complement; it is
// done in unsigned arithmetic so that no overflow is undefined.
#pragma once

#include <cstdint>
#include <cstring>

class CText;

// For the few functions of the interpreter's inner loop that a large caller
// would otherwise call.
#if defined(__GNUC__)
#define POLYTRAN_INLINE [[gnu::always_inline]] inline
#else
#define POLYTRAN_INLINE inline
#endif

class CPolynomial {
public:
    // A polynomial holds at most this many terms; past it an operation fails
    // with a message instead of exhausting the memory.
    static constexpr std::int32_t kMaxTerms = 1 << 22;

    CPolynomial() noexcept : one_{0, 0} {}
    CPolynomial(const CPolynomial& other);
    CPolynomial(CPolynomial&& other) noexcept;
    CPolynomial& operator=(const CPolynomial& other) {
        if (other.capacity_ > 1 || capacity_ > 1) return Assign(other);
        one_ = other.one_; // at most one term, inline on both sides
        count_ = other.count_;
        return *this;
    }
    CPolynomial& operator=(CPolynomial&& other) noexcept;
    ~CPolynomial();
    // Exchanges the two values with their storage.
    POLYTRAN_INLINE void Swap(CPolynomial& other) noexcept {
        const std::int32_t count = count_, capacity = capacity_;
        unsigned char bits[sizeof one_]; // the inline term or the block pointer, whichever it is
        std::memcpy(bits, &one_, sizeof bits);
        std::memcpy(&one_, &other.one_, sizeof bits);
        std::memcpy(&other.one_, bits, sizeof bits);
        count_ = other.count_;
        capacity_ = other.capacity_;
        other.count_ = count;
        other.capacity_ = capacity;
    }

    std::int32_t Count() const { return count_; }
    bool IsZero() const { return count_ == 0; }
    // Term i (0 = the leading term), for i below Count().
    std::int32_t Exponent(std::int32_t i) const { return Exponents()[i]; }
    std::int32_t Coefficient(std::int32_t i) const { return Coefficients()[i]; }
    const std::int32_t* Exponents() const {
        return capacity_ <= 1 ? &one_.exponent : heap_ + kHead + heap_[0];
    }
    const std::int32_t* Coefficients() const {
        return capacity_ <= 1 ? &one_.coefficient : heap_ + kHead + capacity_ + heap_[0];
    }

    void AddTerm(std::int32_t exponent, std::int32_t coefficient);
    // Removes term i; a negative index changes nothing, one past the terms fails.
    void DeleteTerm(std::int32_t index);
    void Clear() {
        count_ = 0;
        if (capacity_ == 1) {
            one_.coefficient = 0;
        } else {
            heap_[0] = 0;
        }
    }
    // The value c x^e alone (nothing when c is 0).
    POLYTRAN_INLINE void SetTerm(std::int32_t exponent, std::int32_t coefficient) {
        count_ = coefficient != 0 ? 1 : 0;
        if (capacity_ == 1) {
            one_ = Term{exponent, coefficient};
        } else {
            heap_[0] = 0;
            heap_[kHead] = exponent;
            heap_[kHead + capacity_] = coefficient;
        }
    }
    // Whether the value is a number kept inline, zero or one term; then
    // that term, zero as coefficient 0 (at any exponent).
    POLYTRAN_INLINE bool Number(std::int32_t& exponent, std::int32_t& coefficient) const {
        if (capacity_ != 1) return false;
        exponent = one_.exponent;
        coefficient = one_.coefficient;
        return true;
    }
    // Every coefficient c becomes 0 - c.
    void Negate();

    // The arithmetic; between values of one term each (numbers) without a call.
    CPolynomial& operator+=(const CPolynomial& right) {
        if (!SameSingleTerm(right)) return Add(right);
        SetTerm(one_.exponent, static_cast<std::int32_t>(static_cast<std::uint32_t>(one_.coefficient) +
                                                         static_cast<std::uint32_t>(right.one_.coefficient)));
        return *this;
    }
    CPolynomial& operator-=(const CPolynomial& right) {
        if (!SameSingleTerm(right) || &right == this) return Subtract(right);
        SetTerm(one_.exponent, static_cast<std::int32_t>(static_cast<std::uint32_t>(one_.coefficient) -
                                                         static_cast<std::uint32_t>(right.one_.coefficient)));
        return *this;
    }
    CPolynomial& operator*=(const CPolynomial& right) {
        if (!SingleTerms(right)) return Multiply(right);
        SetTerm(static_cast<std::int32_t>(static_cast<std::uint32_t>(one_.exponent) +
                                          static_cast<std::uint32_t>(right.one_.exponent)),
                static_cast<std::int32_t>(static_cast<std::uint32_t>(one_.coefficient) *
                                          static_cast<std::uint32_t>(right.one_.coefficient)));
        return *this;
    }
    CPolynomial& operator/=(const CPolynomial& right); // throws on a zero divisor
    CPolynomial& operator%=(const CPolynomial& right) {
        if (!SingleTerms(right) || right.one_.coefficient == -1) return Remainder(right);
        // One term by one term: the truncation remainder in place.
        if (one_.exponent >= right.one_.exponent)
            SetTerm(one_.exponent, one_.coefficient % right.one_.coefficient);
        return *this;
    }

    bool SameDegree(const CPolynomial& other) const;

    // Appends the printed form ("[3 x^2 - 1 x^0]") and returns out.
    CText& Print(CText& out) const;
    // Writes the printed form to the console.
    void Print() const;
    // Replaces the value by the one written in text ("[3x^2-1x^0]"); throws
    // one of the four reading messages.
    void Parse(const char* text);

    // For the algorithms: room for n terms (the terms kept), the arrays to
    // write, a term appended behind the last (coefficient not 0, exponent
    // below the last one's, the term limit checked), and the count set.
    void Reserve(std::int32_t n);
    std::int32_t* Exponents() { return capacity_ <= 1 ? &one_.exponent : heap_ + kHead + heap_[0]; }
    std::int32_t* Coefficients() {
        return capacity_ <= 1 ? &one_.coefficient : heap_ + kHead + capacity_ + heap_[0];
    }
    void Append(std::int32_t exponent, std::int32_t coefficient) {
        if (Front() + count_ >= capacity_ || count_ >= kMaxTerms) return AppendGrowing(exponent, coefficient);
        Exponents()[count_] = exponent;
        Coefficients()[count_] = coefficient;
        ++count_;
    }
    void SetCount(std::int32_t n) {
        count_ = n;
        if (n == 0 && capacity_ == 1) one_.coefficient = 0;
    }
    // Removes the first n terms (n at most Count()) without moving the others.
    void DropFirst(std::int32_t n) {
        if (n == count_) return Clear();
        if (n == 0) return;
        heap_[0] += n; // 0 < n < count_: the terms are in the block
        count_ -= n;
    }

private:
    struct Term {
        std::int32_t exponent;
        std::int32_t coefficient;
    };
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 1; // 1: the inline term; otherwise the terms heap_ has room for
    union {
        Term one_;
        std::int32_t* heap_; // the free places before the first term, then capacity_ exponents and
                             // capacity_ coefficients, the terms at the same place in both
    };
    static constexpr std::int32_t kHead = 1;
    std::int32_t Front() const { return capacity_ > 1 ? heap_[0] : 0; }
    // Both of one inline term;
    // and at the same exponent.
    bool SingleTerms(const CPolynomial& other) const {
        return count_ == 1 && capacity_ == count_ && other.count_ == 1 && other.capacity_ == other.count_;
    }
    bool SameSingleTerm(const CPolynomial& other) const {
        return SingleTerms(other) && one_.exponent == other.one_.exponent;
    }
    CPolynomial& Assign(const CPolynomial& other);
    CPolynomial& Add(const CPolynomial& right);
    CPolynomial& Subtract(const CPolynomial& right);
    CPolynomial& Multiply(const CPolynomial& right);
    CPolynomial& Remainder(const CPolynomial& right);
    void Release() noexcept;
    void AppendGrowing(std::int32_t exponent, std::int32_t coefficient);
    void GrowFor(std::int32_t n);
    void MakeRoom(bool at_front);
    void Relocate(std::int64_t capacity, std::int64_t front);
};

static_assert(sizeof(CPolynomial) <= 16, "a value slot is a count, a capacity and a term or a pointer");

CPolynomial operator+(const CPolynomial& left, const CPolynomial& right);
CPolynomial operator-(const CPolynomial& left, const CPolynomial& right);
CPolynomial operator*(const CPolynomial& left, const CPolynomial& right);
CPolynomial operator/(const CPolynomial& left, const CPolynomial& right);
CPolynomial operator%(const CPolynomial& left, const CPolynomial& right);

// Sign of the leading coefficient of left - right: -1, 0 (equal) or 1.
int CompareTerms(const CPolynomial& left, const CPolynomial& right);
inline int CompareValues(const CPolynomial& left, const CPolynomial& right) {
    if (left.Count() == 1 && right.Count() == 1 && left.Exponent(0) == right.Exponent(0)) {
        const std::int32_t difference =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(left.Coefficient(0)) -
                                      static_cast<std::uint32_t>(right.Coefficient(0)));
        return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
    }
    return CompareTerms(left, right);
}
inline bool operator==(const CPolynomial& left, const CPolynomial& right) {
    return CompareValues(left, right) == 0;
}
inline bool operator!=(const CPolynomial& left, const CPolynomial& right) {
    return CompareValues(left, right) != 0;
}
inline bool operator<(const CPolynomial& left, const CPolynomial& right) {
    return CompareValues(left, right) < 0;
}
inline bool operator<=(const CPolynomial& left, const CPolynomial& right) {
    return CompareValues(left, right) <= 0;
}
inline bool operator>(const CPolynomial& left, const CPolynomial& right) { return !(left <= right); }
inline bool operator>=(const CPolynomial& left, const CPolynomial& right) { return !(left < right); }
