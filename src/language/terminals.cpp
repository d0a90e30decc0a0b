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

CText& TerminalText(CText& out, std::int32_t code) {
    if (code >= 0 && code < terminal::kCount) {
        out += '"';
        out += terminal::Entry(code);
        out += '"';
    } else if (code == terminal::kIdentifier) {
        out += "\"var\"";
    } else if (code == terminal::kConstant) {
        out += "\"const\"";
    } else {
        out += "<don't found>";
    }
    return out;
}
