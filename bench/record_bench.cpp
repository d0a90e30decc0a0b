// polytran-record-bench: what recording a run costs (bench/record.py runs it).
//
//   polytran-record-bench PROGRAM [INPUT] [--runs N]
//
// Translates PROGRAM once, then runs it N times in each way and prints the
// median times in milliseconds, one "name value" line each, on standard
// error (the program's own output goes to standard output):
//   compiled   a plain run, with the units
//   elements   every element by itself (no units), nobody watching
//   recorded   every element by itself with a record watching
//   walk       the whole record stepped through forwards (every window
//              worked out once, as --trace does)
//   seek       the slowest of 16 steps asked for at random by a fresh cursor
//              (as the page asks for a step)
// and the steps of the run ("steps") and those the record holds ("held").
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"
#include "program/program.h"
#include "recorder/run_record.h"

namespace {

std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << name << "\n";
        std::exit(2);
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

template <class F> double Median(int runs, F&& once) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(once());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One run of program, in ms; a failing run counts as well.
double TimeRun(CInterpreter& interpreter, CProgram& program, const std::string& input) {
    std::istringstream in(input);
    interpreter.SetInput(in);
    const auto start = std::chrono::steady_clock::now();
    try {
        interpreter.Run(&program);
    } catch (const CFailure&) {
    }
    return Milliseconds(std::chrono::steady_clock::now() - start);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<const char*> files;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty() || files.size() > 2) {
        std::cerr << "usage: polytran-record-bench PROGRAM [INPUT] [--runs N]\n";
        return 2;
    }
    const std::string source = ReadFile(files[0]);
    const std::string input = files.size() > 1 ? ReadFile(files[1]) : std::string();
    CProgram program;
    program.source.Assign(source.data(), 0, static_cast<std::int32_t>(source.size()));
    try {
        CLexical_Analyzer lexer;
        CLexeme_Creator parser;
        lexer.Run(&program);
        parser.Run(&program);
    } catch (const CFailure& failure) {
        std::cerr << "not translated: " << failure.Message() << "\n";
        return 2;
    }

    CInterpreter interpreter;
    const double compiled = Median(runs, [&] { return TimeRun(interpreter, program, input); });
    interpreter.SetFusion(false);
    const double elements = Median(runs, [&] { return TimeRun(interpreter, program, input); });
    record::CRun_Record record;
    interpreter.SetObserver(&record);
    const double recorded = Median(runs, [&] { return TimeRun(interpreter, program, input); });
    interpreter.SetObserver(nullptr);

    const double walk = Median(runs, [&] {
        record.ForgetWindows();
        const auto start = std::chrono::steady_clock::now();
        record::CCursor cursor(record);
        while (cursor.Forward()) {
        }
        return Milliseconds(std::chrono::steady_clock::now() - start);
    });
    std::mt19937_64 random(1);
    double seek = 0;
    for (int i = 0; i < 16; ++i) {
        record.ForgetWindows();
        record::CCursor cursor(record);
        const std::int64_t k =
            static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(record.Steps() + 1));
        const auto start = std::chrono::steady_clock::now();
        cursor.Seek(k);
        seek = std::max(seek, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    std::fflush(stdout);
    std::cerr << "steps " << record.StepsRun() << "\nheld " << record.Steps() << "\ncompiled " << compiled
              << "\nelements " << elements << "\nrecorded " << recorded << "\nwalk " << walk << "\nseek " << seek
              << "\n";
    return 0;
}
