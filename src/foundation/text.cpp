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

CText::CText() : buffer(AllocateBuffer(1)), capacity(0), length(0), growth_step(100) { buffer[0] = '\0'; }

CText::CText(const char* s) : CText() {
    std::int32_t n = StringLength(s);
    growth_step = 20;
    Assign(s, 0, n);
}

CText::CText(char c) : CText() {
    growth_step = 20;
    AssignChar(c);
}

CText::CText(std::int32_t v) : CText() {
    growth_step = 20;
    WriteInt(v, 0);
}

CText::CText(std::int32_t n, std::int32_t step) : CText() {
    growth_step = step;
    Grow(n);
}

CText::CText(const CText& other) : CText() {
    growth_step = 1;
    Assign(other, 0, other.length);
    growth_step = other.growth_step;
}

CText& CText::operator=(const CText& other) {
    if (this != &other) Assign(other, 0, other.length);
    return *this;
}

CText::~CText() { std::free(buffer); }

void CText::Grow(std::int32_t n) {
    if (n < 0) n = 0;
    const std::int64_t needed = static_cast<std::int64_t>(n) + 1;
    if (needed > allocated_ || needed < allocated_ / 4) {
        // realloc keeps the characters; the invariants only need length of them.
        std::int64_t bytes = needed;
        if (needed > allocated_)
            bytes = std::max(needed, std::min(allocated_ + allocated_ / 2, limits::kMaxCapacity + 1));
        if (needed > allocated_ && length < allocated_ / 2) {
            // Mostly room, as in a text written out in pieces: only the
            // characters are copied (realloc would copy, and so touch, all).
            char* larger = AllocateBuffer(bytes);
            std::memcpy(larger, buffer, static_cast<std::size_t>(length));
            std::free(buffer);
            buffer = larger;
        } else {
            void* p = std::realloc(buffer, static_cast<std::size_t>(bytes));
            if (p == nullptr) throw std::bad_alloc();
            buffer = static_cast<char*>(p);
        }
        allocated_ = bytes;
    }
    capacity = n;
    if (length > n) length = n;
    buffer[length] = '\0';
    buffer[n] = '\0';
}

// Grows when capacity <= test, to new_capacity; both in 64 bits so that a
// text near its limit fails with a message instead of wrapping.
void CText::EnsureRoom(std::int64_t test, std::int64_t new_capacity) {
    if (static_cast<std::int64_t>(capacity) > test) return;
    if (OutgrowsLimit(test, new_capacity, written_)) limits::ThrowTextTooLarge();
    Grow(static_cast<std::int32_t>(new_capacity));
}

bool CText::SetLength(std::int32_t n) {
    if (n < 0 || n > capacity) return false;
    length = n;
    buffer[n] = '\0';
    return true;
}

void CText::Assign(const char* s, std::int32_t offset, std::int32_t n) {
    length = 0;
    buffer[0] = '\0';
    if (n < 0) n = 0;
    EnsureRoom(n, static_cast<std::int64_t>(growth_step) + n);
    std::memmove(buffer, s + offset, static_cast<std::size_t>(n));
    length = n;
    buffer[length] = '\0';
}

void CText::Assign(const CText& t, std::int32_t offset, std::int32_t n) {
    if (&t == this) {
        // Assigning a stretch of itself: move it to the front.
        if (n < 0) n = 0;
        std::memmove(buffer, buffer + offset, static_cast<std::size_t>(n));
        length = n;
        buffer[length] = '\0';
        return;
    }
    Assign(t.buffer, offset, n);
}

void CText::AssignChar(char c) {
    length = 0;
    buffer[0] = '\0';
    EnsureRoom(1, growth_step);
    buffer[0] = c;
    length = 1;
    buffer[1] = '\0';
}

void CText::AppendGrowing(const char* s, std::int32_t offset, std::int32_t n) {
    if (n <= 0) return;
    std::int64_t needed = static_cast<std::int64_t>(length) + n;
    if (static_cast<std::int64_t>(capacity) <= needed) {
        // The source may be this text's own buffer: note its offset first.
        bool own = s >= buffer && s <= buffer + capacity;
        std::ptrdiff_t own_offset = own ? s - buffer : 0;
        EnsureRoom(needed, static_cast<std::int64_t>(growth_step) + capacity + n);
        if (own) s = buffer + own_offset;
    }
    std::memmove(buffer + length, s + offset, static_cast<std::size_t>(n));
    length += n;
    buffer[length] = '\0';
}

void CText::Append(const CText& t, std::int32_t offset, std::int32_t n) {
    if (&t == this) {
        CText copy(t);
        Append(copy.buffer, offset, n);
        return;
    }
    Append(t.buffer, offset, n);
}

void CText::AppendReversed(const char* s, std::int32_t n) {
    if (n <= 0) return;
    std::int64_t needed = static_cast<std::int64_t>(length) + n;
    EnsureRoom(needed, static_cast<std::int64_t>(growth_step) + capacity + n);
    char* out = buffer + length;
    std::int32_t i = n;
    // Eight bytes at a time, their order turned around with a byte swap.
    for (; i >= 8; i -= 8, out += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i - 8, 8);
        word = __builtin_bswap64(word);
        std::memcpy(out, &word, 8);
    }
    while (i > 0) *out++ = s[--i];
    length += n;
    buffer[length] = '\0';
}

