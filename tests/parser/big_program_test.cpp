// A long generated program: many functions, labels, jumps out of blocks and
// returns.  The translation must stay linear in the size of the program; the
// test checks the result for consistency and asserts no timing.  To measure,
// set POLYTRAN_BIG_PROGRAM_FUNCTIONS (80 statements each, default 2500) and
// read the time that the test reports.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/failure.h"
#include "parser_support.h"

using namespace parser_test;

TEST(BigProgram, TwoHundredThousandStatements) {
    // 2,500 functions of 10 units: 200,000 statements, 50,000 user labels.
    const char* functions_setting = std::getenv("POLYTRAN_BIG_PROGRAM_FUNCTIONS");
    const int functions = functions_setting != nullptr ? std::atoi(functions_setting) : 2500;
    ASSERT_GT(functions, 0);
    const int units = functions * 10;

    CProgram program;
    BuildLexemes(program, BigProgram(functions, 10));
    CLexeme_Creator parser;
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    try {
        parser.Run(&program);
    } catch (const CFailure& failure) {
        testing::internal::GetCapturedStdout();
        FAIL() << failure.Message();
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    testing::internal::GetCapturedStdout();
    RecordProperty("translation_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    RecordProperty("lexemes", program.lexemes.Count());
    RecordProperty("code_elements", program.code.Count());

    struct {
        CProgram& program;
    } t{program};
    const CPtr_Array<CCode_Element>& code = t.program.code;
    std::int32_t jumps = 0;
    std::int32_t adjusted = 0;
    for (std::int32_t i = 0; i < code.Count(); ++i) {
        const CCode_Element& e = *code.At(i);
        if (e.operation != Operation::FDO_jmp && e.operation != Operation::FDO_ij &&
            e.operation != Operation::FDO_jmp_var)
            continue;
        ++jumps;
        ASSERT_GE(e.target, 0) << i;
        ASSERT_LT(e.target, code.Count()) << i;
        ASSERT_EQ(code.At(e.target)->operation, Operation::FDO_label) << i;
        if (e.operation == Operation::FDO_jmp_var && e.value != 0) ++adjusted;
    }
    // Per unit: goto, return, if (2), while (3), switch (entry, case test 2, break, 2 at its "}"), goto;
    // and the jump into main.
    EXPECT_EQ(jumps, 14 * units + 1);
    // Per unit: the goto out of the blocks (-1), the return (-2) and the break (-1).
    EXPECT_EQ(adjusted, 3 * units);
    ASSERT_EQ(t.program.functions.Count(), functions);
    for (std::int32_t r = 0; r < t.program.functions.Count(); ++r) {
        const CFunction_Record& f = *t.program.functions.At(r);
        ASSERT_TRUE(f.defined);
        ASSERT_EQ(code.At(f.start)->operation, Operation::FDO_start_function) << r;
    }
}

TEST(BigProgram, DeepNestingUsesTheStoreNotTheStack) {
    const int depth = 100000;
    std::string words = "void main { new a ;";
    for (int i = 0; i < depth; ++i) words += " {";
    words += " a = ";
    for (int i = 0; i < depth; ++i) words += " (";
    words += " a";
    for (int i = 0; i < depth; ++i) words += " )";
    words += " ;";
    for (int i = 0; i < depth; ++i) words += " }";
    words += " }";
    Translation t(words);
    ASSERT_TRUE(t.accepted) << t.message;
    // jmp, start, label, CreateVar, the load and the store, one DeleteVar per block, main's end.
    EXPECT_EQ(t.program.code.Count(), 4 + 2 + depth + 3);
    EXPECT_EQ(Names(t.program, 4, 6), "<x_0 >x_0");
}
