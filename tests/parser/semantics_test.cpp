// The scope stack, the function table, hidden variables and the final passes,
// driven directly on a parser that has run once (so that it has a program).
#include "parser/error_texts.h"
#include <functional>
#include <random>

#include "foundation/cp1251.h"
#include "parser_support.h"

using namespace parser_test;

namespace {

// The message of a failure, or "(none)".
std::string FailureOf(const std::function<void()>& action) {
    // Only CFailure is caught here; an exception of another type escapes to the test framework. An
    // action that returns normally yields "(none)", so a check for a certain message also fails
    // when nothing was thrown.
    try {
        action();
    } catch (const CFailure& failure) {
        return failure.Message();
    }
    return "(none)";
}

// With start position 0, rfind can match only at the very beginning, so this is a prefix test: a
// message may carry further text after the constant. An empty text would match every message.
bool Is(const std::string& message, const char* text) { return message.rfind(text, 0) == 0; }

} // namespace

using namespace parser_texts;

TEST(ScopeStack, DepthsCountVariablesOnly) {
    Translation t("void main { }");
    CLexeme_Creator& p = t.parser;
    // A name of -1 is a block mark, the other names are variables. The six calls build the stack
    // -1 1 -1 2 -1 3, bottom first.
    p.DeclareVariable(-1);
    p.DeclareVariable(1);
    p.DeclareVariable(-1);
    p.DeclareVariable(2);
    p.DeclareVariable(-1);
    p.DeclareVariable(3);
    // The depth is the number of variables above the one found, with marks left out: four entries
    // lie over 1, but only 2 and 3 are variables, so the answer is 2.
    EXPECT_EQ(p.FindVariable(1), 2);
    EXPECT_EQ(p.FindVariable(2), 1);
    EXPECT_EQ(p.FindVariable(3), 0);
    // -1 finds the innermost block mark: one variable stands above it.
    EXPECT_EQ(p.FindVariable(-1), 1);
    EXPECT_TRUE(Is(FailureOf([&] { p.FindVariable(4); }), kUndeclaredVariable));
    // Closing removes everything down to and including the innermost mark and returns how many
    // variables went. Here 3 goes, and the mark under 2 becomes the innermost one.
    EXPECT_EQ(p.CloseBlock(), 1);
    EXPECT_EQ(p.FindVariable(-1), 1);
    EXPECT_TRUE(Is(FailureOf([&] { p.FindVariable(3); }), kUndeclaredVariable));
    EXPECT_EQ(p.CloseBlock(), 1);
    EXPECT_EQ(p.CloseBlock(), 1);
    // Three marks were pushed and three closes took them away, so a fourth finds no block.
    EXPECT_TRUE(Is(FailureOf([&] { p.CloseBlock(); }), kInternal));
}

TEST(ScopeStack, ShadowingAndSecondDeclarations) {
    Translation t("void main { }");
    CLexeme_Creator& p = t.parser;
    p.DeclareVariable(-1);
    p.DeclareVariable(5);
    p.DeclareVariable(6);
    p.DeclareVariable(-1);
    p.DeclareVariable(5); // hides the outer 5
    EXPECT_EQ(p.FindVariable(5), 0);
    // A hiding variable still takes a place on the stack: the inner 5 stands above 6, which gives
    // 6 depth 1.
    EXPECT_EQ(p.FindVariable(6), 1);
    // The check for a second declaration stops at the innermost mark, which is why the inner 5 was
    // allowed above. The refused call leaves no entry behind: the later close of this block
    // returns 2, for 5 and 7, not 3.
    EXPECT_TRUE(Is(FailureOf([&] { p.DeclareVariable(5); }), kVariableTwice));
    p.DeclareVariable(7);
    // Two marks in a row make an empty block. Closing it returns 0 and leaves the 7 of the block
    // around it in reach.
    p.DeclareVariable(-1);
    p.DeclareVariable(-1);
    p.DeclareVariable(7);
    EXPECT_EQ(p.FindVariable(7), 0);
    EXPECT_EQ(p.CloseBlock(), 1);
    EXPECT_EQ(p.CloseBlock(), 0);
    EXPECT_EQ(p.FindVariable(7), 0);
    EXPECT_EQ(p.FindVariable(5), 1);
    EXPECT_EQ(p.CloseBlock(), 2);
    // The outer 5 is visible again.
    EXPECT_EQ(p.FindVariable(5), 1);
    EXPECT_EQ(p.FindVariable(6), 0);
    EXPECT_TRUE(Is(FailureOf([&] { p.DeclareVariable(6); }), kVariableTwice));
    EXPECT_EQ(p.CloseBlock(), 2);
}

