// The attributes of the parser's nonterminals, by name.  A store item keeps
// them as a list of numbers (the store log prints that list); each family of
// nonterminals reads the list into a small struct and writes it back, so
// that a handler speaks of the break label rather than of a3.
//
// Each struct lists its fields once, X(field) in the order of the list; its
// members, From, List and kNames (the names a reader of the store shows, a
// tree or a stepper) are all made from that one list.
#pragma once

#include <array>
#include <cstddef>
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
        for (std::int32_t v : list) Append(v);
    }
    // Entry k, or 0 beyond the list.
    std::int32_t operator[](std::int32_t k) const { return k >= 0 && k < count ? values[k] : 0; }
    void Append(std::int32_t v) {
        if (count < CStore_Item::kMaxAttributes) values[count++] = v;
    }
    // The list with v appended.
    Attributes Then(std::int32_t v) const {
        Attributes longer = *this;
        longer.Append(v);
        return longer;
    }
};

// v + 1 as a counter that wraps instead of overflowing.
constexpr std::int32_t Increment(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
}

// The names of two lists of attributes, one after the other.
template <std::size_t N, std::size_t M>
constexpr std::array<const char*, N + M> JoinNames(const std::array<const char*, N>& first,
                                                   const std::array<const char*, M>& then) {
    std::array<const char*, N + M> names{};
    for (std::size_t k = 0; k < N; ++k) names[k] = first[k];
    for (std::size_t k = 0; k < M; ++k) names[N + k] = then[k];
    return names;
}

#define POLYTRAN_ATTRIBUTE_MEMBER(field) std::int32_t field = 0;
#define POLYTRAN_ATTRIBUTE_NAME(field) #field,
#define POLYTRAN_ATTRIBUTE_READ(field) view.field = a[k++];
#define POLYTRAN_ATTRIBUTE_WRITE(field) list.Append(field);

// The members, names, From and List of a struct Type whose fields FIELDS lists.
#define POLYTRAN_ATTRIBUTE_VIEW(Type, FIELDS)                                                                \
    FIELDS(POLYTRAN_ATTRIBUTE_MEMBER)                                                                        \
    static constexpr std::array kNames{FIELDS(POLYTRAN_ATTRIBUTE_NAME)};                                     \
    static Type From(const Attributes& a) {                                                                  \
        Type view;                                                                                           \
        std::int32_t k = 0;                                                                                  \
        FIELDS(POLYTRAN_ATTRIBUTE_READ)                                                                      \
        return view;                                                                                         \
    }                                                                                                        \
    Attributes List() const {                                                                                \
        Attributes list;                                                                                     \
        FIELDS(POLYTRAN_ATTRIBUTE_WRITE)                                                                     \
        return list;                                                                                         \
    }

// The same for a struct whose list begins with the list of Base, held in its
// member base, and goes on with the fields FIELDS lists.
#define POLYTRAN_ATTRIBUTE_EXTENSION(Type, Base, base, FIELDS)                                               \
    Base base;                                                                                               \
    FIELDS(POLYTRAN_ATTRIBUTE_MEMBER)                                                                        \
    static constexpr auto kNames = JoinNames(Base::kNames, std::array{FIELDS(POLYTRAN_ATTRIBUTE_NAME)});     \
    static Type From(const Attributes& a) {                                                                  \
        Type view{Base::From(a)};                                                                            \
        auto k = static_cast<std::int32_t>(Base::kNames.size());                                             \
        FIELDS(POLYTRAN_ATTRIBUTE_READ)                                                                      \
        return view;                                                                                         \
    }                                                                                                        \
    Attributes List() const {                                                                                \
        Attributes list = base.List();                                                                       \
        FIELDS(POLYTRAN_ATTRIBUTE_WRITE)                                                                     \
        return list;                                                                                         \
    }

