/*
 * Turns a store item into its printed form and tells the length of that form. The beginnings of
 * the forms are built at compile time into tables of fixed-size rows, indexed by nonterminal,
 * terminal or operation. Format copies a row and adds what varies, while PrintedLength adds up the
 * same parts without writing them. Values outside the tables are spelled out by Format, and
 * PrintedLength then measures what Format wrote. A change to the layout in one of the two
 * therefore has to be made in the other as well.
 */
#include "parser/store_item.h"

#include <cstring>
#include <string_view>

#include "foundation/text.h"
#include "language/terminals.h"

namespace {

// Both this list and the enum are generated from POLYTRAN_NONTERMINALS, so a nonterminal's value
// is also its index here.
constexpr const char* kNonterminalNames[] = {
#define POLYTRAN_NONTERMINAL_NAME(name) #name,
    POLYTRAN_NONTERMINALS(POLYTRAN_NONTERMINAL_NAME)
#undef POLYTRAN_NONTERMINAL_NAME
};
static_assert(sizeof kNonterminalNames / sizeof kNonterminalNames[0] ==
              static_cast<std::size_t>(Nonterminal::kCount));

// The beginnings of the printed forms, each in a room of fixed size that is
// copied whole (a few moves, however long the text); only its length counts.
template <std::size_t N, std::size_t Room> struct Heads {
    // The rows carry no promise of a terminating zero; a reader has to go by length.
    char text[N][Room];
    std::size_t length[N];
};

// The longest head takes 6 of the 8 characters. A name too long for the row would index past it
// during constant evaluation, which stops the build.
constexpr std::size_t kNameRoom = 8; // "V2P2:["
constexpr Heads<static_cast<std::size_t>(Nonterminal::kCount), kNameRoom> kNonterminalHeads = [] {
    Heads<static_cast<std::size_t>(Nonterminal::kCount), kNameRoom> heads{};
    for (std::size_t k = 0; k < static_cast<std::size_t>(Nonterminal::kCount); ++k) {
        std::size_t n = 0;
        for (const char* name = kNonterminalNames[k]; *name != '\0'; ++name) heads.text[k][n++] = *name;
        heads.text[k][n++] = ':';
        heads.text[k][n++] = '[';
        heads.length[k] = n;
    }
    return heads;
}();

// By code + 2: "const" (-2), "var" (-1) and the terminals, each in quotes.
constexpr std::size_t kTerminalRoom = 16; // "\"default\""
// Subtracting this code turns a terminal code into its slot: -2 becomes 0, -1 becomes 1 and code 0
// becomes 2.
constexpr std::int32_t kFirstQuoted = terminal::kConstant;
constexpr std::size_t kQuoted = static_cast<std::size_t>(terminal::kCount - kFirstQuoted);
static_assert(terminal::kIdentifier == kFirstQuoted + 1);
constexpr Heads<kQuoted, kTerminalRoom> kTerminalHeads = [] {
    Heads<kQuoted, kTerminalRoom> heads{};
    for (std::size_t k = 0; k < kQuoted; ++k) {
        const auto code = static_cast<std::int32_t>(k) + kFirstQuoted;
        // The two negative codes cannot index kTexts, so their words are given here.
        const std::string_view text = code == terminal::kConstant     ? std::string_view("const")
                                      : code == terminal::kIdentifier ? std::string_view("var")
                                                                      : terminal::kTexts[code];
        std::size_t n = 0;
        heads.text[k][n++] = '"';
        for (const char c : text) heads.text[k][n++] = c;
        heads.text[k][n++] = '"';
        heads.length[k] = n;
    }
    return heads;
}();

constexpr std::size_t kEmissionRoom = 24; // "{FDO_start_function_"
constexpr Heads<static_cast<std::size_t>(Operation::kCount), kEmissionRoom> kEmissionHeads = [] {
    Heads<static_cast<std::size_t>(Operation::kCount), kEmissionRoom> heads{};
    for (std::size_t k = 0; k < static_cast<std::size_t>(Operation::kCount); ++k) {
        std::size_t n = 0;
        heads.text[k][n++] = '{';
        // The closing brace is left out of the head, because a value may still have to go between
        // the word and the brace.
        for (const char* word = operation::kTable[k].item_word; *word != '\0'; ++word)
            heads.text[k][n++] = *word;
        heads.length[k] = n;
    }
    return heads;
}();

} // namespace

const char* NonterminalName(Nonterminal nonterminal) {
    auto slot = static_cast<std::size_t>(nonterminal);
    return slot < static_cast<std::size_t>(Nonterminal::kCount) ? kNonterminalNames[slot] : "<didn't find>";
}

