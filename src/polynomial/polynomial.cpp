#include "polynomial/polynomial.h"

#include <algorithm>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/text.h"

namespace {

// 32-bit two's complement arithmetic without undefined behaviour.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t WrapNeg(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }
// Truncating quotient; the most negative value divided by -1 stays itself.
std::int32_t TruncDiv(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(a) / b));
}

CTerm* NewTerm(CTerm* next, std::int32_t exponent, std::int32_t coefficient) {
    return term_storage::New(next, exponent, coefficient);
}

void FreeTerm(CTerm* term) { term_storage::Free(term); }

[[noreturn]] void Fail(const char* message) { throw CText(message).Duplicate(); }

// Appends terms of a descending list behind tail; the list stays well formed.
struct Builder {
    CTerm* head = nullptr;
    CTerm** tail = &head;
    std::int32_t count = 0;

    void Append(std::int32_t exponent, std::int32_t coefficient) {
        if (coefficient == 0) return;
        *tail = NewTerm(nullptr, exponent, coefficient);
        tail = &(*tail)->next;
        ++count;
    }
};

void FreeList(CTerm* term) {
    while (term != nullptr) {
        CTerm* next = term->next;
        FreeTerm(term);
        term = next;
    }
}

// left + sign * right, both lists descending; the result is what adding the
// right terms one by one with AddTerm gives, built in one merge.
void MergeInto(CPolynomial& left, const CPolynomial& right, bool subtract) {
    Builder out;
    CTerm* l = left.head;
    const CTerm* r = right.head;
    while (l != nullptr || r != nullptr) {
        if (r == nullptr || (l != nullptr && l->exponent > r->exponent)) {
            CTerm* next = l->next;
            l->next = nullptr;
            *out.tail = l;
            out.tail = &l->next;
            ++out.count;
            l = next;
        } else {
            std::int32_t c = subtract ? WrapNeg(r->coefficient) : r->coefficient;
            if (l != nullptr && l->exponent == r->exponent) {
                std::int32_t sum = WrapAdd(l->coefficient, c);
                CTerm* next = l->next;
                if (sum == 0) {
                    FreeTerm(l);
                } else {
                    l->coefficient = sum;
                    l->next = nullptr;
                    *out.tail = l;
                    out.tail = &l->next;
                    ++out.count;
                }
                l = next;
            } else {
                out.Append(r->exponent, c);
            }
            r = r->next;
        }
    }
    left.head = out.head;
    left.count = out.count;
}

} // namespace

namespace term_storage {

CTerm* New(CTerm* next, std::int32_t exponent, std::int32_t coefficient) {
    return new CTerm{next, exponent, coefficient};
}

void Free(CTerm* term) { delete term; }

} // namespace term_storage

CPolynomial::CPolynomial(const CPolynomial& other) {
    Builder out;
    for (const CTerm* t = other.head; t != nullptr; t = t->next) out.Append(t->exponent, t->coefficient);
    head = out.head;
    count = out.count;
}

CPolynomial::CPolynomial(CPolynomial&& other) noexcept : head(other.head), count(other.count) {
    other.head = nullptr;
    other.count = 0;
}

CPolynomial& CPolynomial::operator=(const CPolynomial& other) {
    if (this != &other) {
        CPolynomial copy(other);
        *this = static_cast<CPolynomial&&>(copy);
    }
    return *this;
}

CPolynomial& CPolynomial::operator=(CPolynomial&& other) noexcept {
    if (this != &other) {
        FreeList(head);
        head = other.head;
        count = other.count;
        other.head = nullptr;
        other.count = 0;
    }
    return *this;
}

CPolynomial::~CPolynomial() { FreeList(head); }

void CPolynomial::AddTerm(std::int32_t exponent, std::int32_t coefficient) {
    if (coefficient == 0) return;
    CTerm** link = &head;
    while (*link != nullptr && (*link)->exponent > exponent) link = &(*link)->next;
    CTerm* t = *link;
    if (t != nullptr && t->exponent == exponent) {
        t->coefficient = WrapAdd(t->coefficient, coefficient);
        if (t->coefficient == 0) DeleteTerm(t);
        return;
    }
    *link = NewTerm(t, exponent, coefficient);
    ++count;
}

void CPolynomial::DeleteTerm(CTerm* term) {
    if (term == nullptr) return;
    if (count == 0) Fail("Ошибка удоления многочлена"_cp);
    if (term == head) {
        head = term->next;
    } else {
        CTerm* t = head;
        std::int32_t steps = 0;
        while (t != nullptr && t->next != term && steps < count - 1) {
            t = t->next;
            ++steps;
        }
        if (t == nullptr || t->next != term) Fail("Ошибка удоления многочлена"_cp);
        t->next = term->next;
    }
    FreeTerm(term);
    --count;
}

void CPolynomial::Clear() {
    FreeList(head);
    head = nullptr;
    count = 0;
}

CPolynomial& CPolynomial::operator+=(const CPolynomial& right) {
    if (&right == this) {
        CPolynomial copy(right);
        MergeInto(*this, copy, false);
    } else {
        MergeInto(*this, right, false);
    }
    return *this;
}

