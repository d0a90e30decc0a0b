// The interpreter runs its compiled form: units that do the work of several
// elements in one step, jumps past labels.  Every program of the end-to-end
// cases, and generated ones with loops, calls, returns, blocks and divisions
// by zero, must print the same and fail with the same message as when every
// element runs by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a run shows: its output, then the message it failed with, if any.
std::string RunOnce(CProgram& program, const std::string& input, bool compiled) {
    CInterpreter interpreter;
    std::istringstream in(input);
    interpreter.SetInput(in);
    interpreter.SetFusion(compiled);
    testing::internal::CaptureStdout();
    std::string failure = "(none)";
    try {
        interpreter.Run(&program);
    } catch (const CFailure& caught) {
        failure = caught.Message();
    }
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout() + "|" + failure;
}

// The codes that the compiled forms of the programs compared so far use.
std::set<Code>& CodesUsed() {
    static std::set<Code> used;
    return used;
}

// The kinds of number expression steps that the compiled forms use.
std::set<int>& StepsUsed() {
    static std::set<int> used;
    return used;
}

// True when the source translates; then both runs must agree.
bool Compare(const std::string& source, const std::string& input, const std::string& name) {
    static CLexical_Analyzer lexer;
    static CLexeme_Creator parser;
    CProgram program;
    program.source.Assign(source.data(), 0, static_cast<std::int32_t>(source.size()));
    testing::internal::CaptureStdout();
    bool translated = true;
    try {
        lexer.Run(&program);
        parser.Run(&program);
    } catch (const CFailure&) {
        translated = false;
    }
    testing::internal::GetCapturedStdout();
    if (!translated) return false;
    CCompiled_Code compiled;
    Compile(program, true, compiled);
    for (const CInstruction& instruction : compiled.instructions) CodesUsed().insert(instruction.code);
    // A unit in place of which a number expression stands runs as its fallback.
    for (const CExpression& expression : compiled.expressions) CodesUsed().insert(expression.fallback);
    for (const CExpressionStep& step : compiled.steps) StepsUsed().insert(step.kind);
    EXPECT_EQ(RunOnce(program, input, true), RunOnce(program, input, false)) << name << "\n" << source;
    return true;
}

// Random statements over the variables a, b, c (and i, the loop counter).
class CGenerator {
public:
    explicit CGenerator(unsigned seed) : rng_(seed) {}

    std::string Program() {
        std::string f = "void f(a, b) {\n new c; c = a - b;\n" + Statements(3, false) + "}\n";
        // A call of g gives its last two arguments to the unit that takes two
        // parameters, the first one by itself.
        std::string g = "void g(a, b, c) {\n" + Statements(2, false) + "}\n";
        std::string main =
            "void main {\n new a; new b; new c; new i;\n a = [3x^1]; b = [1x^0 - 1x^1]; input c;\n" +
            Statements(7, true) + " input c;\n print a, b, c;\n}\n";
        return "init f(new, new);\ninit g(new, new, new);\n" + f + g + main;
    }

private:
    std::mt19937 rng_;

