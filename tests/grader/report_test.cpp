// Judging a run, and the reports' forms: JSON strings, CSV cells, points,
// the failure groups, and the pairs of similar programs.
#include <gtest/gtest.h>

#include "grader/grade.h"
#include "grader/report.h"
#include "grader/similar.h"

namespace {

using grader::CRun;
using grader::CTest;
using grader::ECompare;
using grader::EVerdict;

// Covers what happens once a run is over: Judge turns a test and its CRun into a verdict, a score
// and the place of the first difference, Describe puts that into words, and the report functions
// write a whole class as JSON, CSV or HTML. FindSimilar works on lexeme streams alone. No program
// runs here: this helper wraps text in the banners that surround a program's output, and
// SmallClass fills in a class by hand. JSON and CSV are compared character by character, so a
// changed blank or column order fails, while the HTML page is only searched.
CRun Printed(const std::string& output) {
    CRun run;
    run.verdict = EVerdict::kPassed;
    run.output = "Debug Start\n\n" + output + "\nDebug end\n Accept, Press any key to continue...\n";
    return run;
}

// position counts values from 1 and is 0 for a pass. In the second case value 1 agrees and value 2
// is 3 instead of 2, so it is 2; a missing or surplus value is reported at the place where the
// shorter list ends. The expected text has one value with the console prefix and one without, and
// both forms must compare alike.
TEST(Judge, ValuesAreComparedInOrderAndTheFirstDifferenceNamed) {
    CTest test{"t", "", true, "[1 x^0]\nВывод : [2 x^0]\n", 2.5, 100, ECompare::kValues};
    const struct {
        const char* output;
        EVerdict verdict;
        std::int32_t position;
        const char* described;
    } cases[] = {
        {"Ввод : Вывод : [1 x^0]\nВывод : [2 x^0]\n", EVerdict::kPassed, 0, "passed"},
        {"Вывод : [1 x^0]\nВывод : [3 x^0]\n", EVerdict::kWrongOutput, 2,
         "wrong output: value 2: expected \"[2 x^0]\", got \"[3 x^0]\""},
        {"Вывод : [1 x^0]\n", EVerdict::kWrongOutput, 2,
         "wrong output: value 2: expected \"[2 x^0]\", got nothing"},
        {"Вывод : [1 x^0]\nВывод : [2 x^0]\nВывод : []\n", EVerdict::kWrongOutput, 3,
         "wrong output: value 3: expected no more values, got \"[]\""},
    };
    for (const auto& c : cases) {
        const grader::CTest_Result result = grader::Judge(test, Printed(c.output));
        EXPECT_EQ(result.verdict, c.verdict) << c.output;
        EXPECT_EQ(result.position, c.position) << c.output;
        // There is no partial credit: a run with one value right out of two still scores 0.
        EXPECT_EQ(result.score, c.verdict == EVerdict::kPassed ? 2.5 : 0);
        EXPECT_EQ(grader::Describe(test, result), c.described);
    }
}

TEST(Judge, TheWholeOutputIsComparedByLinesBlanksAtTheirEndsLeftOut) {
    CTest test{"t", "", true, "Ввод : Вывод : [1 x^0]  \r\nВывод : []\r\n\r\n", 1, 100, ECompare::kOutput};
    EXPECT_EQ(grader::Judge(test, Printed("Ввод : Вывод : [1 x^0]\nВывод : []\n")).verdict,
              EVerdict::kPassed);
    const grader::CTest_Result result = grader::Judge(test, Printed("Вывод : [1 x^0]\nВывод : []\n"));
    EXPECT_EQ(result.verdict, EVerdict::kWrongOutput);
    EXPECT_EQ(grader::Describe(test, result),
              "wrong output: line 1: expected \"Ввод : Вывод : [1 x^0]\", got \"Вывод : [1 x^0]\"");
}

// The run printed exactly the expected value but ended in a run-time error, so the output earns
// nothing. In the description the blanks around the message are cut and its inner CRLF becomes a
// plain newline, while the blank that starts the second line stays.
TEST(Judge, AFailedRunKeepsItsVerdictWhateverItPrinted) {
    CTest test{"t", "", true, "[1 x^0]\n", 1, 100, ECompare::kValues};
    CRun run = Printed("Вывод : [1 x^0]\n");
    run.verdict = EVerdict::kRunTime;
    run.message = "  Ошибка\r\n на коде: ...\r\n";
    run.line = 7;
    // The run is moved into Judge, so it must not be read after this line.
    const grader::CTest_Result result = grader::Judge(test, std::move(run));
    EXPECT_EQ(result.score, 0);
    EXPECT_EQ(grader::Describe(test, result), "run-time error at line 7: Ошибка\n на коде: ...");
}

// Control characters without a short escape take the four-digit form, as 0x01 does here, while
// Cyrillic text passes through as UTF-8.
TEST(Json, StringsEscapedAndBytesThatAreNotUtf8Replaced) {
    EXPECT_EQ(grader::JsonString("a\"b\\c\n\t\r\x01 Вывод"), "\"a\\\"b\\\\c\\n\\t\\r\\u0001 Вывод\"");
    // Each bad byte gives one U+FFFD (EF BF BD): 0xff cannot occur in UTF-8, 0xd0 lacks its second
    // byte, and the cut-off pair E2 82 gives two replacements, not one.
    EXPECT_EQ(grader::JsonString("\xff|\xd0|\xe2\x82"),
              "\"\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd\xef\xbf\xbd\"");
}

// Trailing zeros are dropped as well: 2.5 stays "2.5" and does not become "2.50".
TEST(Points, IntegersWithoutAPointOtherwiseTwoDecimals) {
    EXPECT_EQ(grader::FormatPoints(3), "3");
    EXPECT_EQ(grader::FormatPoints(0), "0");
    EXPECT_EQ(grader::FormatPoints(2.5), "2.5");
    EXPECT_EQ(grader::FormatPoints(1.0 / 3), "0.33");
}

// A class of three submissions on two tests, without runs.
grader::CClass_Result SmallClass() {
    grader::CClass_Result result;
    result.tests.folder = "tests";
    // The second name holds a comma and quotes, so CSV and JSON both have to escape it. The points
    // 1 and 2 give the maximum of 3 seen in the reports.
    result.tests.tests = {CTest{"one", "", true, "", 1, 10, ECompare::kValues},
                          CTest{"two, \"quoted\"", "", true, "", 2, 10, ECompare::kValues}};
    const char* names[] = {"a", "b,c", "d"};
    for (const char* name : names) {
        grader::CSubmission_Result graded;
        graded.submission.name = name;
        graded.submission.program = std::string(name) + ".txt";
        // One result for each test, at the same index as in result.tests.tests; set uses t for
        // both lists.
        graded.tests.resize(2);
        result.submissions.push_back(graded);
    }
    // Adds the outcome's score to the submission's total, so it must run only once for each
    // submission and test. The messages passed below differ in leading blanks, line endings and
    // later lines, but three of them share their first line with text.
    auto set = [&](std::size_t s, std::size_t t, EVerdict verdict, const char* message) {
        grader::CTest_Result& outcome = result.submissions[s].tests[t];
        outcome.verdict = verdict;
        outcome.message = message;
        outcome.score = verdict == EVerdict::kPassed ? result.tests.tests[t].points : 0;
        result.submissions[s].score += outcome.score;
    };
    set(0, 0, EVerdict::kPassed, "");
    set(0, 1, EVerdict::kPassed, "");
    set(1, 0, EVerdict::kRunTime, "\r\n Ошибка при делении : [1 x^0] / []\r\n на коде: 1");
    set(1, 1, EVerdict::kRunTime, "Ошибка при делении : [1 x^0] / []\r\n на коде: 2");
    set(2, 0, EVerdict::kRunTime, "Ошибка при делении : [1 x^0] / []\n");
    set(2, 1, EVerdict::kLexical, "не верна лексема");
    return result;
}

// The three division failures form one group, because only the first line that is not blank counts
// and its ends are trimmed. Submission 1 failed both tests that way but is listed once. Two
// submissions put this group before the lexical error, which has one.
TEST(Report, FailuresGroupedByTheirFirstLineTheMostSubmissionsFirst) {
    const std::vector<grader::CFailure_Group> groups = grader::FailureGroups(SmallClass());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].verdict, EVerdict::kRunTime);
    EXPECT_EQ(groups[0].headline, "Ошибка при делении : [1 x^0] / []");
    EXPECT_EQ(groups[0].submissions, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(groups[0].tests, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(groups[1].verdict, EVerdict::kLexical);
}

// Cells with a comma or a quote are quoted and inner quotes doubled; others stay bare. The last
// cell joins the failed tests with "; " and is empty for a, which passed both.
TEST(Report, CsvOneRowASubmissionCellsQuotedWhereNeeded) {
    EXPECT_EQ(grader::CsvReport(SmallClass()),
              "submission,program,score,max_score,one,\"two, \"\"quoted\"\"\",failures\r\n"
              "a,a.txt,3,3,1,2,\r\n"
              "\"b,c\",\"b,c.txt\",0,3,0,0,\"one: run-time error; two, \"\"quoted\"\": run-time error\"\r\n"
              "d,d.txt,0,3,0,0,\"one: run-time error; two, \"\"quoted\"\": lexical error\"\r\n");
}

TEST(Report, OneSubmissionGivesExactlyTheServicesShape) {
    grader::CClass_Result result = SmallClass();
    // Leaves only a, which passed everything. With a single submission the JSON has no name and no
    // list of submissions, just the score and the tests.
    result.submissions.resize(1);
    EXPECT_EQ(
        grader::JsonReport(result),
        "{\n  \"score\": 3,\n  \"tests\": [\n"
        "    {\"name\": \"one\", \"score\": 1, \"max_score\": 1, \"status\": \"passed\", \"output\": "
        "\"passed\"},\n"
        "    {\"name\": \"two, \\\"quoted\\\"\", \"score\": 2, \"max_score\": 2, \"status\": \"passed\", "
        "\"output\": \"passed\"}\n  ]\n}\n");
}

TEST(Report, ThePageHoldsEverythingItShowsAndEscapesTheRest) {
    grader::CClass_Result result = SmallClass();
    result.submissions[1].source = "void main { print [1x^0] / []; } rem <script>";
    result.submissions[1].tests[0].line = 1;
    const std::string html = grader::HtmlReport(result);
    // The search text has no closing bracket, so it would also find a script tag with attributes.
    // The page itself must therefore do without scripts, besides escaping the source it shows.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("rem &lt;script&gt;"), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos); // nothing fetched
    EXPECT_NE(html.find("b,c"), std::string::npos);
}

grader::CSubmission_Result Lexemes(const char* name, std::vector<std::int32_t> codes) {
    grader::CSubmission_Result submission;
    submission.submission.name = name;
    for (std::size_t i = 0; i < codes.size(); ++i)
        submission.lexeme_lines.push_back(static_cast<std::int32_t>(i / 4 + 1));
    submission.lexeme_codes = std::move(codes);
    return submission;
}

// Four streams are long enough to matter and one is very short. a and c are equal, so they come
// first with a share of 1.0; d differs from both by an insertion and gives the two pairs below
// 1.0. b has just its last code in common with a.
TEST(Similar, StreamsAlikeButForNamesArePairedWithTheirSharedLines) {
    // Identifiers and constants are -1 and -2 whatever their names: a copy with
    // renamed variables has the same stream.
    const std::vector<std::int32_t> program = {20, 30, 2,  -1, 3,  -1, 10, -2, 4,
                                               5,  -1, 10, -1, 11, -2, 3,  6,  42};
    std::vector<std::int32_t> other = {21, 22, 23, 24, 25, 26, 27, 28, 29,
                                       30, 31, 32, 33, 34, 35, 36, 37, 42};
    std::vector<std::int32_t> extended = program;
    // Inserted before the last code, so the longer stream still ends in 42 like the others.
    extended.insert(extended.end() - 1, {7, 7, 7, 7});
    const std::vector<grader::CSubmission_Result> class_ = {Lexemes("a", program), Lexemes("b", other),
                                                            Lexemes("c", program), Lexemes("d", extended),
                                                            Lexemes("short", {1, 2, 42})};
    const std::vector<grader::CSimilar_Pair> pairs = grader::FindSimilar(class_);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, 0u);
    EXPECT_EQ(pairs[0].second, 2u);
    EXPECT_EQ(pairs[0].share, 1.0);
    EXPECT_EQ(pairs[0].first_lines, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 5}}));
    EXPECT_LT(pairs[1].share, 1.0);
    EXPECT_GE(pairs[1].share, grader::kSimilarShare);
    for (const grader::CSimilar_Pair& pair : pairs) EXPECT_NE(pair.second, 1u);
}

} // namespace
