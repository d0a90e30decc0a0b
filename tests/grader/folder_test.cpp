// The TESTS folder, its manifest, and finding a submission's program.
#include <unistd.h>

#include "grader/submission.h"
#include "grader/tests_folder.h"
#include "grader_fixture.h"

namespace {

using grader::CGrade_Error;
using grader::CTest;
using grader::ECompare;

// Covers the grader's input side: manifest text applied to a list of tests, a folder of .in and
// .out files read into a test set, and paths turned into submissions. The manifest cases need no
// disk and start from the in-memory list built here, where a test is worth 1 point, has 1000 steps
// and compares values until a manifest line changes that. The folder and submission cases write
// real files with Put, which must happen before the call that reads them. Refusals arrive as
// CGrade_Error and their whole text is compared, so rewording a message means changing these
// tables too.
std::vector<CTest> Tests(std::initializer_list<const char*> names) {
    std::vector<CTest> tests;
    for (const char* name : names) tests.push_back(CTest{name, "", false, "", 1, 1000, ECompare::kValues});
    return tests;
}

// The star line gives 2 points and 500 steps to all three tests, then the named lines replace
// single settings. So zero drops to 0.5 points, and menu keeps its 2 points while its steps go
// from 500 to 70. The text also mixes in a comment, an empty line, a CRLF ending and a tab as
// separator.
TEST(Manifest, SettingsApplyInOrderAndLaterLinesWin) {
    std::vector<CTest> tests = Tests({"add", "zero", "menu"});
    grader::ApplyManifest("# defaults\n"
                          "*     points=2 steps=500   # every test\n"
                          "\n"
                          "zero  points=0.5\r\n"
                          "menu\tcompare=output steps=70\n",
                          "m", tests);
    EXPECT_EQ(tests[0].points, 2);
    EXPECT_EQ(tests[0].steps, 500);
    EXPECT_EQ(tests[0].compare, ECompare::kValues);
    EXPECT_EQ(tests[1].points, 0.5);
    EXPECT_EQ(tests[2].points, 2);
    EXPECT_EQ(tests[2].steps, 70);
    EXPECT_EQ(tests[2].compare, ECompare::kOutput);
}

TEST(Manifest, RefusesWhatItDoesNotUnderstandNamingTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"\nnone points=1\n", "m:2: no test is named \"none\""},
        {"add\n", "m:1: a test's name without settings"},
        {"add points=-1\n", "m:1: points wants a number such as 2 or 0.5, not \"-1\""},
        {"add points=1.2.3\n", "m:1: points wants a number such as 2 or 0.5, not \"1.2.3\""},
        {"add steps=0\n", "m:1: steps wants a whole number above 0, not \"0\""},
        {"add steps=1e6\n", "m:1: steps wants a whole number above 0, not \"1e6\""},
        {"add compare=all\n", "m:1: compare wants values or output, not \"all\""},
        {"* points=1\nadd time=5\n", "m:2: unknown setting \"time=5\" (points=, steps=, compare=)"},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, because a manifest may change a test before a later line is
        // refused, as "* points=1" does in the last case.
        std::vector<CTest> tests = Tests({"add"});
        try {
            grader::ApplyManifest(c.text, "m", tests);
            // ADD_FAILURE does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const CGrade_Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// Blanks inside the brackets stay, so "[ - 1 x^1]" comes back as written. An empty line gives no
// value, while "[]" is a value of its own.
TEST(ExpectedValues, OneALineBlanksAndConsolePrefixLeftOut) {
    EXPECT_EQ(grader::ExpectedValues("[1 x^0]\n\n  Вывод : [ - 1 x^1]  \r\n[]"),
              (std::vector<std::string>{"[1 x^0]", "[ - 1 x^1]", "[]"}));
    EXPECT_TRUE(grader::ExpectedValues("\n \n").empty());
}

using TestFolder = CScratch_Folder;

// b is written before a, yet a must come first in the set. The 42 is the step budget for tests
// whose steps the manifest leaves alone, and neither notes.md nor manifest.txt may turn into a
// test.
TEST_F(TestFolder, ReadsTestsByNameWithTheirOutAndManifest) {
    Put("t/b.in", "[1x^0]\n");
    Put("t/b.out", "[2 x^0]\n");
    Put("t/a.in", "");
    Put("t/a.out", "[]\n");
    Put("t/notes.md", "not a test");
    Put("t/manifest.txt", "b points=3\n");
    const grader::CTest_Set set = grader::ReadTestFolder(Path("t"), 42);
    // ASSERT, not EXPECT: the lines below index the vector and would read past its end.
    ASSERT_EQ(set.tests.size(), 2u);
    EXPECT_EQ(set.tests[0].name, "a");
    EXPECT_EQ(set.tests[1].name, "b");
    EXPECT_EQ(set.tests[1].input, "[1x^0]\n");
    EXPECT_EQ(set.tests[1].expected, "[2 x^0]\n");
    EXPECT_TRUE(set.tests[1].has_expected);
    EXPECT_EQ(set.tests[1].points, 3);
    EXPECT_EQ(set.tests[0].steps, 42);
    EXPECT_TRUE(set.reference.empty());
    // a keeps the default 1 point and b has 3 from the manifest, which makes 4.
    EXPECT_EQ(set.MaxScore(), 4);
}

// Reading only records where the reference lies. has_expected stays false, so code that uses the
// set must check it before relying on expected.
TEST_F(TestFolder, AReferenceStandsForEveryMissingOut) {
    Put("t/a.in", "");
    Put("t/reference.txt", "void main { print [1x^0]; }\n");
    const grader::CTest_Set set = grader::ReadTestFolder(Path("t"), 42);
    EXPECT_FALSE(set.tests[0].has_expected);
    EXPECT_EQ(set.reference, Path("t") + "/reference.txt");
}

// Each folder has one thing wrong with it, and "missing" is not created at all. In orphan the pair
// for a is complete, so the refusal can only come from b.out.
TEST_F(TestFolder, FoldersTheGraderCannotUseAreRefused) {
    Put("none/readme.md", "");
    Put("orphan/a.in", "");
    Put("orphan/a.out", "");
    Put("orphan/b.out", "");
    Put("unmatched/a.in", "");
    const struct {
        // std::string rather than const char*, because the paths are put together at run time and
        // the table has to own them.
        std::string folder;
        std::string message;
    } cases[] = {
        {Path("missing"), Path("missing") + ": not a folder of tests"},
        {Path("none"), Path("none") + ": no tests (NAME.in files) in the folder"},
        {Path("orphan"), Path("orphan") + "/b.out has no b.in (an empty .in gives a test without input)"},
        {Path("unmatched"),
         Path("unmatched") + "/a.in has no a.out, and the folder has no reference.txt to compute it"},
    };
    for (const auto& c : cases) {
        try {
            grader::ReadTestFolder(c.folder, 1);
            ADD_FAILURE() << "accepted " << c.folder;
        } catch (const CGrade_Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

using Submission = CScratch_Folder;

// When no program can be chosen, program is empty and no_program holds the reason, so callers have
// to look at both. The trailing slash given for "only" must not show up as a double slash in the
// result.
TEST_F(Submission, TheProgramOfAFolderIsInputTxtElseTheOnlyTxt) {
    Put("both/input.txt", "");
    Put("both/other.txt", "");
    Put("only/solution.txt", "");
    Put("only/notes.md", "");
    Put("only/old.txt/inside", ""); // a folder named .txt is no program
    Put("several/a.txt", "");
    Put("several/b.txt", "");
    Put("empty/readme", "");
    EXPECT_EQ(grader::FindProgram(Path("both")).program, Path("both") + "/input.txt");
    EXPECT_EQ(grader::FindProgram(Path("only") + "/").program, Path("only") + "/solution.txt");
    const grader::CSubmission several = grader::FindProgram(Path("several"));
    EXPECT_EQ(several.program, "");
    EXPECT_EQ(several.no_program, "the folder holds 2 .txt files and no input.txt");
    EXPECT_EQ(grader::FindProgram(Path("empty")).no_program, "the folder holds no .txt file");
    // A file is its own program, also when it does not exist: loading it says so.
    EXPECT_EQ(grader::FindProgram(Path("gone.txt")).program, Path("gone.txt"));
}

// A name is the last path component unless two submissions share it, and then both take their
// whole path. The order follows these names and not the paths: the whole paths begin with "/",
// which sorts before the "a" of alice.txt, although x/alice.txt is the smallest path. The path
// given twice counts once.
TEST_F(Submission, NamedByTheirLastComponentSortedOnceEach) {
    Put("x/bob/input.txt", "");
    Put("y/bob/input.txt", "");
    Put("x/alice.txt", "");
    const std::vector<grader::CSubmission> submissions = grader::CollectSubmissions(
        {Path("y/bob"), Path("x/alice.txt"), Path("x/bob"), Path("x/alice.txt") + ""});
    ASSERT_EQ(submissions.size(), 3u);
    EXPECT_EQ(submissions[0].name, Path("x/bob")); // two "bob": their whole paths
    EXPECT_EQ(submissions[1].name, Path("y/bob"));
    EXPECT_EQ(submissions[2].name, "alice.txt");
}

} // namespace