    template <std::size_t N> const char* Pick(const char* const (&list)[N]) {
        return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng_)];
    }
    std::string Operand() {
        // Numbers at the ends of the 32-bit range, so that wrapping (past
        // 2^31 both ways, and products that wrap to 0) and the quotient and
        // remainder of -2^31 by -1 are worked too, and zero divisors.
        static const char* const operands[] = {"a",
                                               "b",
                                               "c",
                                               "a",
                                               "b",
                                               "[]",
                                               "[2x^0]",
                                               "[1x^1-3x^0]",
                                               "[-5x^2]",
                                               "[1x^0]",
                                               "[3x^0]",
                                               "[-1x^0]",
                                               "[2147483647x^0]",
                                               "[-2147483648x^0]",
                                               "[-2147483647x^0]",
                                               "[65536x^0]",
                                               "[7x^0]",
                                               "[-1x^2]"};
        return Pick(operands);
    }
    std::string Expression(int depth) {
        static const char* const operators[] = {"+", "-", "*", "/", "%"};
        std::string e = depth > 0 && rng_() % 3 == 0 ? "(" + Expression(depth - 1) + ")" : Operand();
        for (auto k = static_cast<unsigned>(rng_() % 3); k > 0; --k) {
            e += std::string(" ") + Pick(operators) + " ";
            e += depth > 0 && rng_() % 4 == 0 ? "(" + Expression(depth - 1) + ")" : Operand();
        }
        return rng_() % 8 == 0 ? "-" + e : e;
    }
    std::string Condition() {
        static const char* const comparisons[] = {"<", "<=", ">", ">=", "==", "!=", "<=>"};
        return Expression(1) + " " + Pick(comparisons) + " " + Expression(1);
    }
    std::string Target() {
        static const char* const targets[] = {"a", "b", "c"};
        return Pick(targets);
    }

    std::string Statement(bool in_main, int depth) {
        switch (rng_() % (depth > 0 ? 10 : 5)) {
        case 0:
            return Target() + " = " + Expression(2) + ";\n";
        case 1: {
            // A statement whose result replaces an operand: x = x op (...), x = (...) op x.
            static const char* const operators[] = {"+", "-", "*", "/", "%"};
            const std::string x = Target();
            const std::string w = "(" + Expression(1) + ")";
            return rng_() % 2 == 0 ? x + " = " + x + " " + Pick(operators) + " " + w + ";\n"
                                   : x + " = " + w + (rng_() % 2 == 0 ? " + " : " * ") + x + ";\n";
        }
        case 2: {
            // Also under a comparison of two variables, which a statement of
            // its own works as a number unit of the loop head's shape.
            static const char* const comparisons[] = {"<", "<=", ">", ">=", "==", "!="};
            const std::string print = "print " + Expression(1) + ", " + Expression(1) + ";\n";
            if (rng_() % 2 == 0) return print;
            return "if (" + Target() + " " + Pick(comparisons) + " " + Target() + ") { " + print + "}\n";
        }
        case 3:
            if (!in_main) return "if (" + Condition() + ") { return; }\n";
            if (rng_() % 2 == 0) return "call g(" + Target() + ", " + Target() + ", " + Target() + ");\n";
            return "call f(" + Target() + ", " + Target() + ");\n";
        case 4:
            return Target() + " = " + Target() + ";\n";
        case 5:
            return "if (" + Condition() + ") {\n" + Statement(in_main, depth - 1) + "} else {\n" +
                   Statement(in_main, depth - 1) + "}\n";
        case 6:
            if (!in_main) return "{ new c; c = a + b; a = c * [2x^0]; }\n";
            return "i = []; while (i < [3x^0]) {\n" + Statement(in_main, 0) + Statement(in_main, 0) +
                   "i = i + [1x^0];\n}\n";
        case 7:
            return "{ new a; a = " + Expression(1) + "; print a; " + Statement(in_main, 0) + "}\n";
        case 8:
            return "switch (" + Target() + ") {\ncase [1x^0]: " + Statement(in_main, 0) + " break;\ncase [" +
                   std::to_string(rng_() % 4) + "x^" + std::to_string(rng_() % 2) +
                   "]: " + Statement(in_main, 0) + " break;\ndefault: " + Statement(in_main, 0) + "}\n";
        default: {
            const std::string x = Target();
            return "while (" + x + " > [100x^0]) { " + x + " = [];\n}\n";
        }
        }
    }
    std::string Statements(int n, bool in_main) {
        std::string body;
        for (int k = 0; k < n; ++k) body += Statement(in_main, 2);
        return body;
    }
};

} // namespace

TEST(CompiledCode, EndToEndProgramsRunAlike) {
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(POLYTRAN_SOURCE_DIR) / "tests/e2e/cases")) {
        fs::path source = entry.path() / "input.txt";
        if (!fs::exists(source)) continue;
        fs::path stdin_file = entry.path() / "stdin";
        std::string input = fs::exists(stdin_file) ? ReadFile(stdin_file) : "";
        if (Compare(ReadFile(source), input, entry.path().filename().string())) ++compared;
    }
    EXPECT_GT(compared, 20);
}

TEST(CompiledCode, GeneratedProgramsRunAlike) {
    CGenerator generator(7);
    CodesUsed().clear();
    StepsUsed().clear();
    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        // Every third run has its input end before the second value, so that
        // input fails too.
        const char* input = round % 3 == 0 ? "[2x^2-1x^0]" : "[2x^2-1x^0] [1x^1]";
        if (Compare(generator.Program(), input, "generated " + std::to_string(round))) ++compared;
    }
    EXPECT_GT(compared, 350);
    // The runs compared every number way with the general one: each number
    // unit occurs in the programs.
