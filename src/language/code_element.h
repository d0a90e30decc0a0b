// CCode_Element: one element of the reverse Polish code, and the one table of
// the 29 interpreter operations: their slot order, listing names, the form
// they take in the parser's store log, what kind of operation each is, how
// many operands it takes, whether it jumps, which condition emits it, and
// (in the interpreter) their dispatch.
#pragma once

#include <cstdint>

#include "foundation/fixed_pool.h"
#include "foundation/ptr_array.h"
#include "language/terminals.h"

class CText;

// How the listing shows an element after the operation's word.
enum class ListingOperand : std::uint8_t {
    kNone,      // the word alone
    kValue,     // word + value
    kTarget,    // word + target
    kTargetVar, // word + target + "_var_" + value
};

// What an operation does, in kind.
enum class EOperationKind : std::uint8_t {
    kMarker,     // label: does nothing, marks a place
    kLoad,       // pushes a copy of a variable or a constant
    kStore,      // pops into a variable
    kArithmetic, // pops its operands, pushes the result
    kComparison, // pops two operands, pushes [1 x^0] or []
    kConsole,    // prints or reads a value
    kJump,       // continues elsewhere
    kVariables,  // creates or drops variables
    kCall,       // enters a function, or pushes its results
    kBoundary,   // start or end of a function's code
    kDebug,      // the debugging stop
};

// Which labels the target of a jump may be: the parser's generated ones
// only (a condition's jump), or a user label too (the jumps a goto emits).
enum class EJumpTarget : std::uint8_t { kNone, kGenerated, kAny };

// The one table of the operations.  In slot order, one row each:
// X(operation, listing word, listing operand, store-log word, store-log shows value,
//   kind, operands popped, jump target, the condition terminal that emits it)
// The comment of each row is its effect at run time.  Macros that read the
// table take the columns they need and leave the rest to "...".
// clang-format off
#define POLYTRAN_OPERATIONS(X)                                                                                        \
    X(FDO_label, "label_", kValue, "label_", true, kMarker, 0, kNone, kNoCondition)                 /* nothing */      \
    X(FDO_read, ">x_", kValue, ">x_", true, kStore, 1, kNone, kNoCondition)                         /* pop v, var[d] = v */ \
    X(FDO_write, "<x_", kValue, "<x_", true, kLoad, 0, kNone, kNoCondition)                         /* push var[d] */  \
    X(FDO_writeConst, "const_", kValue, "const_", true, kLoad, 0, kNone, kNoCondition)              /* push const[d] */ \
    X(FDO_plus, "+", kNone, "+", false, kArithmetic, 2, kNone, kNoCondition)                        /* pop r, pop l, push l + r */ \
    X(FDO_minus, "-", kNone, "-", false, kArithmetic, 2, kNone, kNoCondition)                       /* pop r, pop l, push l - r */ \
    X(FDO_unarMinus, "-=", kNone, "-=", false, kArithmetic, 1, kNone, kNoCondition)                 /* pop v, push 0 - v */ \
    X(FDO_multiply, "*", kNone, "*", false, kArithmetic, 2, kNone, kNoCondition)                    /* pop r, pop l, push l * r */ \
    X(FDO_divide, "/", kNone, "/", false, kArithmetic, 2, kNone, kNoCondition)                      /* pop r, pop l, push l / r */ \
    X(FDO_remainder, "%", kNone, "%", false, kArithmetic, 2, kNone, kNoCondition)                   /* pop r, pop l, push l % r */ \
    X(FDO_equal, "==", kNone, "==", false, kComparison, 2, kNone, kEqual)                           /* pop r, pop l, push l == r */ \
    X(FDO_unequal, "!=", kNone, "!=", false, kComparison, 2, kNone, kNotEqual)                      /* pop r, pop l, push l != r */ \
    X(FDO_is, "<=>", kNone, "<=>", false, kComparison, 2, kNone, kSameDegree)                       /* pop r, pop l, push same degree */ \
    X(FDO_less, "<", kNone, "<", false, kComparison, 2, kNone, kLess)                               /* pop r, pop l, push l < r */ \
    X(FDO_lessIs, "<=", kNone, "<=", false, kComparison, 2, kNone, kLessEqual)                      /* pop r, pop l, push l <= r */ \
    X(FDO_more, ">", kNone, ">", false, kComparison, 2, kNone, kGreater)                            /* pop r, pop l, push l > r */ \
    X(FDO_moreIs, ">=", kNone, ">=", false, kComparison, 2, kNone, kGreaterEqual)                   /* pop r, pop l, push l >= r */ \
    X(FDO_output, "!", kNone, "!", false, kConsole, 1, kNone, kNoCondition)                         /* pop v, print it */ \
    X(FDO_input, "?", kNone, "?", false, kConsole, 0, kNone, kNoCondition)                          /* read v, push v */ \
    X(FDO_ij, "ij_", kTarget, "ij_", true, kJump, 1, kGenerated, kNoCondition)                      /* pop v, jump if v != 0 */ \
    X(FDO_jmp, "jmp_", kTarget, "jmp_", true, kJump, 0, kAny, kNoCondition)                         /* jump */         \
    X(FDO_jmp_var, "jmp_", kTargetVar, "jmp_var_", true, kJump, 0, kAny, kNoCondition)              /* jump, adjust variables */ \
    X(FDO_CreateVar, "CreateVar_", kValue, "CreateVar_", true, kVariables, 0, kNone, kNoCondition)  /* push a zero variable */ \
    X(FDO_DeleteVar, "DeleteVar_", kValue, "DeleteVar_", true, kVariables, 0, kNone, kNoCondition)  /* drop n variables */ \
    X(FDO_call_function, "call_function_", kValue, "call_function_", true, kCall, 0, kNone, kNoCondition) /* push frame, enter */ \
    X(FDO_start_function, "FDO_start_function_", kValue, "FDO_start_function_", true, kBoundary, 0, kNone, kNoCondition) /* nothing */ \
    X(FDO_end_function, "end_function_", kValue, "end_function_", true, kBoundary, 0, kNone, kNoCondition) /* pop frame, return; or end */ \
    X(FDO_get_result, "get_result_", kValue, "get_result_", true, kCall, 0, kNone, kNoCondition)    /* push copies of the parameters */ \
    X(FDO_stop, "stop", kNone, "stop", false, kDebug, 0, kNone, kNoCondition)                       /* show the stores, wait for a key */
