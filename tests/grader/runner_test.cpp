// Runs in child processes: each way a run can end, reported as it ended, and
// none of them disturbing the others run beside it.
#include <sys/stat.h>

#include <map>

#include "grader/grade.h"
#include "grader/runner.h"
#include "grader_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// Set when the address sanitizer is on, in which case the memory cap test skips itself.
#define GRADER_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature check sits in an #if of its own, because a compiler without __has_feature could not
// parse the call in the same condition that asks whether it is defined.
#define GRADER_TEST_ASAN 1
#endif
#endif

namespace {

using grader::CJob;
using grader::CRun;
using grader::EVerdict;

// Runs small programs through RunJobs and checks the verdict, message and source line that come
// back for each way a run can end. A job names a program file, points to its input and carries a
// step budget; the result comes through a callback with the job's index, and the tests read the
// results once RunJobs has returned. The wall clock, memory and output caps come from CLimits
// instead. The last tests need no child process: they check the record that carries a run, and how
// a program's own output and values are cut out of the console text.
struct CCase {
    const char* name;
    const char* program;
    const char* input;
    EVerdict verdict;
    const char* message; // a part of the message
    std::int32_t line;
};

// Every way a run ends but the safety nets.
const CCase kCases[] = {
    {"passed", "void main { new a; input a; print a * a, a; }", "[2x^1]", EVerdict::kPassed, "", 0},
    {"lexical", "void main {\n  new a;\n  a = a # a;\n}", "", EVerdict::kLexical, "не верна лексема", 3},
    {"translation", "void main {\n  b = [1x^0];\n}", "", EVerdict::kTranslation, "не обьявленная переменная",
     2},
    {"run-time", "void main {\n  new a;\n\n  print [1x^0] / a;\n}", "", EVerdict::kRunTime,
     "делить на ноль нельзя", 4},
    {"steps", "void main {\n  new a;\n  while ([1x^0] > []) { a = a + [1x^0]; }\n}", "",
     EVerdict::kOutOfSteps, "превышено допустимое число шагов", 0},
    {"input", "void main { new a; new b;\n input a, b; }", "[1x^0]\n", EVerdict::kInputEnded,
     "ввод закончился раньше", 2},
    {"output", "void main { while ([1x^0] > []) { print [123456789x^1]; } }", "", EVerdict::kOutputCap,
     "printed more than 65536 bytes", 0},
    {"load", "", "", EVerdict::kLoad, "не могу открыть фаил", 0},
};

using Runner = CScratch_Folder;

// Three rounds over eight cases make 24 jobs, so runs that end in different ways are under way at
// the same time.
TEST_F(Runner, EveryEndOfARunIsReportedAndRunsBesideEachOtherDoNotMix) {
    std::vector<CJob> jobs;
    // Each case three times over, interleaved, on four runs at once.
    for (int round = 0; round < 3; ++round) {
        for (const CCase& c : kCases) {
            const std::string path = std::string(c.name) == "load"
                                         ? Path("fifo.txt")
                                         : Put(std::string(c.name) + ".txt", c.program);
            // CJob holds only a pointer to the input, so the string must live until RunJobs has
            // returned. Each job gets its own, deleted in the checking loop below.
            jobs.push_back(CJob{path, new std::string(c.input), 100000, false});
        }
    }
    // Made once and outside the loops, since mkfifo fails on a path that exists and the three load
    // jobs share this one.
    ASSERT_EQ(mkfifo(Path("fifo.txt").c_str(), 0600), 0); // a FIFO is not loaded, and loading does not wait
    grader::CLimits limits;
    limits.output_bytes = 65536;
    // Keyed by job index, so results may arrive in any order, and the size shows whether every job
    // reported.
    std::map<std::size_t, CRun> runs;
    std::size_t last_progress = 0;
    grader::RunJobs(
        jobs, 4, limits, [&](std::size_t job, CRun&& run) { runs[job] = std::move(run); },
        [&](std::size_t done) { last_progress = done; });
    EXPECT_EQ(last_progress, jobs.size());
    ASSERT_EQ(runs.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Jobs were added round by round in the order of kCases, so with eight cases job 10
        // belongs to case 2, "translation".
        const CCase& c = kCases[i % std::size(kCases)];
        SCOPED_TRACE(c.name);
        const CRun& run = runs[i];
        EXPECT_EQ(run.verdict, c.verdict) << run.message;
        // An empty expected part is found in any text, so the passed case puts no demand on the
        // message.
        EXPECT_NE(run.message.find(c.message), std::string::npos) << run.message;
        EXPECT_EQ(run.line, c.line);
        delete jobs[i].input;
    }
    // Job 0 is the first "passed" run: it reads 2x, then prints 2x * 2x = 4x^2 and 2x itself.
    EXPECT_EQ(grader::ProgramOutput(runs[0].output), "Ввод : Вывод : [4 x^2]\nВывод : [2 x^1]\n");
    // Job 6 is the first "output" run, whose loop prints without end; what is kept of it must stay
    // within the cap.
    EXPECT_LE(runs[6].output.size(), limits.output_bytes);
}

// The folder name has blanks and angle brackets, and the path must reach the child unchanged.
TEST_F(Runner, AProgramLoadsWhateverItsFolderIsNamed) {
    const std::string program = Put("Ivanov <group 2>/input.txt", "void main { print [7x^0]; }");
    const std::string none;
    CRun result;
    grader::RunJobs(
        {{program, &none, 1000, false}}, 1, grader::CLimits(), [&](std::size_t, CRun&& run) { result = run; },
        [](std::size_t) {});
    EXPECT_EQ(result.verdict, EVerdict::kPassed) << result.message;
    EXPECT_EQ(grader::ProgramOutput(result.output), "Вывод : [7 x^0]\n");
}

TEST_F(Runner, TheWallClockCapEndsARunThatTheBudgetWouldNot) {
    const std::string endless =
        Put("endless.txt", "void main { new a; while ([1x^0] > []) { a = a + [1x^0]; } }");
    const std::string quick = Put("quick.txt", "void main { print [7x^0]; }");
    const std::string none;
    // A budget of 2^50 steps cannot be used up in 0.3 seconds, so only the wall clock can end the
    // first job. The quick one beside it must still pass.
    const std::vector<CJob> jobs = {{endless, &none, std::int64_t(1) << 50, false},
                                    {quick, &none, 1000, false}};
    grader::CLimits limits;
    limits.wall_seconds = 0.3;
    // Sized beforehand, because the callback assigns by job index.
    std::vector<CRun> runs(2);
    grader::RunJobs(
        jobs, 2, limits, [&](std::size_t job, CRun&& run) { runs[job] = std::move(run); },
        [](std::size_t) {});
    EXPECT_EQ(runs[0].verdict, EVerdict::kWallClock);
    EXPECT_NE(runs[0].message.find("safety net"), std::string::npos) << runs[0].message;
    EXPECT_EQ(runs[1].verdict, EVerdict::kPassed);
}

TEST_F(Runner, TheMemoryCapEndsARunThatTakesTooMuch) {
#ifdef GRADER_TEST_ASAN
    GTEST_SKIP() << "the memory cap is left out under the sanitizers";
#else
    // Squaring (x + 1) doubles its terms: millions of them before the budget ends.
    const std::string greedy = Put("greedy.txt", "void main { new p; p = [1x^1 + 1x^0];\n"
                                                 "  while ([1x^0] > []) { p = p * p; } }");
    const std::string none;
    grader::CLimits limits;
    // 48u << 20 is 50331648 bytes, the 48 MiB that the message must name. After k squarings p has
    // 2^k + 1 terms, so the cap is reached long before 100000 steps are.
    limits.memory_bytes = 48u << 20;
    CRun result;
    grader::RunJobs(
        {{greedy, &none, 100000, false}}, 1, limits, [&](std::size_t, CRun&& run) { result = run; },
        [](std::size_t) {});
    EXPECT_EQ(result.verdict, EVerdict::kMemoryCap) << result.message;
    EXPECT_NE(result.message.find("48 MiB"), std::string::npos) << result.message;
#endif
}

// A run must come back from its record with the same verdict, line, message and lexeme lists. The
// message contains a newline and a digit, which must not be mistaken for the record's own lines.
TEST(Record, CarriesTheRunWholeAndRefusesATornOne) {
    CRun run;
    run.verdict = EVerdict::kTranslation;
    run.line = 12;
    run.message = "two\nlines 7 \0 with a zero";
    run.lexeme_codes = {-1, 20, -2, 42};
    run.lexeme_lines = {1, 1, 2, 3};
    const std::string record = grader::EncodeRecord(run);
    CRun back;
    ASSERT_TRUE(grader::DecodeRecord(record, back));
    EXPECT_EQ(back.verdict, run.verdict);
    EXPECT_EQ(back.line, 12);
    EXPECT_EQ(back.message, run.message);
    EXPECT_EQ(back.lexeme_codes, run.lexeme_codes);
    EXPECT_EQ(back.lexeme_lines, run.lexeme_lines);
    // Cut to nothing, cut within the first bytes, and only three bytes short: the last shows that
    // a missing tail is noticed even when nearly everything arrived.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), record.size() - 3}) {
        CRun torn;
        EXPECT_FALSE(grader::DecodeRecord(record.substr(0, cut), torn)) << cut;
    }
    EXPECT_FALSE(grader::DecodeRecord("99 0\n0\n0\n", back)); // no such verdict
}

