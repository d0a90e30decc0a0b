// CInterpreter on hand-built code tables: every table is a CProgram with
// code elements, constants and one lexeme, run from index 0.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/text.h"
#include "interpreter/interpreter.h"
#include "program/constant.h"
#include "program/program.h"

namespace {

using Term = std::pair<std::int32_t, std::int32_t>; // exponent, coefficient

// Builds programs element by element and checks what CInterpreter leaves behind: the thrown
// message, the operand stack, the variables, the call frames and the console text. A test fills
// the fixture's program with Emit and its relatives, calls RunProgram and then reads the stores. A
// run that ends with anything still stored throws the Leak message, so many tests expect that
// message as the normal outcome; the stores keep their contents until the next run. Jump targets
// and function starts are plain code indexes, so adding an element to a test shifts every number
// after it.
CPolynomial Poly(std::initializer_list<Term> terms) {
    CPolynomial p;
    // The exponent comes first: {1, 2} is 2x^1, not 1x^2.
    for (const Term& t : terms) p.AddTerm(t.first, t.second);
    return p;
}

std::string Printed(const CPolynomial& p) {
    CText text;
    p.Print(text);
    return std::string(text.Data(), static_cast<std::size_t>(text.Length()));
}

// The line that the one lexeme of every test program ("+" at 4..5, line 0) shows.
constexpr char kLexemeLine[] = "+\t8 \tis-1= -1\tot: 4 to: 5 line: 0\r\n";

// The position text of element index named name, written out here by hand.
std::string Position(const std::string& name, int index) {
    // Elements made by Emit all refer to lexeme 0, so the middle part is the same for each of them
    // and only the name and the index vary.
    return std::string("\n на коде: "_cp) + kLexemeLine + "\n в обратной польской: "_cp + name +
           " :на месте "_cp + std::to_string(index);
}

// The text for an index that names no element, or for an interpreter that has no program.
std::string OutsideTheCode() { return std::string("\n на коде: вышли за приделы кода"_cp); }

// The counts are operand stack, variables and call frames, in that order: Leak(2, 1, 0) means two
// values and one variable left over.
std::string Leak(int stack, int variables, int functions) {
    return std::string("внутренняя ошибка : утечка памяти \r\n stack = "_cp) + std::to_string(stack) +
           " variable = " + std::to_string(variables) + " function = " + std::to_string(functions) + " \r\n";
}

// GoogleTest makes a new fixture for each test, so the stores start empty there. Within one test
// they carry over from run to run, and loops over cases must clear the program themselves.
class InterpreterTest : public ::testing::Test {
protected:
    CProgram program;
    CInterpreter interpreter;

    InterpreterTest() {
        auto lexeme = std::make_unique<CLexeme>(4, 5, 0);
        lexeme->code = 8; // "+"
        program.lexemes.Push(lexeme.release());
    }

    // Appends an element; returns its index.
    int Emit(Operation operation, std::int32_t value = 0, std::int32_t target = -1) {
        auto element = std::make_unique<CCode_Element>();
        element->operation = operation;
        // What value means depends on the operation: a constant's index for FDO_writeConst, a
        // depth for FDO_read and FDO_write, a function's index for a call, a number of variables
        // for FDO_DeleteVar and FDO_jmp_var.
        element->value = value;
        element->target = target;
        // Has to be a valid lexeme index, because the position text of a failure shows that
        // lexeme.
        element->lexeme = 0;
        program.code.Push(element.release());
        return program.code.Count() - 1;
    }

    // The returned index is what FDO_writeConst needs as its value. After
    // program.constants.Clear() the numbering starts at 0 again, so code built before must be
    // cleared as well.
    int AddConstant(CPolynomial value) {
        auto constant = std::make_unique<CConstant>();
        constant->value = std::move(value);
        program.constants.Push(constant.release());
        return program.constants.Count() - 1;
    }

    // Pushes the value onto the operand stack at run time.
    int EmitValue(CPolynomial value) {
        return Emit(Operation::FDO_writeConst, AddConstant(std::move(value)));
    }

    // start is the code index of the function's first element. Tests that place the function later
    // pass 0 here and set start in the record once the index is known.
    int AddFunction(std::int32_t parameters, std::int32_t start) {
        auto record = std::make_unique<CFunction_Record>();
        record->defined = true;
        record->parameter_count = parameters;
        record->start = start;
        program.functions.Push(record.release());
        return program.functions.Count() - 1;
    }

    // Runs the program; the thrown message, or "" when the run returns.
    std::string RunProgram() {
        // Only CFailure is turned into text; any other exception leaves the fixture and fails the
        // test. The return type copies the message before the exception object is gone.
        try {
            interpreter.Run(&program);
        } catch (const CFailure& failure) {
            return failure.Message();
        }
        return "";
    }

    // Lists the values from the bottom up, so the last string is the top of the stack. It works
    // after a failed run too, which is how tests see what a failure left behind.
    std::vector<std::string> Stack() const {
        std::vector<std::string> values;
        for (std::int32_t i = 0; i < interpreter.operand_stack.count; ++i) {
            values.push_back(Printed(*interpreter.operand_stack.At(i)));
        }
        return values;
    }

    // Oldest variable first, the reverse of the depths in FDO_read and FDO_write, where 0 is the
    // newest.
    std::vector<std::string> Variables() const {
        std::vector<std::string> values;
        for (std::int32_t i = 0; i < interpreter.variable_storage.count; ++i) {
            values.push_back(Printed(*interpreter.variable_storage.At(i)));
        }
        return values;
    }

