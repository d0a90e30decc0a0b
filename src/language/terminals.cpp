#include "language/terminals.h"

#include <cstring>

#include "foundation/text.h"

namespace terminal {

namespace {

const CText kEntries[kCount] = {
#define POLYTRAN_TERMINAL_TEXT(name, text) CText(text),
    POLYTRAN_TERMINALS(POLYTRAN_TERMINAL_TEXT)
#undef POLYTRAN_TERMINAL_TEXT
};

} // namespace

const CText& Entry(std::int32_t code) { return kEntries[code]; }

// Text equality with an entry, which holds no zero byte, compares the text
// up to its first zero byte: that stretch must equal the entry exactly.  The
// entries are looked at by length, in code order.
std::int32_t Find(const CText& text) {
    const void* zero = std::memchr(text.buffer, 0, static_cast<std::size_t>(text.length));
    const std::size_t size = zero == nullptr
                                 ? static_cast<std::size_t>(text.length)
                                 : static_cast<std::size_t>(static_cast<const char*>(zero) - text.buffer);
    for (std::int32_t code = 0; code < kCount; ++code) {
        const CText& entry = kEntries[code];
        if (static_cast<std::size_t>(entry.length) == size &&
            std::memcmp(entry.buffer, text.buffer, size) == 0) {
            return code;
        }
    }
    return -1;
}

} // namespace terminal

namespace {

char* Put(char* out, const char* s) {
    while (*s != '\0') *out++ = *s++;
    return out;
}

} // namespace

char* FormatTerminalText(char* out, std::int32_t code) {
    if (code >= 0 && code < terminal::kCount) {
        *out++ = '"';
        for (const char c : terminal::kTexts[code]) *out++ = c;
        *out++ = '"';
        return out;
    }
    if (code == terminal::kIdentifier) return Put(out, "\"var\"");
    if (code == terminal::kConstant) return Put(out, "\"const\"");
    return Put(out, "<don't found>");
}

CText& TerminalText(CText& out, std::int32_t code) {
    char text[kMaxTerminalText];
    out.Append(text, 0, static_cast<std::int32_t>(FormatTerminalText(text, code) - text));
    return out;
}
