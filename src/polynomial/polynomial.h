// CPolynomial: the language's one value, a polynomial in x with 32-bit
// coefficients, kept as a sparse list of terms by descending exponent.
//
// Coefficient and exponent arithmetic wraps in 32-bit two's complement; it is
// done in unsigned arithmetic so that no overflow is undefined.
#pragma once

#include <cstdint>

class CText;

struct CTerm {
    CTerm* next;
    std::int32_t exponent;
    std::int32_t coefficient; // never 0 while linked
};

// Where the terms of every polynomial are allocated and released.
namespace term_storage {
CTerm* New(CTerm* next, std::int32_t exponent, std::int32_t coefficient);
void Free(CTerm* term);
} // namespace term_storage

class CPolynomial {
public:
    CTerm* head = nullptr; // leading term; null for the zero polynomial
    std::int32_t count = 0;

    CPolynomial() = default;
    CPolynomial(const CPolynomial& other);
    CPolynomial(CPolynomial&& other) noexcept;
    CPolynomial& operator=(const CPolynomial& other);
    CPolynomial& operator=(CPolynomial&& other) noexcept;
    ~CPolynomial();

    void AddTerm(std::int32_t exponent, std::int32_t coefficient);
    void DeleteTerm(CTerm* term);
    void Clear();
    bool IsZero() const { return head == nullptr; }

    CPolynomial& operator+=(const CPolynomial& right);
    CPolynomial& operator-=(const CPolynomial& right);
    CPolynomial& operator*=(const CPolynomial& right);
    CPolynomial& operator/=(const CPolynomial& right); // throws on a zero divisor
    CPolynomial& operator%=(const CPolynomial& right);

    bool SameDegree(const CPolynomial& other) const;

    // Appends the printed form ("[3 x^2 - 1 x^0]") and returns out.
    CText& Print(CText& out) const;
    // Writes the printed form to the console.
    void Print() const;
    // Replaces the value by the one written in text ("[3x^2-1x^0]"); throws
    // one of the four reading messages.
    void Parse(const char* text);
};

CPolynomial operator+(const CPolynomial& left, const CPolynomial& right);
CPolynomial operator-(const CPolynomial& left, const CPolynomial& right);
CPolynomial operator*(const CPolynomial& left, const CPolynomial& right);
CPolynomial operator/(const CPolynomial& left, const CPolynomial& right);
CPolynomial operator%(const CPolynomial& left, const CPolynomial& right);

bool operator==(const CPolynomial& left, const CPolynomial& right);
bool operator!=(const CPolynomial& left, const CPolynomial& right);
bool operator<(const CPolynomial& left, const CPolynomial& right);
bool operator<=(const CPolynomial& left, const CPolynomial& right);
bool operator>(const CPolynomial& left, const CPolynomial& right);
bool operator>=(const CPolynomial& left, const CPolynomial& right);