void CText::AppendCharGrowing(char c) {
    EnsureRoom(static_cast<std::int64_t>(length) + 1, static_cast<std::int64_t>(growth_step) + capacity + 1);
    buffer[length] = c;
    ++length;
    buffer[length] = '\0';
}

CText& CText::AppendSelf() {
    Append(*this, 0, length);
    return *this;
}

void CText::WriteInt(std::int32_t v, std::int32_t p) {
    if (p < 0) p = 0;
    if (p > length) p = length;
    length = p;
    buffer[length] = '\0';
    if (capacity <= p + 25)
        EnsureRoom(static_cast<std::int64_t>(p) + 25, static_cast<std::int64_t>(growth_step) + p + 25);
    length = static_cast<std::int32_t>(WriteDecimal(buffer + length, v) - buffer);
    buffer[length] = '\0';
}

std::int32_t CText::FindChar(std::int32_t start, std::int32_t count, char c) const {
    const void* hit = std::memchr(buffer + start, c, static_cast<std::size_t>(count < 0 ? 0 : count));
    return hit == nullptr ? -1 : static_cast<std::int32_t>(static_cast<const char*>(hit) - (buffer + start));
}

std::int32_t CText::FindAnyOf(const CText& set) const {
    for (std::int32_t s = 0; s < set.length; ++s) {
        std::int32_t i = FindChar(0, length, set.buffer[s]);
        if (i >= 0) return i;
    }
    return -1;
}

void CText::Reverse(std::int32_t p) {
    if (length - p < 2) return;
    for (std::int32_t i = p, j = length - 1; i < j; ++i, --j) {
        char t = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = t;
    }
}

int CText::Compare(const CText& a, const CText& b) {
    std::int32_t i = 0;
    while (i < a.length && i < b.length && a.buffer[i] == b.buffer[i]) ++i;
    // Characters compare as signed 8-bit values.
    auto ca = static_cast<signed char>(a.buffer[i]);
    auto cb = static_cast<signed char>(b.buffer[i]);
    if (ca < cb) return -1;
    return ca == cb ? 0 : 1;
}

CText operator+(const CText& left, const CText& right) {
    CText result(left);
    result += right;
    return CText(result);
}

char* CText::ToCodePage866() {
    for (std::int32_t i = 0; i < length; ++i) {
        auto b = static_cast<unsigned char>(buffer[i]);
        if (b >= 0xC0 && b <= 0xEF) {
            b = static_cast<unsigned char>(b - 0x40);
        } else if (b >= 0xF0) {
            b = static_cast<unsigned char>(b - 0x10);
        } else if (b == 0xA8) {
            b = 0xF0;
        } else if (b == 0xB8) {
            b = 0xF1;
        }
        buffer[i] = static_cast<char>(b);
    }
    return buffer;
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
           name.FindChar(0, name.length, '/') >= 0;
}

bool CText::LoadFromFile(const CText& name, bool binary) {
    if (HasRefusedCharacter(name)) return false;
    SetLength(0);
    CText path(1024, 10);
    // A name with a drive letter, one beginning with a dot and an absolute
    // POSIX name (beginning with "/", which Windows refuses) are used as given.
    bool begins_with_dot = name.length > 0 && name.buffer[0] == '.';
    bool absolute = name.length > 0 && name.buffer[0] == '/';
    if (!begins_with_dot && !absolute && name.FindChar(0, name.length, ':') < 0) path += ".\\";
    path += name;
    std::FILE* file = platform::OpenFile(path.buffer, binary ? "rb" : "r");
    if (file == nullptr) return false;
    std::uint64_t size = 0;
    // A file that a 32-bit text cannot hold is refused rather than truncated.
    if (!platform::FileSize(file, path.buffer, size) ||
        size + 10 > static_cast<std::uint64_t>(limits::kMaxCapacity)) {
        std::fclose(file);
        return false;
    }
    Grow(static_cast<std::int32_t>(size + 10));
    std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), file);
    std::fclose(file);
    length = static_cast<std::int32_t>(got);
    buffer[length] = '\0';
    return true;
}

// Replacing writes go through a CDump_File: whole or not at all, failures
// reported once.  Appending (which the system's own files never do) adds to
// the file in place, every write and the close checked.
bool CText::SaveToFile(const CText& name, bool append, bool binary) const {
    if (HasRefusedCharacter(name)) return false;
    if (!append) {
        CDump_File file;
        return file.Open(name.buffer, binary) && file.Write(*this) && file.Commit();
    }
    std::FILE* file = platform::OpenFile(name.buffer, binary ? "ab" : "a");
    if (file == nullptr) return false;
    bool written =
        std::fwrite(buffer, 1, static_cast<std::size_t>(length), file) == static_cast<std::size_t>(length);
    return std::fclose(file) == 0 && written;
}
