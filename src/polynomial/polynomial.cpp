#include "polynomial/polynomial.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "foundation/text.h"

namespace {

// 32-bit two's complement arithmetic without undefined behaviour.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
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

[[noreturn]] void Fail(const char* message) { throw CFailure(message); }

// A polynomial holds at most this many terms; past it the operation fails
// with a message instead of exhausting the memory.
constexpr std::int32_t kMaxTerms = 1 << 22;

[[noreturn]] void FailTermLimit() { Fail("Ошибка : многочлен превысил предельное число членов 4194304"_cp); }

void CheckTermCount(std::int32_t count) {
    if (count >= kMaxTerms) FailTermLimit();
}

// Appends terms of a descending list behind tail; the list stays well formed.
struct Builder {
    CTerm* head = nullptr;
    CTerm** tail = &head;
    std::int32_t count = 0;

    void Append(std::int32_t exponent, std::int32_t coefficient) {
        if (coefficient == 0) return;
        CheckTermCount(count);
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
// right terms one by one with AddTerm gives, built in one merge.  The terms
// of left are relinked, not copied; the term limit is checked once the list
// is whole again, so that a failure leaves a well-formed polynomial.
void MergeInto(CPolynomial& left, const CPolynomial& right, bool subtract) {
    CTerm* head = nullptr;
    CTerm** tail = &head;
    std::int32_t count = 0;
    auto link = [&](CTerm* term) {
        term->next = nullptr;
        *tail = term;
        tail = &term->next;
        ++count;
    };
    CTerm* l = left.head;
    const CTerm* r = right.head;
    while (l != nullptr || r != nullptr) {
        if (r == nullptr || (l != nullptr && l->exponent > r->exponent)) {
            CTerm* next = l->next;
            link(l);
            l = next;
            continue;
        }
        std::int32_t c = subtract ? WrapNeg(r->coefficient) : r->coefficient;
        if (l != nullptr && l->exponent == r->exponent) {
            std::int32_t sum = WrapAdd(l->coefficient, c);
            CTerm* next = l->next;
            if (sum == 0) {
                FreeTerm(l);
            } else {
                l->coefficient = sum;
                link(l);
            }
            l = next;
        } else {
            link(NewTerm(nullptr, r->exponent, c));
        }
        r = r->next;
    }
    left.head = head;
    left.count = count;
    if (count > kMaxTerms) FailTermLimit();
}

struct Range {
    std::int64_t low, high;
};

Range ExponentRange(const CPolynomial& p) {
    std::int64_t low = p.head->exponent;
    for (const CTerm* t = p.head; t != nullptr; t = t->next) low = t->exponent;
    return {low, p.head->exponent};
}

// Both operands non-zero.
CPolynomial MultiplyTerms(const CPolynomial& left, const CPolynomial& right) {
    const Range l = ExponentRange(left), r = ExponentRange(right);
    const std::int64_t low = l.low + r.low, high = l.high + r.high;
    const std::int64_t products = static_cast<std::int64_t>(left.count) * right.count;
    Builder out;
    if (low >= INT32_MIN && high <= INT32_MAX) {
        const std::int64_t range = high - low + 1;
        if (range <= std::max<std::int64_t>(1 << 16, 8 * products) && range <= (1 << 24)) {
            // Dense: one accumulator per exponent.
            std::vector<std::uint32_t> acc(static_cast<std::size_t>(range), 0u);
            for (const CTerm* o = right.head; o != nullptr; o = o->next) {
                const std::int64_t base = static_cast<std::int64_t>(o->exponent) - low;
                const auto oc = static_cast<std::uint32_t>(o->coefficient);
                for (const CTerm* t = left.head; t != nullptr; t = t->next) {
                    acc[static_cast<std::size_t>(base + t->exponent)] += static_cast<std::uint32_t>(t->coefficient) * oc;
                }
            }
            for (std::int64_t e = high; e >= low; --e) {
                std::uint32_t c = acc[static_cast<std::size_t>(e - low)];
                if (c != 0) out.Append(static_cast<std::int32_t>(e), static_cast<std::int32_t>(c));
            }
        } else {
            // Sparse: merge the rows (one per term of the shorter operand, each
            // falling in exponent) through a heap, highest exponent first.
            const CPolynomial& rows = left.count <= right.count ? left : right;
            const CPolynomial& other = left.count <= right.count ? right : left;
            struct Cursor {
                std::int64_t exponent;
                const CTerm* row;
                const CTerm* term;
            };
            auto lower = [](const Cursor& a, const Cursor& b) { return a.exponent < b.exponent; };
            std::vector<Cursor> heap;
            heap.reserve(static_cast<std::size_t>(rows.count));
            for (const CTerm* row = rows.head; row != nullptr; row = row->next) {
                heap.push_back({static_cast<std::int64_t>(row->exponent) + other.head->exponent, row, other.head});
            }
            std::make_heap(heap.begin(), heap.end(), lower);
            while (!heap.empty()) {
                const std::int64_t exponent = heap.front().exponent;
                std::uint32_t sum = 0;
                while (!heap.empty() && heap.front().exponent == exponent) {
                    std::pop_heap(heap.begin(), heap.end(), lower);
                    Cursor& c = heap.back();
                    sum += static_cast<std::uint32_t>(c.row->coefficient) * static_cast<std::uint32_t>(c.term->coefficient);
                    c.term = c.term->next;
                    if (c.term == nullptr) {
                        heap.pop_back();
                    } else {
                        c.exponent = static_cast<std::int64_t>(c.row->exponent) + c.term->exponent;
                        std::push_heap(heap.begin(), heap.end(), lower);
                    }
                }
                out.Append(static_cast<std::int32_t>(exponent), static_cast<std::int32_t>(sum));
            }
        }
    } else {
        // Exponent sums wrap around: gather per wrapped exponent, then order.
        std::unordered_map<std::int32_t, std::uint32_t> sums;
        for (const CTerm* o = right.head; o != nullptr; o = o->next) {
            for (const CTerm* t = left.head; t != nullptr; t = t->next) {
                auto [slot, fresh] = sums.emplace(WrapAdd(t->exponent, o->exponent), 0u);
                if (fresh) CheckTermCount(static_cast<std::int32_t>(sums.size() - 1));
                slot->second += static_cast<std::uint32_t>(t->coefficient) * static_cast<std::uint32_t>(o->coefficient);
            }
        }
        std::vector<std::pair<std::int32_t, std::uint32_t>> terms(sums.begin(), sums.end());
        std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [exponent, coefficient] : terms) out.Append(exponent, static_cast<std::int32_t>(coefficient));
    }
    CPolynomial product;
    product.head = out.head;
    product.count = out.count;
    return product;
}

} // namespace

namespace term_storage {

#if defined(__SANITIZE_ADDRESS__)
#define POLYTRAN_PLAIN_TERMS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLYTRAN_PLAIN_TERMS 1
#endif
#endif

#ifdef POLYTRAN_PLAIN_TERMS
// Under the address sanitizer every term is its own allocation, so that a
// term used after it was released is caught.
CTerm* New(CTerm* next, std::int32_t exponent, std::int32_t coefficient) {
    return new CTerm{next, exponent, coefficient};
}

void Free(CTerm* term) { delete term; }
#else
namespace {

// Released terms wait in a free list for reuse; terms are taken from blocks
// allocated 4096 at a time.  The interpreter creates and drops values at
// every element, so this keeps the allocator out of the loop.
struct Pool {
    CTerm* free_list = nullptr;
    std::vector<std::unique_ptr<CTerm[]>> blocks;

