// One run of the system in its fixed order, the same for the command-line
// driver and the page: the echo of the arguments, then loading the source,
// lexical analysis, translation and the run, with the console lines between
// them, and the exit status of the stage that ended a run.
//
// What the callers do differently stays with them: the driver's one failure
// handler and the page's side channel (it watches the parser and sets the
// interpreter's input, the way the store log is kept and the hook told of each
// stage's end before a run).
#pragma once

#include "dumps/dumps.h"
#include "foundation/console.h"
#include "foundation/failure.h"
#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"
#include "program/program.h"

namespace stages {

// The stage objects; one of each serves every run of a process.
struct CStages {
    CLexical_Analyzer lexical_analyzer;
    CLexeme_Creator lexeme_creator;
    CInterpreter interpreter;
    // Told when lexical analysis or translation has ended well, after its
    // console line (the page shows a stage's results as soon as it has them);
    // it must not throw.
    void (*stage_ended)(EStage stage, void* context) = nullptr;
    void* stage_ended_context = nullptr;
    dumps::CDumps dumps;     // the observer of the first two that writes output/
    bool write_dumps = true; // whether it listens (the grader's runs write no dumps)
};

// Exit statuses besides the failures' own: a run that reached its end, and one
// that did but could not write standard output or a dump.
inline constexpr int kStatusSuccess = 0;
inline constexpr int kStatusWriteFailed = 5;

// The exit status of a failure in stage.
int FailureStatus(EStage stage);

// The message of a run that ran out of memory, in code page 1251.
const char* OutOfMemoryMessage();

// The start of every run: the console's colours, a clear screen and the echo
// of the arguments.
void Begin(CConsole& console, int argc, const char* const* argv);

// Loads the source from the file name (nullptr: "input.txt") and runs the
// three stages on it.  Every failure leaving it is a CFailure that names its
// stage, so a caller reads the stage from the failure; stage follows the run,
// for what carries no stage of its own (running out of memory).  watcher, when
// given, hears what the parser reports, after the dumps.
void Run(CStages& stages, CProgram& program, const char* name, EStage& stage,
         CParser_Observer* watcher = nullptr);

} // namespace stages
