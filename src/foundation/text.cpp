#include "foundation/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/cp1251.h"
#include "foundation/dump_file.h"
#include "foundation/failure.h"
#include "foundation/limits.h"
#include "platform/platform.h"

namespace {

char* AllocateBuffer(std::int64_t bytes) {
    void* p = std::malloc(static_cast<std::size_t>(bytes));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<char*>(p);
}

} // namespace

namespace limits {

[[noreturn]] void ThrowTextTooLarge() {
    throw CFailure("CText : текст превысил предельный размер 2147483646 символов \r\n "_cp);
}

[[noreturn]] void ThrowTableTooLarge() {
    throw CFailure("CPtr_Array : таблица превысила предельный размер 2147483646 элементов \r\n "_cp);
}

} // namespace limits

CText::CText() : buffer_(AllocateBuffer(1)), capacity_(0), length_(0), growth_step_(100) {
    buffer_[0] = '\0';
}

CText::CText(const char* s) : CText() {
    std::int32_t n = StringLength(s);
    growth_step_ = 20;
    Assign(s, 0, n);
}

CText::CText(char c) : CText() {
    growth_step_ = 20;
    AssignChar(c);
}

CText::CText(std::int32_t v) : CText() {
    growth_step_ = 20;
    WriteInt(v, 0);
}

CText::CText(std::int32_t n, std::int32_t step) : CText() {
    growth_step_ = step;
    Grow(n);
}

CText::CText(const CText& other) : CText() {
    growth_step_ = 1;
    Assign(other, 0, other.length_);
    growth_step_ = other.growth_step_;
}

CText& CText::operator=(const CText& other) {
    if (this != &other) Assign(other, 0, other.length_);
    return *this;
}

CText::~CText() { std::free(buffer_); }

void CText::Grow(std::int32_t n) {
    if (n < 0) n = 0;
    const std::int64_t needed = static_cast<std::int64_t>(n) + 1;
    if (needed > allocated_ || needed < allocated_ / 4) {
        // realloc keeps the characters; the invariants only need length of them.
        std::int64_t bytes = needed;
        if (needed > allocated_)
            bytes = std::max(needed, std::min(allocated_ + allocated_ / 2, limits::kMaxCapacity + 1));
        if (needed > allocated_ && length_ < allocated_ / 2) {
            // Mostly room, as in a text written out in pieces: only the
            // characters are copied (realloc would copy, and so touch, all).
            char* larger = AllocateBuffer(bytes);
            std::memcpy(larger, buffer_, static_cast<std::size_t>(length_));
            std::free(buffer_);
            buffer_ = larger;
        } else {
            void* p = std::realloc(buffer_, static_cast<std::size_t>(bytes));
            if (p == nullptr) throw std::bad_alloc();
            buffer_ = static_cast<char*>(p);
        }
        allocated_ = bytes;
    }
    capacity_ = n;
    if (length_ > n) length_ = n;
    buffer_[length_] = '\0';
    buffer_[n] = '\0';
}

// Grows when capacity <= test, to new_capacity; both in 64 bits so that a
// text near its limit fails with a message instead of wrapping.
void CText::EnsureRoom(std::int64_t test, std::int64_t new_capacity) {
    if (static_cast<std::int64_t>(capacity_) > test) return;
    if (OutgrowsLimit(test, new_capacity, written_)) limits::ThrowTextTooLarge();
    Grow(static_cast<std::int32_t>(new_capacity));
}

bool CText::SetLength(std::int32_t n) {
    if (n < 0 || n > capacity_) return false;
    length_ = n;
    buffer_[n] = '\0';
    return true;
}

void CText::Assign(const char* s, std::int32_t offset, std::int32_t n) {
    length_ = 0;
    buffer_[0] = '\0';
    if (n < 0) n = 0;
    EnsureRoom(n, static_cast<std::int64_t>(growth_step_) + n);
    std::memmove(buffer_, s + offset, static_cast<std::size_t>(n));
    length_ = n;
    buffer_[length_] = '\0';
}

