// polytran-grade: grades a class of submissions against a TESTS folder and
// writes the reports.  Status 0 when grading ran, whatever the grades; 1 when
// the grader could not run or a report could not be written; 2 for a
// command line it does not understand.
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grader/grade.h"
#include "grader/report.h"
#include "grader/runner.h"
#include "grader/tests_folder.h"
#include "platform/platform.h"

namespace {

// Goes to standard output for --help, and to standard error after the reason when Parse refuses a
// command line. The defaults in it are plain text, so a change to kDefaultSteps or another default
// has to be made here too.
constexpr const char* kUsage =
    "usage: polytran-grade [options] TESTS SUBMISSION...\n"
    "\n"
    "Runs every SUBMISSION (a program file, or a folder holding input.txt or a\n"
    "single .txt) on every test of the folder TESTS (NAME.in with NAME.out, or\n"
    "reference.txt; manifest.txt for points, steps and what is compared) and\n"
    "prints a table of the grades.\n"
    "\n"
    "  --json FILE        results for autograding services (one submission: their shape)\n"
    "  --csv FILE         one row per submission\n"
    "  --html FILE        a page for the class, self-contained\n"
    "  --similar          pairs of programs that look alike (a hint, not a verdict)\n"
    "  -j N, --jobs N     runs at once (default: every core)\n"
    "  --steps N          budget of executed elements per test where the manifest\n"
    "                     gives none (default 1000000)\n"
    "  --time-cap S       wall-clock cap per run in seconds, a safety net (default 10)\n"
    "  --memory-cap MB    memory cap per run, a safety net (default 1024)\n"
    "  --output-cap KB    what a run may print (default 1024)\n"
    "  --help, --version\n";

// Filled by Parse: options goes to Grade, and the three paths go to Write, where an empty one
// means that the report was not asked for.
struct CCommand {
    grader::COptions options;
    std::string json, csv, html;
};

// strtod reads the longest number it finds, so the end pointer must have moved (which refuses "")
// and must stand at the terminator (which refuses "10x"). A NaN fails both comparisons and is
// refused as well. value is overwritten even when the answer is false.
bool Number(const char* text, double low, double high, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}

// The test is on the value, not the spelling: "8", "8.0" and "1e3" pass, "2.5" does not.
bool WholeNumber(const char* text, double low, double high, double& value) {
    return Number(text, low, high, value) && value == std::floor(value);
}

// False, with the message printed, for a command line not understood.
bool Parse(int argc, char** argv, CCommand& command) {
    std::vector<std::string> positional;
    grader::COptions& options = command.options;
    // Set before the loop so that a later -j replaces it; the 1 in COptions is not what the
    // command line defaults to.
    options.jobs = grader::CoreCount();
    // Always returns false, so that a branch can print its reason and leave Parse in one
    // statement.
    auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "polytran-grade: %s\n%s", why.c_str(), kUsage);
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Captures i by reference and moves it onto the option's value, so the loop's own ++i then
        // steps past it. With nothing left on the command line i stays put and the option is
        // refused. The next argument is taken as the value even if it starts with a dash.
        auto value = [&](double low, double high, double& number) {
            return i + 1 < argc && Number(argv[++i], low, high, number);
        };
        auto whole = [&](double low, double high, double& number) {
            return i + 1 < argc && WholeNumber(argv[++i], low, high, number);
        };
        auto file = [&](std::string& name) {
            if (i + 1 >= argc) return false;
            name = argv[++i];
            return true;
        };
        double number = 0;
        // The three options differ only in the string they fill; when one is repeated the last
        // file name wins.
        if (argument == "--json" || argument == "--csv" || argument == "--html") {
            std::string& target = argument == "--json"  ? command.json
                                  : argument == "--csv" ? command.csv
                                                        : command.html;
            if (!file(target)) return refuse(argument + " wants a file name");
        } else if (argument == "--similar") {
            options.similar = true;
        } else if (argument == "-j" || argument == "--jobs") {
            // The upper bound also keeps the cast to int in range.
            if (!whole(1, 4096, number)) return refuse(argument + " wants a number of runs from 1");
            options.jobs = static_cast<int>(number);
        } else if (argument.starts_with("-j") && argument.size() > 2) {
            // The glued form: for "-j8" the number is read from the third character on. A bare
            // "-j" was already taken by the branch above.
            if (!WholeNumber(argument.c_str() + 2, 1, 4096, number)) {
                return refuse(argument + ": -j wants a number of runs from 1");
            }
            options.jobs = static_cast<int>(number);
        } else if (argument == "--steps") {
            // Up to 1e15 a double holds every whole number exactly, so the cast to 64 bits loses
            // nothing.
            if (!whole(1, 1e15, number)) return refuse("--steps wants a whole number from 1");
            options.steps = static_cast<std::int64_t>(number);
        } else if (argument == "--time-cap") {
            if (!value(0.01, 86400, number)) return refuse("--time-cap wants seconds");
            options.limits.wall_seconds = number;
        } else if (argument == "--memory-cap") {
            if (!value(16, 1 << 20, number)) return refuse("--memory-cap wants megabytes, 16 or more");
            // The cast drops a fraction of a megabyte before the shift: 16.5 becomes 16, then
            // 16777216 bytes.
            options.limits.memory_bytes = static_cast<std::uint64_t>(number) << 20;
        } else if (argument == "--output-cap") {
            if (!value(1, 1 << 22, number)) return refuse("--output-cap wants kilobytes, 1 or more");
            // Kilobytes to bytes, the fraction dropped first: 1024 becomes 1048576.
            options.limits.output_bytes = static_cast<std::size_t>(number) << 10;
        } else if (argument == "--") {
            // Everything after "--" is a path, even a name beginning with a dash. This uses up the
            // arguments, so the outer loop ends too.
            for (++i; i < argc; ++i) positional.emplace_back(argv[i]);
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short to count as an option and falls through to the paths.
            return refuse("unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() < 2) return refuse("a TESTS folder and at least one SUBMISSION are needed");
    options.tests = positional[0];
    options.submissions.assign(positional.begin() + 1, positional.end());
#ifdef _WIN32
    // Only a terminal gets the progress bar, so that standard error redirected to a file holds
    // messages alone.
    options.progress = _isatty(_fileno(stderr)) != 0;
#else
    options.progress = isatty(STDERR_FILENO) != 0;
#endif
    return true;
}

bool Write(const std::string& path, const std::string& bytes) {
    std::string why;
    // A report not asked for counts as written, which lets main call this for all three without
    // checking.
    if (path.empty() || grader::WriteReport(path, bytes, why)) return true;
    std::fprintf(stderr, "polytran-grade: %s: %s\n", path.c_str(), why.c_str());
    return false;
}

// The report is UTF-8; a console shows it so for the while it is written.
void ShowReport(const std::string& report) {
#ifdef _WIN32
    // Zero means that there is no console to ask, and then nothing is put back below.
    const UINT code_page = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
#endif
    std::fwrite(report.data(), 1, report.size(), stdout);
    // Must come before the code page is restored: text still in the buffer would otherwise reach
    // the console under the old one.
    std::fflush(stdout);
#ifdef _WIN32
    if (code_page != 0) SetConsoleOutputCP(code_page);
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Comes before PrepareProcess and the parsing: with this sole argument the process does
    // nothing but RunOne, whose result becomes the exit status.
    if (argc == 2 && std::strcmp(argv[1], grader::kChildOption) == 0) return grader::RunOne();
#endif
    platform::PrepareProcess();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("polytran-grade " POLYTRAN_VERSION);
        return 0;
    }
    CCommand command;
    if (!Parse(argc, argv, command)) return 2;
    grader::CClass_Result result;
    try {
        // Only CGrade_Error is turned into a message and status 1; another exception would leave
        // main.
        result = grader::Grade(command.options);
    } catch (const grader::CGrade_Error& error) {
        std::fprintf(stderr, "polytran-grade: %s\n", error.what());
        return 1;
    }
    ShowReport(grader::TerminalReport(result));
    bool written = Write(command.json, grader::JsonReport(result));
    // Write stands to the left of && so that it runs even after an earlier report failed; one bad
    // path does not cost the other files.
    written = Write(command.csv, grader::CsvReport(result)) && written;
    written = Write(command.html, grader::HtmlReport(result)) && written;
    // ShowReport does not look at the results of its writes; the stream's error flag keeps them,
    // so a full disk or closed pipe still gives status 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) written = false;
    return written ? 0 : 1;
}
