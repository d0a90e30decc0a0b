// Runs programs on tests, each run in a process of its own, many at once:
// a run that crashes, loops, eats memory or prints gigabytes ends alone.  On
// POSIX the child is forked (runner_posix.cpp); on Windows the grader starts
// itself again for each run (runner_windows.cpp).
//
// The budget that grades is the interpreter's step limit, the same on every
// machine.  Besides it, every run has three safety nets: a cap on the bytes
// it prints (deterministic too), a wall-clock cap and a memory cap (which
// depend on the machine, and say so when they fire).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grader/verdict.h"

namespace grader {

struct CLimits {
    std::size_t output_bytes = 1 << 20; // what a run may print
    double wall_seconds = 10;           // how long a run may take
    std::uint64_t memory_bytes =
        1ull << 30; // how much memory a run may take (mapped on POSIX, committed on Windows)
};

struct CJob {
    std::string program; // the file to run
    const std::string* input = nullptr;
    std::int64_t steps = 0;
    bool lexemes = false; // also report the lexeme stream
};

// How a run ended, as far as the run knows: kPassed is a run that reached
// its end (its output is still to be compared); kWrongOutput never comes.
struct CRun {
    EVerdict verdict = EVerdict::kCrashed;
    std::string output;    // standard output, at most CLimits::output_bytes of it
    std::string message;   // the system's message as it prints it, or what stopped the run
    std::int32_t line = 0; // source line (from 1) the failure names, 0 when none
    std::vector<std::int32_t> lexeme_codes, lexeme_lines;
};

// Runs every job with at most parallel runs at once and hands each result to
// done (in the order runs end, on the caller's thread); progress is called
// with the number of runs ended so far.
void RunJobs(const std::vector<CJob>& jobs, int parallel, const CLimits& limits,
             const std::function<void(std::size_t, CRun&&)>& done,
             const std::function<void(std::size_t)>& progress);

// The number of cores this process may use.
int CoreCount();

// The part of a run's standard output that its program printed: after
// "Debug Start" and its blank line, and before the blank line of "Debug end"
// when the run reached it; empty when the run did not start.
std::string ProgramOutput(const std::string& stdout_text);

// --- What the platforms' runners share.

// The characters that separate folders in a path here, the usual one first.
#ifdef _WIN32
inline constexpr const char* kSeparators = "\\/";
#else
inline constexpr const char* kSeparators = "/";
#endif

// What a child does, its output going to standard output: runs the job and
// returns the record to write after it (a zero byte first).
void RunProgram(const CJob& job, CRun& run);
std::string ChildRecord(const CJob& job);

// The record a child writes after its output, and its reading.
std::string EncodeRecord(const CRun& run);
bool DecodeRecord(const std::string& record, CRun& run);

// What the parent collects of a child's standard output.
struct CCollected {
    std::string bytes;
    std::size_t output_end = std::string::npos; // where the record begins, once seen
    bool over_output = false, over_time = false;
    // Takes n bytes that the child wrote; true when they pass the output cap
    // (the child is to be stopped).
    bool Take(const char* data, std::size_t n, const CLimits& limits);
};
// The run's result from what was collected; unrecorded tells how a child
// that wrote no record ended.
CRun FinishRun(const CCollected& collected, const CLimits& limits,
               const std::function<void(CRun&)>& unrecorded);

#ifdef _WIN32
// The child's side on Windows, where the grader starts itself with this
// option: the job comes on standard input (the program's path, the budget,
// whether the lexemes are wanted, one a line, then the test's values).
inline constexpr const char* kChildOption = "--run-one";
int RunOne();
#endif

} // namespace grader