void CText::Assign(const CText& t, std::int32_t offset, std::int32_t n) {
    if (&t == this) {
        // Assigning a stretch of itself: move it to the front.
        if (n < 0) n = 0;
        std::memmove(buffer_, buffer_ + offset, static_cast<std::size_t>(n));
        length_ = n;
        buffer_[length_] = '\0';
        return;
    }
    Assign(t.buffer_, offset, n);
}

void CText::AssignChar(char c) {
    length_ = 0;
    buffer_[0] = '\0';
    EnsureRoom(1, growth_step_);
    buffer_[0] = c;
    length_ = 1;
    buffer_[1] = '\0';
}

void CText::AppendGrowing(const char* s, std::int32_t offset, std::int32_t n) {
    if (n <= 0) return;
    std::int64_t needed = static_cast<std::int64_t>(length_) + n;
    if (static_cast<std::int64_t>(capacity_) <= needed) {
        // The source may be this text's own buffer: note its offset first.
        bool own = s >= buffer_ && s <= buffer_ + capacity_;
        std::ptrdiff_t own_offset = own ? s - buffer_ : 0;
        EnsureRoom(needed, static_cast<std::int64_t>(growth_step_) + capacity_ + n);
        if (own) s = buffer_ + own_offset;
    }
    std::memmove(buffer_ + length_, s + offset, static_cast<std::size_t>(n));
    length_ += n;
    buffer_[length_] = '\0';
}

void CText::Append(const CText& t, std::int32_t offset, std::int32_t n) {
    if (&t == this) {
        CText copy(t);
        Append(copy.buffer_, offset, n);
        return;
    }
    Append(t.buffer_, offset, n);
}

void CText::AppendReversed(const char* s, std::int32_t n) {
    if (n <= 0) return;
    std::int64_t needed = static_cast<std::int64_t>(length_) + n;
    EnsureRoom(needed, static_cast<std::int64_t>(growth_step_) + capacity_ + n);
    char* out = buffer_ + length_;
    std::int32_t i = n;
    // Eight bytes at a time, their order turned around with a byte swap.
    for (; i >= 8; i -= 8, out += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i - 8, 8);
        word = __builtin_bswap64(word);
        std::memcpy(out, &word, 8);
    }
    while (i > 0) *out++ = s[--i];
    length_ += n;
    buffer_[length_] = '\0';
}

void CText::AppendCharGrowing(char c) {
    EnsureRoom(static_cast<std::int64_t>(length_) + 1,
               static_cast<std::int64_t>(growth_step_) + capacity_ + 1);
    buffer_[length_] = c;
    ++length_;
    buffer_[length_] = '\0';
}

CText& CText::AppendSelf() {
    Append(*this, 0, length_);
    return *this;
}

void CText::WriteInt(std::int32_t v, std::int32_t p) {
    if (p < 0) p = 0;
    if (p > length_) p = length_;
    length_ = p;
    buffer_[length_] = '\0';
    if (capacity_ <= p + 25)
        EnsureRoom(static_cast<std::int64_t>(p) + 25, static_cast<std::int64_t>(growth_step_) + p + 25);
    length_ = static_cast<std::int32_t>(WriteDecimal(buffer_ + length_, v) - buffer_);
    buffer_[length_] = '\0';
}

std::int32_t CText::FindChar(std::int32_t start, std::int32_t count, char c) const {
    const void* hit = std::memchr(buffer_ + start, c, static_cast<std::size_t>(count < 0 ? 0 : count));
    return hit == nullptr ? -1 : static_cast<std::int32_t>(static_cast<const char*>(hit) - (buffer_ + start));
}

std::int32_t CText::FindAnyOf(const CText& set) const {
    for (std::int32_t s = 0; s < set.length_; ++s) {
        std::int32_t i = FindChar(0, length_, set.buffer_[s]);
        if (i >= 0) return i;
    }
    return -1;
}

void CText::Reverse(std::int32_t p) {
    if (length_ - p < 2) return;
    for (std::int32_t i = p, j = length_ - 1; i < j; ++i, --j) {
        char t = buffer_[i];
        buffer_[i] = buffer_[j];
        buffer_[j] = t;
    }
}

