// CCode_Element: one element of the reverse Polish code, and the one table of
// the 29 interpreter operations: their slot order, listing names, the form
// they take in the parser's store log, and (in the interpreter) their dispatch.
#pragma once

#include <cstdint>

#include "foundation/ptr_array.h"

class CText;

// How the listing shows an element after the operation's word.
enum class ListingOperand : std::uint8_t {
    kNone,      // the word alone
    kValue,     // word + value
    kTarget,    // word + target
    kTargetVar, // word + target + "_var_" + value
};

// X(operation, listing word, listing operand, store-log word, store-log shows value)
// In slot order; the comment of each row is its effect at run time.
#define POLYTRAN_OPERATIONS(X)                                                           \
    X(FDO_label, "label_", kValue, "label_", true)                  /* nothing */        \
    X(FDO_read, ">x_", kValue, ">x_", true)                         /* pop v, var[d] = v */ \
    X(FDO_write, "<x_", kValue, "<x_", true)                        /* push var[d] */    \
    X(FDO_writeConst, "const_", kValue, "const_", true)             /* push const[d] */  \
    X(FDO_plus, "+", kNone, "+", false)                             /* pop r, pop l, push l + r */ \
    X(FDO_minus, "-", kNone, "-", false)                            /* pop r, pop l, push l - r */ \
    X(FDO_unarMinus, "-=", kNone, "-=", false)                      /* pop v, push 0 - v */ \
    X(FDO_multiply, "*", kNone, "*", false)                         /* pop r, pop l, push l * r */ \
    X(FDO_divide, "/", kNone, "/", false)                           /* pop r, pop l, push l / r */ \
    X(FDO_remainder, "%", kNone, "%", false)                        /* pop r, pop l, push l % r */ \
    X(FDO_equal, "==", kNone, "==", false)                          /* pop r, pop l, push l == r */ \
    X(FDO_unequal, "!=", kNone, "!=", false)                        /* pop r, pop l, push l != r */ \
    X(FDO_is, "<=>", kNone, "<=>", false)                           /* pop r, pop l, push same degree */ \
    X(FDO_less, "<", kNone, "<", false)                             /* pop r, pop l, push l < r */ \
    X(FDO_lessIs, "<=", kNone, "<=", false)                         /* pop r, pop l, push l <= r */ \
    X(FDO_more, ">", kNone, ">", false)                             /* pop r, pop l, push l > r */ \
    X(FDO_moreIs, ">=", kNone, ">=", false)                         /* pop r, pop l, push l >= r */ \
    X(FDO_output, "!", kNone, "!", false)                           /* pop v, print it */ \
    X(FDO_input, "?", kNone, "?", false)                            /* read v, push v */ \
    X(FDO_ij, "ij_", kTarget, "ij_", true)                          /* pop v, jump if v != 0 */ \
    X(FDO_jmp, "jmp_", kTarget, "jmp_", true)                       /* jump */           \
    X(FDO_jmp_var, "jmp_", kTargetVar, "jmp_var_", true)            /* jump, adjust variables */ \
    X(FDO_CreateVar, "CreateVar_", kValue, "CreateVar_", true)      /* push a zero variable */ \
    X(FDO_DeleteVar, "DeleteVar_", kValue, "DeleteVar_", true)      /* drop n variables */ \
    X(FDO_call_function, "call_function_", kValue, "call_function_", true) /* push frame, enter */ \
    X(FDO_start_function, "FDO_start_function_", kValue, "FDO_start_function_", true) /* nothing */ \
    X(FDO_end_function, "end_function_", kValue, "end_function_", true) /* pop frame, return; or end */ \
    X(FDO_get_result, "get_result_", kValue, "get_result_", true)   /* push copies of the parameters */ \
    X(FDO_stop, "stop", kNone, "stop", false)                       /* show the stores, wait for a key */

enum class Operation : std::uint8_t {
#define POLYTRAN_OPERATION_ENUM(op, word, listing, item_word, item_value) op,
    POLYTRAN_OPERATIONS(POLYTRAN_OPERATION_ENUM)
#undef POLYTRAN_OPERATION_ENUM
    kCount
};
static_assert(static_cast<int>(Operation::kCount) == 29, "the interpreter has 29 operations");
static_assert(static_cast<int>(Operation::FDO_stop) == 28, "slot order of the operations");

struct CCode_Element {
    std::int32_t target = -1; // code index at which a jump continues
    std::int32_t lexeme = 0;  // lexeme the parser was reading when it emitted the element
    std::int32_t value = 0;   // the operand (see the table)
    Operation operation = Operation::FDO_label;
};

// Appends the element's listing name ("jmp_12", "label_-5", "-=") to text.
CText& ElementName(const CCode_Element& element, CText& text);
// Appends the form an emission item takes in the store log ("{" and "}" excluded).
CText& OperationItemName(Operation operation, std::int32_t value, CText& text);
// Appends the code listing: index, tab, name, line feed for every element.
CText& CodeListing(const CPtr_Array<CCode_Element>& code, CText& text);
