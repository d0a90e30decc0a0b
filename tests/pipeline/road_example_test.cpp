// The road of one program through all three stages: the code that the
// interpreter runs is the one the parser makes of the source (the parser's
// tests compare that code with its listing).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"

namespace {

constexpr char kRoad[] =
    "init f(new); void f(a) { a = a * a; } void main { new x; input x; call f(x); print x; }";

} // namespace

TEST(RoadExample, TheTranslatedProgramSquaresItsInput) {
    CProgram program;
    program.source.Assign(kRoad, 0, static_cast<std::int32_t>(sizeof kRoad - 1));
    CLexical_Analyzer lexer;
    CLexeme_Creator parser;
    CInterpreter interpreter;
    std::istringstream input("[2x^1]\n");
    interpreter.SetInput(input);

    testing::internal::CaptureStdout();
    lexer.Run(&program);
    parser.Run(&program);
    testing::internal::GetCapturedStdout(); // the progress figures
    EXPECT_EQ(program.lexemes.Count(), 39);
    EXPECT_EQ(program.identifiers.Count(), 3);
    EXPECT_EQ(program.code.Count(), 26);

    testing::internal::CaptureStdout();
    interpreter.Run(&program);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Ввод : Вывод : [4 x^2]\n");
    EXPECT_EQ(interpreter.operand_stack.count, 0);
    EXPECT_EQ(interpreter.variable_storage.count, 0);
    EXPECT_EQ(interpreter.function_stack.count, 0);
}