// The statement context, a0..a7 of K, O, O3, and of O2, C and C1 first.
#define POLYTRAN_STATEMENT_CONTEXT(X)                                                                        \
    X(in_try)       /* a0: 1 inside a try block */                                                           \
    X(catch_label)  /* a1: where "throw" jumps */                                                            \
    X(in_switch)    /* a2: 1 inside a switch body */                                                         \
    X(break_label)  /* a3: where "break" jumps */                                                            \
    X(declarations) /* a4: variables declared so far in the statement list */                                \
    X(return_label) /* a5: where "return" jumps */                                                           \
    X(spare6)       /* a6, a7: carried along, never set */                                                   \
    X(spare7)

struct StatementContext {
    POLYTRAN_ATTRIBUTE_VIEW(StatementContext, POLYTRAN_STATEMENT_CONTEXT)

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

// O2, the list of an if block: the context, then a8.
#define POLYTRAN_IF_LIST(X) X(false_label) /* a8: the label of the false branch */

struct IfList {
    POLYTRAN_ATTRIBUTE_EXTENSION(IfList, StatementContext, context, POLYTRAN_IF_LIST)
};

// C and C1, a switch body: the context of the list around the switch, then
// a8..a11.
#define POLYTRAN_SWITCH_BODY(X)                                                                              \
    X(end_label)     /* a8: behind the switch, where "break" jumps */                                        \
    X(variable)      /* a9: identifier index of the hidden switch variable */                                \
    X(next_test)     /* a10: label of the next case's test */                                                \
    X(default_label) /* a11 */

struct SwitchBody {
    POLYTRAN_ATTRIBUTE_EXTENSION(SwitchBody, StatementContext, context, POLYTRAN_SWITCH_BODY)

    // The context of a statement of the body: "break" leaves the switch.
    StatementContext Statement() const {
        StatementContext inner = context;
        inner.in_switch = 1;
        inner.break_label = end_label;
        return inner;
    }
};

// The operators waiting in an expression (E, N, P, P2 and their print-list twins).
#define POLYTRAN_PENDING_OPERATORS(X)                                                                        \
    X(negations)      /* m: unary minuses before the operand */                                              \
    X(remainder)      /* r: 1 when a "%" waits */                                                            \
    X(multiplicative) /* md: 1 "*" waits, 2 "/" waits */                                                     \
    X(additive)       /* ad: 1 "+" waits, 2 "-" waits */

struct PendingOperators {
    POLYTRAN_ATTRIBUTE_VIEW(PendingOperators, POLYTRAN_PENDING_OPERATORS)
};

// S, the source program.
#define POLYTRAN_PROGRAM_STATE(X)                                                                            \
    X(main_seen)  /* a0: 1 once the main function is defined */                                              \
    X(main_label) /* a1: the label that the first jump goes to */

struct ProgramState {
    POLYTRAN_ATTRIBUTE_VIEW(ProgramState, POLYTRAN_PROGRAM_STATE)
};

// R and R2: a function's name and the parameters (arguments) so far.
#define POLYTRAN_PARAMETER_COUNT(X)                                                                          \
    X(function) /* f: identifier index of the function's name */                                             \
    X(count)    /* n */

struct ParameterCount {
    POLYTRAN_ATTRIBUTE_VIEW(ParameterCount, POLYTRAN_PARAMETER_COUNT)

    ParameterCount Next() const { return {function, Increment(count)}; }
};

// R1: the parameters of a definition so far, then its start and its label.
#define POLYTRAN_DEFINITION(X)                                                                               \
    X(start) /* s: for DefineFunction, one below the function's label */                                     \
    X(label) /* r: the function's label, where "return" jumps */

struct Definition {
    POLYTRAN_ATTRIBUTE_EXTENSION(Definition, ParameterCount, parameters, POLYTRAN_DEFINITION)
};

#undef POLYTRAN_ATTRIBUTE_VIEW
#undef POLYTRAN_ATTRIBUTE_EXTENSION
#undef POLYTRAN_ATTRIBUTE_MEMBER
#undef POLYTRAN_ATTRIBUTE_NAME
#undef POLYTRAN_ATTRIBUTE_READ
#undef POLYTRAN_ATTRIBUTE_WRITE

} // namespace parser
