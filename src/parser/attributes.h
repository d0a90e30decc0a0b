// The attributes of the parser's nonterminals, by name.  A store item keeps
// them as a list of numbers (the store log prints that list); each family of
// nonterminals reads the list into a small struct and writes it back, so
// that a handler speaks of the break label rather than of a3.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "parser/store_item.h"

namespace parser {

// The attribute list of one store item, as a value to build on.
struct Attributes {
    std::int32_t values[CStore_Item::kMaxAttributes] = {};
    std::int32_t count = 0;

    Attributes() = default;
    Attributes(std::initializer_list<std::int32_t> list) {
        for (std::int32_t v : list) {
            if (count < CStore_Item::kMaxAttributes) values[count++] = v;
        }
    }
    // Entry k, or 0 beyond the list.
    std::int32_t operator[](std::int32_t k) const { return k >= 0 && k < count ? values[k] : 0; }
    // The list with v appended.
    Attributes Then(std::int32_t v) const {
        Attributes longer = *this;
        if (longer.count < CStore_Item::kMaxAttributes) longer.values[longer.count++] = v;
        return longer;
    }
};

// v + 1 as a counter that wraps instead of overflowing.
constexpr std::int32_t Increment(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
}

// The statement context, a0..a7 of K, O, O2, O3, C and C1.
struct StatementContext {
    std::int32_t in_try = 0;       // a0: 1 inside a try block
    std::int32_t catch_label = 0;  // a1: where "throw" jumps
    std::int32_t in_switch = 0;    // a2: 1 inside a switch body
    std::int32_t break_label = 0;  // a3: where "break" jumps
    std::int32_t declarations = 0; // a4: variables declared so far in the statement list
    std::int32_t return_label = 0; // a5: where "return" jumps
    std::int32_t spare6 = 0;       // a6, a7: carried along, never set
    std::int32_t spare7 = 0;

    static StatementContext From(const Attributes& a) {
        return {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
    }
    Attributes List() const {
        return {in_try, catch_label, in_switch, break_label, declarations, return_label, spare6, spare7};
    }
    // The context of a new block's list: nothing declared in it yet.
    StatementContext InNewBlock() const {
        StatementContext inner = *this;
        inner.declarations = 0;
        return inner;
    }
    // The context after one more declaration in the list.
    StatementContext Declared() const {
        StatementContext next = *this;
        next.declarations = Increment(declarations);
        return next;
    }
};

// O2, the list of an if block: the context and a8, the label of the false branch.
struct IfList {
    StatementContext context;
    std::int32_t false_label = 0;

    static IfList From(const Attributes& a) { return {StatementContext::From(a), a[8]}; }
    Attributes List() const { return context.List().Then(false_label); }
};

// C and C1, a switch body: the context of the list around the switch, then
// a8..a11.
struct SwitchBody {
    StatementContext context;
    std::int32_t end_label = 0;     // a8: behind the switch, where "break" jumps
    std::int32_t variable = 0;      // a9: identifier index of the hidden switch variable
    std::int32_t next_test = 0;     // a10: label of the next case's test
    std::int32_t default_label = 0; // a11

    static SwitchBody From(const Attributes& a) {
        return {StatementContext::From(a), a[8], a[9], a[10], a[11]};
    }
    Attributes List() const {
        return context.List().Then(end_label).Then(variable).Then(next_test).Then(default_label);
    }
    // The context of a statement of the body: "break" leaves the switch.
    StatementContext Statement() const {
        StatementContext inner = context;
        inner.in_switch = 1;
        inner.break_label = end_label;
        return inner;
    }
};

// The operators waiting in an expression (E, N, P, P2 and their print-list twins).
struct PendingOperators {
    std::int32_t negations = 0;      // m: unary minuses before the operand
    std::int32_t remainder = 0;      // r: 1 when a "%" waits
    std::int32_t multiplicative = 0; // md: 1 "*" waits, 2 "/" waits
    std::int32_t additive = 0;       // ad: 1 "+" waits, 2 "-" waits

    static PendingOperators From(const Attributes& a) { return {a[0], a[1], a[2], a[3]}; }
    Attributes List() const { return {negations, remainder, multiplicative, additive}; }
};

// S, the source program.
struct ProgramState {
    std::int32_t main_seen = 0;  // a0: 1 once the main function is defined
    std::int32_t main_label = 0; // a1: the label that the first jump goes to

    static ProgramState From(const Attributes& a) { return {a[0], a[1]}; }
    Attributes List() const { return {main_seen, main_label}; }
};

// R and R2: a function's name and the parameters (arguments) so far.
struct ParameterCount {
    std::int32_t function = 0; // identifier index of the function's name
    std::int32_t count = 0;

    static ParameterCount From(const Attributes& a) { return {a[0], a[1]}; }
    Attributes List() const { return {function, count}; }
    ParameterCount Next() const { return {function, Increment(count)}; }
};

// R1: the parameters of a definition so far, then its start and its label.
struct Definition {
    ParameterCount parameters;
    std::int32_t start = 0; // for DefineFunction: one below the function's label
    std::int32_t label = 0; // the function's label, where "return" jumps

    static Definition From(const Attributes& a) { return {ParameterCount::From(a), a[2], a[3]}; }
    Attributes List() const { return parameters.List().Then(start).Then(label); }
};

} // namespace parser
