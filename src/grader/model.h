// What the grader reads and what it finds: the tests of a TESTS folder, the
// submissions, and the result of every submission on every test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grader/verdict.h"

namespace grader {

// What a test compares: the printed values in order, or the whole output of
// the run (prompts and printed lines, as the console shows them between
// "Debug Start" and "Debug end").
enum class ECompare : std::uint8_t { kValues, kOutput };

// The budget of a test when neither the manifest nor the command line gives one.
inline constexpr std::int64_t kDefaultSteps = 1000000;

struct CTest {
    std::string name;  // the file name without ".in"
    std::string input; // the values typed at the prompt
    bool has_expected = false;
    std::string expected; // the .out file, or the reference's output
    double points = 1;
    std::int64_t steps = kDefaultSteps;
    ECompare compare = ECompare::kValues;
};

struct CTest_Set {
    std::string folder;
    std::string reference; // path of reference.txt, empty when none
    std::vector<CTest> tests;
    double MaxScore() const {
        double total = 0;
        for (const CTest& test : tests) total += test.points;
        return total;
    }
};

struct CSubmission {
    std::string name;       // as the reports show it
    std::string path;       // as given on the command line
    std::string program;    // the program file; empty when there is none
    std::string no_program; // why there is none
};

// One submission on one test.
struct CTest_Result {
    EVerdict verdict = EVerdict::kPassed;
    double score = 0;
    std::string message;   // the system's message as it prints it (UTF-8), or the cap's words
    std::int32_t line = 0; // source line (from 1) the failure names; 0 when none
    // A wrong output: the first differing value (or line), from 1, and both sides.
    std::int32_t position = 0;
    std::string expected;
    std::string got;
    std::string output; // what the run printed (cut to a few kilobytes)
};

struct CSubmission_Result {
    CSubmission submission;
    std::vector<CTest_Result> tests; // in the order of CTest_Set::tests
    double score = 0;
    std::string source; // the program's text (cut), for the page
    // The lexeme stream for --similar: code and source line (from 1) of each lexeme.
    std::vector<std::int32_t> lexeme_codes;
    std::vector<std::int32_t> lexeme_lines;
};

struct CSimilar_Pair {
    std::size_t first, second; // indexes into CClass_Result::submissions
    double share;              // of the smaller program's k-grams found in the other
    // Source lines (from 1) covered by shared k-grams, as ranges.
    std::vector<std::pair<std::int32_t, std::int32_t>> first_lines, second_lines;
};

struct CClass_Result {
    CTest_Set tests;
    std::vector<CSubmission_Result> submissions; // sorted by name
    bool similar_checked = false;
    std::vector<CSimilar_Pair> similar;
    double MaxScore() const { return tests.MaxScore(); }
};

// A grade's number as the reports write it: an integer without a point,
// otherwise at most two decimals.
std::string FormatPoints(double points);

// The verdict in words for one test, as the JSON "output" and the page give it.
std::string Describe(const CTest& test, const CTest_Result& result);

} // namespace grader