TEST(ScopeStack, CloseBlockWithoutAMarkEmptiesTheStack) {
    Translation t("void main { }");
    CLexeme_Creator& p = t.parser;
    p.DeclareVariable(1);
    p.DeclareVariable(2);
    // Without a mark the close runs to the bottom of the stack, and the failure comes with the
    // variables already gone: the next check can no longer find 1.
    EXPECT_TRUE(Is(FailureOf([&] { p.CloseBlock(); }), kInternal));
    EXPECT_TRUE(Is(FailureOf([&] { p.FindVariable(1); }), kUndeclaredVariable));
    EXPECT_TRUE(Is(FailureOf([&] { p.CloseBlock(); }), kInternal));
    // Without any block a declaration is checked against the whole stack.
    p.DeclareVariable(1);
    EXPECT_TRUE(Is(FailureOf([&] { p.DeclareVariable(1); }), kVariableTwice));
}

TEST(FunctionTable, DeclareDefineFind) {
    Translation t("void main { }");
    CLexeme_Creator& p = t.parser;
    // A function is identified by name and parameter count together, so 7 with 2 parameters and 7
    // with 3 get separate records, at index 0 and 1 in order of declaration.
    p.DeclareFunction(7, 2);
    p.DeclareFunction(7, 3); // another function
    EXPECT_TRUE(Is(FailureOf([&] { p.DeclareFunction(7, 2); }), kSecondDeclaration));
    EXPECT_FALSE(p.FunctionTable().At(0)->defined);
    EXPECT_EQ(p.FindFunction(7, 2), 0); // declared is enough for a call
    p.DefineFunction(7, 2, -9);
    EXPECT_TRUE(p.FunctionTable().At(0)->defined);
    EXPECT_EQ(p.FindFunction(7, 2), 0);
    EXPECT_EQ(p.FindFunction(7, 3), 1);
    EXPECT_TRUE(Is(FailureOf([&] { p.FindFunction(7, 4); }), kUndeclaredFunction));
    EXPECT_TRUE(Is(FailureOf([&] { p.FindFunction(8, 2); }), kUndeclaredFunction));
    // A definition needs a record that is still undefined. Defining (7, 2) again fails with the
    // same text as a function never declared, and the start given first, -9, stays in the record.
    EXPECT_TRUE(Is(FailureOf([&] { p.DefineFunction(7, 2, -11); }), kUndeclaredFunction));
    EXPECT_TRUE(Is(FailureOf([&] { p.DefineFunction(9, 1, -11); }), kUndeclaredFunction));
    EXPECT_TRUE(Is(FailureOf([&] { p.DeclareFunction(7, 2); }), kSecondDeclaration));
    const auto& table = p.FunctionTable();
    // The refused declarations and definitions added no record. The one that was declared but not
    // defined keeps start 0.
    ASSERT_EQ(table.Count(), 2);
    EXPECT_TRUE(table.At(0)->defined);
    EXPECT_EQ(table.At(0)->start, -9);
    EXPECT_FALSE(table.At(1)->defined);
    EXPECT_EQ(table.At(1)->start, 0);
    EXPECT_EQ(table.At(1)->parameter_count, 3);
}

TEST(HiddenVariables, NamedByTheirOwnIndex) {
    Translation t("void main { a b c d e f g }");
    // Refused, but the program is there: seven identifiers.
    ASSERT_EQ(t.program.identifiers.Count(), 7);
    // The new identifier is appended, so its index is the count before the call, 7 here, and the
    // same number goes into its name.
    EXPECT_EQ(t.parser.NewLocalVariable(), 7);
    EXPECT_EQ(Str(*t.program.identifiers.At(7)), "LocalVar_7");
    EXPECT_EQ(t.parser.NewLocalVariable(), 8);
    EXPECT_EQ(Str(*t.program.identifiers.At(8)), "LocalVar_8");
}

