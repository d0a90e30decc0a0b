/*
 * Turns a graded class into the terminal table, JSON and CSV as strings, and writes finished bytes
 * to a file. The report functions only read the CClass_Result and share no other state, so they
 * can be called in any order. They rely on each submission's tests standing in the same order as
 * the test set, since one index is used for both. FailureGroups gathers equal failures under a
 * verdict and a headline, and the terminal's list of common failures is drawn from it. Text passes
 * through JsonString or CsvCell where its format needs quoting.
 */
#include "grader/report.h"

#include <algorithm>
#include <map>

#include "grader/similar.h"
#include "grader/text_util.h"
#include "platform/platform.h"

namespace grader {

namespace {

std::string Padded(const std::string& text, std::size_t width) {
    // Width in characters: UTF-8 continuation bytes take no column.
    std::size_t columns = 0;
    // The top two bits 10 mark a continuation byte. "Ы" is the bytes D0 AB: D0 counts as a column,
    // AB does not.
    for (char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    // Text already wide enough is returned whole, never cut; the test also keeps the unsigned
    // subtraction from wrapping.
    return columns >= width ? text : text + std::string(width - columns, ' ');
}

// Supplies the text half of the key in FailureGroups. A wrong output is named by its test, so such
// failures group test by test; other failures are named by their message, so the same message on
// different tests falls into one group.
std::string Headline(const CClass_Result& result, std::size_t test, const CTest_Result& outcome) {
    if (outcome.verdict == EVerdict::kWrongOutput) return "test " + result.tests.tests[test].name;
    const std::vector<std::string_view> lines = SplitLines(outcome.message);
    for (std::string_view line : lines) {
        // Trimmed so that messages differing only in the space around the line share a headline.
        line = Trim(line);
        if (!line.empty()) return std::string(line);
    }
    // No message, or only blank lines: the group is then told by its verdict alone, and the
    // reports leave the headline out.
    return std::string();
}

// Ranges {3,5} and {9,9} give "3-5, 9".
std::string Ranges(const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges) {
    std::string text;
    for (const auto& [first, last] : ranges) {
        if (!text.empty()) text += ", ";
        text += std::to_string(first);
        if (last != first) text += "-" + std::to_string(last);
    }
    return text;
}

// The cast cuts the fraction, so the added half rounds to nearest: 0.666 gives 67.1 and then
// "67%".
std::string Percent(double share) { return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%"; }

// Writes at most three bytes, so code must not exceed 0xFFFF. JsonString passes 0xFFFD, which
// comes out as EF BF BD.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The length of the UTF-8 sequence at text[i], 0 when none starts there.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // C0 and C1 could only begin overlong forms, and F5 upwards would lie beyond the last Unicode
    // code point, so these get 0, as does a continuation byte standing first.
    std::size_t length = byte < 0x80                   ? 1
                         : byte >= 0xC2 && byte < 0xE0 ? 2
                         : byte >= 0xE0 && byte < 0xF0 ? 3
                         : byte >= 0xF0 && byte < 0xF5 ? 4
                                                       : 0;
    // A sequence cut off by the end of the text counts as none; checking this first keeps the loop
    // below inside text.
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t j = 1; j < length; ++j) {
        if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Quotes the cell only when it holds a separator, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
std::string CsvCell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string cell = "\"";
    for (char c : text) {
        if (c == '"') cell += '"';
        cell += c;
    }
    return cell + "\"";
}

// The indent goes before every line but the first, whose brace follows whatever the caller has
// already written on that line, such as a submission's name.
std::string JsonResult(const CClass_Result& result, const CSubmission_Result& graded,
                       const std::string& indent) {
    const std::vector<CTest>& tests = result.tests.tests;
    std::string json =
        "{\n" + indent + "  \"score\": " + FormatPoints(graded.score) + ",\n" + indent + "  \"tests\": [";
    for (std::size_t t = 0; t < tests.size(); ++t) {
        const CTest_Result& outcome = graded.tests[t];
        // The comma is written ahead of each entry but the first, so none is left trailing before
        // the bracket, which JSON forbids.
        json += t == 0 ? "\n" : ",\n";
        json += indent + "    {\"name\": " + JsonString(tests[t].name) +
                ", \"score\": " + FormatPoints(outcome.score) +
                ", \"max_score\": " + FormatPoints(tests[t].points) + ", \"status\": \"" +
                (outcome.verdict == EVerdict::kPassed ? "passed" : "failed") +
                "\", \"output\": " + JsonString(Describe(tests[t], outcome)) + "}";
    }
    // With no tests the brackets close on the same line, as "[]".
    json += tests.empty() ? "]\n" : "\n" + indent + "  ]\n";
    return json + indent + "}";
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        const auto byte = static_cast<unsigned char>(text[i]);
        // One replacement character for each bad byte, then on by a single byte, so that good text
        // right after it is kept: 61 FF 62 gives a, U+FFFD, b.
        if (length == 0) {
            AppendUtf8(json, 0xFFFD);
            ++i;
            continue;
        }
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += static_cast<char>(byte);
        } else if (byte == '\n') {
            json += "\\n";
        } else if (byte == '\t') {
            json += "\\t";
        } else if (byte == '\r') {
            json += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            json += "\\u00";
            json += kHex[byte >> 4];
            json += kHex[byte & 15];
        } else {
            // The whole sequence is copied as it is, so Cyrillic text stays readable in the JSON
            // instead of being escaped.
            json.append(text.substr(i, length));
        }
        i += length;
    }
    return json + "\"";
}

// groups holds the result, and index maps each key to a position in it. Positions are kept rather
// than pointers because push_back may move the groups.
std::vector<CFailure_Group> FailureGroups(const CClass_Result& result) {
    std::vector<CFailure_Group> groups;
    std::map<std::pair<EVerdict, std::string>, std::size_t> index;
    for (std::size_t s = 0; s < result.submissions.size(); ++s) {
        const CSubmission_Result& graded = result.submissions[s];
        for (std::size_t t = 0; t < graded.tests.size(); ++t) {
            const CTest_Result& outcome = graded.tests[t];
            if (outcome.verdict == EVerdict::kPassed) continue;
            const auto key = std::make_pair(outcome.verdict, Headline(result, t, outcome));
            // The size before the push is the position the new group will take. If the key is
            // known, emplace inserts nothing and place gives the old position.
            auto [place, added] = index.emplace(key, groups.size());
            // The submission and test that open a group stay its example, so the example is the
            // first such failure in class order.
            if (added) groups.push_back(CFailure_Group{key.first, key.second, {}, {}, s, t});
            CFailure_Group& group = groups[place->second];
            // One submission may fail several tests in the same way; it counts once, as the groups
            // are ranked by number of submissions.
            if (std::find(group.submissions.begin(), group.submissions.end(), s) == group.submissions.end()) {
                group.submissions.push_back(s);
            }
            if (std::find(group.tests.begin(), group.tests.end(), t) == group.tests.end())
                group.tests.push_back(t);
        }
    }
    // Tests were added as they were met: if the first submission fails test 3 and the second test
    // 1, the list is 3, 1. The submissions need no sorting, since the outer loop visits them in
    // order.
    for (CFailure_Group& group : groups) std::sort(group.tests.begin(), group.tests.end());
    // Stable, so that groups of equal size stay in the order they were first met and the report
    // does not change from run to run.
    std::stable_sort(groups.begin(), groups.end(), [](const CFailure_Group& a, const CFailure_Group& b) {
        return a.submissions.size() > b.submissions.size();
    });
    return groups;
}

namespace {

// Items joined by gap on lines of about kWidth columns at most, the lines
// after the first begun with indent.
constexpr std::size_t kWidth = 100;
std::string Wrapped(const std::vector<std::string>& items, const std::string& gap,
                    const std::string& indent) {
    std::string text;
    std::size_t line_start = 0;
    for (const std::string& item : items) {
        // Lengths are in bytes, so lines of Cyrillic names break earlier than their columns
        // require. An item longer than the limit is not split but gets a line of its own.
        if (!text.empty() && text.size() - line_start + gap.size() + item.size() > kWidth) {
            text += "\n";
            // Taken before the indent is added, so that the indent counts towards the width.
            line_start = text.size();
            text += indent;
        } else if (!text.empty()) {
            text += gap;
        }
        text += item;
    }
    return text + "\n";
}

std::string Plural(std::size_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The tests, then a row a submission with a mark a test and the score, then the marks used.
std::string Matrix(const CClass_Result& result) {
    const std::vector<CTest>& tests = result.tests.tests;
    const std::string max = FormatPoints(result.MaxScore());
    std::vector<std::string> items = {"tests:"};
    for (std::size_t t = 0; t < tests.size(); ++t) {
        items.push_back(std::to_string(t + 1) + " " + tests[t].name + " (" + FormatPoints(tests[t].points) +
                        ")");
    }
    std::string out = Wrapped(items, "  ", "       ") + "\n";
    // As wide as the largest test number: 12 tests give columns of 2, and the marks are padded to
    // match the header.
    const std::size_t column = std::to_string(tests.size()).size();
    std::size_t width = std::string("submission").size();
    for (const CSubmission_Result& graded : result.submissions) {
        // Measured in bytes while Padded counts characters. A name never has more characters than
        // bytes, so every row still lines up, with spare space after Cyrillic names.
        width = std::max(width, graded.submission.name.size());
    }
    out += Padded("submission", width);
    for (std::size_t t = 0; t < tests.size(); ++t) out += " " + Padded(std::to_string(t + 1), column);
    out += "  score\n";
    // Indexed by the verdict's numeric value and read back below by position in kVerdicts, so the
    // table must keep the order of the enum.
    bool used[kVerdicts.size()] = {};
    for (const CSubmission_Result& graded : result.submissions) {
        out += Padded(graded.submission.name, width);
        for (const CTest_Result& outcome : graded.tests) {
            out += " " + Padded(std::string(1, Info(outcome.verdict).mark), column);
            used[static_cast<std::size_t>(outcome.verdict)] = true;
        }
        out += "  " + FormatPoints(graded.score) + "/" + max + "\n";
    }
    std::vector<std::string> legend;
    for (std::size_t v = 0; v < kVerdicts.size(); ++v) {
        if (used[v])
            legend.push_back(std::string(1, kVerdicts[v].mark) + " " + std::string(kVerdicts[v].words));
    }
    return out + "\n" + Wrapped(legend, "   ", "");
}

std::string CommonFailures(const CClass_Result& result) {
    const std::vector<CFailure_Group> groups = FailureGroups(result);
    std::string out = groups.empty() ? "" : "\nmost common failures:\n";
    // The groups come sorted by size, so the five shown are the most widespread.
    for (std::size_t g = 0; g < groups.size() && g < 5; ++g) {
        const CFailure_Group& group = groups[g];
        const CTest& test = result.tests.tests[group.example_test];
        const CSubmission_Result& example = result.submissions[group.example_submission];
        const CTest_Result& outcome = example.tests[group.example_test];
        out += "  " + Plural(group.submissions.size(), "submission") + ": " +
               std::string(Info(group.verdict).words) +
               (group.headline.empty() ? "" : ": " + group.headline) + "\n";
        out += "    e.g. " + example.submission.name + ", test " + test.name +
               (outcome.line > 0 ? ", line " + std::to_string(outcome.line) : "");
        if (group.verdict == EVerdict::kWrongOutput) {
            const std::string described = Describe(test, outcome);
            // The words before the first colon already stand in the line above, so only the rest
            // is appended. Describe must put a colon in its text for a wrong output: without one
            // find gives npos and substr throws.
            out += described.substr(described.find(':'));
        }
        out += "\n";
    }
    return out;
}

std::string SimilarPairs(const CClass_Result& result) {
    // Keeps "not asked for" apart from "nothing found", which gets a line of its own below.
    if (!result.similar_checked) return std::string();
    std::string out =
        "\nsimilar programs (a hint, never a verdict; lexemes with names and constants renamed away, " +
        std::to_string(kGramLength) + "-grams):\n";
    if (result.similar.empty()) out += "  no pair shares " + Percent(kSimilarShare) + " of its k-grams\n";
    for (const CSimilar_Pair& pair : result.similar) {
        out += "  " + result.submissions[pair.first].submission.name + " ~ " +
               result.submissions[pair.second].submission.name + ": " + Percent(pair.share) +
               " shared, lines " + Ranges(pair.first_lines) + " ~ " + Ranges(pair.second_lines) + "\n";
    }
    return out;
}

} // namespace

std::string TerminalReport(const CClass_Result& result) {
    const std::string max = FormatPoints(result.MaxScore());
    // The singular is chosen by the formatted text, so the word agrees with the number as printed.
    return "polytran-grade: " + Plural(result.submissions.size(), "submission") + ", " +
           Plural(result.tests.tests.size(), "test") + ", " + max + (max == "1" ? " point (" : " points (") +
           result.tests.folder + ")\n\n" + Matrix(result) + CommonFailures(result) + SimilarPairs(result);
}

std::string JsonReport(const CClass_Result& result) {
    // The shape depends on the count alone: a single submission is not wrapped in an object and
    // its name does not appear.
    if (result.submissions.size() == 1) return JsonResult(result, result.submissions[0], "") + "\n";
    std::string json = "{";
    for (std::size_t s = 0; s < result.submissions.size(); ++s) {
        const CSubmission_Result& graded = result.submissions[s];
        json += s == 0 ? "\n" : ",\n";
        json += "  " + JsonString(graded.submission.name) + ": " + JsonResult(result, graded, "  ");
    }
    // A class without submissions closes at once, as "{}".
    return json + (result.submissions.empty() ? "}\n" : "\n}\n");
}

std::string CsvReport(const CClass_Result& result) {
    const std::vector<CTest>& tests = result.tests.tests;
    std::string csv = "submission,program,score,max_score";
    for (const CTest& test : tests) csv += "," + CsvCell(test.name);
    csv += ",failures\r\n";
    const std::string max = FormatPoints(result.MaxScore());
    for (const CSubmission_Result& graded : result.submissions) {
        csv += CsvCell(graded.submission.name) + "," + CsvCell(graded.submission.program) + "," +
               FormatPoints(graded.score) + "," + max;
        std::string failures;
        for (std::size_t t = 0; t < tests.size(); ++t) {
            const CTest_Result& outcome = graded.tests[t];
            // Written before passed tests are skipped, so every row has one cell for each test in
            // the header.
            csv += "," + FormatPoints(outcome.score);
            if (outcome.verdict == EVerdict::kPassed) continue;
            // Gathered into one cell, as name and verdict pairs joined by "; ", and quoted as a
            // whole at the end of the row.
            failures += (failures.empty() ? "" : "; ") + tests[t].name + ": " +
                        std::string(Info(outcome.verdict).words);
        }
        csv += "," + CsvCell(failures) + "\r\n";
    }
    return csv;
}

bool WriteReport(const std::string& path, const std::string& bytes, std::string& why) {
    platform::CPending_File file;
    // Each step runs only if the one before it succeeded, so Commit is reached only once all bytes
    // are written. why is set on failure alone.
    if (file.Open(path.c_str(), false) && file.Write(bytes.data(), bytes.size()) && file.Commit())
        return true;
    why = platform::ErrorText(file.Error());
    return false;
}

} // namespace grader
