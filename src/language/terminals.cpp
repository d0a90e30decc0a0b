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

namespace {

// The entries by a hash of their length and their first and last
// characters: no two of the 42 non-empty entries share a slot, so a text is
// compared with one entry at most.
constexpr std::size_t kSlots = 256;
constexpr std::size_t Slot(std::size_t size, char first, char last) {
    return (size * 2 + static_cast<unsigned char>(first) * 24u + static_cast<unsigned char>(last)) % kSlots;
}

struct SlotTable {
    std::int8_t code[kSlots];
    bool distinct = true;
    constexpr SlotTable() : code{} {
        for (auto& c : code) c = -1;
        for (std::int32_t k = 0; k < kCount; ++k) {
            const std::string_view text = kTexts[k];
            if (text.empty()) continue;
            const std::size_t slot = Slot(text.size(), text.front(), text.back());
            if (code[slot] >= 0) distinct = false;
            code[slot] = static_cast<std::int8_t>(k);
        }
    }
};
constexpr SlotTable kSlotTable;
static_assert(kSlotTable.distinct, "every terminal has a slot of its own");

} // namespace

// Text equality with an entry, which holds no zero byte, compares the text
// up to its first zero byte: that stretch must equal the entry exactly.  The
// entries are unique, so the first equal one is the only one.
std::int32_t Find(const CText& text) {
    const void* zero = std::memchr(text.Data(), 0, static_cast<std::size_t>(text.Length()));
    const std::size_t size = zero == nullptr
                                 ? static_cast<std::size_t>(text.Length())
                                 : static_cast<std::size_t>(static_cast<const char*>(zero) - text.Data());
    if (size == 0) return kEndOfText;
    const std::int32_t code = kSlotTable.code[Slot(size, text.Data()[0], text.Data()[size - 1])];
    if (code < 0) return -1;
    const std::string_view entry = kTexts[code];
    return entry.size() == size && std::memcmp(entry.data(), text.Data(), size) == 0 ? code : -1;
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
