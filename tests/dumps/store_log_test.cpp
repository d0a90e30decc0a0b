// The store log and the code listing: their lines, their files, and a long
// program's log streamed to its file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dumps/dumps.h"
#include "foundation/cp1251.h"
#include "foundation/dump_file.h"
#include "foundation/failure.h"
#include "parser/parser_support.h"

using namespace parser_test;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing)";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the parser with the dumps in a fresh working folder; with_output makes the
// folder "output" in it first.  Returns the two files (or "(missing)").
struct FolderRun {
    std::string store_log;
    std::string listing;
    std::string message;
    bool accepted = false;
    bool output_created = false;
};

FolderRun RunInFolder(const std::string& words, bool with_output) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() /
        ("polytran_store_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (with_output) fs::create_directory(folder / "output");
    fs::current_path(folder);
    FolderRun run;
    {
        dumps::CDumps dumps;
        dumps.KeepStoreLog(true);
        Translation t(words, true, &dumps);
        run.accepted = t.accepted;
        run.message = t.message;
    }
    run.store_log = ReadFile(fs::u8path("output/магазин.txt"));
    run.listing = ReadFile(fs::u8path("output/обратная польская запись.txt"));
    run.output_created = fs::exists("output");
    fs::current_path(previous);
    fs::remove_all(folder);
    return run;
}

} // namespace

TEST(StoreLog, StoreLogOfTheSmallestProgram) {
    const FolderRun run = RunInFolder("void main { }", true);
    ASSERT_TRUE(run.accepted) << run.message;
    const std::string was = "было | "_cp;
    const std::string now = "стало| "_cp;
    EXPECT_EQ(
        run.store_log,
        was + "S:[0,-2] Z0:[] \n" + now +
            "{FDO_start_function_-3} {label_-2} \"void\" \"main\" \"{\" O:[0,0,0,0,0,-3,0,0] {label_-3} "
            "{end_function_0} S:[1,-2] Z0:[] \n" +
            was + "O:[0,0,0,0,0,-3,0,0] {label_-3} {end_function_0} S:[1,-2] Z0:[] \n" + now +
            "{DeleteVar_0} \"}\" {label_-3} {end_function_0} S:[1,-2] Z0:[] \n" + was + "S:[1,-2] Z0:[] \n" +
            now + "Z0:[] \n" + was + "Z0:[] \n" + now + "\n");
    EXPECT_EQ(run.listing, "0\tjmp_2\n1\tFDO_start_function_-3\n2\tlabel_-2\n3\tDeleteVar_0\n"
                           "4\tlabel_-3\n5\tend_function_0\n");
}

TEST(StoreLog, NoFilesWithoutTheOutputFolderOrOnRefusal) {
    const FolderRun missing = RunInFolder("void main { }", false);
    EXPECT_TRUE(missing.accepted);
    EXPECT_FALSE(missing.output_created);
    const FolderRun refused = RunInFolder("void main { x = a ; }", true);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.store_log, "(missing)");
    EXPECT_EQ(refused.listing, "(missing)");
}

TEST(StoreLog, WatchingTheParseKeepsTheSameCode) {
    const std::string words =
        "init f ( new ) ; void main { new x ; call f ( x ) ; } void f ( a ) { a = a * a ; }";
    dumps::CDumps dumps;
    dumps.KeepStoreLog(true);
    Translation with_log(words, true, &dumps);
    Translation without_log(words);
    ASSERT_TRUE(with_log.accepted && without_log.accepted);
    EXPECT_GT(dumps.StoreLog().Length(), 0);
    EXPECT_EQ(with_log.Listing(), without_log.Listing());
    ASSERT_EQ(without_log.program.functions.Count(), 1);
    EXPECT_EQ(without_log.program.functions.At(0)->start, with_log.program.functions.At(0)->start);
}

TEST(StoreLog, FailingHandlerWritesNoAfterLine) {
    // The log is kept in memory until the end of the run; run the loop by hand.
    CProgram program;
    BuildLexemes(program, "void main { break ; }");
    CLexeme_Creator parser;
    dumps::CDumps dumps;
    dumps.KeepStoreLog(true);
    testing::internal::CaptureStdout();
    EXPECT_THROW(parser.Run(&program, &dumps), CFailure);
    testing::internal::GetCapturedStdout();
    const std::string log = Str(dumps.StoreLog());
    const std::string last_before = std::string("было | "_cp) +
                                    "K:[0,0,0,0,0,-3,0,0] O:[0,0,0,0,0,-3,0,0] {label_-3} "
                                    "{end_function_0} S:[1,-2] Z0:[] \n";
    ASSERT_GE(log.size(), last_before.size());
    EXPECT_EQ(log.substr(log.size() - last_before.size()), last_before);
    // A refused run leaves the store as it was at the failure, without the item being processed.
    EXPECT_EQ(parser.StoreSize(), 5); // O, {label_-3}, {end_function_0}, S, Z0
}

namespace {

// Runs body in a fresh working folder, with an empty output folder in it
// when with_output, and goes back.
template <class Body> void InFreshFolder(const char* tag, bool with_output, Body&& body) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / (std::string("polytran_store_log_") + tag + "_" +
                                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (with_output) fs::create_directory(folder / "output");
    fs::current_path(folder);
    body();
    fs::current_path(previous);
    fs::remove_all(folder);
}

// Translates program with the dumps, its store log streamed unless keep;
// the failure's message, empty when it was accepted.
std::string Translate(CLexeme_Creator& parser, dumps::CDumps& dumps, CProgram& program, bool keep) {
    dumps.KeepStoreLog(keep);
    std::string message;
    testing::internal::CaptureStdout();
    try {
        parser.Run(&program, &dumps);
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
TEST(StoreLog, StreamedStoreLogMeetsTheTextLimitAtTheSameDepth) {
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
            dumps::CDumps dumps;
            const std::string message = Translate(parser, dumps, program, false);
            if (depth == 5831) {
                EXPECT_EQ(message, "") << depth;
                continue;
            }
            EXPECT_EQ(message, "CText : текст превысил предельный размер 2147483646 символов \r\n "_cp);
            // Within the last growth step of the limit; the lexeme and the store at that expansion.
            const std::int64_t logged = dumps.StoreLogLength();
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
            EXPECT_GE(program.lexemes.Count(), 20000); // a long program, whose reports are held
            CLexeme_Creator parser;
            dumps::CDumps dumps;
            message = Translate(parser, dumps, program, keep);
        }
        std::ifstream in(std::filesystem::u8path("output/магазин.txt"), std::ios::binary);
        if (in) log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    return log;
}

} // namespace

// A long program's streamed log is the log built whole, byte for byte, over
// many pieces of the file (handed to the file's writer thread on POSIX).
// When the parse fails, the message is the same and no file stays.
TEST(StoreLog, StreamedLogOfALongProgramIsTheWholeLog) {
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
