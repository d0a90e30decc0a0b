// A long generated program: many functions, labels, jumps out of blocks and
// returns.  The translation must stay linear in the size of the program; the
// test checks the result for consistency and asserts no timing.  To measure,
// set POLYTRAN_BIG_PROGRAM_FUNCTIONS (80 statements each, default 2500) and
// POLYTRAN_BIG_PROGRAM_DEBUG=1 for a run that builds the store log, and read
// the time that the test reports.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "parser_support.h"

using namespace parser_test;

namespace {

// One unit of eight statements inside function k; labels are unique per
// function and unit so that every jump stays inside its function.
void AppendUnit(std::string& words, int k, int u) {
    const std::string top = "L" + std::to_string(k) + "_" + std::to_string(u);
    const std::string next = top + "n";
    words += " << " + top + " >>";
    words += " a = a + p * [1x^0] ;";
    words += " { new b ; b = a ; if ( b > p ) { goto " + next + " ; } return ; }";
    words += " while ( a < p ) { a = a - p ; }";
    words += " switch ( a ) { case [1x^0] : { new c ; break ; } default : a = p ; }";
    words += " << " + next + " >>";
    words += " goto " + top + " ;";
    words += " call f" + std::to_string(k) + " ( a ) ;";
}

std::string BigProgram(int functions, int units_per_function) {
    std::string words;
    for (int k = 0; k < functions; ++k) words += " init f" + std::to_string(k) + " ( new ) ;";
    for (int k = 0; k < functions; ++k) {
        words += " void f" + std::to_string(k) + " ( p ) { new a ;";
        for (int u = 0; u < units_per_function; ++u) AppendUnit(words, k, u);
        words += " }";
    }
    words += " void main { }";
    return words;
}

} // namespace

