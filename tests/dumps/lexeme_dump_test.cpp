// The lexical dumps of a long program, written beside the translation.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dumps/dumps.h"
#include "lexer/lexical_analyzer.h"
#include "program/program.h"

namespace {

std::string Str(const CText& t) { return std::string(t.Data(), static_cast<std::size_t>(t.Length())); }

} // namespace

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing)";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A source of 160,000 lexemes, whose lexeme dump is over 3 MB long.
std::string LongSource() {
    std::string source;
    for (int i = 0; i < 40000; ++i)
        source += "v" + std::to_string(i % 500) + " = [" + std::to_string(i) + " x^2] ;\n";
    return source;
}

// Runs the lexical analyzer with its dumps over source in a fresh folder that
// has output/ (and output/Lexem.txt as a folder when blocked); the contents of
// Lexem.txt, VAR.txt and Const.txt, the identifiers the analysis found, and
// what standard error got before and after FinishLexical.
struct LongDump {
    std::string dumped, names, constants, reported_during, reported_at_finish;
    std::int32_t identifiers = 0;
};
LongDump RunWithDumps(CProgram& program, const std::string& source, bool blocked) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() /
        ("polytran_lexeme_dump_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name()); // the tests may run at once
    fs::remove_all(folder);
    fs::create_directories(folder / "output");
    if (blocked) fs::create_directories(folder / "output" / "Lexem.txt");
    fs::current_path(folder);
    program.source.Assign(source.data(), 0, static_cast<std::int32_t>(source.size()));
    CLexical_Analyzer lexer;
    dumps::CDumps dumps;
    LongDump result;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    lexer.Run(&program, &dumps);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    result.reported_during = testing::internal::GetCapturedStderr();
    result.identifiers = program.identifiers.Count();
    // A dump this long goes on beside the translation, which meanwhile adds
    // names of its own to the identifier table (the table moves as it grows).
    for (int i = 0; i < 100000; ++i) program.identifiers.PushCopy(CText("LocalVar_"));
    testing::internal::CaptureStderr();
    dumps.FinishLexical();
    result.reported_at_finish = testing::internal::GetCapturedStderr();
    if (!blocked) result.dumped = ReadFile("output/Lexem.txt");
    result.names = ReadFile("output/VAR.txt");
    result.constants = ReadFile("output/Const.txt");
    fs::current_path(previous);
    fs::remove_all(folder);
    return result;
}

} // namespace

// The lexeme dump goes out in pieces; the file must be the dump built whole,
// across several pieces and with a line that straddles their boundary.  The
// tables' dumps, written beside as well, show the tables as the analysis left
// them.
TEST(LexemeDump, LexemeDumpInPiecesEqualsTheWholeDump) {
    CProgram program;
    const LongDump run = RunWithDumps(program, LongSource(), false);
    CText whole;
    program.DumpLexemes(whole);
    ASSERT_GT(whole.Length(), 3 << 20);
    EXPECT_EQ(run.dumped.size(), static_cast<std::size_t>(whole.Length()));
    EXPECT_TRUE(run.dumped == Str(whole));
    CText names, constants;
    EXPECT_EQ(run.identifiers, 500);
    EXPECT_EQ(run.names, Str(program.DumpIdentifiers(names, program.identifiers.Items(), run.identifiers)));
    EXPECT_TRUE(run.constants == Str(program.DumpConstants(constants)));
    EXPECT_EQ(run.constants.substr(0, 16), "0)\t[0x^2]\t= []\r\n");
    EXPECT_EQ(run.reported_during + run.reported_at_finish, "");
}

// A long dump that cannot take its name says so once, when the translation
// ends, not in the middle of it.
TEST(LexemeDump, LongLexemeDumpReportsItsFailureAtTheEnd) {
    CProgram program;
    const LongDump run = RunWithDumps(program, LongSource(), true);
    EXPECT_EQ(run.reported_during, "");
    EXPECT_EQ(run.reported_at_finish, "polytran: output/Lexem.txt: Is a directory\n");
}