// The words "Debug Start" also end the line before the real banner, so the banner counts only as a
// line of its own. The empty lines that belong to the banners are left out too.
TEST(ProgramOutput, WhatTheProgramPrintedBetweenTheBanners) {
    EXPECT_EQ(
        grader::ProgramOutput("CLexeme_Creator Accept\nPress any key for Debug Start\nDebug Start\n\n"
                              "Ввод : Вывод : [1 x^0]\n\nDebug end\n Accept, Press any key to continue...\n"),
        "Ввод : Вывод : [1 x^0]\n");
    // A run that failed: all it printed up to the failure.
    EXPECT_EQ(grader::ProgramOutput("Debug Start\n\nВывод : []\n"), "Вывод : []\n");
    // Without a start banner the program printed nothing of its own, so progress text gives an
    // empty result.
    EXPECT_EQ(grader::ProgramOutput("20%  30%  "), "");
}

// Prompts before the prefix on the same line are skipped, and lines without the prefix, such as
// those of a stop, give no value. The last value counts although no newline follows it.
TEST(PrintedValues, EachValueToTheEndOfItsLine) {
    EXPECT_EQ(grader::PrintedValues("Ввод : Ввод : Вывод : [9 x^0]\nВывод : [ - 1 x^1 - 1 x^0]\nstop\ni = 3\n"
                                    "Вывод : []"),
              (std::vector<std::string>{"[9 x^0]", "[ - 1 x^1 - 1 x^0]", "[]"}));
}

} // namespace
