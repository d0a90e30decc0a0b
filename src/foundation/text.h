// CText: the system's own growable, zero-terminated 8-bit text.
//
// Growth is linear by a per-object growth step; the capacities after every
// operation are part of the observable behaviour (dumps are built in one or
// two allocations when the step is large).  A text may hold zero bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/limits.h"

namespace platform {
class CBlock;
}

namespace text_digits {

// "00" to "99": two decimal digits at a time.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text{} {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
inline constexpr DigitPairs kDigitPairs{};
inline constexpr std::uint32_t kPowers[10] = {1u,      10u,      100u,      1000u,      10000u,
                                              100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

} // namespace text_digits

class CText {
public:
    CText();                        // empty, capacity 0, step 100
    CText(const char* s);           // capacity length + 20, step 20
    explicit CText(char c);         // capacity 20, step 20
    explicit CText(std::int32_t v); // decimal form, capacity 45, step 20
    CText(std::int32_t capacity, std::int32_t growth_step);
    CText(const CText& other);            // capacity length + 1, same step
    CText& operator=(const CText& other); // keeps its own growth step
    ~CText();

    // The characters (zero-terminated), their count, the room for them and
    // the step by which the room grows.
    const char* Data() const { return buffer_; }
    std::int32_t Length() const { return length_; }
    std::int32_t Capacity() const { return capacity_; }
    std::int32_t GrowthStep() const { return growth_step_; }
    void SetGrowthStep(std::int32_t step) { growth_step_ = step; }

    void Grow(std::int32_t n);
    bool SetLength(std::int32_t n);

    void Assign(const char* s, std::int32_t offset, std::int32_t n);
    void Assign(const CText& t, std::int32_t offset, std::int32_t n);
    void AssignChar(char c);
    // Inline while the piece fits in the capacity (the dumps and the log
    // append millions of short pieces); growing is done out of line.
    void Append(const char* s, std::int32_t offset, std::int32_t n) {
        if (n > 0 && capacity_ - length_ > n) {
            std::memmove(buffer_ + length_, s + offset, static_cast<std::size_t>(n));
            length_ += n;
            buffer_[length_] = '\0';
        } else {
            AppendGrowing(s, offset, n);
        }
    }
    void Append(const CText& t, std::int32_t offset, std::int32_t n);
    void AppendChar(char c) {
        if (capacity_ > length_ + 1) {
            buffer_[length_] = c;
            ++length_;
            buffer_[length_] = '\0';
        } else {
            AppendCharGrowing(c);
        }
    }
    // Appends the n characters of s in reverse order (grows like Append).
    void AppendReversed(const char* s, std::int32_t n);
    void AppendInt(std::int32_t v) {
        // WriteInt at the end, inline while the room for any number is there.
        if (capacity_ > length_ + 25) {
            length_ = static_cast<std::int32_t>(WriteDecimal(buffer_ + length_, v) - buffer_);
            buffer_[length_] = '\0';
        } else {
            WriteInt(v, length_);
        }
    }

    // Inline, so that a literal's length is known where it is appended.
    CText& operator+=(const CText& t) {
        if (&t == this) return AppendSelf();
        Append(t.buffer_, 0, t.length_);
        return *this;
    }
    CText& operator+=(const char* s) {
        Append(s, 0, StringLength(s));
        return *this;
    }
    CText& operator+=(char c) {
        AppendChar(c);
        return *this;
    }
    CText& operator+=(std::int32_t v) {
        AppendInt(v);
        return *this;
    }

    void WriteInt(std::int32_t v, std::int32_t p);
    // Writes the decimal form of v (at most 11 characters) at out and returns
    // the end; for building a line in a local buffer before one Append.
    static char* WriteDecimal(char* out, std::int32_t v) {
        // The magnitude in unsigned arithmetic, so the most negative value
        // keeps all its digits; they are written from the last one backwards,
        // four and two at a time, into their places.
        std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        if (v < 0) *out++ = '-';
        if (magnitude < 10u) {
            *out = static_cast<char>('0' + magnitude);
            return out + 1;
        }
        char* const end = out + DecimalDigits(magnitude);
        char* d = end;
        while (magnitude >= 10000u) {
            const std::uint32_t four = magnitude % 10000u;
            magnitude /= 10000u;
            d -= 4;
            std::memcpy(d, text_digits::kDigitPairs.text + 2 * (four / 100u), 2);
            std::memcpy(d + 2, text_digits::kDigitPairs.text + 2 * (four % 100u), 2);
        }
        if (magnitude >= 100u) {
            const std::uint32_t pair = magnitude % 100u;
            magnitude /= 100u;
            d -= 2;
            std::memcpy(d, text_digits::kDigitPairs.text + 2 * pair, 2);
        }
        if (magnitude >= 10u) {
            std::memcpy(d - 2, text_digits::kDigitPairs.text + 2 * magnitude, 2);
        } else {
            d[-1] = static_cast<char>('0' + magnitude);
        }
        return end;
    }
    // The characters of v's decimal form, its sign included.
    static std::int32_t DecimalLength(std::int32_t v) {
        if (static_cast<std::uint32_t>(v) < 10u) return 1;
        const std::uint32_t magnitude =
            v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        return (v < 0 ? 1 : 0) + DecimalDigits(magnitude);
    }
    // The number of decimal digits of m, 1 to 10, for m above 0 (0 gives 0).
    static std::int32_t DecimalDigits(std::uint32_t m) {
        // From the bit length: 1233 / 4096 is just above log10(2), so t is
        // the digit count or one more, which the power of ten tells apart.
        const auto bits = static_cast<std::uint32_t>(32 - __builtin_clz(m | 1u));
        const std::uint32_t t = (bits * 1233u) >> 12;
        return static_cast<std::int32_t>(t + 1u - (m < text_digits::kPowers[t] ? 1u : 0u));
    }
    std::int32_t FindChar(std::int32_t start, std::int32_t count, char c) const;
    std::int32_t FindAnyOf(const CText& set) const;
    void Reverse(std::int32_t p);

