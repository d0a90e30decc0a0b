/*
 * Holds the terminal texts in a table indexed by code, finds a code by its text, and formats codes
 * for display.
 */
#include "lexer/terminals.h"

#include "foundation/text.h"

namespace terminal {

namespace {

// A terminal's code is its place in POLYTRAN_TERMINALS, so reordering that list renumbers them.
const CText kEntries[kCount] = {
#define POLYTRAN_TERMINAL_TEXT(name, text) CText(text),
    POLYTRAN_TERMINALS(POLYTRAN_TERMINAL_TEXT)
#undef POLYTRAN_TERMINAL_TEXT
};

} // namespace

// The index is unchecked: code must be from 0 to kCount - 1.
const CText& Entry(std::int32_t code) { return kEntries[code]; }

std::int32_t Find(const CText& text) {
    for (std::int32_t code = 0; code < kCount; ++code) {
        if (kEntries[code] == text) return code;
    }
    return -1;
}

} // namespace terminal

// Appends to out, keeping what it already holds.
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