namespace {

// The final passes written the plain way: one search per jump, one walk per
// jump with adjustment (stopped at the ends of the table).  Returns false for
// error 6.
bool ReferencePasses(std::vector<CCode_Element>& code) {
    const auto size = static_cast<std::int32_t>(code.size());
    auto at = [&](std::int32_t j) -> CCode_Element& { return code[static_cast<std::size_t>(j)]; };
    auto resolve = [&](CCode_Element& jump) {
        // This value stays when no label matches: a table of 8 elements gives 9, which is no valid
        // index. The search breaks at the first match, so the lowest index wins among equal
        // labels.
        jump.target = size + 1;
        for (std::int32_t j = 0; j < size; ++j) {
            if (at(j).operation == Operation::FDO_label && at(j).value == jump.value) {
                jump.target = j;
                break;
            }
        }
    };
    // Values from 0 up are user labels, values from -2 down generated ones. A value of -1 falls in
    // neither pass, and such a jump keeps the target it came with. FDO_ij takes part in the second
    // pass only.
    for (auto& e : code) {
        if ((e.operation == Operation::FDO_jmp || e.operation == Operation::FDO_jmp_var) && e.value >= 0)
            resolve(e);
    }
    for (auto& e : code) {
        if ((e.operation == Operation::FDO_jmp || e.operation == Operation::FDO_ij ||
             e.operation == Operation::FDO_jmp_var) &&
            e.value < -1)
            resolve(e);
    }
    // This has to follow both resolving passes, because a jump's value is its label until the sum
    // replaces it. Replacing it does not disturb later walks, which read values of FDO_DeleteVar
    // only.
    for (std::int32_t i = 0; i < size; ++i) {
        if (at(i).operation != Operation::FDO_jmp_var) continue;
        const std::int32_t t = at(i).target;
        std::int32_t sum = 0;
        // The sum is the change in the number of live variables from jump to target. Going
        // forward, a creation adds 1 and a deletion of n takes n away; going backward the signs
        // turn round. Passing one creation and a deletion of 3 on the way forward gives 1 - 3 =
        // -2.
        auto visit = [&](std::int32_t j, std::int32_t sign) {
            const Operation op = at(j).operation;
            // A function start or end on the way means that the jump would leave its function, and
            // the whole table is refused.
            if (op == Operation::FDO_end_function || op == Operation::FDO_start_function) return false;
            if (op == Operation::FDO_CreateVar) sum += sign;
            if (op == Operation::FDO_DeleteVar) sum -= sign * at(j).value;
            return true;
        };
        if (t > i) {
            // The second bound is needed for a jump without a label: its target is size + 1, so
            // the walk covers the rest of the table and stops there.
            for (std::int32_t j = i; j < t && j < size; ++j)
                if (!visit(j, 1)) return false;
        } else {
            // The target itself is left out here too. With the label at 9, a creation at 10 and
            // the jump at 11, the sum is -1.
            for (std::int32_t j = i; j > t && j >= 0; --j)
                if (!visit(j, -1)) return false;
        }
        at(i).value = sum;
    }
    return true;
}

} // namespace

TEST(FinalPasses, AgreeWithThePlainWalkOnRandomTables) {
    Translation t("void main { }");
    ASSERT_TRUE(t.accepted);
    // The fixed seed gives the same tables on each run, so a round number in a failure message can
    // be reproduced.
    std::mt19937 random(20240611u);
    // Labels, FDO_jmp_var and FDO_CreateVar stand in the list twice and are therefore drawn twice
    // as often as the others.
    const Operation operations[] = {
        Operation::FDO_label,     Operation::FDO_label,          Operation::FDO_jmp,
        Operation::FDO_ij,        Operation::FDO_jmp_var,        Operation::FDO_jmp_var,
        Operation::FDO_CreateVar, Operation::FDO_CreateVar,      Operation::FDO_DeleteVar,
        Operation::FDO_write,     Operation::FDO_start_function, Operation::FDO_end_function};
    // So few distinct values make jumps and labels meet often, and repeated labels common.
    const std::int32_t values[] = {-1, 0, 1, 2, 3, -2, -3, -4, -5};
    int refused = 0;
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        const int size = 1 + static_cast<int>(random() % 30);
        // About two thirds of the tables hold no function boundary, and those can never be
        // refused.
        const bool with_functions = random() % 3 == 0;
        std::vector<CCode_Element> code;
        for (int i = 0; i < size; ++i) {
            CCode_Element e;
            do {
                e.operation = operations[random() % std::size(operations)];
            } while (!with_functions && (e.operation == Operation::FDO_start_function ||
                                         e.operation == Operation::FDO_end_function));
            // The value of a deletion is a count of variables, so it is drawn from 0 to 3 and is
            // never negative.
            e.value = e.operation == Operation::FDO_DeleteVar ? static_cast<std::int32_t>(random() % 4)
                                                              : values[random() % std::size(values)];
            code.push_back(e);
        }
        // The reference writes targets and sums into its argument, so it works on a copy and the
        // parser gets the untouched table.
        std::vector<CCode_Element> expected = code;
        const bool expected_ok = ReferencePasses(expected);

        t.program.code.Clear();
        for (const auto& e : code) t.program.code.PushCopy(e);
        // The adjustments come last, as in the reference: they overwrite the labels that the two
        // resolving passes read.
        std::string failure = FailureOf([&] {
            t.parser.ResolveUserLabels();
            t.parser.ResolveGeneratedLabels();
            t.parser.ComputeJumpAdjustments();
        });
        // For a refused table only the message is compared, not the elements, which may be partly
        // adjusted by then.
        if (!expected_ok) {
            ++refused;
            EXPECT_EQ(failure, "\r\nОператор GOTO переходит к метке расположенной вне функции \r\n"_cp)
                << round;
            continue;
        }
        ++accepted;
        ASSERT_EQ(failure, "(none)") << round;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const CCode_Element& found = *t.program.code.At(static_cast<std::int32_t>(i));
            EXPECT_EQ(found.target, expected[i].target) << round << " at " << i;
            EXPECT_EQ(found.value, expected[i].value) << round << " at " << i;
        }
    }
    // Both outcomes were exercised.
    EXPECT_GT(refused, 100);
    EXPECT_GT(accepted, 1000);
}

