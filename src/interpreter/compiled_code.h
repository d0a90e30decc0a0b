// The compiled form of a program's code, which the interpreter runs: one
// flat instruction per code element, its operands resolved (jump targets to
// instruction indexes, a target outside the code to the end), and units:
// superinstructions for short runs of elements that the parser lays out for
// one statement (an assignment, a loop head, the call protocol), described by
// a table of patterns.  An instruction keeps the code index of its element,
// which is its own index, so a failure names that element.
#pragma once

#include <cstdint>
#include <vector>

#include "language/code_element.h"

class CPolynomial;
class CProgram;

// The longest unit.
inline constexpr int kMaxUnit = 6;

// What one element of a unit must be.
enum class Shape : std::uint8_t {
    kNone,       // past the unit's end
    kLoad,       // FDO_write or FDO_writeConst
    kArithmetic, // + - * / %
    kComparison, // == != <=> < <= > >=
    kRead,       // FDO_read
    kReadTop,    // FDO_read of depth 0
    kIj,
    kJmp,
    kCreateVar,
    kDeleteVar,
    kGetResult,
    kEndFunction,
    kCall,
};

#define POLYTRAN_UNPACK(...) __VA_ARGS__

// X(unit, (shapes of its elements)), in the order in which they are tried.
// The comment of each row is what the unit does in one step.
#define POLYTRAN_UNITS(X)                                                                                    \
    X(kWhileHead, (kLoad, kLoad, kComparison, kIj, kJmp))                 /* to the body or past the loop */ \
    X(kAssignTwo, (kLoad, kLoad, kArithmetic, kLoad, kArithmetic, kRead)) /* x = a op b op c */              \
    X(kAssignBinary, (kLoad, kLoad, kArithmetic, kRead))                  /* x = a op b */                   \
    X(kCompareJump, (kLoad, kLoad, kComparison, kIj))                     /* jump when a cmp b */            \
    X(kReturn, (kGetResult, kDeleteVar, kEndFunction))                    /* parameters moved out, return */ \
    X(kCallTwo, (kLoad, kLoad, kCall))                                    /* push two arguments, call */     \
    X(kCallOne, (kLoad, kCall))                                           /* push an argument, call */       \
    X(kParameterTwo, (kCreateVar, kReadTop, kCreateVar, kReadTop))        /* two of them new variables */    \
    X(kParameter, (kCreateVar, kReadTop))                                 /* the top value a new variable */ \
    X(kStoreTwo, (kRead, kRead))                                          /* two values into variables */    \
    X(kPushBinary, (kLoad, kLoad, kArithmetic))                           /* push a op b */                  \
    X(kAssign, (kLoad, kRead))                                            /* x = a */                        \
    X(kLoadApply, (kLoad, kArithmetic))                                   /* top = top op a */               \
    X(kDropJump, (kDeleteVar, kJmp))                                      /* drop n variables, jump */

// Number units: the fast way of a unit for its operations written out, so
// that numbers (values of one term) are worked without asking which
// operation it is.  Compile puts one in place of its unit where the unit's
// constants exist; an operand that is not a number sends it to the unit.
// X(code, kind, first operation, second operation or FDO_label for none);
// the kinds are the units, and kUpdate, the assignment x = x op constant.
#define POLYTRAN_FOR_ARITHMETIC(M, ...)                                                                      \
    M(__VA_ARGS__, FDO_plus)                                                                                 \
    M(__VA_ARGS__, FDO_minus)                                                                                \
    M(__VA_ARGS__, FDO_multiply) M(__VA_ARGS__, FDO_divide) M(__VA_ARGS__, FDO_remainder)
// The same list again, for use inside the first: a macro is not expanded
// within its own expansion.
#define POLYTRAN_FOR_ARITHMETIC_TOO(M, ...)                                                                  \
    M(__VA_ARGS__, FDO_plus)                                                                                 \
    M(__VA_ARGS__, FDO_minus)                                                                                \
    M(__VA_ARGS__, FDO_multiply) M(__VA_ARGS__, FDO_divide) M(__VA_ARGS__, FDO_remainder)