CPolynomial& CPolynomial::operator-=(const CPolynomial& right) {
    if (&right == this) {
        Clear(); // every coefficient minus itself is 0
    } else {
        MergeInto(*this, right, true);
    }
    return *this;
}

CPolynomial& CPolynomial::operator*=(const CPolynomial& right) {
    if (head == nullptr || right.head == nullptr) {
        Clear();
        return *this;
    }
    // Every product term, then the sum per exponent: the same as adding the
    // products one by one, since wrapped addition does not depend on order.
    std::vector<CTerm> products;
    products.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(right.count));
    for (const CTerm* o = right.head; o != nullptr; o = o->next) {
        for (const CTerm* l = head; l != nullptr; l = l->next) {
            products.push_back(CTerm{nullptr, WrapAdd(l->exponent, o->exponent), WrapMul(l->coefficient, o->coefficient)});
        }
    }
    std::sort(products.begin(), products.end(),
              [](const CTerm& a, const CTerm& b) { return a.exponent > b.exponent; });
    Clear();
    Builder out;
    for (std::size_t i = 0; i < products.size();) {
        std::int32_t exponent = products[i].exponent;
        std::int32_t sum = 0;
        for (; i < products.size() && products[i].exponent == exponent; ++i) sum = WrapAdd(sum, products[i].coefficient);
        out.Append(exponent, sum);
    }
    head = out.head;
    count = out.count;
    return *this;
}

namespace {

[[noreturn]] void FailDivision(const CPolynomial& dividend, const CPolynomial& divisor) {
    CText message("Ошибка при делении : "_cp);
    dividend.Print(message);
    message += " / ";
    divisor.Print(message);
    message += " делить на ноль нельзя\n\r "_cp;
    throw message.Duplicate();
}

// Truncating division: the quotient goes into quotient, the remainder stays in remainder.
void Divide(CPolynomial& remainder, const CPolynomial& divisor, CPolynomial& quotient) {
    const std::int32_t dE = divisor.head->exponent;
    const std::int32_t dC = divisor.head->coefficient;
    Builder q; // exponents of the quotient strictly decrease: append in order
    CPolynomial step;
    const CTerm* current = remainder.head;
    while (current != nullptr && current->exponent >= dE) {
        const std::int32_t E = current->exponent;
        const std::int32_t k = WrapSub(E, dE);
        const std::int32_t c = TruncDiv(current->coefficient, dC);
        if (c != 0) {
            // remainder -= c x^k * divisor
            Builder product;
            for (const CTerm* t = divisor.head; t != nullptr; t = t->next) {
                product.Append(WrapAdd(t->exponent, k), WrapMul(t->coefficient, c));
            }
            step.head = product.head;
            step.count = product.count;
            // Exponent wrap-around can break the order; sort the product back.
            bool ordered = true;
            for (const CTerm* t = step.head; t != nullptr && t->next != nullptr; t = t->next) {
                if (t->exponent <= t->next->exponent) ordered = false;
            }
            if (!ordered) {
                CPolynomial sorted;
                for (const CTerm* t = step.head; t != nullptr; t = t->next) sorted.AddTerm(t->exponent, t->coefficient);
                step = static_cast<CPolynomial&&>(sorted);
            }
            remainder -= step;
            step.Clear();
            q.Append(k, c);
        }
        current = remainder.head;
        while (current != nullptr && current->exponent >= E) current = current->next;
    }
    quotient.Clear();
    quotient.head = q.head;
    quotient.count = q.count;
}

} // namespace

CPolynomial& CPolynomial::operator/=(const CPolynomial& right) {
    if (head == nullptr) return *this;
    if (right.head == nullptr) FailDivision(*this, right);
    CPolynomial divisor(right);
    CPolynomial remainder(static_cast<CPolynomial&&>(*this));
    Divide(remainder, divisor, *this);
    return *this;
}

CPolynomial& CPolynomial::operator%=(const CPolynomial& right) {
    if (head == nullptr) return *this;
    if (right.head == nullptr) FailDivision(*this, right);
    CPolynomial divisor(right);
    CPolynomial quotient;
    Divide(*this, divisor, quotient);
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

namespace {

// Sign of the leading coefficient of left - right: -1, 0 (equal) or 1.
int CompareValues(const CPolynomial& left, const CPolynomial& right) {
    CPolynomial d = left - right;
    if (d.head == nullptr) return 0;
    return d.head->coefficient < 0 ? -1 : 1;
}

} // namespace

bool operator==(const CPolynomial& left, const CPolynomial& right) { return CompareValues(left, right) == 0; }
bool operator!=(const CPolynomial& left, const CPolynomial& right) { return CompareValues(left, right) != 0; }
bool operator<(const CPolynomial& left, const CPolynomial& right) { return CompareValues(left, right) < 0; }
bool operator<=(const CPolynomial& left, const CPolynomial& right) { return CompareValues(left, right) <= 0; }
bool operator>(const CPolynomial& left, const CPolynomial& right) { return !(left <= right); }
bool operator>=(const CPolynomial& left, const CPolynomial& right) { return !(left < right); }

bool CPolynomial::SameDegree(const CPolynomial& other) const {
    if (head == nullptr || other.head == nullptr) return head == nullptr && other.head == nullptr;
    return head->exponent == other.head->exponent;
}