    // Takes the name from the production code, so the position checks built on it follow a renamed
    // element. The names written out by hand in some tests are what pins the spelling.
    std::string Name(int index) const {
        CText text;
        ElementName(*program.code.At(index), text);
        return text.Data();
    }
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Run, the end-of-run check and the position text.

TEST_F(InterpreterTest, EmptyCodeRunsNothing) { EXPECT_EQ(RunProgram(), ""); }

// A plain TEST, since no program is wanted. The refusal has no position text because there is no
// code to point into.
TEST(Interpreter, NullProgramIsRefused) {
    CInterpreter interpreter;
    try {
        interpreter.Run(nullptr);
        FAIL() << "no message";
    } catch (const CFailure& failure) {
        EXPECT_EQ(std::string(failure.Message()), "не верно: CProgram * _program == NULL  \r\n "_cp);
    }
}

// Two values and a variable stay behind, and the throw must not clear them, or the checks on Stack
// and Variables would see nothing.
TEST_F(InterpreterTest, StoresLeftFullGiveTheLeakMessageAndAreEmptiedByTheNextRun) {
    EmitValue(Poly({{0, 1}}));
    EmitValue(Poly({{0, 2}}));
    Emit(Operation::FDO_CreateVar);
    EXPECT_EQ(RunProgram(), Leak(2, 1, 0));
    EXPECT_EQ(Stack(), (Strings{"[1 x^0]", "[2 x^0]"}));
    EXPECT_EQ(Variables(), (Strings{"[]"}));

    // With the code gone the next run does nothing but start and end. Were the stores not emptied
    // at its start, the end-of-run check would report the same leftovers again.
    program.code.Clear();
    EXPECT_EQ(RunProgram(), "");
    EXPECT_TRUE(Stack().empty());
    EXPECT_TRUE(Variables().empty());
}

// The function leaves by a jump past the end instead of FDO_end_function, so the frame made by the
// call is still there when the run ends and is counted as the third number.
TEST_F(InterpreterTest, LeakMessageCountsCallFrames) {
    int f = AddFunction(0, 2);
    Emit(Operation::FDO_call_function, f); // 0
    Emit(Operation::FDO_jmp, 0, 100);      // 1: the return lands here and ends the run
    Emit(Operation::FDO_start_function);   // 2
    Emit(Operation::FDO_jmp, 0, 100);      // 3: leaves without returning
    EXPECT_EQ(RunProgram(), Leak(0, 0, 1));
    EXPECT_EQ(interpreter.function_stack.count, 1);
}

// Only one value is pushed, so the addition at index 1 fails for want of a second. Element 2 never
// runs, but DescribePosition can still name it; its name puts the target 40 before the value -2.
TEST_F(InterpreterTest, PositionTextOfAnElement) {
    EmitValue(Poly({{0, 1}}));
    Emit(Operation::FDO_plus);
    Emit(Operation::FDO_jmp_var, -2, 40);
    EXPECT_EQ(RunProgram(), "FDO_plus : не могу взять из стека - стек пуст"_cp + Position("+", 1));
    CText position = interpreter.DescribePosition(2);
    EXPECT_EQ(std::string(position.Data()), Position("jmp_40_var_-2", 2));
}

// Two elements make 0 and 1 the valid indexes, so 2 is the first one past the end. An interpreter
// that has not run anything has no valid index, not even 0.
TEST_F(InterpreterTest, PositionOutsideTheCode) {
    Emit(Operation::FDO_label);
    Emit(Operation::FDO_label);
    EXPECT_EQ(RunProgram(), "");
    for (std::int32_t pc : {-1, 2, 1000}) {
        EXPECT_EQ(std::string(interpreter.DescribePosition(pc).Data()), OutsideTheCode()) << pc;
    }
    EXPECT_EQ(std::string(CInterpreter().DescribePosition(0).Data()), OutsideTheCode());
}

// ---------------------------------------------------------------------------
// Value operations.

struct BinaryCase {
    Operation operation;
    // Emitted first, so it lies below right on the operand stack when the operation runs.
    CPolynomial left;
    CPolynomial right;
    // The printed result. Comparisons give "[1 x^0]" for true and "[]", the zero polynomial, for
    // false.
    const char* result;
};

// Coefficients divide as integers and round toward zero: 7 / 2 is 3 and -7 / 2 is -3. For 7x^2 by
// 2x the quotient is 3x, 3x * 2x takes away 6x^2, and x^2 remains. Zero divided by zero gives zero
// without a failure. Comparison looks at the higher exponent first, so x^2 is more than 100x.
// FDO_is holds for x^2 and 5x^2 + 3, which share their highest exponent, but not for 5 and zero.
TEST_F(InterpreterTest, ArithmeticAndComparisonsTakeTheDeeperValueAsLeftOperand) {
    const CPolynomial seven = Poly({{0, 7}});
    const CPolynomial two = Poly({{0, 2}});
    const CPolynomial x2 = Poly({{2, 1}});
    const BinaryCase cases[] = {
        {Operation::FDO_plus, seven, two, "[9 x^0]"},
        {Operation::FDO_minus, seven, two, "[5 x^0]"},
        {Operation::FDO_minus, two, seven, "[ - 5 x^0]"},
        {Operation::FDO_multiply, Poly({{1, 1}, {0, 1}}), Poly({{1, 1}, {0, -1}}), "[1 x^2 - 1 x^0]"},
        {Operation::FDO_divide, seven, two, "[3 x^0]"},
        {Operation::FDO_remainder, seven, two, "[1 x^0]"},
        {Operation::FDO_divide, Poly({{2, 7}}), Poly({{1, 2}}), "[3 x^1]"},
        {Operation::FDO_remainder, Poly({{2, 7}}), Poly({{1, 2}}), "[1 x^2]"},
        {Operation::FDO_divide, Poly({{0, -7}}), two, "[ - 3 x^0]"},
        {Operation::FDO_divide, CPolynomial(), CPolynomial(), "[]"},
        {Operation::FDO_remainder, CPolynomial(), CPolynomial(), "[]"},
        {Operation::FDO_less, Poly({{0, 1}}), two, "[1 x^0]"},
        {Operation::FDO_less, two, Poly({{0, 1}}), "[]"},
        {Operation::FDO_less, CPolynomial(), CPolynomial(), "[]"},
        {Operation::FDO_lessIs, CPolynomial(), CPolynomial(), "[1 x^0]"},
        {Operation::FDO_lessIs, seven, two, "[]"},
        {Operation::FDO_more, x2, Poly({{1, 100}}), "[1 x^0]"},
        {Operation::FDO_more, two, two, "[]"},
        {Operation::FDO_moreIs, two, two, "[1 x^0]"},
        {Operation::FDO_moreIs, two, seven, "[]"},
        {Operation::FDO_equal, two, Poly({{0, 2}}), "[1 x^0]"},
        {Operation::FDO_equal, two, seven, "[]"},
        {Operation::FDO_unequal, two, seven, "[1 x^0]"},
        {Operation::FDO_unequal, two, two, "[]"},
        {Operation::FDO_is, x2, Poly({{2, 5}, {0, 3}}), "[1 x^0]"},
        {Operation::FDO_is, Poly({{0, 5}}), CPolynomial(), "[]"},
    };
    for (const BinaryCase& c : cases) {
        program.code.Clear();
        program.constants.Clear();
        EmitValue(c.left);
        EmitValue(c.right);
        int at = Emit(c.operation);
        // The operation takes two values and pushes one, so exactly one is left over and the leak
        // message is the sign of success.
        EXPECT_EQ(RunProgram(), Leak(1, 0, 0))
            << Name(at) << " " << Printed(c.left) << " " << Printed(c.right);
        EXPECT_EQ(Stack(), Strings{c.result})
            << Name(at) << " " << Printed(c.left) << " " << Printed(c.right);
    }
}

// With one value on the stack a binary operation takes it and then finds nothing more. That value
// is not put back, so the stack is empty after the failure whether there was one value or none.
TEST_F(InterpreterTest, OperandsMissingFailAndLeaveTheStackEmpty) {
    const std::pair<Operation, const char*> operations[] = {
        {Operation::FDO_plus, "FDO_plus : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_minus, "FDO_minus : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_multiply, "FDO_multiply : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_divide, "FDO_divide : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_remainder, "FDO_remainder : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_equal, "FDO_equal : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_unequal, "FDO_unequal : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_is, "FDO_is : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_less, "FDO_less : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_lessIs, "FDO_lessIs : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_more, "FDO_more : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_moreIs, "FDO_moreIs : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_unarMinus, "FDO_unarMinus : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_output, "FDO_output : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_ij, "FDO_ij : не могу взять из стека - стек пуст"_cp},
        {Operation::FDO_read, "FDO_read : не могу взять из стека - стек пуст"_cp},
    };
    for (const auto& [operation, message] : operations) {
        bool binary = operation != Operation::FDO_unarMinus && operation != Operation::FDO_output &&
                      operation != Operation::FDO_ij && operation != Operation::FDO_read;
        // Binary operations fail with one value as with none; the others with none.
        for (int values = 0; values <= (binary ? 1 : 0); ++values) {
            program.code.Clear();
            program.constants.Clear();
            // Gives FDO_read a valid variable at depth 0, so that it fails for the empty stack and
            // not for a missing variable.
            Emit(Operation::FDO_CreateVar);
            for (int i = 0; i < values; ++i) EmitValue(Poly({{0, 3}}));
            int at = Emit(operation);
            EXPECT_EQ(RunProgram(), message + Position(Name(at), at)) << Name(at) << " with " << values;
            EXPECT_EQ(interpreter.operand_stack.count, 0) << Name(at) << " with " << values;
        }
    }
}

// A nonzero value divided by zero fails, unlike zero by zero in the table of arithmetic cases. The
// message shows both operands, which have already left the stack by then, so its count is 0.
TEST_F(InterpreterTest, DivisionByZeroCarriesThePosition) {
    for (Operation operation : {Operation::FDO_divide, Operation::FDO_remainder}) {
        program.code.Clear();
        program.constants.Clear();
        EmitValue(Poly({{2, 3}}));
        EmitValue(CPolynomial());
        int at = Emit(operation);
        EXPECT_EQ(RunProgram(),
                  "Ошибка при делении : [3 x^2] / [] делить на ноль нельзя\n\r "_cp + Position(Name(at), at));
        EXPECT_EQ(interpreter.operand_stack.count, 0);
    }
}

// The term limit names its element in every operation, as the division's
// failures do, in the units and by itself.  The square of the 2^21 + 1 terms
// of 1 + x + ... + x^2097152 has one term more than the limit allows, which
// is known before anything is multiplied.
TEST_F(InterpreterTest, TermLimitCarriesThePosition) {
    CPolynomial ones, evens;
    // Terms are appended from the highest exponent down to 0, the order in which a polynomial is
    // printed.
    for (std::int32_t e = 1 << 21; e >= 0; --e) ones.Append(e, 1);
    // Exactly kMaxTerms terms, all with even exponents. Adding or subtracting x^1 meets no term to
    // merge with and so goes one over the limit, where an even exponent would have stayed within
    // it.
    for (std::int32_t e = CPolynomial::kMaxTerms - 1; e >= 0; --e) evens.Append(2 * e, 1);
    const std::string limit = "Ошибка : многочлен превысил предельное число членов 4194304"_cp;
    struct Case {
        // A pointer, so the table does not copy millions of terms once more for each case; ones
        // and evens outlive it.
        const CPolynomial* left;
        CPolynomial right;
        Operation operation;
    };
    const Case cases[] = {
        {&ones, ones, Operation::FDO_multiply},
        {&evens, Poly({{1, 1}}), Operation::FDO_plus},
        {&evens, Poly({{1, -1}}), Operation::FDO_minus},
    };
    for (const Case& c : cases) {
        // The same program runs with fusion on and off, and both ways must fail with the same text
        // at the same element. SetFusion therefore comes before the run.
        for (bool fused : {true, false}) {
            program.code.Clear();
            program.constants.Clear();
            EmitValue(*c.left);
            EmitValue(c.right);
            const int at = Emit(c.operation);
            interpreter.SetFusion(fused);
            EXPECT_EQ(RunProgram(), limit + Position(Name(at), at)) << Name(at) << (fused ? " fused" : "");
        }
    }
}

TEST_F(InterpreterTest, UnaryMinusNegatesEveryTerm) {
    // The zero polynomial has no terms and stays "[]". The smallest 32-bit number is written as a
    // difference because 2147483648 alone does not fit an int.
    const std::pair<CPolynomial, const char*> cases[] = {
        {CPolynomial(), "[]"},
        {Poly({{2, 3}, {0, -1}}), "[ - 3 x^2 + 1 x^0]"},
        {Poly({{0, -2147483647 - 1}}), "[ - 2147483648 x^0]"}, // 0 - (-2^31) wraps to itself
    };
    for (const auto& [value, expected] : cases) {
        program.code.Clear();
        program.constants.Clear();
        EmitValue(value);
        Emit(Operation::FDO_unarMinus);
        EXPECT_EQ(RunProgram(), Leak(1, 0, 0));
        EXPECT_EQ(Stack(), Strings{expected});
    }
}

// FDO_read moves the top value into a variable and FDO_write pushes a copy of a variable; depth 0
// is the newest one. The first two stores give 1 to the deeper variable and 2x to the top one. The
// three writes push 1, 2x and 2x, and the last store takes one 2x into the deeper variable. So 1
// and 2x are left on the stack and both variables hold 2x.
TEST_F(InterpreterTest, ReadAndWriteAddressVariablesByDepth) {
    Emit(Operation::FDO_CreateVar);
    Emit(Operation::FDO_CreateVar);
    EmitValue(Poly({{0, 1}}));
    Emit(Operation::FDO_read, 1); // the deeper variable
    EmitValue(Poly({{1, 2}}));
    Emit(Operation::FDO_read, 0); // the top one
    Emit(Operation::FDO_write, 1);
    Emit(Operation::FDO_write, 0);
    Emit(Operation::FDO_write, 0);
    Emit(Operation::FDO_read, 1); // overwrite the deeper one with a copy of the top one
    EXPECT_EQ(RunProgram(), Leak(2, 2, 0));
    EXPECT_EQ(Variables(), (Strings{"[2 x^1]", "[2 x^1]"}));
    EXPECT_EQ(Stack(), (Strings{"[1 x^0]", "[2 x^1]"}));
}

// With two variables the valid depths are 0 and 1, and 0 is the only valid constant. The smallest
// 32-bit depth is in the table because a subtraction such as count - 1 - depth would overflow on
// it.
TEST_F(InterpreterTest, InvalidDepthsAndConstants) {
    struct Case {
        Operation operation;
        std::int32_t value;
        const char* message;
    };
    const Case cases[] = {
        {Operation::FDO_read, 2, "FDO_read : такой переменной не существеут"_cp},
        {Operation::FDO_read, -1, "FDO_read : такой переменной не существеут"_cp},
        {Operation::FDO_read, -2147483647 - 1, "FDO_read : такой переменной не существеут"_cp},
        {Operation::FDO_write, 2, "FDO_write : такой переменной не существеут"_cp},
        {Operation::FDO_write, -1, "FDO_write : такой переменной не существеут"_cp},
        {Operation::FDO_writeConst, 1, "FDO_writeConst : ошибка константы, она не существует"_cp},
        {Operation::FDO_writeConst, -1, "FDO_writeConst : ошибка константы, она не существует"_cp},
    };
    for (const Case& c : cases) {
        program.code.Clear();
        program.constants.Clear();
        Emit(Operation::FDO_CreateVar);
        Emit(Operation::FDO_CreateVar);
        EmitValue(Poly({{0, 4}})); // constant 0; the value read is freed on failure
        int at = Emit(c.operation, c.value);
        EXPECT_EQ(RunProgram(), c.message + Position(Name(at), at)) << Name(at);
        // FDO_read has already taken the 4 off the stack when it finds the depth invalid, so
        // nothing is left. The other two fail before they push, and the 4 stays.
        EXPECT_EQ(interpreter.operand_stack.count, c.operation == Operation::FDO_read ? 0 : 1) << Name(at);
        EXPECT_EQ(Variables(), (Strings{"[]", "[]"})) << Name(at);
    }
}

// The statement shapes that run as one step (x = a op b, x = a op b op c, the
// loop head) over numbers, with one variable beyond the storage: the run
// fails at that element as element by element, whichever place it has.
TEST_F(InterpreterTest, StatementsOverNumbersWithAMissingVariableFailAtIt) {
    // With two variables, 2 is just past the oldest and -1 lies before the newest, so both ends of
    // the range are tried.
    const std::int32_t missing_depths[] = {2, -1};
    for (const std::int32_t depth : missing_depths) {
        // place says which access gets the bad depth: 0 the first operand, 1 the second, 2 the
        // variable that takes the result. Shapes 0 and 1 are the assignments with one and two
        // operations, and shape 2 is the head of a loop.
        for (int place = 0; place < 3; ++place) {
            for (int shape = 0; shape < 3; ++shape) {
                program.code.Clear();
                program.constants.Clear();
                Emit(Operation::FDO_CreateVar);
                Emit(Operation::FDO_CreateVar);
                // After these four elements the newest variable holds 4 and the older one 5, so
                // each operand is a plain number.
                EmitValue(Poly({{0, 4}}));
                Emit(Operation::FDO_read, 0);
                EmitValue(Poly({{0, 5}}));
                Emit(Operation::FDO_read, 1);
                // The variables named by the shape's operands, one of them missing.
                auto depth_at = [&](int k) { return k == place ? depth : k % 2; };
                const int first = Emit(Operation::FDO_write, depth_at(0));
                Emit(Operation::FDO_write, depth_at(1));
                // Right for places 0 and 1 only. For place 2 it is replaced below, by the storing
                // element or by -1.
                int failing = place == 0 ? first : first + 1;
                if (shape == 2) { // while (a < b) with the loop's two jumps
                    Emit(Operation::FDO_less);
                    // Seen from first, the comparison is at +2, this jump at +3, the other jump at
                    // +4 and the empty loop body at +5. A true condition goes to the body and a
                    // false one to ij + 3 = first + 6, so both ways end at the element that
                    // deletes the variables.
                    const int ij = Emit(Operation::FDO_ij, 0, first + 5);
                    Emit(Operation::FDO_jmp, 0, ij + 3);
                    Emit(Operation::FDO_DeleteVar, 0);
                    if (place == 2) failing = -1; // the shape has no third variable
                } else {
                    Emit(Operation::FDO_plus);
                    if (shape == 1) {
                        Emit(Operation::FDO_write, 0);
                        Emit(Operation::FDO_multiply);
                    }
                    // The result normally goes into the older variable. With place 2 the
                    // arithmetic succeeds and only this store can fail, so the expected element is
                    // this one and not an operand.
                    const int store = Emit(Operation::FDO_read, place == 2 ? depth : 1);
                    if (place == 2) failing = store;
                }
                // Removes both variables, so a run without a failure ends with empty stores and
                // returns "".
                Emit(Operation::FDO_DeleteVar, 2);
                const std::string name = "depth " + std::to_string(depth) + " place " +
                                         std::to_string(place) + " shape " + std::to_string(shape);
                // Reached only for the loop head with place 2: it has no variable to store into,
                // so nothing is invalid and the run must end normally.
                if (failing < 0) {
                    EXPECT_EQ(RunProgram(), "") << name;
                    continue;
                }
                // Loading an operand and storing the result word the failure differently, so the
                // message follows the operation of the failing element.
                const char* message = program.code[failing]->operation == Operation::FDO_read
                                          ? "FDO_read : такой переменной не существеут"_cp
                                          : "FDO_write : такой переменной не существеут"_cp;
                EXPECT_EQ(RunProgram(), message + Position(Name(failing), failing)) << name;
                EXPECT_EQ(interpreter.FailedElement(), failing) << name;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Jumps and variables.

TEST_F(InterpreterTest, JumpsBeyondTheCodeEndTheRun) {
    // The code has three elements, so 3 is the index just past the end and 4 and 100 lie further
    // out. An empty message also proves that the two values were skipped, since either would be
    // reported as left over.
    for (std::int32_t target : {3, 4, 100}) {
        program.code.Clear();
        program.constants.Clear();
        Emit(Operation::FDO_jmp, 0, target);
        EmitValue(Poly({{0, 1}}));
        EmitValue(Poly({{0, 2}}));
        EXPECT_EQ(RunProgram(), "") << target;
    }
}

// FDO_ij takes its value off the stack whether it jumps or not, so without a jump only the 9 is
// left. The x^3 case has no constant term and must still count as nonzero.
TEST_F(InterpreterTest, ConditionalJumpTakesEveryNonZeroValue) {
    const std::pair<CPolynomial, bool> cases[] = {
        {CPolynomial(), false},
        {Poly({{0, 1}}), true},
        {Poly({{0, -5}}), true},
        {Poly({{3, 1}}), true},
    };
    for (const auto& [value, jumps] : cases) {
        program.code.Clear();
        program.constants.Clear();
        EmitValue(value);              // 0
        Emit(Operation::FDO_ij, 0, 3); // 1
        EmitValue(Poly({{0, 9}}));     // 2: runs only when there is no jump
        Emit(Operation::FDO_label);    // 3
        EXPECT_EQ(RunProgram(), jumps ? "" : Leak(1, 0, 0)) << Printed(value);
        EXPECT_EQ(Stack(), jumps ? Strings{} : Strings{"[9 x^0]"}) << Printed(value);
    }
}

// A negative adjustment removes that many of the newest variables and a positive one adds zero
// variables on top. Removing 5 of 3 just empties the storage, where FDO_DeleteVar would fail.
TEST_F(InterpreterTest, JumpWithVariablesAdjustsTheStorage) {
    struct Case {
        std::int32_t adjustment;
        Strings variables;
    };
    const Case cases[] = {
        {-2, {"[1 x^0]"}},
        {-3, {}},
        {-5, {}}, // as many as exist
        {0, {"[1 x^0]", "[2 x^0]", "[3 x^0]"}},
        {1, {"[1 x^0]", "[2 x^0]", "[3 x^0]", "[]"}},
        {2, {"[1 x^0]", "[2 x^0]", "[3 x^0]", "[]", "[]"}},
    };
    for (const Case& c : cases) {
        program.code.Clear();
        program.constants.Clear();
        for (std::int32_t v = 1; v <= 3; ++v) {
            Emit(Operation::FDO_CreateVar);
            EmitValue(Poly({{0, v}}));
            Emit(Operation::FDO_read, 0);
        }
        int jump = Emit(Operation::FDO_jmp_var, c.adjustment, 0);
        // The index of the jump is known only after Emit, so the target is filled in here. jump +
        // 2 is the label behind the value that must be skipped.
        program.code.At(jump)->target = jump + 2;
        EmitValue(Poly({{0, 9}})); // jumped over
        Emit(Operation::FDO_label);
        EXPECT_EQ(RunProgram(), c.variables.empty() ? "" : Leak(0, static_cast<int>(c.variables.size()), 0))
            << c.adjustment;
        EXPECT_EQ(Variables(), c.variables) << c.adjustment;
    }
}

// Zero and negative counts remove nothing. Asking for 3 of 2 variables fails before the first is
// removed, so both are still there afterwards.
TEST_F(InterpreterTest, DeleteVarRemovesTheTopmostVariables) {
    struct Case {
        std::int32_t n;
        Strings variables;
        bool fails;
    };
    const Case cases[] = {
        {0, {"[1 x^0]", "[2 x^0]"}, false},
        {-1, {"[1 x^0]", "[2 x^0]"}, false},
        {1, {"[1 x^0]"}, false},
        {2, {}, false},
        {3, {"[1 x^0]", "[2 x^0]"}, true},
    };
    for (const Case& c : cases) {
        program.code.Clear();
        program.constants.Clear();
        for (std::int32_t v = 1; v <= 2; ++v) {
            Emit(Operation::FDO_CreateVar);
            EmitValue(Poly({{0, v}}));
            Emit(Operation::FDO_read, 0);
        }
        int at = Emit(Operation::FDO_DeleteVar, c.n);
        // Three outcomes: the failure with its position, an empty message when no variable is
        // left, or the leak message with the number of variables that remain.
        std::string expected = c.fails ? "FDO_DeleteVar : не могу удолить"_cp + Position(Name(at), at)
                               : c.variables.empty() ? ""
                                                     : Leak(0, static_cast<int>(c.variables.size()), 0);
        EXPECT_EQ(RunProgram(), expected) << c.n;
        EXPECT_EQ(Variables(), c.variables) << c.n;
    }
}

// ---------------------------------------------------------------------------
// Calls.

TEST_F(InterpreterTest, GetResultPushesTheParametersDeepestFirst) {
    // FDO_get_result pushes as many of the newest variables as the called function has parameters,
    // the older of them first. With a = 1 and b = 2, one parameter gives b alone and two give a,
    // then b on top.
    for (std::int32_t parameters : {0, 1, 2}) {
        program.code.Clear();
        program.constants.Clear();
        program.functions.Clear();
        int f = AddFunction(parameters, 0);
        Emit(Operation::FDO_CreateVar);                  // 0: a
        EmitValue(Poly({{0, 1}}));                       // 1
        Emit(Operation::FDO_read, 0);                    // 2
        Emit(Operation::FDO_CreateVar);                  // 3: b
        EmitValue(Poly({{0, 2}}));                       // 4
        Emit(Operation::FDO_read, 0);                    // 5
        Emit(Operation::FDO_call_function, f);           // 6
        // Without this jump the run would go on into the function's body a second time after the
        // return.
        Emit(Operation::FDO_jmp, 0, 100);                // 7: after the return
        int start = Emit(Operation::FDO_start_function); // 8
        Emit(Operation::FDO_get_result);                 // 9
        Emit(Operation::FDO_end_function);               // 10
        program.functions.At(f)->start = start;
        // The variables stay in the storage because get_result copies them. The frame is gone
        // after FDO_end_function, hence the 0 at the end.
        EXPECT_EQ(RunProgram(), Leak(parameters, 2, 0)) << parameters;
        Strings expected = parameters == 2   ? Strings{"[1 x^0]", "[2 x^0]"}
                           : parameters == 1 ? Strings{"[2 x^0]"}
                                             : Strings{};
        EXPECT_EQ(Stack(), expected) << parameters;
    }
}

// With no call frame there is no function to take a parameter count from, and the message is the
// bare position text. With a frame but one variable for two parameters, it fails as a missing
// variable does in FDO_write, yet the position names the get_result element.
TEST_F(InterpreterTest, GetResultWithoutFrameOrParameter) {
    int at = Emit(Operation::FDO_get_result);
    EXPECT_EQ(RunProgram(), Position("get_result_0", at));

    program.code.Clear();
    int f = AddFunction(2, 3);
    Emit(Operation::FDO_CreateVar);        // 0: one variable for two parameters
    Emit(Operation::FDO_call_function, f); // 1
    Emit(Operation::FDO_label);            // 2
    Emit(Operation::FDO_start_function);   // 3
    at = Emit(Operation::FDO_get_result);  // 4
    EXPECT_EQ(RunProgram(), "FDO_write : такой переменной не существеут"_cp + Position("get_result_0", at));
    // The deeper parameter is missing: nothing was pushed before the failure.
    EXPECT_EQ(interpreter.operand_stack.count, 0);
    // The failure does not take the frame down, just as it leaves the other stores for inspection.
    EXPECT_EQ(interpreter.function_stack.count, 1);
}

TEST_F(InterpreterTest, EndFunctionReturnsBehindTheCallOrEndsTheRun) {
    Emit(Operation::FDO_end_function); // no frame: the run ends here
    EmitValue(Poly({{0, 1}}));
    EXPECT_EQ(RunProgram(), "");

    // Only the code is cleared. The constant from the first part stays, which does no harm because
    // EmitValue refers to each new constant by its own index.
    program.code.Clear();
    int f = AddFunction(0, 0);
    // Goes straight to the call at 7, so the function's body runs only when it is called.
    Emit(Operation::FDO_jmp, 0, 7);                   // 0
    int start = Emit(Operation::FDO_start_function);  // 1
    EmitValue(Poly({{0, 5}}));                        // 2
    Emit(Operation::FDO_end_function);                // 3
    EmitValue(Poly({{0, 6}}));                        // 4: never runs
    Emit(Operation::FDO_label);                       // 5
    Emit(Operation::FDO_label);                       // 6
    int call = Emit(Operation::FDO_call_function, f); // 7: return index 7
    EmitValue(Poly({{0, 8}}));                        // 8: continues here
    Emit(Operation::FDO_end_function);                // 9: main's end
    EmitValue(Poly({{0, 10}}));                       // 10: never runs
    program.functions.At(f)->start = start;
    EXPECT_EQ(call, 7);
    // The 5 comes from the function and the 8 from behind the call. The 6 or the 10 would show up
    // as a third value if the return went to the wrong place or main's end did not stop the run.
    EXPECT_EQ(RunProgram(), Leak(2, 0, 0));
    EXPECT_EQ(Stack(), (Strings{"[5 x^0]", "[8 x^0]"}));
}

// The code has two elements, so a start of 2 is just past the end, and 3 and -1 are outside as
// well. This message carries no position text, unlike the failures of most other operations here.
TEST_F(InterpreterTest, CallOutsideTheCodeFailsWithoutPosition) {
    for (std::int32_t start : {2, 3, -1}) {
        program.code.Clear();
        program.functions.Clear();
        int f = AddFunction(0, start);
        Emit(Operation::FDO_label);
        Emit(Operation::FDO_call_function, f);
        EXPECT_EQ(RunProgram(), " FDO_call_function ") << start;
        ASSERT_EQ(interpreter.function_stack.count, 1) << start;
        // The frame is pushed before the start is checked, so it is there after the failure.
        // return_index is the index of the call itself, and a return continues at the element
        // after it.
        EXPECT_EQ(interpreter.function_stack.At(0)->return_index, 1) << start;
    }
    program.code.Clear();
    // The functions list holds one record at most, so 5 names none; the message is the same as for
    // a bad start.
    Emit(Operation::FDO_call_function, 5); // no such function
    EXPECT_EQ(RunProgram(), " FDO_call_function ");
}

// main passes 3, and each call lowers n and passes it on until n is 0, which makes four calls.
// Each function ends by pushing its n, which the caller stores into its own variable, so the final
// 0 travels back up to main and is the one value left on the stack.
TEST_F(InterpreterTest, RecursionKeepsOneFramePerCall) {
    // f(n): if n != 0 { n = n - 1; call f(n) }; counts the calls into variable 0 of main.
    int f = AddFunction(1, 0);
    Emit(Operation::FDO_jmp, 0, 0);                  // 0: to main
    int start = Emit(Operation::FDO_start_function); // 1
    Emit(Operation::FDO_CreateVar);                  // 2: n
    Emit(Operation::FDO_read, 0);                    // 3
    Emit(Operation::FDO_write, 0);                   // 4
    // The two negations cancel out, so the conditional jump still sees n.
    Emit(Operation::FDO_unarMinus);                  // 5
    Emit(Operation::FDO_unarMinus);                  // 6
    Emit(Operation::FDO_ij, 0, 9);                   // 7
    Emit(Operation::FDO_jmp, 0, 16);                 // 8: n == 0
    Emit(Operation::FDO_write, 0);                   // 9
    EmitValue(Poly({{0, 1}}));                       // 10
    Emit(Operation::FDO_minus);                      // 11
    Emit(Operation::FDO_read, 0);                    // 12
    Emit(Operation::FDO_write, 0);                   // 13
    Emit(Operation::FDO_call_function, f);           // 14
    // Stores what the inner call pushed with FDO_get_result; without it that value would stay on
    // the stack at every level.
    Emit(Operation::FDO_read, 0);                    // 15
    Emit(Operation::FDO_stop);                       // 16: shows the depth
    Emit(Operation::FDO_get_result);                 // 17
    Emit(Operation::FDO_DeleteVar, 1);               // 18
    Emit(Operation::FDO_end_function);               // 19
    int main = Emit(Operation::FDO_CreateVar);       // 20
    EmitValue(Poly({{0, 3}}));                       // 21
    Emit(Operation::FDO_read, 0);                    // 22
    Emit(Operation::FDO_write, 0);                   // 23
    Emit(Operation::FDO_call_function, f);           // 24
    Emit(Operation::FDO_read, 0);                    // 25
    Emit(Operation::FDO_write, 0);                   // 26
    Emit(Operation::FDO_DeleteVar, 1);               // 27
    Emit(Operation::FDO_end_function);               // 28
    // Element 0 was emitted before main's index was known. Until this line its target is 0, which
    // would make it jump to itself.
    program.code.At(0)->target = main;
    program.functions.At(f)->start = start;

    testing::internal::CaptureStdout();
    std::string result = RunProgram();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, Leak(1, 0, 0));
    EXPECT_EQ(Stack(), Strings{"[]"});
    // The deepest call stops first, with four frames (n = 3, 2, 1, 0) and
    // main's variable and the four parameters alive.
    std::string first = "stop\ni = 16\nlexem = 0\nstack.len = 0\nvariable.len = 5\nfunction.len = 4\n";
    // Only the start is compared, because the three outer calls print their own stop text after
    // it.
    EXPECT_EQ(out.substr(0, first.size()), first);
    // The outermost call reaches its stop last, when its own frame is the only one.
    EXPECT_NE(out.find("function.len = 1\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Console output and input.

TEST_F(InterpreterTest, OutputShowsThePrefixAndThePrintedValue) {
    // FDO_output takes the value it prints, so both runs of it leave the stack empty and the
    // message is "". The zero polynomial prints as "[]" and not as an empty line.
    EmitValue(CPolynomial());
    Emit(Operation::FDO_output);
    EmitValue(Poly({{2, 1}, {0, -1}}));
    Emit(Operation::FDO_output);
    testing::internal::CaptureStdout();
    std::string result = RunProgram();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, "");
    EXPECT_EQ(out, "Вывод : []\nВывод : [1 x^2 - 1 x^0]\n"); // code page 866 shown as UTF-8
}

// Code compiled beside the caller serves the next run of that program only;
// a dropped one, or one for another program, is compiled again by the run.
TEST_F(InterpreterTest, PreparedCodeServesOnlyTheRunOfItsProgram) {
    EmitValue(Poly({{0, 3}}));
    Emit(Operation::FDO_output);
    // Calls Run directly instead of RunProgram, so a failure is not turned into text but escapes
    // and fails the test.
    auto run = [this](CProgram& which) {
        testing::internal::CaptureStdout();
        interpreter.Run(&which);
        return testing::internal::GetCapturedStdout();
    };
    interpreter.Prepare(program, true);
    EXPECT_EQ(run(program), "Вывод : [3 x^0]\n");

    CProgram other;
    // Built by hand, because Emit and AddConstant write only to the fixture's own program.
    other.lexemes.Push(new CLexeme(4, 5, 0));
    auto constant = std::make_unique<CConstant>();
    constant->value = Poly({{1, 5}});
    other.constants.Push(constant.release());
    // value is not set, so the constant read is the one at the element's default value; the
    // expected 5x^1 requires that to be index 0.
    for (Operation operation : {Operation::FDO_writeConst, Operation::FDO_output}) {
        auto element = std::make_unique<CCode_Element>();
        element->operation = operation;
        element->lexeme = 0;
        other.code.Push(element.release());
    }
    // Prepared for one program and then run with another. Were the prepared code used anyway, the
    // output would be 3 and not 5x.
    interpreter.Prepare(program, true);
    EXPECT_EQ(run(other), "Вывод : [5 x^1]\n");

    interpreter.Prepare(program, true);
    // The program grows by two elements after it was prepared. The run must print both values,
    // which the code compiled before the change could not do.
    interpreter.DropPrepared();
    EmitValue(Poly({{2, 7}}));
    Emit(Operation::FDO_output);
    EXPECT_EQ(run(program), "Вывод : [3 x^0]\nВывод : [7 x^2]\n");
}

// A stop prints the size of each store and the run goes on: 1 + 1 is stored into the variable,
// which is then deleted, so the message is empty.
TEST_F(InterpreterTest, StopShowsTheStoresAndContinues) {
    Emit(Operation::FDO_CreateVar);
    EmitValue(Poly({{0, 1}}));
    EmitValue(Poly({{0, 1}}));
    // Sets a lexeme index that does not exist. A stop prints the number as it stands, so it does
    // not have to name a real lexeme.
    program.code.At(Emit(Operation::FDO_stop))->lexeme = 17;
    Emit(Operation::FDO_plus);
    Emit(Operation::FDO_read, 0);
    Emit(Operation::FDO_DeleteVar, 1);
    testing::internal::CaptureStdout();
    std::string result = RunProgram();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, "");
    EXPECT_EQ(out, "stop\ni = 3\nlexem = 17\nstack.len = 2\nvariable.len = 1\nfunction.len = 0\n");
}

// Feeds typed text to FDO_input through a string stream and keeps the prompts printed meanwhile.
// The stream is a member so that it outlives the runs, and a test can read from it afterwards to
// see what was not consumed.
class InputTest : public InterpreterTest {
protected:
    std::istringstream input;
    std::string prompts;

    // Runs inputs times FDO_input on the typed text; returns the message.
    std::string RunInput(const std::string& typed, int inputs) {
        input.str(typed);
        // str() replaces the text but not the state flags. Without clear(), an end of input
        // reached in one case would make every read of the next case fail at once.
        input.clear();
        interpreter.SetInput(input);
        // Several tests call this in a loop, and the elements of the last call would otherwise ask
        // for more values than expected.
        program.code.Clear();
        for (int i = 0; i < inputs; ++i) Emit(Operation::FDO_input);
        testing::internal::CaptureStdout();
        std::string result = RunProgram();
        prompts = testing::internal::GetCapturedStdout();
        return result;
    }
};

// Blanks, tabs, line ends, vertical tabs and form feeds are skipped between values and also inside
// one: the third value is spread over such characters and still reads as 5x^0. Each input prints
// its own prompt, even when the whole text is there already.
TEST_F(InputTest, TypedValuesArePushedInOrder) {
    EXPECT_EQ(RunInput(" [2x^1]\n[1x^2 -1x^0]\t[\r\n5\vx\f^0]", 3), Leak(3, 0, 0));
    EXPECT_EQ(Stack(), (Strings{"[2 x^1]", "[1 x^2 - 1 x^0]", "[5 x^0]"}));
    EXPECT_EQ(prompts, "Ввод : Ввод : Ввод : ");
}

// Reading stops right after the first closing bracket. The second bracket is invalid as the start
// of a value, but that does not matter until the next input reads it.
TEST_F(InputTest, CharactersAfterTheBracketStayForTheNextInput) {
    EXPECT_EQ(RunInput("[]]rest", 1), Leak(1, 0, 0));
    EXPECT_EQ(Stack(), Strings{"[]"});
    std::string rest;
    input >> rest;
    EXPECT_EQ(rest, "]rest");
}

TEST_F(InputTest, BadInput) {
    // Used for characters outside the allowed set, such as a plus sign, a capital X or a byte
    // beyond ASCII. This message carries the position, while a value with allowed characters in
    // the wrong order, such as "[5]", is reported without one.
    const std::string kWrongCharacter =
        "FDO_input : можно использовать только эти сомволы при вводе \" [0123456789-x^] \""_cp;
    // Also expected when nothing but blanks was typed, so an empty input counts as ended and not
    // as a zero value.
    const std::string kEnded = "FDO_input : ввод закончился раньше \"]\""_cp;
    const std::pair<const char*, std::string> cases[] = {
        {"3x^2]", "Ошибка ввода или чтения константы, должен начинаться с '['"_cp},
        {"[5]", "Ошибка ввода или чтения константы, не верно написано \"x^\""_cp},
        {"[-]", "Ошибка ввода или чтения константы, не верно написано \"x^\""_cp},
        {"[2x^1+1x^0]", kWrongCharacter + Position("?", 0)},
        {"[2X^1]", kWrongCharacter + Position("?", 0)},
        {"[2x^1\x80]", kWrongCharacter + Position("?", 0)},
        {"", kEnded + Position("?", 0)},
        {"  \n\t", kEnded + Position("?", 0)},
        {"[2x^1", kEnded + Position("?", 0)},
    };
    for (const auto& [typed, message] : cases) {
        EXPECT_EQ(RunInput(typed, 1), message) << typed;
        // A value that was only partly read must not reach the stack, even if its first terms were
        // fine.
        EXPECT_EQ(interpreter.operand_stack.count, 0) << typed;
        EXPECT_EQ(prompts, "Ввод : ") << typed;
        // A value read wrong names no place, but the page shows its input.
        EXPECT_EQ(interpreter.FailedElement(), 0) << typed;
    }
}

// The typed 1 and -2 are nonzero, so each leads over index 3, which pushes a 7, back to index 0.
// The zero polynomial does not jump and reaches the element that ends the run. That makes three
// prompts and two sevens.
TEST_F(InputTest, JumpToIndexZeroRunsElementZeroAgain) {
    // Sets up the stream directly, since RunInput would replace the code with nothing but inputs.
    input.str("[1x^0] [-2x^0] []");
    interpreter.SetInput(input);
    Emit(Operation::FDO_input);       // 0
    Emit(Operation::FDO_ij, 0, 3);    // 1
    Emit(Operation::FDO_jmp, 0, 100); // 2: a zero was typed
    EmitValue(Poly({{0, 7}}));        // 3
    Emit(Operation::FDO_jmp, 0, 0);   // 4
    testing::internal::CaptureStdout();
    std::string result = RunProgram();
    prompts = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, Leak(2, 0, 0));
    EXPECT_EQ(Stack(), (Strings{"[7 x^0]", "[7 x^0]"}));
    EXPECT_EQ(prompts, "Ввод : Ввод : Ввод : ");
}

// The failure is placed at element 1, the second input. The value pushed by the first one stays on
// the stack, so a failing input does not undo the inputs before it.
TEST_F(InputTest, SecondInputFailsWhenTheFirstUsedEverything) {
    EXPECT_EQ(RunInput("[1x^0]", 2), "FDO_input : ввод закончился раньше \"]\""_cp + Position("?", 1));
    EXPECT_EQ(Stack(), Strings{"[1 x^0]"});
}

} // namespace