#define POLYTRAN_EXPECT_USED(unit, op)                                                                       \
    EXPECT_TRUE(CodesUsed().count(Code::unit##_##op)) << #unit " " #op " is not compared";
    POLYTRAN_NUMBER_UNITS(POLYTRAN_EXPECT_USED)
#undef POLYTRAN_EXPECT_USED
    EXPECT_TRUE(CodesUsed().count(Code::kExpression)) << "no number expression is compared";
    for (Code update : {Code::kUpdateHead, Code::kUpdate, Code::kUpdateBy})
        EXPECT_TRUE(CodesUsed().count(update)) << "update " << static_cast<int>(update) << " is not compared";
        // And every step of the number expressions.
#define POLYTRAN_EXPECT_STEP(kind)                                                                           \
    EXPECT_TRUE(StepsUsed().count(CExpressionStep::kind)) << #kind " is not compared";
#define POLYTRAN_EXPECT_STEPS(name, op)                                                                      \
    POLYTRAN_EXPECT_STEP(k##name)                                                                            \
    POLYTRAN_EXPECT_STEP(k##name##Variable) POLYTRAN_EXPECT_STEP(k##name##Constant)
    POLYTRAN_EXPRESSION_STEPS(POLYTRAN_EXPECT_STEP)
    POLYTRAN_EXPRESSION_OPERATIONS(POLYTRAN_EXPECT_STEPS)
#undef POLYTRAN_EXPECT_STEPS
#undef POLYTRAN_EXPECT_STEP
}

// A long code compiled beside the translation's listing (as a run prepares
// it when the parser says the code is complete) runs as the code that the
// run compiles itself.
TEST(CompiledCode, CodePreparedBesideTheListingRunsAlike) {
    std::string source = "void main {\n new a; new b; a = [1x^0]; b = [2x^1];\n";
    for (int k = 0; k < 3000; ++k) {
        source += " a = a + b * [" + std::to_string(k % 7) + "x^0];";
        source += " if (a > b) { b = b + [1x^0]; } else { a = a - [" + std::to_string(k % 5) + "x^1]; }\n";
    }
    source += " print a, b;\n}\n";
    CProgram program;
    program.source.Assign(source.data(), 0, static_cast<std::int32_t>(source.size()));
    CLexical_Analyzer lexer;
    CLexeme_Creator parser;
    CInterpreter interpreter;
    // The code goes to the interpreter when it is complete, as a run hands it over.
    struct Handover : CParser_Observer {
        Handover() : CParser_Observer(0) {}
        CInterpreter* interpreter = nullptr;
        void Translated(const CProgram& code) override { interpreter->Prepare(code, true); }
    };
    Handover prepare;
    prepare.interpreter = &interpreter;
    testing::internal::CaptureStdout();
    try {
        lexer.Run(&program);
        parser.Run(&program, &prepare);
    } catch (const CFailure& failure) {
        testing::internal::GetCapturedStdout();
        FAIL() << failure.Message();
    }
    testing::internal::GetCapturedStdout();
    ASSERT_GT(program.code.Count(), 20000);
    testing::internal::CaptureStdout();
    interpreter.Run(&program);
    const std::string prepared = testing::internal::GetCapturedStdout();
    EXPECT_EQ(prepared + "|(none)", RunOnce(program, "", true));
    EXPECT_NE(prepared, "");
}

// Loops whose statements are worked as numbers in one expression, where a
// value stops being a number, or a divisor becomes zero, in a statement past
// the first, after some rounds: the run goes on from that statement its own
// way, with what the rounds before did kept, as when every element runs by
// itself.
TEST(CompiledCode, NumberLoopsLeftHalfwayRunAlike) {
    const char* const bodies[] = {
        // b stops being a number in the second statement of the third round.
        "a = (a + i * [3x^0]) % [7x^0]; if (i == [2x^0]) { b = b + [1x^1]; } b = b + a; i = i + [1x^0];",
        // A zero divisor in the second statement of the fourth round.
        "a = (a * [5x^0] + i) % [11x^0]; b = b + [100x^0] / ([3x^0] - i); i = i + [1x^0];",
        // Wrap at 2^31 on the way, then a comparison of values that are no numbers.
        "a = (a * [65536x^0] + [2147483647x^0]) * [3x^0]; if (a > b) { b = b - [1x^0]; } else { b = b * a; } "
        "if (i == [4x^0]) { a = a + [1x^1]; } i = i + [1x^0];",
    };
    for (const char* body : bodies) {
        const std::string source =
            std::string("void main {\n new a; new b; new i;\n while (i < [6x^0]) {\n ") + body +
            "\n }\n print a, b, i;\n}\n";
        StepsUsed().clear();
        ASSERT_TRUE(Compare(source, "", body));
        EXPECT_TRUE(StepsUsed().count(CExpressionStep::kJumpIn))
            << "the loop is not one expression: " << body;
    }
}

// A jump inside a number expression to the labels and drops behind its last
// statement (the end of an if inside an else) goes on where the expression
// ends, also where that statement is a store and a number expression of its
// own follows.
TEST(CompiledCode, JumpToTheEndOfAnExpressionGoesOnBehindIt) {
    for (const char* a : {"[1x^0]", "[2x^0]", "[3x^0]"}) {
        const std::string source =
            std::string("void main {\n new a; new b; new c;\n a = ") + a +
            ";\n if (a % [5x^0] == [1x^0]) { b = b + [1x^0]; } else {\n"
            " if (a % [5x^0] == [2x^0]) { c = c + [1x^0]; } else { b = b - [1x^0]; } }\n"
            " print b;\n print b * [2x^0] + c;\n}\n";
        CodesUsed().clear();
        ASSERT_TRUE(Compare(source, "", a));
        EXPECT_TRUE(CodesUsed().count(Code::kExpression)) << a;
    }
}

// Statements whose result replaces an operand, worked in that variable
// (v = v op w, v = w op v), in loops that build values of many terms: the
// same values, and where an operation fails (a zero divisor in w or in the
// operation itself, the term limit in a product), the same message at the
// same element, as when every element runs by itself.
TEST(CompiledCode, UpdatesInPlaceRunAlike) {
    const struct {
        const char* body;
        std::vector<Code> units; // the units that the statements must run as
    } cases[] = {
        {"p = p + (i % [9x^0] + [1x^0]) * e; q = (e - [1x^0]) * (i + e) + q;",
         {Code::kUpdateHead, Code::kUpdate, Code::kUpdateBy}},
        // p itself inside w; x = a op b + x.
        {"p = p - (p * [1x^1] - e); q = e * [3x^0] + q;", {Code::kUpdate}},
        // A zero divisor in the operation of an update, in the fifth round.
        {"p = p * (e + [1x^0] * i); q = q + e * [9x^0]; q = q % (i - [4x^0] + e - e);", {Code::kUpdate}},
        // A zero divisor in w, in the fourth round.
        {"p = p % (e - i * [1x^1]); q = (e + [1x^0] / (i - [3x^0])) * q;", {Code::kUpdate, Code::kUpdateBy}},
    };
    for (const auto& c : cases) {
        const std::string source =
            std::string("void main {\n new p; new q; new e; new i;\n p = [5x^3 - 1x^0]; "
                        "q = [7x^2 + 1x^1];\n e = [1x^0];\n while (i < [40x^0]) {\n ") +
            c.body + "\n e = e * [1x^1]; i = i + [1x^0];\n }\n print p, q;\n}\n";
        CodesUsed().clear();
        ASSERT_TRUE(Compare(source, "", c.body));
        for (Code unit : c.units)
            EXPECT_TRUE(CodesUsed().count(unit))
                << "unit " << static_cast<int>(unit) << " unused: " << c.body;
    }
    // The term limit in the product of an update: 2048 terms by 2049 whose
    // products all differ, in both operand orders.
    for (const char* update : {"p = p * (w + i * e)", "p = (w - i * e) * p"}) {
        const std::string source =
            std::string("void main {\n new p; new w; new e; new f; new i;\n e = [1x^0]; f = e;\n"
                        " while (i < [2048x^0]) { p = p + e; w = w + f; e = e * [1x^1]; f = f * [1x^2048]; "
                        "i = i + [1x^0]; }\n w = w * e + [1x^0];\n ") +
            update + ";\n print p;\n}\n";
        CodesUsed().clear();
        ASSERT_TRUE(Compare(source, "", update));
        EXPECT_TRUE(CodesUsed().count(Code::kUpdate) + CodesUsed().count(Code::kUpdateBy)) << update;
    }
}
