/*
 * Turns the paths given into a list of submissions, each with its program file or the reason there
 * is none. A path is first stripped of trailing separators, and that form serves both to name the
 * submission and to recognise repeats. Folder contents are only listed here; no program is opened.
 */
#include "grader/submission.h"

#include "grader/runner.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace grader {

namespace fs = std::filesystem;

namespace {

// Stops at one character, so that a root path such as / is not emptied.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && std::strchr(kSeparators, path.back()) != nullptr) path.pop_back();
    return path;
}

std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Inside(const std::string& folder, const std::string& name) {
    return folder + kSeparators[0] + name;
}

} // namespace

CSubmission FindProgram(const std::string& given) {
    CSubmission submission;
    submission.path = WithoutTrailingSlashes(given);
    submission.name = LastComponent(submission.path);
    std::error_code error;
    const fs::file_status status = fs::status(submission.path, error);
    if (!fs::is_directory(status)) {
        // A file, or what does not exist: loading it says which.
        submission.program = submission.path;
        return submission;
    }
    std::vector<std::string> texts;
    // A failure to open or advance the iterator lands in error, ends the loop and is reported
    // below, so a partly read folder never yields a program.
    for (fs::directory_iterator it(submission.path, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Kept apart from error: an entry whose kind cannot be told must not end the listing. It
        // counts as no folder, so its name stays in.
        std::error_code kind_error;
        if (!name.ends_with(".txt") || it->is_directory(kind_error)) continue;
        texts.push_back(name);
    }
    if (error) {
        submission.no_program = "the folder cannot be read: " + error.message();
        return submission;
    }
    std::sort(texts.begin(), texts.end());
    if (std::find(texts.begin(), texts.end(), "input.txt") != texts.end()) {
        submission.program = Inside(submission.path, "input.txt");
    } else if (texts.size() == 1) {
        submission.program = Inside(submission.path, texts[0]);
    } else if (texts.empty()) {
        submission.no_program = "the folder holds no .txt file";
    } else {
        submission.no_program =
            "the folder holds " + std::to_string(texts.size()) + " .txt files and no input.txt";
    }
    return submission;
}

std::vector<CSubmission> CollectSubmissions(const std::vector<std::string>& paths) {
    std::vector<CSubmission> submissions;
    for (const std::string& path : paths) {
        CSubmission submission = FindProgram(path);
        // The stripped paths are compared as text: a/x and a/x/ are one submission, a/x and ./a/x
        // are two. The first one stays.
        const bool repeated = std::any_of(submissions.begin(), submissions.end(),
                                          [&](const CSubmission& s) { return s.path == submission.path; });
        if (!repeated) submissions.push_back(std::move(submission));
    }
    // Counted before any renaming, so that all who share a name get their path: g1/ann and g2/ann
    // both do, not just the second. The names are then distinct, and the sort below has one
    // possible result.
    std::map<std::string, int> uses;
    for (const CSubmission& submission : submissions) ++uses[submission.name];
    for (CSubmission& submission : submissions) {
        if (uses[submission.name] > 1) submission.name = submission.path;
    }
    std::sort(submissions.begin(), submissions.end(),
              [](const CSubmission& a, const CSubmission& b) { return a.name < b.name; });
    return submissions;
}

} // namespace grader