// clang-format on

enum class Operation : std::uint8_t {
#define POLYTRAN_OPERATION_ENUM(op, ...) op,
    POLYTRAN_OPERATIONS(POLYTRAN_OPERATION_ENUM)
#undef POLYTRAN_OPERATION_ENUM
        kCount
};
static_assert(static_cast<int>(Operation::kCount) == 29, "the interpreter has 29 operations");
static_assert(static_cast<int>(Operation::FDO_stop) == 28, "slot order of the operations");

// The facts of one operation, as its row of the table says.
struct COperationFacts {
    const char* name; // "FDO_plus": the name messages begin with
    const char* word; // listing word
    ListingOperand listing;
    const char* item_word; // store-log word
    bool item_value;       // the store log shows the value
    EOperationKind kind;
    std::int32_t pops; // operands taken off the operand stack
    EJumpTarget jump;
    std::int32_t condition; // terminal code of the comparison, or terminal::kNoCondition
};

namespace operation {

inline constexpr COperationFacts kTable[] = {
#define POLYTRAN_OPERATION_FACTS(op, word, listing, item_word, item_value, kind, pops, jump, condition)      \
    {#op,                                                                                                    \
     word,                                                                                                   \
     ListingOperand::listing,                                                                                \
     item_word,                                                                                              \
     item_value,                                                                                             \
     EOperationKind::kind,                                                                                   \
     pops,                                                                                                   \
     EJumpTarget::jump,                                                                                      \
     terminal::condition},
    POLYTRAN_OPERATIONS(POLYTRAN_OPERATION_FACTS)
#undef POLYTRAN_OPERATION_FACTS
};
static_assert(sizeof kTable / sizeof kTable[0] == static_cast<std::size_t>(Operation::kCount),
              "one row per operation");

// The row of an operation; null for none of the 29.
constexpr const COperationFacts* Facts(Operation operation) {
    const auto slot = static_cast<std::size_t>(operation);
    return slot < static_cast<std::size_t>(Operation::kCount) ? &kTable[slot] : nullptr;
}

constexpr bool Jumps(const COperationFacts& facts) { return facts.jump != EJumpTarget::kNone; }

// The comparison that condition terminal code emits; false when it emits none.
constexpr bool ComparisonOf(std::int32_t terminal_code, Operation& comparison) {
    if (terminal_code == terminal::kNoCondition) return false;
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(Operation::kCount); ++slot) {
        if (kTable[slot].condition != terminal_code) continue;
        comparison = static_cast<Operation>(slot);
        return true;
    }
    return false;
}

// The columns agree with each other: the comparisons and only they have a
// condition terminal, and the jumps and only they have a jump target.
constexpr bool ColumnsAgree() {
    for (const COperationFacts& facts : kTable) {
        const bool comparison = facts.kind == EOperationKind::kComparison;
        if (comparison != (facts.condition != terminal::kNoCondition)) return false;
        if (comparison && facts.pops != 2) return false;
        if ((facts.kind == EOperationKind::kJump) != Jumps(facts)) return false;
    }
    return true;
}
static_assert(ColumnsAgree(), "the columns of the operation table agree");

} // namespace operation

struct CCode_Element {
    std::int32_t target = -1; // code index at which a jump continues
    std::int32_t lexeme = 0;  // lexeme the parser was reading when it emitted the element
    std::int32_t value = 0;   // the operand (see the table)
    Operation operation = Operation::FDO_label;

    POLYTRAN_POOLED(CCode_Element)
};

// Appends the element's listing name ("jmp_12", "label_-5", "-=") to text.
CText& ElementName(const CCode_Element& element, CText& text);
// Appends the form an emission item takes in the store log ("{" and "}" excluded).
CText& OperationItemName(Operation operation, std::int32_t value, CText& text);
// The same written at out (at most kMaxOperationItemName characters); returns the end.
inline constexpr std::int32_t kMaxOperationItemName = 32;
char* FormatOperationItemName(char* out, Operation operation, std::int32_t value);
// Appends the code listing: index, tab, name, line feed for every element.
CText& CodeListing(const CPtr_Array<CCode_Element>& code, CText& text);
// The lines of the elements from first up to (not including) last only.
CText& CodeListing(const CPtr_Array<CCode_Element>& code, std::int32_t first, std::int32_t last, CText& text);
