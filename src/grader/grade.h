// Grading a class: the tests read, the reference run for every missing
// .out, then every submission on every test, compared and scored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grader/model.h"
#include "grader/runner.h"

namespace grader {

struct COptions {
    std::string tests;
    std::vector<std::string> submissions;
    int jobs = 1;
    std::int64_t steps = kDefaultSteps;
    CLimits limits;
    bool similar = false;
    bool progress = false; // a progress bar on standard error
};

// Throws CGrade_Error when the grader cannot run.
CClass_Result Grade(const COptions& options);

// The values a run printed, in order: what follows each "Вывод : " to its line's end.
std::vector<std::string> PrintedValues(std::string_view output);

// The result of test on a run of a submission (whose program output is run.output).
CTest_Result Judge(const CTest& test, CRun&& run);

} // namespace grader
