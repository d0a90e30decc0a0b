/*
 * Reads a folder of tests into a CTest_Set and refuses, with a CGrade_Error, a folder that does
 * not fit together. The listing comes first and is checked as a whole; then the tests are loaded
 * in name order, and the manifest is applied last, as it can only change tests that exist. Errors
 * in the manifest carry its path and line number. ExpectedValues is separate: it reduces an output
 * text to the values in it.
 */
#include "grader/tests_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "grader/text_util.h"

namespace grader {

namespace fs = std::filesystem;

// True also when the file is longer than limit: bytes then holds its first limit bytes. False for
// anything but a regular file, a folder included.
bool ReadFile(const std::string& path, std::string& bytes, std::size_t limit) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::min<std::uintmax_t>(fs::file_size(path, error), limit), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The file may have become shorter since its size was taken; the zeros not overwritten are cut
    // off. Such a short read sets no bad bit and still counts as success.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

std::vector<std::string> ExpectedValues(const std::string& out) {
    static constexpr std::string_view kPrinted = "Вывод : ";
    std::vector<std::string> values;
    for (std::string_view line : SplitLines(out)) {
        line = Trim(line);
        // The prefix is optional, so a line holding it and 5 gives the same value as a line with 5
        // alone. Blank lines give no value.
        if (line.starts_with(kPrinted)) line = Trim(line.substr(kPrinted.size()));
        if (!line.empty()) values.emplace_back(line);
    }
    return values;
}

namespace {

std::string Located(const std::string& where, std::size_t line, const std::string& what) {
    return where + ":" + std::to_string(line) + ": " + what;
}

// Takes 2, 0.5, .5 and 2. but not -1, 1e3 or nan, some of which strtod would accept. Sets points
// only when it returns true.
bool ParsePoints(std::string_view text, double& points) {
    // Digits with at most one point; no signs, exponents or names.
    if (text.empty() || text.size() > 12) return false;
    std::size_t dots = 0;
    for (char c : text) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (dots > 1 || text == ".") return false;
    // A string_view need not end in a zero, which strtod relies on, hence the copy.
    points = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}

bool ParseSteps(std::string_view text, std::int64_t& steps) {
    // At most 15 digits, so the value stays below 10 to the 15th and the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 15) return false;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Catches 0 and 000; a minus sign was already refused as no digit.
    if (value <= 0) return false;
    steps = value;
    return true;
}

// One setting "key=value" on the tests it names.
void ApplySetting(std::string_view setting, const std::string& where, std::size_t line,
                  const std::vector<CTest*>& targets) {
    const std::size_t equals = setting.find('=');
    // Without an equals sign the whole setting is the key and the value is empty. All three keys
    // refuse an empty value, so a bare "steps" is an error.
    const std::string_view key = setting.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? "" : setting.substr(equals + 1);
    // Always throws, so the code after a call to it runs only for a valid value, and no test is
    // changed by a setting that is refused.
    auto refuse = [&](const std::string& why) { throw CGrade_Error(Located(where, line, why)); };
    if (key == "points") {
        double points = 0;
        if (!ParsePoints(value, points))
            refuse("points wants a number such as 2 or 0.5, not \"" + std::string(value) + "\"");
        for (CTest* test : targets) test->points = points;
    } else if (key == "steps") {
        std::int64_t steps = 0;
        if (!ParseSteps(value, steps))
            refuse("steps wants a whole number above 0, not \"" + std::string(value) + "\"");
        for (CTest* test : targets) test->steps = steps;
    } else if (key == "compare") {
        ECompare compare = ECompare::kValues;
        if (value == "output") {
            compare = ECompare::kOutput;
        } else if (value != "values") {
            refuse("compare wants values or output, not \"" + std::string(value) + "\"");
        }
        for (CTest* test : targets) test->compare = compare;
    } else {
        refuse("unknown setting \"" + std::string(setting) + "\" (points=, steps=, compare=)");
    }
}

// The words are views into the line's characters and hold only as long as those do.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

} // namespace

// Lines apply from top to bottom and a later one wins: "* points=1" followed by "a points=2"
// leaves 2 for a and 1 for the others. If a line throws, the settings before it stay applied.
void ApplyManifest(const std::string& text, const std::string& where, std::vector<CTest>& tests) {
    std::size_t number = 0;
    for (std::string_view line : SplitLines(text)) {
        // Counted before blank and comment lines are passed over, so that messages give the line
        // as an editor shows it.
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        // Pointers into tests, valid because the vector does not change its size here.
        std::vector<CTest*> targets;
        for (CTest& test : tests) {
            if (words[0] == "*" || test.name == words[0]) targets.push_back(&test);
        }
        if (targets.empty()) {
            throw CGrade_Error(Located(where, number, "no test is named \"" + std::string(words[0]) + "\""));
        }
        if (words.size() == 1) throw CGrade_Error(Located(where, number, "a test's name without settings"));
        for (std::size_t i = 1; i < words.size(); ++i) ApplySetting(words[i], where, number, targets);
    }
}

CTest_Set ReadTestFolder(const std::string& folder, std::int64_t steps) {
    CTest_Set set;
    set.folder = folder;
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw CGrade_Error(folder + ": not a folder of tests");
    std::vector<std::string> ins, outs;
    bool has_reference = false, has_manifest = false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error)) continue;
        // The length check leaves out a file called just .in, whose test would have an empty name.
        if (name.size() > 3 && name.ends_with(".in")) ins.push_back(name.substr(0, name.size() - 3));
        if (name.size() > 4 && name.ends_with(".out")) outs.push_back(name.substr(0, name.size() - 4));
        has_reference = has_reference || name == kReferenceName;
        has_manifest = has_manifest || name == kManifestName;
    }
    if (error) throw CGrade_Error(folder + ": cannot be read: " + error.message());
    // Sets the order of the tests and allows the binary search below.
    std::sort(ins.begin(), ins.end());
    if (ins.empty()) throw CGrade_Error(folder + ": no tests (NAME.in files) in the folder");
    for (const std::string& out : outs) {
        // An output without its input is an error rather than ignored, so that a misspelt name
        // does not quietly leave a test without its expected output.
        if (!std::binary_search(ins.begin(), ins.end(), out)) {
            throw CGrade_Error(folder + "/" + out + ".out has no " + out +
                               ".in (an empty .in gives a test without input)");
        }
    }
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    if (has_reference) set.reference = base + kReferenceName;
    for (const std::string& name : ins) {
        CTest test;
        test.name = name;
        // The default for every test; a steps setting in the manifest replaces it.
        test.steps = steps;
        if (!ReadFile(base + name + ".in", test.input))
            throw CGrade_Error(base + name + ".in: cannot be read");
        if (std::find(outs.begin(), outs.end(), name) != outs.end()) {
            if (!ReadFile(base + name + ".out", test.expected)) {
                throw CGrade_Error(base + name + ".out: cannot be read");
            }
            // Set apart from the text because an empty .out file is an expectation too: that
            // nothing is printed.
            test.has_expected = true;
        } else if (!has_reference) {
            // Reached only without a .out file. If the folder has a reference the test is accepted
            // as it is, and the set carries the path of that reference.
            throw CGrade_Error(base + name + ".in has no " + name + ".out, and the folder has no " +
                               kReferenceName + " to compute it");
        }
        set.tests.push_back(std::move(test));
    }
    if (has_manifest) {
        std::string manifest;
        if (!ReadFile(base + kManifestName, manifest))
            throw CGrade_Error(base + kManifestName + ": cannot be read");
        ApplyManifest(manifest, base + kManifestName, set.tests);
    }
    return set;
}

} // namespace grader
