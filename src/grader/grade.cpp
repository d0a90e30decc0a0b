/*
 * Turns a folder of tests and a set of submissions into scored results and the words that describe
 * them. Grade first has missing expected outputs computed from the reference program, then queues
 * one job per test for a submission that has a program, and RunJobs hands each finished run to a
 * callback that stores what Judge makes of it. Jobs are tied to their tests and submissions by
 * index and hold pointers to the tests' inputs, so those vectors must keep their size while jobs
 * run.
 */
#include "grader/grade.h"

#include <cstdio>

#include "grader/similar.h"
#include "grader/submission.h"
#include "grader/tests_folder.h"
#include "grader/text_util.h"

namespace grader {

namespace {

constexpr std::size_t kShownOutput = 4096; // of a run's output, kept for the reports
constexpr std::size_t kShownSource = 65536;

// The lines of an output as they are compared: blanks at their ends and
// empty lines at the end left out.
std::vector<std::string_view> ComparedLines(std::string_view output) {
    std::vector<std::string_view> lines = SplitLines(output);
    // Trimming comes before the empty lines are dropped, so a last line of blanks alone goes too.
    // Empty lines further up stay and count in the reported position.
    for (std::string_view& line : lines) line = TrimEnd(line);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Notes in result the first place (from 1) where got differs from expected,
// and both sides there; a wrong output when there is one.
template <class T>
void FirstDifference(const std::vector<T>& expected, const std::vector<T>& got, CTest_Result& result) {
    const std::size_t common = std::min(expected.size(), got.size());
    std::size_t position = 0;
    while (position < common && expected[position] == got[position]) ++position;
    // Equal lists leave the verdict as it was. With 1, 2, 3 expected and 1, 2 got, the common part
    // matches but the sizes differ: position becomes 3, expected "3" and got empty.
    if (position == common && expected.size() == got.size()) return;
    result.verdict = EVerdict::kWrongOutput;
    result.position = static_cast<std::int32_t>(position + 1);
    result.expected = position < expected.size() ? std::string(expected[position]) : std::string();
    result.got = position < got.size() ? std::string(got[position]) : std::string();
}

void Compare(const CTest& test, const std::string& output, CTest_Result& result) {
    if (test.compare == ECompare::kValues) {
        FirstDifference(ExpectedValues(test.expected), PrintedValues(output), result);
    } else {
        FirstDifference(ComparedLines(test.expected), ComparedLines(output), result);
    }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void ShowProgress(std::size_t done, std::size_t total) {
    const int width = 30;
    // A total of 0 shows a full bar instead of dividing by zero; 7 of 20 runs give 7 * 30 / 20 =
    // 10 marks and 20 dots.
    const auto filled = static_cast<int>(total == 0 ? width : done * width / total);
    std::string bar = "\rgrading [";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '.');
    bar += "] " + std::to_string(done) + "/" + std::to_string(total) + " runs";
    // The finished bar is overwritten with blanks and the cursor returned, so that later console
    // text starts on an empty line.
    if (done == total) bar = "\r" + std::string(bar.size(), ' ') + "\r";
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
}

std::function<void(std::size_t)> Progress(bool shown, std::size_t total) {
    if (!shown) return [](std::size_t) {};
    // The closure keeps the last count shown between calls. With 1000 runs it draws every tenth;
    // with 100 or fewer, each one. The difference is unsigned, so done must not go down.
    return [total, last = std::size_t(0)](std::size_t done) mutable {
        // At most about a hundred updates, and the last.
        if (done != total && (done - last) * 100 < total) return;
        last = done;
        ShowProgress(done, total);
    };
}

// Every missing .out, from a run of the reference; a reference that fails a
// test leaves the folder unusable.
void ComputeExpected(CTest_Set& set, const COptions& options) {
    std::vector<CJob> jobs;
    // For each job, the index of its test. Tests that have an expected output get no job, so the
    // two counts drift apart: if only tests 0 and 2 lack one, job 1 belongs to test 2.
    std::vector<std::size_t> tests;
    for (std::size_t i = 0; i < set.tests.size(); ++i) {
        const CTest& test = set.tests[i];
        if (test.has_expected) continue;
        jobs.push_back(CJob{set.reference, &test.input, test.steps, false});
        tests.push_back(i);
    }
    if (jobs.empty()) return;
    std::string failure;
    RunJobs(
        jobs, options.jobs, options.limits,
        [&](std::size_t job, CRun&& run) {
            CTest& test = set.tests[tests[job]];
            if (run.verdict != EVerdict::kPassed) {
                // Only the first failure to come back is kept; it is thrown after RunJobs has
                // returned, not from inside the callback.
                if (failure.empty()) {
                    failure = set.reference + " fails test " + test.name + ": " +
                              std::string(Info(run.verdict).words) + ": " + std::string(Trim(run.message));
                }
                return;
            }
            const std::string output = ProgramOutput(run.output);
            if (test.compare == ECompare::kOutput) {
                test.expected = output;
            } else {
                // Values are stored one to a line, so 3 and 4 become "3\n4\n"; the rest of the
                // output is not kept.
                for (const std::string& value : PrintedValues(output)) test.expected += value + "\n";
            }
            test.has_expected = true;
        },
        Progress(false, 0));
    if (!failure.empty()) throw CGrade_Error(failure);
}

} // namespace

std::string FormatPoints(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", points);
    std::string shown(text);
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown == "-0" ? "0" : shown;
}

// Collects what follows each marker up to the end of its line, trimmed. A marker with nothing
// after it still yields an empty value, which keeps later positions right.
std::vector<std::string> PrintedValues(std::string_view output) {
    static constexpr std::string_view kPrinted = "Вывод : ";
    std::vector<std::string> values;
    for (std::size_t at = output.find(kPrinted); at != std::string_view::npos;
         at = output.find(kPrinted, at)) {
        at += kPrinted.size();
        std::size_t end = output.find('\n', at);
        if (end == std::string_view::npos) end = output.size();
        values.emplace_back(Trim(output.substr(at, end - at)));
        // The search resumes at the line's end, so a marker repeated within a value does not start
        // another one.
        at = end;
    }
    return values;
}

CTest_Result Judge(const CTest& test, CRun&& run) {
    CTest_Result result;
    result.verdict = run.verdict;
    result.message = std::move(run.message);
    result.line = run.line;
    const std::string output = ProgramOutput(run.output);
    // Only a run that passed is compared, so a failure keeps its own verdict. Compare may still
    // change the verdict, which is why the score is set after it.
    if (result.verdict == EVerdict::kPassed) Compare(test, output, result);
    // The comparison above used the whole output; only the stored copy is cut.
    result.output = Cut(output, kShownOutput);
    result.score = result.verdict == EVerdict::kPassed ? test.points : 0;
    return result;
}

std::string Describe(const CTest& test, const CTest_Result& result) {
    const std::string words(Info(result.verdict).words);
    // The message as the console shows it, its line ends as one line feed each.
    std::string message(Trim(result.message));
    for (std::size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at)) {
        // Erasing the carriage return leaves at on the line feed, where the search goes on. A
        // carriage return without a line feed after it stays.
        message.erase(at, 1);
    }
    const std::string at_line = result.line > 0 ? " at line " + std::to_string(result.line) : "";
    switch (result.verdict) {
    case EVerdict::kPassed:
        return words;
    case EVerdict::kWrongOutput: {
        const bool values = test.compare == ECompare::kValues;
        const std::string place = (values ? "value " : "line ") + std::to_string(result.position);
        // When values are compared, an empty side is taken as the end of its list; when lines are
        // compared, it is shown as an empty quoted line.
        const std::string expected =
            result.expected.empty() && values ? std::string("no more values") : Quoted(result.expected);
        const std::string got = result.got.empty() && values ? std::string("nothing") : Quoted(result.got);
        return words + ": " + place + ": expected " + expected + ", got " + got;
    }
    case EVerdict::kOutOfSteps:
        return words + at_line + ": the budget of " + std::to_string(test.steps) +
               " executed elements ran out (" + message + ")";
    case EVerdict::kLoad:
    case EVerdict::kLexical:
    case EVerdict::kTranslation:
    case EVerdict::kRunTime:
        return words + at_line + ": " + message;
    default:
        return message.empty() ? words : words + ": " + message;
    }
}

CClass_Result Grade(const COptions& options) {
    CClass_Result result;
    result.tests = ReadTestFolder(options.tests, options.steps);
    // Must come before any submission is judged, since Judge compares against these expected
    // outputs.
    ComputeExpected(result.tests, options);
    result.similar_checked = options.similar;
    const std::vector<CTest>& tests = result.tests.tests;
    std::vector<CJob> jobs;
    std::vector<std::pair<std::size_t, std::size_t>> places; // submission, test
    for (CSubmission& submission : CollectSubmissions(options.submissions)) {
        CSubmission_Result graded;
        // One slot per test from the start, so that the callback can store a result by index
        // whatever order runs finish in.
        graded.tests.resize(tests.size());
        // Taken before the push_back below, this is the index the submission is about to get.
        const std::size_t index = result.submissions.size();
        if (submission.program.empty()) {
            for (CTest_Result& test : graded.tests) {
                test.verdict = EVerdict::kNoProgram;
                test.message = submission.no_program;
            }
        } else {
            std::string source;
            if (ReadFile(submission.program, source, kShownSource + 1))
                graded.source = Cut(source, kShownSource);
            for (std::size_t t = 0; t < tests.size(); ++t) {
                // Lexemes are asked for only when similarity is to be checked, as nothing else
                // here uses them.
                jobs.push_back(CJob{submission.program, &tests[t].input, tests[t].steps, options.similar});
                places.emplace_back(index, t);
            }
        }
        // Moved last, because the code above still reads the program's path and the reason for a
        // missing one.
        graded.submission = std::move(submission);
        result.submissions.push_back(std::move(graded));
    }
    RunJobs(
        jobs, options.jobs, options.limits,
        [&](std::size_t job, CRun&& run) {
            CSubmission_Result& graded = result.submissions[places[job].first];
            // Every run of a program lexes it alike: the first stream that comes back serves.
            if (graded.lexeme_codes.empty() && !run.lexeme_codes.empty()) {
                // Codes and lines come from the same run, so that entry i of both describes the
                // same lexeme.
                graded.lexeme_codes = std::move(run.lexeme_codes);
                graded.lexeme_lines = std::move(run.lexeme_lines);
            }
            graded.tests[places[job].second] = Judge(tests[places[job].second], std::move(run));
        },
        Progress(options.progress, jobs.size()));
    for (CSubmission_Result& graded : result.submissions) {
        for (const CTest_Result& test : graded.tests) graded.score += test.score;
    }
    // Comes after all the runs, which supply the lexeme streams.
    if (options.similar) result.similar = FindSimilar(result.submissions);
    return result;
}

} // namespace grader
