// What the parser reports to whoever watches it (the dumps, the page's side
// channel, later a stepper or a tree builder): the start of a translation,
// each expansion with the store before and after it, each terminal matched,
// each code element emitted, and the end.  The parser holds no more than the
// pointers; each observer says which of the frequent reports it wants, and
// a report that nobody wants costs one test.
//
// A failure thrown by an observer (a log that outgrows the size limit of a
// text) is the parser's failure at that point.
#pragma once

#include <cstdint>

#include "foundation/ptr_array.h"
#include "parser/productions.h"
#include "parser/store_item.h"

class CProgram;

class CParser_Observer {
public:
    // The frequent reports an observer may want; Started, Translated and
    // Refused go to every observer.
    enum EInterest : unsigned {
        kExpansions = 1, // Expanding, Expanded
        kSteps = 2,      // Matched, Emitted
    };

    virtual ~CParser_Observer() = default;
    // The store is laid by the start's production (EProduction::kStart): the
    // jump to main, which is top, the item being processed, above the store's
    // S and Z0.
    virtual void Started(const CProgram& program, const CStore_Item& top,
                         const CPtr_Array<CStore_Item>& store) {
        static_cast<void>(program);
        static_cast<void>(top);
        static_cast<void>(store);
    }
    // The nonterminal item top, taken off the store, is about to be expanded
    // while lexeme is the current one; store holds the items below it.
    virtual void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store,
                           std::int32_t lexeme) {
        static_cast<void>(top);
        static_cast<void>(store);
        static_cast<void>(lexeme);
    }
    // Its production, the row of the table of productions that the handler
    // named, is on the store (not reported when the handler failed): the
    // items above the count that Expanding saw.
    virtual void Expanded(const CPtr_Array<CStore_Item>& store, EProduction production) {
        static_cast<void>(store);
        static_cast<void>(production);
    }
    // A terminal item matched lexeme, which is consumed.
    virtual void Matched(std::int32_t lexeme) { static_cast<void>(lexeme); }
    // Element index of the program's code table was appended.
    virtual void Emitted(const CProgram& program, std::int32_t element) {
        static_cast<void>(program);
        static_cast<void>(element);
    }
    // The translation is complete: the final passes have run and the
    // functions are handed over; the code does not change any more.
    virtual void Translated(const CProgram& program) { static_cast<void>(program); }
    // The translation was refused; the failure goes on once this returns.
    // Must not throw.
    virtual void Refused() {}

    unsigned Interests() const { return interests_; }

protected:
    explicit CParser_Observer(unsigned interests = kExpansions | kSteps) : interests_(interests) {}
    CParser_Observer(const CParser_Observer&) = default;
    CParser_Observer& operator=(const CParser_Observer&) = default;

private:
    unsigned interests_;
};