    static int Compare(const CText& a, const CText& b);
    bool operator==(const CText& other) const { return Compare(*this, other) == 0; }

    char CharAt(std::int32_t i) const { return buffer_[i]; }
    char* PointerAt(std::int32_t i) { return buffer_ + i; }
    const char* PointerAt(std::int32_t i) const { return buffer_ + i; }

    // In place, code page 1251 to code page 866; returns the buffer.
    char* ToCodePage866();

    static std::int32_t StringLength(const char* s) {
        const std::size_t n = std::strlen(s);
        if (n > static_cast<std::size_t>(limits::kMaxCapacity)) limits::ThrowTextTooLarge();
        return static_cast<std::int32_t>(n);
    }

    // File operations (the platform layer does the opening).
    bool LoadFromFile(const CText& name, bool binary);
    bool SaveToFile(const CText& name, bool append, bool binary) const;
    // True when this platform refuses the file name for a "/" in it (Windows,
    // where folders are separated by backslashes only).
    static bool RefusesSlash(const CText& name);

    // A text written out in pieces (a long log streamed to its file): the
    // characters so far leave the buffer, and the room beyond them stays, but
    // they still count for the size limit, so that the text fails at the very
    // point where the same text built whole would.  DropWritten forgets them.
    void MarkWritten() {
        written_ += length_;
        capacity_ -= length_;
        length_ = 0;
        buffer_[0] = '\0';
    }
    // The same for the first n characters only (0 <= n <= length): the rest
    // moves to the front of the buffer, unless moved says that it is there
    // already (another buffer of as many bytes took this one's place).
    void MarkWritten(std::int32_t n, bool moved = false) {
        written_ += n;
        capacity_ -= n;
        length_ -= n;
        if (!moved) std::memmove(buffer_, buffer_ + n, static_cast<std::size_t>(length_) + 1);
    }
    // Bytes the buffer really has (from std::malloc).
    std::int64_t Allocated() const { return allocated_; }
    // The buffer handed out whole, to be written by someone who gives back
    // another of as many bytes with AdoptBuffer; until then the text has none.
    platform::CBlock TakeBuffer();
    // Takes block, of the room the taken buffer had, as the text's buffer.
    void AdoptBuffer(platform::CBlock block);
    void DropWritten() { written_ = 0; }
    std::int64_t Written() const { return written_; }
    // Whether growing to new_capacity, when the capacity is at most test,
    // takes a text with written characters before it past the size limit.
    static bool OutgrowsLimit(std::int64_t test, std::int64_t new_capacity, std::int64_t written) {
        return new_capacity + written > limits::kMaxCapacity || test + written >= limits::kMaxCapacity;
    }

private:
    char* buffer_;          // capacity + 1 bytes, never null
    std::int32_t capacity_; // characters the buffer holds without growing
    std::int32_t length_;   // characters in the text
    std::int32_t growth_step_;
    std::int64_t written_ = 0; // characters marked written, before the buffer's first
    // Bytes the buffer really has: at least capacity + 1.  Capacities grow by
    // the growth step as the rules say, but the memory behind them grows by
    // half at least, so that a text of gigabytes is not copied over and over
    // by an allocator whose realloc copies.
    std::int64_t allocated_ = 1;
    void AppendCharGrowing(char c);
    CText& AppendSelf(); // appends a copy of itself
    void AppendGrowing(const char* s, std::int32_t offset, std::int32_t n);
    void EnsureRoom(std::int64_t needed_capacity_test, std::int64_t new_capacity);
};

CText operator+(const CText& left, const CText& right);

// CText_Measure: a text that is only counted.  Given the same appends and the
// same pieces marked written as a CText with the same growth step (from
// empty, capacity 0), it has the same capacity and length after each, and it
// fails with the same size-limit failure at the same append, without a
// character stored: a log that is printed elsewhere, or not at all, still
// fails where the whole text would.
class CText_Measure {
public:
    explicit CText_Measure(std::int32_t growth_step = 100) : growth_step_(growth_step) {}

    void Append(std::int32_t n) {
        if (n <= 0) return;
        if (capacity_ - length_ <= n) {
            EnsureRoom(static_cast<std::int64_t>(length_) + n,
                       static_cast<std::int64_t>(growth_step_) + capacity_ + n);
        }
        length_ += n;
    }
    void AppendChar() {
        if (capacity_ <= length_ + 1) {
            EnsureRoom(static_cast<std::int64_t>(length_) + 1,
                       static_cast<std::int64_t>(growth_step_) + capacity_ + 1);
        }
        ++length_;
    }
    void MarkWritten(std::int32_t n) {
        written_ += n;
        capacity_ -= n;
        length_ -= n;
    }

    std::int32_t Capacity() const { return capacity_; }
    std::int32_t Length() const { return length_; }
    std::int64_t Written() const { return written_; }

private:
    std::int32_t growth_step_;
    std::int32_t capacity_ = 0;
    std::int32_t length_ = 0;
    std::int64_t written_ = 0;

    // CText::EnsureRoom, on the figures alone.
    void EnsureRoom(std::int64_t test, std::int64_t new_capacity) {
        if (static_cast<std::int64_t>(capacity_) > test) return;
        if (CText::OutgrowsLimit(test, new_capacity, written_)) limits::ThrowTextTooLarge();
        capacity_ = static_cast<std::int32_t>(new_capacity);
    }
};
