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
    kUpdated, // the first element of an update, which Compile places itself; no element fits it
};

#define POLYTRAN_UNPACK(...) __VA_ARGS__

// The operations that a unit's number way is written for: X(unit, op) for
// each.  A unit has one when its values can all be numbers (values of one
// term), which it then works in registers; kNoNumbers when it has none.
#define POLYTRAN_ARITHMETIC(X, unit)                                                                         \
    X(unit, FDO_plus) X(unit, FDO_minus) X(unit, FDO_multiply) X(unit, FDO_divide) X(unit, FDO_remainder)
#define POLYTRAN_ORDER(X, unit)                                                                              \
    X(unit, FDO_equal)                                                                                       \
    X(unit, FDO_unequal) X(unit, FDO_less) X(unit, FDO_lessIs) X(unit, FDO_more) X(unit, FDO_moreIs)
#define POLYTRAN_NO_NUMBERS(X, unit)

// X(unit, (shapes of its elements), number way, its element whose operation
// the number way is written for), in the order in which they are tried.
// The comment of each row is what the unit does in one step.  Every further
// argument is passed on to X.  The updates come last: a statement whose result
// replaces its left operand v, v = v op w for a w of loads and operations
// (which change no variable), or v = w op v for + and *, worked in v itself,
// without a copy of v; Compile finds them where the operands begin
// (FindUpdates), not by their shapes.  kUpdateHead is the load of v, kUpdate
// the operation and the store behind w; kUpdateBy is the load of v, the
// operation and the store that follow w.
// clang-format off
#define POLYTRAN_UNITS(X, ...)                                                                               \
    X(kWhileHead, (kLoad, kLoad, kComparison, kIj, kJmp), POLYTRAN_ORDER, 2 __VA_OPT__(,) __VA_ARGS__)       /* to the body or past the loop */ \
    X(kAssignTwo, (kLoad, kLoad, kArithmetic, kLoad, kArithmetic, kRead), POLYTRAN_ARITHMETIC, 2 __VA_OPT__(,) __VA_ARGS__) /* x = a op b op c */ \
    X(kAssignNested, (kLoad, kLoad, kLoad, kArithmetic, kArithmetic, kRead), POLYTRAN_ARITHMETIC, 4 __VA_OPT__(,) __VA_ARGS__) /* x = a op (b op c) */ \
    X(kAssignBinary, (kLoad, kLoad, kArithmetic, kRead), POLYTRAN_ARITHMETIC, 2 __VA_OPT__(,) __VA_ARGS__)  /* x = a op b */ \
    X(kReturn, (kGetResult, kDeleteVar, kEndFunction), POLYTRAN_NO_NUMBERS, 0 __VA_OPT__(,) __VA_ARGS__)    /* parameters moved out, return */ \
    X(kCallTwo, (kLoad, kLoad, kCall), POLYTRAN_NO_NUMBERS, 0 __VA_OPT__(,) __VA_ARGS__)                    /* push two arguments, call */ \
    X(kCallOne, (kLoad, kCall), POLYTRAN_NO_NUMBERS, 0 __VA_OPT__(,) __VA_ARGS__)                           /* push an argument, call */ \
    X(kParameterTwo, (kCreateVar, kReadTop, kCreateVar, kReadTop), POLYTRAN_NO_NUMBERS, 0 __VA_OPT__(,) __VA_ARGS__) /* two of them new variables */ \
    X(kParameter, (kCreateVar, kReadTop), POLYTRAN_NO_NUMBERS, 0 __VA_OPT__(,) __VA_ARGS__)                 /* the top value a new variable */ \
    X(kUpdateHead, (kUpdated), POLYTRAN_NO_NUMBERS, 0 __VA_OPT__(,) __VA_ARGS__)                            /* v checked, no copy pushed */ \
    X(kUpdate, (kUpdated, kRead), POLYTRAN_NO_NUMBERS, 0 __VA_OPT__(,) __VA_ARGS__)                         /* v = v op top, in v */ \
    X(kUpdateBy, (kUpdated, kArithmetic, kRead), POLYTRAN_NO_NUMBERS, 0 __VA_OPT__(,) __VA_ARGS__)          /* v = top op v, in v */ \
// clang-format on

// Number units: X(unit, operation) for every unit's number way and each
// operation it is written for; the code is unit_operation.  Compile puts one
// in place of its unit where the unit's constants exist; an operand that is
// not a number sends it to the unit.
#define POLYTRAN_NUMBER_ROW_(unit, shapes, numbers, at, X) numbers(X, unit)
#define POLYTRAN_NUMBER_UNITS(X) POLYTRAN_UNITS(POLYTRAN_NUMBER_ROW_, X)

// What an instruction runs: an element's operation by itself, a unit, a
// number unit, or the end of the code.
enum class Code : std::uint8_t {
#define POLYTRAN_CODE_OF_OPERATION(op, ...) op,
    POLYTRAN_OPERATIONS(POLYTRAN_CODE_OF_OPERATION)
#undef POLYTRAN_CODE_OF_OPERATION
#define POLYTRAN_CODE_OF_UNIT(unit, ...) unit,
        POLYTRAN_UNITS(POLYTRAN_CODE_OF_UNIT)
#undef POLYTRAN_CODE_OF_UNIT
#define POLYTRAN_CODE_OF_NUMBER_UNIT(unit, op) unit##_##op,
            POLYTRAN_NUMBER_UNITS(POLYTRAN_CODE_OF_NUMBER_UNIT)
#undef POLYTRAN_CODE_OF_NUMBER_UNIT
                kExpression, // a run of loads and operations worked in numbers (CExpression)
    kEnd,
    kCount
};

