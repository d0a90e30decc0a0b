// The reports of a graded class: the terminal's table, the results file of
// the common autograding services (JSON), one row a submission (CSV), and a
// page for the class (HTML).  The grader's own words are English; the
// system's messages are quoted as it prints them.
#pragma once

#include <string>
#include <vector>

#include "grader/model.h"

namespace grader {

std::string TerminalReport(const CClass_Result& result);
// For one submission exactly the services' shape ({"score", "tests"}); for
// several, an object mapping each submission's name to such a result.
std::string JsonReport(const CClass_Result& result);
std::string CsvReport(const CClass_Result& result);
std::string HtmlReport(const CClass_Result& result);

// A failure that several submissions share: its verdict and headline (the
// first line of the message, or the test of a wrong output).
struct CFailure_Group {
    EVerdict verdict;
    std::string headline;
    std::vector<std::size_t> submissions; // distinct, in the order of the class
    std::vector<std::size_t> tests;       // distinct, in the order of the tests
    std::size_t example_submission = 0, example_test = 0;
};
// The groups, the most submissions first.
std::vector<CFailure_Group> FailureGroups(const CClass_Result& result);

// Text as a JSON string, with quotes; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// Writes bytes whole to path or not at all; false with why when it failed.
bool WriteReport(const std::string& path, const std::string& bytes, std::string& why);

} // namespace grader