// Labels far apart (the extremes of 32 bits) are found as labels close
// together are: the first of equal labels, and a missing one gives size + 1.
TEST(FinalPasses, LabelsFarApart) {
    Translation t("void main { }");
    ASSERT_TRUE(t.accepted);
    const std::int32_t high = 2147483647;
    // The literal 2147483648 does not fit a 32-bit int, so the lowest value is written as a
    // difference.
    const std::int32_t low = -2147483647 - 1;
    // The distance from low to high does not fit 32 bits, so a lookup that computes it in
    // std::int32_t would overflow on this table.
    const std::pair<Operation, std::int32_t> elements[] = {
        {Operation::FDO_label, high}, {Operation::FDO_label, low}, {Operation::FDO_jmp, high},
        {Operation::FDO_ij, low},     {Operation::FDO_jmp, 5},     {Operation::FDO_label, 0},
        {Operation::FDO_jmp, 0},      {Operation::FDO_label, 0},
    };
    t.program.code.Clear();
    for (const auto& [operation, value] : elements) {
        CCode_Element e;
        e.operation = operation;
        e.value = value;
        t.program.code.PushCopy(e);
    }
    // This pass takes the jumps to high, 5 and 0; the next one takes the FDO_ij to low.
    t.parser.ResolveUserLabels();
    t.parser.ResolveGeneratedLabels();
    EXPECT_EQ(t.program.code.At(2)->target, 0);
    EXPECT_EQ(t.program.code.At(3)->target, 1);
    EXPECT_EQ(t.program.code.At(4)->target, 9); // no label 5: one beyond the table
    EXPECT_EQ(t.program.code.At(6)->target, 5); // the first of the two labels 0
}

TEST(FinalPasses, FunctionStarts) {
    Translation t("void main { }");
    ASSERT_TRUE(t.accepted);
    CLexeme_Creator& p = t.parser;
    p.DeclareFunction(1, 1);
    p.DeclareFunction(2, 1);
    p.DefineFunction(1, 1, -8); // label -7
    p.DefineFunction(2, 1, -5); // label -4
    t.program.code.Clear();
    // A record is looked up by its provisional start plus one: -8 leads to the label -7. Each
    // label occurs twice, and the first match wins, index 1 for -7 and index 0 for -4.
    for (std::int32_t value : {-4, -7, -4, -7}) {
        CCode_Element e;
        e.operation = Operation::FDO_start_function;
        e.value = value;
        t.program.code.PushCopy(e);
    }
    p.ResolveFunctionStarts();
    EXPECT_EQ(p.FunctionTable().At(0)->start, 1);
    EXPECT_EQ(p.FunctionTable().At(1)->start, 0);
    // A record whose label has no start (declared, never defined): code 100.
    Translation u("void main { }");
    // This record still has start 0, and the only function start in the program is that of main,
    // with value -3, so nothing matches.
    u.parser.DeclareFunction(3, 1);
    EXPECT_EQ(FailureOf([&] { u.parser.ResolveFunctionStarts(); }), "\r\nне известная ошибка \r\n"_cp);
}
