// CParse_Observer: what a reader of the parse is told as it happens (a tree
// builder, a stepper's recorder, a test).  The parser holds at most one and
// keeps nothing for it; with none it only tests a pointer.
#pragma once

#include <cstdint>

#include "parser/productions.h"
#include "parser/store_item.h"

class CProgram;

// One expansion: the production laid out on the store in place of the item.
struct CExpansion {
    const CStore_Item* item;         // the nonterminal item expanded; null for the start
    EProduction production;          // the row of the production the handler laid out
    std::int32_t lexeme;             // the current lexeme, which chose the production
    const CStore_Item* const* store; // the store now, its last element the top
    std::int32_t below; // the items below the expanded one: store[below..count) are the production
    std::int32_t count; // the items of the store now
};

class CParse_Observer {
public:
    virtual ~CParse_Observer() = default;
    // After every expansion, the start's included (which lays the first store).
    virtual void Expanded(const CExpansion& expansion) = 0;
    // A terminal item matched lexeme (its index in the lexeme table).
    virtual void Matched(std::int32_t lexeme) = 0;
    // An emission item appended element (its index in the code table).
    virtual void Emitted(std::int32_t element) = 0;
    // The translation is complete: the final passes are done and the code is final.
    virtual void Finished(const CProgram& program) = 0;
};
