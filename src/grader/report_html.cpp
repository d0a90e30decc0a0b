// The class's page: one file with its styles inside, no script and nothing
// fetched, so that it opens from disk anywhere.
#include <algorithm>

#include "grader/report.h"
#include "grader/similar.h"
#include "grader/text_util.h"

namespace grader {

namespace {

// Names, messages and program text pass through here before entering the page, both as element
// text and inside attributes. The single quote is left as it is, so attributes must be written
// with double quotes. Working character by character means that the & of a new entity is not
// escaped again: a<b gives a&lt;b.
std::string Escaped(std::string_view text) {
    std::string html;
    html.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        default:
            html += c;
        }
    }
    return html;
}

// The class of a cell of the matrix by its verdict.
const char* Tone(EVerdict verdict) {
    // The four words serve twice: as class names of the cells and, after "--", as names of the
    // colour variables in kStyle. A new tone needs both there.
    if (verdict == EVerdict::kPassed) return "pass";
    if (verdict == EVerdict::kNoProgram) return "none";
    // Runs stopped by a cap and crashes get a colour of their own, apart from plain failures.
    if (IsSafetyNet(verdict) || verdict == EVerdict::kCrashed) return "net";
    return "fail";
}

// Copied into the page's style element as it stands, without escaping. The raw string ends at the
// first closing parenthesis followed by a double quote, so the styles must not contain that pair.
constexpr const char* kStyle = R"(
:root { color-scheme: light; --pass: #1a7f37; --fail: #cf222e; --net: #bf8700; --none: #8c959f; }
* { box-sizing: border-box; }
body { font: 15px/1.45 system-ui, sans-serif; margin: 0; padding: 24px 32px; color: #1f2328; background: #fff; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 28px 0 10px; border-bottom: 1px solid #d0d7de; padding-bottom: 4px; }
h3 { font-size: 15px; margin: 14px 0 6px; }
p.lead { color: #57606a; margin: 0 0 8px; }
table { border-collapse: collapse; }
th, td { padding: 3px 8px; text-align: left; vertical-align: top; }
table.matrix th.test { writing-mode: vertical-rl; transform: rotate(180deg); font-weight: 500; padding: 6px 2px; }
table.matrix td.cell { width: 26px; text-align: center; font: 600 13px ui-monospace, monospace; color: #fff; border: 2px solid #fff; }
td.pass { background: var(--pass); } td.fail { background: var(--fail); }
td.net { background: var(--net); } td.none { background: var(--none); }
table.matrix td.score { font-variant-numeric: tabular-nums; text-align: right; padding-left: 12px; }
table.matrix tr:nth-child(even) td.name { background: #f6f8fa; }
.bar { width: 260px; height: 14px; background: #ffebe9; border-radius: 3px; overflow: hidden; display: inline-block; vertical-align: middle; }
.bar span { display: block; height: 100%; background: var(--pass); }
pre { font: 13px/1.4 ui-monospace, monospace; background: #f6f8fa; padding: 8px 10px; border-radius: 4px; overflow-x: auto; margin: 4px 0; white-space: pre-wrap; }
code { font: 13px ui-monospace, monospace; }
.legend span { display: inline-block; margin-right: 14px; }
.legend b { display: inline-block; width: 20px; text-align: center; color: #fff; border-radius: 3px; margin-right: 4px; }
.group { margin-bottom: 14px; }
.count { font-weight: 600; }
.muted { color: #57606a; }
table.diff td { border-top: 1px solid #d0d7de; }
td.message { white-space: pre-wrap; }
.shared { background: #fff8c5; }
a { color: #0969da; }
)";

// Lists a program with the marked lines highlighted. Failures passes the one line a failure names,
// Similar the lines two programs share; an empty list marks nothing.
std::string Source(const std::string& source,
                   const std::vector<std::pair<std::int32_t, std::int32_t>>& marked) {
    std::string html = "<pre>";
    std::int32_t number = 0;
    for (std::string_view line : SplitLines(source)) {
        ++number;
        const bool shared = std::any_of(marked.begin(), marked.end(), [&](const auto& range) {
            return number >= range.first && number <= range.second;
        });
        html += shared ? "<span class=\"shared\">" : "<span>";
        // Escaping is done line by line, after the split, so the span tags added here stay markup
        // while the program's own characters do not.
        html += Escaped(line) + "</span>\n";
    }
    return html + "</pre>";
}

// Built from the position, not the name, so it is unique and valid as an id whatever the
// submission is called: index 0 gives "s1". Matrix and Failures link to it and Submissions sets
// it, so all three must pass the index into the same list.
std::string Anchor(std::size_t submission) { return "s" + std::to_string(submission + 1); }

void Matrix(const CClass_Result& result, std::string& html) {
    const std::vector<CTest>& tests = result.tests.tests;
    html += "<h2>Pass matrix</h2>\n<table class=\"matrix\"><thead><tr><th>submission</th>";
    for (const CTest& test : tests) html += "<th class=\"test\">" + Escaped(test.name) + "</th>";
    html += "<th>score</th></tr></thead><tbody>\n";
    const std::string max = FormatPoints(result.MaxScore());
    for (std::size_t s = 0; s < result.submissions.size(); ++s) {
        const CSubmission_Result& graded = result.submissions[s];
        html += "<tr><td class=\"name\"><a href=\"#" + Anchor(s) + "\">" + Escaped(graded.submission.name) +
                "</a></td>";
        // One index serves both lists, so a submission must have a result for every test, in the
        // order of the test set.
        for (std::size_t t = 0; t < tests.size(); ++t) {
            const CTest_Result& outcome = graded.tests[t];
            // The string is made explicitly because a literal and the pointer from Tone cannot be
            // added. The title shows the full description when the pointer rests on the cell,
            // which itself holds only the mark.
            html += std::string("<td class=\"cell ") + Tone(outcome.verdict) + "\" title=\"" +
                    Escaped(tests[t].name + ": " + Describe(tests[t], outcome)) + "\">" +
                    Info(outcome.verdict).mark + "</td>";
        }
        html += "<td class=\"score\">" + FormatPoints(graded.score) + "/" + max + "</td></tr>\n";
    }
    html += "</tbody></table>\n<p class=\"legend\">";
    // Lists every verdict, used or not, unlike the terminal's legend. The cast from position to
    // EVerdict needs kVerdicts to stand in the order of the enum.
    for (std::size_t v = 0; v < kVerdicts.size(); ++v) {
        // The background is set inline because the colour rules in kStyle are written for td cells
        // and do not reach this b element.
        html += std::string("<span><b class=\"") + Tone(static_cast<EVerdict>(v)) +
                "\" style=\"background:var(--" + Tone(static_cast<EVerdict>(v)) + ")\">" + kVerdicts[v].mark +
                "</b>" + Escaped(kVerdicts[v].words) + "</span>";
    }
    html += "</p>\n";
}

void PassRates(const CClass_Result& result, std::string& html) {
    const std::vector<CTest>& tests = result.tests.tests;
    html += "<h2>Pass rate per test</h2>\n<table>\n";
    const std::size_t total = result.submissions.size();
    for (std::size_t t = 0; t < tests.size(); ++t) {
        std::size_t passed = 0;
        for (const CSubmission_Result& graded : result.submissions) {
            passed += graded.tests[t].verdict == EVerdict::kPassed ? 1u : 0u;
        }
        // Half the total is added before the whole-number division to round to nearest: 2 of 3
        // gives (200 + 1) / 3 = 67. A class without submissions gives 0 instead of dividing by
        // zero.
        const std::size_t percent = total == 0 ? 0 : (passed * 100 + total / 2) / total;
        // The same percentage sets the bar's width, its label for screen readers and the text
        // beside it, so the three cannot disagree.
        html += "<tr><td><code>" + Escaped(tests[t].name) + "</code></td><td class=\"muted\">" +
                FormatPoints(tests[t].points) + " pt</td><td><span class=\"bar\" role=\"img\" aria-label=\"" +
                std::to_string(percent) + "% passed\"><span style=\"width:" + std::to_string(percent) +
                "%\"></span></span></td><td>" + std::to_string(passed) + "/" + std::to_string(total) +
                " passed (" + std::to_string(percent) + "%)</td></tr>\n";
    }
    html += "</table>\n";
}

// Uses the same groups as the terminal report but shows up to ten instead of five, each with the
// example's full description and, where there is one, its program.
void Failures(const CClass_Result& result, std::string& html) {
    const std::vector<CFailure_Group> groups = FailureGroups(result);
    html += "<h2>Most common failures</h2>\n";
    if (groups.empty()) html += "<p>Every submission passed every test.</p>\n";
    for (std::size_t g = 0; g < groups.size() && g < 10; ++g) {
        const CFailure_Group& group = groups[g];
        // The two example indexes belong together: the test is one that this very submission
        // failed with the group's verdict and headline.
        const CSubmission_Result& example = result.submissions[group.example_submission];
        const CTest& test = result.tests.tests[group.example_test];
        const CTest_Result& outcome = example.tests[group.example_test];
        html += "<div class=\"group\"><h3><span class=\"count\">" + std::to_string(group.submissions.size()) +
                " submission" + (group.submissions.size() == 1 ? "" : "s") +
                "</span>: " + Escaped(Info(group.verdict).words) +
                (group.headline.empty() ? "" : ": " + Escaped(group.headline)) +
                "</h3>\n<p class=\"muted\">For example <a href=\"#" + Anchor(group.example_submission) +
                "\">" + Escaped(example.submission.name) + "</a> on test <code>" + Escaped(test.name) +
                "</code>:</p>\n";
        html += "<pre>" + Escaped(Describe(test, outcome)) + "</pre>\n";
        // With no stored text the group simply has no program to unfold.
        if (!example.source.empty()) {
            std::vector<std::pair<std::int32_t, std::int32_t>> line;
            if (outcome.line > 0) line.emplace_back(outcome.line, outcome.line);
            html += "<details><summary>the program, " + Escaped(example.submission.program) + "</summary>" +
                    Source(example.source, line) + "</details>\n";
        }
        html += "</div>\n";
    }
}

void Similar(const CClass_Result& result, std::string& html) {
    // Without the check there is no section at all; a check that found nothing gives the heading
    // and "No pair."
    if (!result.similar_checked) return;
    html += "<h2>Similar programs</h2>\n<p class=\"lead\">A hint for the teacher, never a verdict: pairs "
            "whose lexeme "
            "streams, with every name and constant renamed away, share at least " +
            std::to_string(static_cast<int>(kSimilarShare * 100)) + "% of their " +
            std::to_string(kGramLength) + "-grams. The shared lines are marked.</p>\n";
    if (result.similar.empty()) html += "<p>No pair.</p>\n";
    for (const CSimilar_Pair& pair : result.similar) {
        // A pair holds positions in the submissions list, so that list must not be reordered once
        // the pairs have been found.
        const CSubmission_Result& a = result.submissions[pair.first];
        const CSubmission_Result& b = result.submissions[pair.second];
        // The pair stays folded until opened, then shows both programs side by side. Each side is
        // marked with its own ranges, since the same k-grams may sit on different lines in the two
        // programs.
        html += "<details><summary><b>" + Escaped(a.submission.name) + "</b> ~ <b>" +
                Escaped(b.submission.name) +
                "</b>: " + std::to_string(static_cast<int>(pair.share * 100 + 0.5)) +
                "% shared</summary><table><tr><td>" + Source(a.source, pair.first_lines) + "</td><td>" +
                Source(b.source, pair.second_lines) + "</td></tr></table></details>\n";
    }
}

// Gives each submission a heading, which is the target of the links from the matrix and the
// failure groups, and below it a table of the failed tests only.
void Submissions(const CClass_Result& result, std::string& html) {
    const std::vector<CTest>& tests = result.tests.tests;
    html += "<h2>Submissions</h2>\n";
    const std::string max = FormatPoints(result.MaxScore());
    for (std::size_t s = 0; s < result.submissions.size(); ++s) {
        const CSubmission_Result& graded = result.submissions[s];
        html += "<h3 id=\"" + Anchor(s) + "\">" + Escaped(graded.submission.name) + ": " +
                FormatPoints(graded.score) + "/" + max + "</h3>\n";
        // Tells whether a failure has been met: the table is opened at the first one, and after
        // the loop the flag chooses between closing it and saying that every test passed.
        bool any = false;
        for (std::size_t t = 0; t < tests.size(); ++t) {
            const CTest_Result& outcome = graded.tests[t];
            if (outcome.verdict == EVerdict::kPassed) continue;
            if (!any)
                html +=
                    "<table "
                    "class=\"diff\"><tr><th>test</th><th>verdict</th><th>expected</th><th>got</th></tr>\n";
            any = true;
            // Only a wrong output has two sides to compare. Other failures put their whole
            // description in the verdict cell and leave the last two cells empty, which keeps the
            // columns in line.
            const bool wrong = outcome.verdict == EVerdict::kWrongOutput;
            html += "<tr><td><code>" + Escaped(tests[t].name) + "</code></td><td class=\"message\">" +
                    Escaped(wrong ? std::string(Info(outcome.verdict).words) + " at " +
                                        (tests[t].compare == ECompare::kValues ? "value " : "line ") +
                                        std::to_string(outcome.position)
                                  : Describe(tests[t], outcome)) +
                    "</td><td>" + (wrong ? "<code>" + Escaped(outcome.expected) + "</code>" : "") +
                    "</td><td>" + (wrong ? "<code>" + Escaped(outcome.got) + "</code>" : "") + "</td></tr>\n";
            // A second row under the failed test, folded away because the output can be long. Its
            // empty first cell and the span of 3 fill the four columns.
            if (!outcome.output.empty()) {
                html +=
                    "<tr><td></td><td colspan=\"3\"><details><summary>what the run printed</summary><pre>" +
                    Escaped(outcome.output) + "</pre></details></td></tr>\n";
            }
        }
        // Closes the table only if the loop opened one.
        html += any ? "</table>\n" : "<p class=\"muted\">Every test passed.</p>\n";
    }
}

} // namespace

// Puts the page together in one string: the head with the styles, a summary line, then the
// sections. The folder's name is escaped in both the title and the heading.
std::string HtmlReport(const CClass_Result& result) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>polytran-grade: " +
                       Escaped(result.tests.folder) + "</title>\n<style>" + kStyle +
                       "</style>\n</head>\n<body>\n";
    std::size_t passed_all = 0;
    double total = 0;
    for (const CSubmission_Result& graded : result.submissions) {
        total += graded.score;
        passed_all += graded.score == result.MaxScore() ? 1u : 0u;
    }
    // An empty class has a mean of 0, which avoids dividing by zero.
    const double mean =
        result.submissions.empty() ? 0 : total / static_cast<double>(result.submissions.size());
    html += "<h1>polytran-grade: " + Escaped(result.tests.folder) + "</h1>\n<p class=\"lead\">" +
            std::to_string(result.submissions.size()) + " submissions, " +
            std::to_string(result.tests.tests.size()) + " tests, " + FormatPoints(result.MaxScore()) +
            " points; mean score " + FormatPoints(mean) + ", " + std::to_string(passed_all) +
            " with every test passed.</p>\n";
    // Each call appends to html, so the order here is the order on the page. The first and third
    // link forward to headings that only Submissions writes; leaving it out would break those
    // links.
    Matrix(result, html);
    PassRates(result, html);
    Failures(result, html);
    Similar(result, html);
    Submissions(result, html);
    return html + "</body>\n</html>\n";
}

} // namespace grader