TEST(BigProgram, TwoHundredThousandStatements) {
    // 2,500 functions of 10 units: 200,000 statements, 50,000 user labels.
    const char* functions_setting = std::getenv("POLYTRAN_BIG_PROGRAM_FUNCTIONS");
    const int functions = functions_setting != nullptr ? std::atoi(functions_setting) : 2500;
    const bool debug = std::getenv("POLYTRAN_BIG_PROGRAM_DEBUG") != nullptr;
    ASSERT_GT(functions, 0);
    const int units = functions * 10;

    CProgram program;
    BuildLexemes(program, BigProgram(functions, 10));
    CLexeme_Creator parser;
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    try {
        parser.Run(&program, debug);
    } catch (const CFailure& failure) {
        testing::internal::GetCapturedStdout();
        FAIL() << failure.Message();
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    testing::internal::GetCapturedStdout();
    RecordProperty("translation_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    RecordProperty("lexemes", program.lexemes.count);
    RecordProperty("code_elements", program.code.count);

    struct {
        CProgram& program;
    } t{program};
    const CPtr_Array<CCode_Element>& code = t.program.code;
    std::int32_t jumps = 0;
    std::int32_t adjusted = 0;
    for (std::int32_t i = 0; i < code.count; ++i) {
        const CCode_Element& e = *code.At(i);
        if (e.operation != Operation::FDO_jmp && e.operation != Operation::FDO_ij &&
            e.operation != Operation::FDO_jmp_var)
            continue;
        ++jumps;
        ASSERT_GE(e.target, 0) << i;
        ASSERT_LT(e.target, code.count) << i;
        ASSERT_EQ(code.At(e.target)->operation, Operation::FDO_label) << i;
        if (e.operation == Operation::FDO_jmp_var && e.value != 0) ++adjusted;
    }
    // Per unit: goto, return, if (2), while (3), switch (entry, case test 2, break, 2 at its "}"), goto;
    // and the jump into main.
    EXPECT_EQ(jumps, 14 * units + 1);
    // Per unit: the goto out of the blocks (-1), the return (-2) and the break (-1).
    EXPECT_EQ(adjusted, 3 * units);
    ASSERT_EQ(t.program.functions.count, functions);
    for (std::int32_t r = 0; r < t.program.functions.count; ++r) {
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
    EXPECT_EQ(t.program.code.count, 4 + 2 + depth + 3);
    EXPECT_EQ(Names(t.program, 4, 6), "<x_0 >x_0");
}

namespace {

// Runs body in a fresh working folder, with an empty output folder in it
// when with_output, and goes back.
template <class Body> void InFreshFolder(const char* tag, bool with_output, Body&& body) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / (std::string("polytran_") + tag + "_" +
                                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (with_output) fs::create_directory(folder / "output");
    fs::current_path(folder);
    body();
    fs::current_path(previous);
    fs::remove_all(folder);
}

// Translates program with debug, its store log streamed unless keep; the
// failure's message, empty when it was accepted.
std::string Translate(CLexeme_Creator& parser, CProgram& program, bool keep) {
    parser.KeepStoreLog(keep);
    std::string message;
    testing::internal::CaptureStdout();
    try {
        parser.Run(&program, true);
    } catch (const CFailure& failure) {
        message = failure.Message();
    }
    testing::internal::GetCapturedStdout();
    return message;
}

} // namespace

// The store log streamed, and only counted without an output folder, still
// meets the size limit of one text at the depth where the whole log would:
// 5,831 nested blocks translate and 5,832 do not, failing with the limit's
// message and the store as it was at that expansion.
TEST(BigProgram, StreamedStoreLogMeetsTheTextLimitAtTheSameDepth) {
    InFreshFolder("limit", false, [] {
        for (const int depth : {5831, 5832}) {
            std::string words = "void main { new a ;";
            for (int i = 0; i < depth; ++i) words += " {";
            words += " a = a ;";
            for (int i = 0; i < depth; ++i) words += " }";
            words += " }";
            CProgram program;
            BuildLexemes(program, words);
            CLexeme_Creator parser;
            const std::string message = Translate(parser, program, false);
            if (depth == 5831) {
                EXPECT_EQ(message, "") << depth;
                continue;
            }
            EXPECT_EQ(message, "CText : текст превысил предельный размер 2147483646 символов \r\n "_cp);
            // Within the last growth step of the limit; the lexeme and the store at that expansion.
            const std::int64_t logged = parser.StoreLogLength();
            EXPECT_GT(logged, 0x7FFFFFFE - 2 * 1000000 - 2 * 63 * depth);
            EXPECT_LE(logged, 0x7FFFFFFE);
            EXPECT_EQ(parser.CurrentLexeme(), 11623);
            EXPECT_EQ(parser.StoreSize(), 57);
        }
    });
}

namespace {

// The store log of words, built whole (keep) or streamed, read back from
// output/ ("(missing)" when there is none); the failure's message in message.
std::string StoreLogOf(const std::string& words, bool keep, std::string& message) {
    std::string log = "(missing)";
    InFreshFolder("beside", true, [&] {
        {
            CProgram program;
            BuildLexemes(program, words);
            EXPECT_GE(program.lexemes.count, 20000); // long enough to be printed beside the parse
            CLexeme_Creator parser;
            message = Translate(parser, program, keep);
        }
        std::ifstream in(std::filesystem::u8path("output/магазин.txt"), std::ios::binary);
        if (in) log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    return log;
}

} // namespace

// A long program's streamed log is printed beside the parse from the store's
// changes: it is the log built whole, byte for byte, over many pieces of the
// file.  When the parse fails, the message is the same and no file stays.
TEST(BigProgram, StoreLogPrintedBesideTheParseIsTheWholeLog) {
    std::string words = BigProgram(300, 10);
    std::string message;
    const std::string whole = StoreLogOf(words, true, message);
    ASSERT_EQ(message, "");
    EXPECT_GT(whole.size(), 20u * kDumpPiece);
    EXPECT_TRUE(StoreLogOf(words, false, message) == whole);
    EXPECT_EQ(message, "");

    // Refused while parsing (main has no x), and in the final passes (g is never defined).
    std::string in_main = words, undefined = " init g ( new ) ;" + words;
    in_main.insert(in_main.size() - 2, " x = a ;");
    for (const std::string& changed : {in_main, undefined}) {
        std::string refused;
        EXPECT_EQ(StoreLogOf(changed, false, message), "(missing)");
        EXPECT_EQ(StoreLogOf(changed, true, refused), "(missing)");
        EXPECT_EQ(message, refused);
        EXPECT_NE(message, "");
    }
}
