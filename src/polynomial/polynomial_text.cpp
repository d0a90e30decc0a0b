// The bracketed text form of a polynomial: printing ("[3 x^2 - 1 x^0]") and
// reading ("[3x^2-1x^0]").
#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "foundation/text.h"
#include "polynomial/algorithms.h"
#include "polynomial/polynomial.h"

// Converts polynomials to and from bracketed text. Printing walks the parallel exponent and
// coefficient arrays in stored order and appends to the caller's text; the overload without
// arguments builds a temporary text and sends it to the console. Reading clears the object, then
// scans one signed term per pass until the closing bracket.
CText& CPolynomial::Print(CText& out) const {
    if (count_ == 0) return out += "[]";
    out += '[';
    const std::int32_t* exponents = Exponents();
    const std::int32_t* coefficients = Coefficients();
    for (std::int32_t i = 0; i < count_; ++i) {
        const bool negative = coefficients[i] < 0;
        // A leading positive term gets no sign; later terms carry theirs here, so only magnitudes
        // follow.
        if (i > 0 || negative) out += negative ? " - " : " + ";
        // The magnitude of the most negative coefficient is written in full.
        std::uint32_t magnitude = static_cast<std::uint32_t>(coefficients[i]);
        if (negative) magnitude = 0u - magnitude;
        // Digits come out lowest first and are appended in reverse; a 32-bit magnitude needs at
        // most ten.
        char digits[16];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10u);
            magnitude /= 10u;
        } while (magnitude != 0);
        while (n > 0) out += digits[--n];
        out += " x^";
        out += exponents[i];
    }
    return out += ']';
}

void CPolynomial::Print() const {
    CText text;
    Print(text);
    console::Write(text);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void FailReading(const char* message) { polynomial::Throw(CText(message)); }

// value * 10 + digit, wrapping in 32 bits.
std::int32_t AccumulateDigit(std::int32_t value, char digit) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 10u +
                                     static_cast<std::uint32_t>(digit - '0'));
}

} // namespace

void CPolynomial::Parse(const char* text) {
    // Terms are stored as they are read, so a failure midway leaves the earlier ones in place.
    Clear();
    if (text[0] != '[') FailReading("Ошибка ввода или чтения константы, должен начинаться с '['"_cp);
    if (text[1] == ']') return;
    std::size_t i = 1;
    std::int32_t sign = 1;
    for (;;) {
        if (text[i] == '-') {
            sign = -1;
            ++i;
        } else if (text[i] == '+') {
            sign = 1;
            ++i;
        }
        std::int32_t coefficient = 0;
        while (IsDigit(text[i])) coefficient = AccumulateDigit(coefficient, text[i++]);
        if (text[i] != 'x' && text[i] != ']')
            FailReading("Ошибка ввода или чтения константы, не верный коэфициент"_cp);
        // A bare "[3]" passes the check above and fails here.
        if (text[i] != 'x' || text[i + 1] != '^')
            FailReading("Ошибка ввода или чтения константы, не верно написано \"x^\""_cp);
        i += 2;
        std::int32_t exponent = 0;
        while (IsDigit(text[i])) exponent = AccumulateDigit(exponent, text[i++]);
        if (text[i] != '+' && text[i] != '-' && text[i] != ']')
            FailReading("Ошибка ввода или чтения константы, не верная степень"_cp);
        // Unsigned multiplication avoids signed overflow: "-2147483648" accumulates to the minimum
        // value and stays so when negated.
        auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(sign) *
                                               static_cast<std::uint32_t>(coefficient));
        // Appending needs strictly falling exponents. In "[1x^0+3x^2]" the second term has 2 after
        // 0, so it goes through AddTerm, as do zero values and repeated exponents.
        if (value != 0 && (count_ == 0 || exponent < Exponent(count_ - 1))) {
            Append(exponent, value); // behind the last term: the same place AddTerm finds
        } else {
            AddTerm(exponent, value);
        }
        if (text[i] == ']') return;
    }
}