// A number as the number units work it: zero (coefficient 0, at any
// exponent) or one term.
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
    std::int32_t target = 0;  // its resolved jump target; in the first element of a number
                              // unit (never a jump), the deepest variable the unit uses; of
                              // a number expression, which one it is; in a call, how deep
                              // the stores behind it reach; in the first element of a call
                              // unit, where the call goes on when its function takes the
                              // arguments at once, or -1 (Compile)
};
static_assert(sizeof(CInstruction) <= 12, "an instruction holds one element, not a unit's");

// A number expression: a run of loads and operations that leaves one value,
// which it stores into a variable, pushes, or tests as FDO_ij does, worked
// as numbers in one step: a value in hand (the accumulator) and a small
// stack under it.  An operation whose right operand is loaded right before
// it takes that load as its operand.  The instruction keeps the code it had
// before (fallback), which runs where a value is not a number or a result
// would not be one; nothing is changed before the end.
#define POLYTRAN_EXPRESSION_OPERATIONS(X)                                                                    \
    X(Plus, FDO_plus)                                                                                        \
    X(Minus, FDO_minus)                                                                                      \
    X(Multiply, FDO_multiply) X(Divide, FDO_divide) X(Remainder, FDO_remainder)
// An expression may go on past a store or a test into the statements and
// jumps behind it (labels and empty drops do nothing) and the variables a
// block makes and drops, up to where its values stop being numbers; a jump to
// an element of its own goes to that element's steps, so that a loop of
// number statements runs in one step.  A value that is no number there sends
// the run to the instruction where the statement began
// (CCompiled_Code::resumes), which then works it its own way; where the run
// comes back to one of its statements from elsewhere, the expression is
// entered there.  A comparison is worked only where it is tested (kTest).
// The steps besides the operations:
//   kTake      take the variable at depth operand (a statement's first value)
//   kTakeConstant  take the constant operand (the same)
//   kVariable  push the value in hand, take the variable at depth operand
//   kConstant  push the value in hand, take the constant operand
//   kNegate    the value in hand 0 - itself
//   kStore     the value in hand into the variable at depth operand
//   kStoreEnd  the same; the end
//   kPush      the value in hand onto the operand stack; the end
//   kBranch    where the value in hand is not zero, the end, going on at
//              instruction operand
//   kBranchIn  where the value in hand is not zero, on at step operand
//   kJump      the end, going on at instruction operand
//   kJumpIn    on at step operand
//   kUpdate    x = x + c or x - c (holds 1), x the variable at depth
//              variable, c the constant operand
//   kCreate    a new variable, zero
//   kDrop      the operand topmost variables taken off
//   kTest      a comparison of the value popped with the value in hand that
//              the branch step behind it tests: where it holds, that branch
//              is taken, and otherwise the step past it is next;
//              kTestVariable and kTestConstant compare the value in hand
//              with a variable and a constant
#define POLYTRAN_EXPRESSION_STEPS(X)                                                                         \
    X(kTake)                                                                                                 \
    X(kTakeConstant)                                                                                         \
    X(kVariable)                                                                                             \
    X(kConstant)                                                                                             \
    X(kNegate)                                                                                               \
    X(kStore)                                                                                                \
    X(kStoreEnd)                                                                                             \
    X(kPush)                                                                                                 \
    X(kBranch)                                                                                               \
    X(kBranchIn) X(kJump) X(kJumpIn) X(kUpdate) X(kCreate) X(kDrop) X(kTest) X(kTestVariable) X(kTestConstant)
struct CExpressionStep {
    enum Kind : std::uint8_t {
#define POLYTRAN_EXPRESSION_STEP(kind) kind,
        POLYTRAN_EXPRESSION_STEPS(POLYTRAN_EXPRESSION_STEP)
#undef POLYTRAN_EXPRESSION_STEP
    // For each operation: the value popped op the value in hand, the value in
    // hand op a variable, the value in hand op a constant.
#define POLYTRAN_EXPRESSION_KINDS(name, op) k##name, k##name##Variable, k##name##Constant,
            POLYTRAN_EXPRESSION_OPERATIONS(POLYTRAN_EXPRESSION_KINDS)
#undef POLYTRAN_EXPRESSION_KINDS
    };
    Kind kind;
    std::uint8_t holds;     // of a comparison, the orders where it holds (kLessOrder...); of kUpdate, 1 for -
    std::uint16_t variable; // of kUpdate, the depth of its variable
    std::int32_t operand;
};
static_assert(sizeof(CExpressionStep) == 8, "a step is a kind and one operand");
// The orders of two values that a comparison step holds for, one bit each:
// bit order + 1 for the order -1, 0 or 1 of the left value to the right one.
inline constexpr std::uint8_t kLessOrder = 1, kEqualOrder = 2, kGreaterOrder = 4, kAnyOrder = 7;

struct CExpression {
    std::int32_t first;   // its first step
    std::int32_t length;  // the elements it does
    std::int32_t deepest; // the deepest variable it uses
    Code fallback;        // the instruction's code without it; of a number unit, its unit
};

// The deepest a number expression's stack goes.
inline constexpr int kMaxExpressionDepth = 8;

struct CCompiled_Code {
    std::vector<CInstruction> instructions;    // one per element, then the end
    std::vector<const CPolynomial*> constants; // the program's constant values
    std::vector<CNumber> numbers;              // the same constants as numbers, for the number units
    std::vector<std::int32_t> entries;         // per function, where a call continues
    std::vector<std::int32_t> parameters;      // per function, its parameter count
    std::vector<CExpressionStep> steps;        // the number expressions' steps, one after another
    std::vector<std::int32_t> resumes;         // per step, where its statement began
    std::vector<CExpression> expressions;
};

// Compiles the code of program; without units when fuse is false, so that
// every element runs by itself, in its own step.
void Compile(const CProgram& program, bool fuse, CCompiled_Code& out);