    CTerm* Take() {
        if (free_list == nullptr) {
            constexpr std::size_t kBlock = 4096;
            blocks.emplace_back(new CTerm[kBlock]);
            CTerm* block = blocks.back().get();
            for (std::size_t i = 0; i < kBlock; ++i) block[i].next = i + 1 < kBlock ? &block[i + 1] : nullptr;
            free_list = block;
        }
        CTerm* term = free_list;
        free_list = term->next;
        return term;
    }
};

Pool& ThePool() {
    static Pool* pool = new Pool; // lives as long as the process: terms may outlive static objects
    return *pool;
}

} // namespace

CTerm* New(CTerm* next, std::int32_t exponent, std::int32_t coefficient) {
    CTerm* term = ThePool().Take();
    *term = CTerm{next, exponent, coefficient};
    return term;
}

void Free(CTerm* term) {
    Pool& pool = ThePool();
    term->next = pool.free_list;
    pool.free_list = term;
}
#endif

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
    CheckTermCount(count);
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
    if (right.count == 1 && &right != this) {
        AddTerm(right.head->exponent, right.head->coefficient); // one term: the same as the merge
    } else if (&right == this) {
        CPolynomial copy(right);
        MergeInto(*this, copy, false);
    } else {
        MergeInto(*this, right, false);
    }
    return *this;
}

CPolynomial& CPolynomial::operator-=(const CPolynomial& right) {
    if (right.count == 1 && &right != this) {
        AddTerm(right.head->exponent, WrapNeg(right.head->coefficient));
    } else if (&right == this) {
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
    // The product is the sum per exponent of every product term: the same as
    // adding the products one by one with AddTerm, since wrapped addition does
    // not depend on the order.  Only how the sums are gathered differs.
    if (count == 1 && right.count == 1) {
        // One term by one term: the product term in place.
        head->exponent = WrapAdd(head->exponent, right.head->exponent);
        head->coefficient = static_cast<std::int32_t>(static_cast<std::uint32_t>(head->coefficient) *
                                                      static_cast<std::uint32_t>(right.head->coefficient));
        if (head->coefficient == 0) Clear();
        return *this;
    }
    CPolynomial product = MultiplyTerms(*this, right);
    *this = static_cast<CPolynomial&&>(product);
    return *this;
}

namespace {

[[noreturn]] void FailDivision(const CPolynomial& dividend, const CPolynomial& divisor) {
    CText message("Ошибка при делении : "_cp);
    dividend.Print(message);
    message += " / ";
    divisor.Print(message);
    message += " делить на ноль нельзя\n\r "_cp;
    throw CFailure(message);
}

// The quotient's terms come by falling exponent of the remainder; k = E - dE
// wraps only for exponents near the ends of the 32-bit range, where the
// terms are put in place one by one instead.
class QuotientBuilder {
public:
    explicit QuotientBuilder(CPolynomial& quotient) : quotient_(quotient) {}
    void Add(std::int32_t k, std::int32_t q) {
        if (quotient_.head == nullptr || k < tail_->exponent) {
            CheckTermCount(quotient_.count);
            CTerm* term = NewTerm(nullptr, k, q);
            (quotient_.head == nullptr ? quotient_.head : tail_->next) = term;
            tail_ = term;
            ++quotient_.count;
        } else {
            quotient_.AddTerm(k, q); // exponents k never repeat: the tail stays the last term
        }
    }

private:
    CPolynomial& quotient_;
    CTerm* tail_ = nullptr;
};

// Truncating long division, the walk of the remainder's terms by falling
// exponent E: q = (coefficient at E) / dC; when q is not 0, q x^k times the
// divisor (k = E - dE) leaves the remainder and q x^k joins the quotient.
// Every exponent the subtraction touches lies between the divisor's lowest
// exponent and E, so the walk never needs to look above E again.
void Divide(CPolynomial& remainder, const CPolynomial& divisor, CPolynomial& quotient) {
    const std::int32_t dE = divisor.head->exponent;
    const std::int32_t dC = divisor.head->coefficient;
    quotient.Clear();
    if (divisor.count == 1) {
        QuotientBuilder q_out(quotient);
        // One divisor term touches only the term being divided: each term at
        // or above dE gives up q x^k and keeps its truncation remainder.
        CTerm** link = &remainder.head;
        while (*link != nullptr && (*link)->exponent >= dE) {
            CTerm* t = *link;
            const std::int32_t q = TruncDiv(t->coefficient, dC);
            if (q != 0) {
                q_out.Add(WrapSub(t->exponent, dE), q);
                t->coefficient = WrapSub(t->coefficient, static_cast<std::int32_t>(static_cast<std::uint32_t>(q) *
                                                                                   static_cast<std::uint32_t>(dC)));
            }
            if (t->coefficient == 0) {
                *link = t->next;
                FreeTerm(t);
                --remainder.count;
            } else {
                link = &t->next;
            }
        }
        return;
    }
    std::int32_t d_low = dE;
    for (const CTerm* t = divisor.head; t != nullptr; t = t->next) d_low = t->exponent;
    std::int32_t r_low = remainder.head->exponent;
    for (const CTerm* t = remainder.head; t != nullptr; t = t->next) r_low = t->exponent;
    const std::int64_t high = remainder.head->exponent;
    const std::int64_t low = std::min(r_low, d_low);
    const std::int64_t range = high - low + 1;
    quotient.Clear();
    QuotientBuilder q_out(quotient);
    if (high < dE) return; // nothing to divide: the remainder is the dividend
    const std::int64_t sizes = static_cast<std::int64_t>(remainder.count) + divisor.count;
    if (range <= std::max<std::int64_t>(1 << 16, 32 * sizes) && range <= (1 << 24)) {
        // Dense: one accumulator per exponent from low to high.
        std::vector<std::uint32_t> acc(static_cast<std::size_t>(range), 0u);
        for (const CTerm* t = remainder.head; t != nullptr; t = t->next) {
            acc[static_cast<std::size_t>(t->exponent - low)] = static_cast<std::uint32_t>(t->coefficient);
        }
        for (std::int64_t E = high; E >= dE; --E) {
            std::uint32_t c = acc[static_cast<std::size_t>(E - low)];
            if (c == 0) continue;
            std::int32_t q = TruncDiv(static_cast<std::int32_t>(c), dC);
            if (q == 0) continue;
            const std::int64_t shift = E - dE;
            for (const CTerm* t = divisor.head; t != nullptr; t = t->next) {
                acc[static_cast<std::size_t>(t->exponent + shift - low)] -=
                    static_cast<std::uint32_t>(t->coefficient) * static_cast<std::uint32_t>(q);
            }
            q_out.Add(WrapSub(static_cast<std::int32_t>(E), dE), q);
        }
        Builder r;
        for (std::int64_t E = high; E >= low; --E) {
            std::uint32_t c = acc[static_cast<std::size_t>(E - low)];
            if (c != 0) r.Append(static_cast<std::int32_t>(E), static_cast<std::int32_t>(c));
        }
        remainder.Clear();
        remainder.head = r.head;
        remainder.count = r.count;
        return;
    }
    // Sparse: the remainder's terms in an ordered map, highest first.
    std::map<std::int32_t, std::uint32_t, std::greater<std::int32_t>> terms;
    for (const CTerm* t = remainder.head; t != nullptr; t = t->next) {
        terms.emplace(t->exponent, static_cast<std::uint32_t>(t->coefficient));
    }
    auto current = terms.begin();
    while (current != terms.end() && current->first >= dE) {
        const std::int32_t E = current->first;
        std::int32_t q = TruncDiv(static_cast<std::int32_t>(current->second), dC);
        if (q != 0) {
            const std::int64_t shift = static_cast<std::int64_t>(E) - dE;
            for (const CTerm* t = divisor.head; t != nullptr; t = t->next) {
                auto exponent = static_cast<std::int32_t>(t->exponent + shift);
                auto [slot, fresh] = terms.emplace(exponent, 0u);
                if (fresh) CheckTermCount(static_cast<std::int32_t>(terms.size() - 1));
                slot->second -= static_cast<std::uint32_t>(t->coefficient) * static_cast<std::uint32_t>(q);
                if (slot->second == 0) terms.erase(slot);
            }
            q_out.Add(WrapSub(E, dE), q);
        }
        current = terms.upper_bound(E); // the highest exponent below E
    }
    Builder r;
    for (const auto& [exponent, coefficient] : terms) r.Append(exponent, static_cast<std::int32_t>(coefficient));
    remainder.Clear();
    remainder.head = r.head;
    remainder.count = r.count;
}

} // namespace

CPolynomial& CPolynomial::operator/=(const CPolynomial& right) {
    if (head == nullptr) return *this;
    if (right.head == nullptr) FailDivision(*this, right);
    if (&right == this) {
        CPolynomial divisor(right);
        return *this /= divisor;
    }
    CPolynomial remainder(static_cast<CPolynomial&&>(*this));
    Divide(remainder, right, *this);
    return *this;
}

CPolynomial& CPolynomial::operator%=(const CPolynomial& right) {
    if (head == nullptr) return *this;
    if (right.head == nullptr) FailDivision(*this, right);
    if (&right == this) {
        CPolynomial divisor(right);
        return *this %= divisor;
    }
    CPolynomial quotient;
    Divide(*this, right, quotient);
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
// The leading term of left - right is at the highest exponent whose wrapped
// coefficient difference is not 0; found by walking both lists, without
// building the difference.
int CompareValues(const CPolynomial& left, const CPolynomial& right) {
    const CTerm* l = left.head;
    const CTerm* r = right.head;
    while (l != nullptr || r != nullptr) {
        std::int32_t difference;
        if (r == nullptr || (l != nullptr && l->exponent > r->exponent)) {
            difference = l->coefficient;
            l = l->next;
        } else if (l == nullptr || r->exponent > l->exponent) {
            difference = WrapNeg(r->coefficient);
            r = r->next;
        } else {
            difference = WrapSub(l->coefficient, r->coefficient);
            l = l->next;
            r = r->next;
        }
        if (difference != 0) return difference < 0 ? -1 : 1;
    }
    return 0;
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