// Writes no terminating zero; the returned end is the only sign of the length. A head is copied
// with its whole row but out advances by the head's length alone, so for "K:[" 8 characters are
// written and the next one goes to position 3, over the surplus.
char* CStore_Item::Format(char* out) const {
    switch (kind) {
    case ItemKind::kNonterminal: {
        const auto slot = static_cast<std::size_t>(nonterminal);
        if (slot < static_cast<std::size_t>(Nonterminal::kCount)) {
            std::memcpy(out, kNonterminalHeads.text[slot], kNameRoom);
            out += kNonterminalHeads.length[slot];
        } else {
            for (const char* name = NonterminalName(nonterminal); *name != '\0'; ++name) *out++ = *name;
            *out++ = ':';
            *out++ = '[';
        }
        // Every number is followed by a comma; the last one becomes the "]".
        for (std::int32_t k = 0; k < attribute_count; ++k) {
            // Cast to unsigned, a negative number becomes a huge one, so a single comparison sends
            // both -3 and 12 to WriteDecimal.
            const std::int32_t v = attributes[k];
            // Most attributes are 0 to 9.
            if (static_cast<std::uint32_t>(v) < 10u) {
                *out++ = static_cast<char>('0' + v);
            } else {
                out = CText::WriteDecimal(out, v);
            }
            *out++ = ',';
        }
        // Steps back onto the last comma. Without attributes there is none, and stepping back
        // would overwrite the "[" of an empty list such as "K:[]".
        if (attribute_count > 0) --out;
        *out++ = ']';
        break;
    }
    case ItemKind::kTerminal:
        if (terminal_code >= kFirstQuoted && terminal_code < terminal::kCount) {
            const auto slot = static_cast<std::size_t>(terminal_code - kFirstQuoted);
            std::memcpy(out, kTerminalHeads.text[slot], kTerminalRoom);
            out += kTerminalHeads.length[slot];
        } else {
            out = FormatTerminalText(out, terminal_code);
        }
        break;
    case ItemKind::kEmission: {
        const auto slot = static_cast<std::size_t>(operation);
        if (slot < static_cast<std::size_t>(Operation::kCount)) {
            std::memcpy(out, kEmissionHeads.text[slot], kEmissionRoom);
            out += kEmissionHeads.length[slot];
            if (operation::kTable[slot].item_value) out = CText::WriteDecimal(out, value);
        } else {
            *out++ = '{';
            out = FormatOperationItemName(out, operation, value);
        }
        *out++ = '}';
        break;
    }
    }
    return out;
}

// For K:[0,0,0,0,0,-3,0,0] the head gives 3, eight attributes give 16 and the second character of
// -3 adds 1, which makes 20.
std::int32_t CStore_Item::PrintedLength() const {
    switch (kind) {
    case ItemKind::kNonterminal: {
        const auto slot = static_cast<std::size_t>(nonterminal);
        // Leaving the switch leads to the measuring at the end of the method, as it does for the
        // other kinds.
        if (slot >= static_cast<std::size_t>(Nonterminal::kCount)) break;
        // The head, each number with its comma or the closing "]", or "]"
        // alone; most numbers are one digit.
        auto length = static_cast<std::int32_t>(kNonterminalHeads.length[slot]) +
                      (attribute_count > 0 ? 2 * attribute_count : 1);
        for (std::int32_t k = 0; k < attribute_count; ++k) {
            if (static_cast<std::uint32_t>(attributes[k]) >= 10u)
                length += CText::DecimalLength(attributes[k]) - 1;
        }
        return length;
    }
    case ItemKind::kTerminal:
        if (terminal_code < kFirstQuoted || terminal_code >= terminal::kCount) break;
        return static_cast<std::int32_t>(
            kTerminalHeads.length[static_cast<std::size_t>(terminal_code - kFirstQuoted)]);
    case ItemKind::kEmission: {
        const auto slot = static_cast<std::size_t>(operation);
        if (slot >= static_cast<std::size_t>(Operation::kCount)) break;
        // The final 1 is the closing brace: {jmp_var_-4} counts 9 + 2 + 1 = 12.
        return static_cast<std::int32_t>(kEmissionHeads.length[slot]) +
               (operation::kTable[slot].item_value ? CText::DecimalLength(value) : 0) + 1;
    }
    }
    // The forms outside the tables are rare: written to be counted.
    char line[kMaxPrintedLength];
    return static_cast<std::int32_t>(Format(line) - line);
}

CText& CStore_Item::PrintItem(CText& text) const {
    // The buffer has the full kMaxPrintedLength because Format may write behind the end it
    // returns; only the characters before that end are appended.
    char line[kMaxPrintedLength];
    text.Append(line, 0, static_cast<std::int32_t>(Format(line) - line));
    return text;
}