int CText::Compare(const CText& a, const CText& b) {
    std::int32_t i = 0;
    while (i < a.length_ && i < b.length_ && a.buffer_[i] == b.buffer_[i]) ++i;
    // Characters compare as signed 8-bit values.
    auto ca = static_cast<signed char>(a.buffer_[i]);
    auto cb = static_cast<signed char>(b.buffer_[i]);
    if (ca < cb) return -1;
    return ca == cb ? 0 : 1;
}

CText operator+(const CText& left, const CText& right) {
    CText result(left);
    result += right;
    return CText(result);
}

char* CText::ToCodePage866() {
    for (std::int32_t i = 0; i < length_; ++i) {
        auto b = static_cast<unsigned char>(buffer_[i]);
        if (b >= 0xC0 && b <= 0xEF) {
            b = static_cast<unsigned char>(b - 0x40);
        } else if (b >= 0xF0) {
            b = static_cast<unsigned char>(b - 0x10);
        } else if (b == 0xA8) {
            b = 0xF0;
        } else if (b == 0xB8) {
            b = 0xF1;
        }
        buffer_[i] = static_cast<char>(b);
    }
    return buffer_;
}

namespace {

// The characters that a file name on this platform cannot hold: on Windows
// "/*?\"<>|" (folders are separated by backslashes), on POSIX the same
// without "/", which separates folders there as the backslash does.
bool HasRefusedCharacter(const CText& name) {
    return name.FindAnyOf(CText(platform::RefusedNameCharacters())) >= 0;
}

} // namespace

bool CText::RefusesSlash(const CText& name) {
    return std::strchr(platform::RefusedNameCharacters(), '/') != nullptr &&
           name.FindChar(0, name.Length(), '/') >= 0;
}

bool CText::LoadFromFile(const CText& name, bool binary) {
    if (HasRefusedCharacter(name)) return false;
    SetLength(0);
    CText path(1024, 10);
    // A name with a drive letter, one beginning with a dot and an absolute
    // POSIX name (beginning with "/", which Windows refuses) are used as given.
    bool begins_with_dot = name.length_ > 0 && name.buffer_[0] == '.';
    bool absolute = name.length_ > 0 && name.buffer_[0] == '/';
    if (!begins_with_dot && !absolute && name.FindChar(0, name.length_, ':') < 0) path += ".\\";
    path += name;
    std::FILE* file = platform::OpenFile(path.buffer_, binary ? "rb" : "r");
    if (file == nullptr) return false;
    std::uint64_t size = 0;
    // A file that a 32-bit text cannot hold is refused rather than truncated.
    if (!platform::FileSize(file, path.buffer_, size) ||
        size + 10 > static_cast<std::uint64_t>(limits::kMaxCapacity)) {
        std::fclose(file);
        return false;
    }
    Grow(static_cast<std::int32_t>(size + 10));
    std::size_t got = std::fread(buffer_, 1, static_cast<std::size_t>(size), file);
    std::fclose(file);
    length_ = static_cast<std::int32_t>(got);
    buffer_[length_] = '\0';
    return true;
}

// Replacing writes go through a CDump_File: whole or not at all, failures
// reported once.  Appending (which the system's own files never do) adds to
// the file in place, every write and the close checked.
bool CText::SaveToFile(const CText& name, bool append, bool binary) const {
    if (HasRefusedCharacter(name)) return false;
    if (!append) {
        CDump_File file;
        return file.Open(name.buffer_, binary) && file.Write(*this) && file.Commit();
    }
    std::FILE* file = platform::OpenFile(name.buffer_, binary ? "ab" : "a");
    if (file == nullptr) return false;
    bool written =
        std::fwrite(buffer_, 1, static_cast<std::size_t>(length_), file) == static_cast<std::size_t>(length_);
    return std::fclose(file) == 0 && written;
}

platform::CBlock CText::TakeBuffer() {
    return platform::CBlock(std::exchange(buffer_, nullptr), static_cast<std::size_t>(allocated_));
}

void CText::AdoptBuffer(platform::CBlock block) { buffer_ = block.Release(); }