#define POLYTRAN_FOR_ORDER(M, ...)                                                                           \
    M(__VA_ARGS__, FDO_equal)                                                                                \
    M(__VA_ARGS__, FDO_unequal)                                                                              \
    M(__VA_ARGS__, FDO_less) M(__VA_ARGS__, FDO_lessIs) M(__VA_ARGS__, FDO_more) M(__VA_ARGS__, FDO_moreIs)
#define POLYTRAN_NUMBER_ONE(X, kind, op) X(kind##_##op, kind, op, FDO_label)
#define POLYTRAN_NUMBER_TWO(X, first, second) X(kAssignTwo_##first##_##second, kAssignTwo, first, second)
#define POLYTRAN_NUMBER_TWO_FIRST(X, first) POLYTRAN_FOR_ARITHMETIC_TOO(POLYTRAN_NUMBER_TWO, X, first)
#define POLYTRAN_NUMBER_UNITS(X)                                                                             \
    POLYTRAN_FOR_ARITHMETIC(POLYTRAN_NUMBER_ONE, X, kAssignBinary)                                           \
    POLYTRAN_FOR_ARITHMETIC(POLYTRAN_NUMBER_ONE, X, kUpdate)                                                 \
    POLYTRAN_FOR_ARITHMETIC(POLYTRAN_NUMBER_TWO_FIRST, X)                                                    \
    POLYTRAN_FOR_ORDER(POLYTRAN_NUMBER_ONE, X, kWhileHead)                                                   \
    POLYTRAN_FOR_ORDER(POLYTRAN_NUMBER_ONE, X, kCompareJump)

enum class NumberKind : std::uint8_t { kAssignBinary, kUpdate, kAssignTwo, kWhileHead, kCompareJump, kCount };

// What an instruction runs: an element's operation by itself, a unit, a
// number unit, or the end of the code.
enum class Code : std::uint8_t {
#define POLYTRAN_CODE_OF_OPERATION(op, ...) op,
    POLYTRAN_OPERATIONS(POLYTRAN_CODE_OF_OPERATION)
#undef POLYTRAN_CODE_OF_OPERATION
#define POLYTRAN_CODE_OF_UNIT(unit, shapes) unit,
        POLYTRAN_UNITS(POLYTRAN_CODE_OF_UNIT)
#undef POLYTRAN_CODE_OF_UNIT
#define POLYTRAN_CODE_OF_NUMBER_UNIT(code, ...) code,
            POLYTRAN_NUMBER_UNITS(POLYTRAN_CODE_OF_NUMBER_UNIT)
#undef POLYTRAN_CODE_OF_NUMBER_UNIT
                kEnd,
    kCount
};

// A value of one term as the number units work it; coefficient 0 where the
// value is not one (zero, or more than one term).
struct CNumber {
    std::int32_t exponent;
    std::int32_t coefficient;
};
static_assert(static_cast<int>(Code::FDO_stop) == static_cast<int>(Operation::FDO_stop),
              "an operation by itself runs as the code of the same number");

// An element's instruction.  A unit starting at an instruction reads its
// elements from the instructions that follow it (ip[k]), which keep their
// own form and run by themselves when the unit's fast way does not apply.
struct CInstruction {
    Code code = Code::kEnd;   // the element's operation, or the unit it starts
    Operation operation = {}; // the element's operation
    std::int32_t operand = 0; // its value
    std::int32_t target = 0;  // its resolved jump target; in the first (a load) of a number
                              // unit, the deepest variable the unit uses
};
static_assert(sizeof(CInstruction) <= 12, "an instruction holds one element, not a unit's");

struct CCompiled_Code {
    std::vector<CInstruction> instructions;    // one per element, then the end
    std::vector<const CPolynomial*> constants; // the program's constant values
    std::vector<CNumber> numbers;              // the same constants as numbers, for the number units
    std::vector<std::int32_t> entries;         // per function, where a call continues
};

// Compiles the code of program; without units when fuse is false, so that
// every element runs by itself, in its own step.
void Compile(const CProgram& program, bool fuse, CCompiled_Code& out);
