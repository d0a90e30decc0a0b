// CStore_Item: one item of the parser's pushdown store, and the one table of
// the 23 nonterminals of the grammar.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "language/code_element.h"

class CText;

// X(name), in slot order.  The parser's handler of each nonterminal has the
// same name, and its dispatch is generated from this table.
#define POLYTRAN_NONTERMINALS(X)                                                                             \
    X(Z0)   /* bottom of the store: the end of the text */                                                   \
    X(K)    /* one statement */                                                                              \
    X(S)    /* the whole source program */                                                                   \
    X(R)    /* parameter list of a function declaration */                                                   \
    X(R1)   /* further parameters of a definition, then its body */                                          \
    X(R2)   /* further arguments of a call statement */                                                      \
    X(F)    /* end of a function's parameter block */                                                        \
    X(O)    /* statement list of a block */                                                                  \
    X(O2)   /* statement list of an if block */                                                              \
    X(O3)   /* a block that opens its own scope */                                                           \
    X(C)    /* switch body before default */                                                                 \
    X(C1)   /* switch body after default */                                                                  \
    X(T)    /* condition */                                                                                  \
    X(T2)   /* comparison operator and right operand */                                                      \
    X(V1)   /* input list */                                                                                 \
    X(E)    /* expression */                                                                                 \
    X(N)    /* operand position of an expression */                                                          \
    X(P)    /* operand */                                                                                    \
    X(P2)   /* closing parenthesis of a sub-expression */                                                    \
    X(V2)   /* print list */                                                                                 \
    X(V2N)  /* operand position of a print list */                                                           \
    X(V2P)  /* operand of a print list */                                                                    \
    X(V2P2) /* closing parenthesis in a print list */

enum class Nonterminal : std::uint8_t {
#define POLYTRAN_NONTERMINAL_ENUM(name) name,
    POLYTRAN_NONTERMINALS(POLYTRAN_NONTERMINAL_ENUM)
#undef POLYTRAN_NONTERMINAL_ENUM
        kCount // no nonterminal
};
static_assert(static_cast<int>(Nonterminal::kCount) == 23, "the grammar has 23 nonterminals");
static_assert(static_cast<int>(Nonterminal::V2P2) == 22, "slot order of the nonterminals");

// The name of a nonterminal ("K", "V2P2"); "<didn't find>" for none of the 23.
const char* NonterminalName(Nonterminal nonterminal);

enum class ItemKind : std::int32_t {
    kNonterminal = 0,
    kTerminal = 1,
    kEmission = 2,
};

struct CStore_Item {
    // A switch body item carries the most attributes.
    static constexpr std::int32_t kMaxAttributes = 12;

    std::int32_t attribute_count = 0;
    std::int32_t attributes[kMaxAttributes] = {};
    ItemKind kind = ItemKind::kNonterminal;
    std::int32_t terminal_code = 0;                // terminal item: the code the lexeme must have
    std::int32_t value = 0;                        // emission item: the element's value
    Operation operation = Operation::kCount;       // emission item: the element's operation
    Nonterminal nonterminal = Nonterminal::kCount; // nonterminal item: whose handler expands it

    static CStore_Item Terminal(std::int32_t code) {
        CStore_Item item;
        item.kind = ItemKind::kTerminal;
        item.terminal_code = code;
        return item;
    }
    static CStore_Item Emission(Operation operation, std::int32_t value = 0) {
        CStore_Item item;
        item.kind = ItemKind::kEmission;
        item.operation = operation;
        item.value = value;
        return item;
    }
    // Attributes beyond kMaxAttributes are not kept; no production has that many.
    static CStore_Item NonterminalItem(Nonterminal nonterminal, std::initializer_list<std::int32_t> list) {
        return NonterminalItem(nonterminal, list.begin(), static_cast<std::int32_t>(list.size()));
    }
    static CStore_Item NonterminalItem(Nonterminal nonterminal, const std::int32_t* list,
                                       std::int32_t count) {
        CStore_Item item;
        item.kind = ItemKind::kNonterminal;
        item.nonterminal = nonterminal;
        if (count > kMaxAttributes) count = kMaxAttributes;
        for (std::int32_t k = 0; k < count; ++k) item.attributes[k] = list[k];
        item.attribute_count = count < 0 ? 0 : count;
        return item;
    }

    // Attribute k, or 0 at and beyond the attribute count.
    std::int32_t Attribute(std::int32_t k) const { return k >= 0 && k < attribute_count ? attributes[k] : 0; }

    // Appends the printed form: K:[0,0,0,0,0,-3,0,0], "while", {jmp_var_-4}.
    CText& PrintItem(CText& text) const;
    // The longest printed form: a nonterminal's name (at most 13 characters
    // for none of the 23) with kMaxAttributes numbers of at most 11
    // characters and their separators.
    static constexpr std::int32_t kMaxPrintedLength = 16 + kMaxAttributes * 12 + 4;
    // Writes the printed form at out, which has room for kMaxPrintedLength
    // characters, and returns its end.  The room behind the end may be
    // written too.
    char* Format(char* out) const;
    // The length of the printed form, found without writing it.
    std::int32_t PrintedLength() const;
};
