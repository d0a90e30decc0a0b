// The interpreter runs an assignment or a condition as one fused step; every
// program of the end-to-end cases, and generated ones, must print the same
// and fail with the same message whether the steps are fused or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they stand, line endings included. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a run shows: its output, then the message it failed with, if any.
std::string RunOnce(CProgram& program, const std::string& input, bool fusion) {
    // Each run gets a fresh interpreter, so no state passes from one mode to the other; only the
    // translated program is shared.
    CInterpreter interpreter;
    std::istringstream in(input);
    interpreter.SetInput(in);
    interpreter.SetFusion(fusion);
    // Bounds a program that would loop for very long; both modes get the same figure.
    interpreter.SetStepLimit(2000000);
    testing::internal::CaptureStdout();
    std::string failure;
    try {
        interpreter.Run(&program);
    } catch (const CFailure& caught) {
        failure = caught.Message();
    }
    // Buffered stdio output has to reach the stream before the capture ends, or it would be
    // missing from the text compared.
    std::fflush(stdout);
    // Output printed before a failure is kept. A run that prints "x" and succeeds gives "x|".
    return testing::internal::GetCapturedStdout() + "|" + failure;
}

// True when the source translates; then both runs must agree.
bool Compare(const std::string& source, const std::string& input, const std::string& name) {
    // One lexer and one parser serve every call, so they are used again even after a program they
    // refused.
    static CLexical_Analyzer lexer;
    static CLexeme_Creator parser;
    CProgram program;
    program.source.Assign(source.data(), 0, static_cast<std::int32_t>(source.size()));
    // Swallows what translation prints. The catch below lets both paths reach the end of this
    // capture, which matters because the test library allows one stdout capture at a time and
    // RunOnce starts its own.
    testing::internal::CaptureStdout();
    bool translated = true;
    try {
        lexer.Run(&program, false);
        parser.Run(&program, false);
    } catch (const CFailure&) {
        translated = false;
    }
    testing::internal::GetCapturedStdout();
    if (!translated) return false;
    // A mismatch is recorded as a test failure, yet the result stays true: callers count the
    // programs that translated, not those that agreed.
    EXPECT_EQ(RunOnce(program, input, true), RunOnce(program, input, false)) << name << "\n" << source;
    return true;
}

} // namespace

TEST(FusedSteps, EndToEndProgramsRunAlike) {
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(POLYTRAN_SOURCE_DIR) / "tests/e2e/cases")) {
        fs::path source = entry.path() / "input.txt";
        if (!fs::exists(source)) continue;
        fs::path stdin_file = entry.path() / "stdin";
        std::string input = fs::exists(stdin_file) ? ReadFile(stdin_file) : "";
        if (Compare(ReadFile(source), input, entry.path().filename().string())) ++compared;
    }
    // Without a lower bound the test would pass even if no case were found or translated.
    EXPECT_GT(compared, 20);
}

TEST(FusedSteps, GeneratedAssignmentsAndConditionsRunAlike) {
    // Assignments and conditions over a few variables, constants (zero among
    // them, for division failures) and undeclared depths through shadowing.
    const char* operands[] = {"a", "b", "c", "[]", "[2x^0]", "[1x^1-3x^0]", "[-5x^2]"};
    const char* operators[] = {"+", "-", "*", "/", "%"};
    const char* comparisons[] = {"<", "<=", ">", ">=", "==", "!=", "<=>"};
    // The fixed seed repeats the same programs on each run with one standard library; another
    // library's distribution may pick differently.
    std::mt19937 rng(7);
    auto pick = [&](auto& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]; };
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        std::string body;
        for (int k = 0; k < 6; ++k) {
            std::string target = pick(operands);
            // A constant cannot be assigned to, so the four bracketed operands fall back to c,
            // which is the target in 5 picks of 7 on average.
            if (target[0] == '[') target = "c";
            switch (rng() % 6) {
            case 4:
                body += target + " = " + pick(operands) + " " + pick(operators) + " " + pick(operands) + " " +
                        pick(operators) + " " + pick(operands) + ";\n";
                break;
            case 5:
                body += std::string("print (") + pick(operands) + " " + pick(operators) + " " + pick(operands) + ") " +
                        pick(operators) + " " + pick(operands) + " " + pick(operators) + " " + pick(operands) + ";\n";
                break;
            case 0:
                body += target + " = " + pick(operands) + ";\n";
                break;
            case 1:
                body += target + " = " + pick(operands) + " " + pick(operators) + " " + pick(operands) + ";\n";
                break;
            case 2:
                body += std::string("if (") + pick(operands) + " " + pick(comparisons) + " " + pick(operands) + ") { " +
                        target + " = " + target + " + [1x^0]; } else { print " + target + "; }\n";
                break;
            // Only the value 3 arrives here. The block's own a hides the outer one while b still
            // comes from outside, and a may be read before its first assignment.
            default:
                body += std::string("{ new a; a = ") + pick(operands) + " " + pick(operators) + " b; print a; }\n";
                break;
            }
        }
        // The closing print shows all three variables, so a wrong value in one that the body never
        // printed still shows up.
        std::string source = "void main { new a; new b; new c; a = [3x^1]; b = [1x^0 - 1x^1]; input c;\n" + body +
                             "print a, b, c; }";
        if (Compare(source, "[2x^2-1x^0]", "generated")) ++compared;
    }
    // Up to 49 of the 300 programs may be refused by translation before the test fails.
    EXPECT_GT(compared, 250);
}
