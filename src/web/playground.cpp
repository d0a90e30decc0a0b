// The page's entry into the system.  The source becomes the file input.txt
// of a run started as "./polytran" without arguments, and the stages run as
// the driver runs them (stages/stages.h); the browser platform layer collects
// standard output and keeps the files in memory.
//
// The JSON side channel (part kSideChannel) carries what no dump holds:
//   status, stage     exit status and the stage that ended the run
//   failure           the source span (byte offsets) the failure names,
//                     the failing lexeme and code element (-1 when none)
//   expansions        per store-log line pair, the lexeme being read
//   code              per code element, [lexeme, jump target or -1,
//                     for a call the called function's first element or -1]
//   partialStore      the store log part is what the parser had logged up to
//                     a failure (the native build writes no log then)
#include "playground.h"

#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "platform/browser.h"
#include "program/program.h"
#include "stages/stages.h"

namespace {

enum class Part : std::int32_t { kStdout, kSideChannel, kVar, kConst, kLexem, kStore, kCode, kMessage, kCount };

// The dump files, in the order of the parts kVar to kCode.
constexpr const char* kDumpFiles[] = {"output\\VAR.txt", "output\\Const.txt", "output\\Lexem.txt",
                                      "output\\магазин.txt", "output\\обратная польская запись.txt"};

// Where a run ended: at its end, or in the stage that failed.
struct Outcome {
    bool accepted = false;
    EStage stage = EStage::kLoad;
};

const char* StageName(const Outcome& outcome) {
    if (outcome.accepted) return "accept";
    switch (outcome.stage) {
    case EStage::kLoad: return "load";
    case EStage::kLexical: return "lexical";
    case EStage::kTranslation: return "translation";
    case EStage::kUnknown:
    case EStage::kRun: return "run";
    }
    return "run";
}

// The exit status as the native driver gives it.
std::int32_t ExitStatus(const Outcome& outcome) {
    return outcome.accepted ? stages::kStatusSuccess : stages::FailureStatus(outcome.stage);
}

stages::CStages g_stages;
std::vector<std::int32_t> g_expansions; // per store-log line pair, the lexeme being read
CConsole g_console;

struct Failure {
    std::int32_t start = -1, end = -1; // source span
    std::int32_t lexeme = -1;
    std::int32_t element = -1;
};

struct RunParts {
    std::string parts[static_cast<int>(Part::kCount)];
    bool present[static_cast<int>(Part::kCount)] = {};
};
RunParts g_run;

void SetPart(Part part, std::string bytes) {
    g_run.parts[static_cast<int>(part)] = std::move(bytes);
    g_run.present[static_cast<int>(part)] = true;
}

void SpanOfLexeme(const CProgram& program, std::int32_t i, Failure& failure) {
    const CLexeme* lexeme = program.lexemes.At(i);
    if (lexeme == nullptr) return;
    failure.lexeme = i;
    failure.start = lexeme->start;
    failure.end = lexeme->end;
}

Failure FailureOf(const Outcome& outcome, const CProgram* program) {
    Failure failure;
    if (program == nullptr || outcome.accepted) return failure;
    switch (outcome.stage) {
    case EStage::kLexical:
        failure.start = g_stages.lexical_analyzer.ErrorStart();
        failure.end = g_stages.lexical_analyzer.ErrorEnd();
        break;
    case EStage::kTranslation:
        SpanOfLexeme(*program, g_stages.lexeme_creator.CurrentLexeme(), failure);
        break;
    case EStage::kUnknown:
    case EStage::kRun:
        failure.element = g_stages.interpreter.FailedElement();
        if (const CCode_Element* element = program->code.At(failure.element)) {
            SpanOfLexeme(*program, element->lexeme, failure);
        }
        break;
    default:
        break;
    }
    return failure;
}

void AppendNumber(std::string& out, std::int64_t v) { out += std::to_string(v); }

bool IsJump(Operation operation) {
    return operation == Operation::FDO_jmp || operation == Operation::FDO_ij || operation == Operation::FDO_jmp_var;
}

// For a call, the index of the called function's first element (its
// FDO_start_function, known once the final passes have run); -1 for every
// other element.
std::int32_t CalleeStart(const CProgram& program, const CCode_Element& element, bool translated) {
    if (!translated || element.operation != Operation::FDO_call_function) return -1;
    const CFunction_Record* callee = program.functions.At(element.value);
    return callee != nullptr && callee->defined ? callee->start : -1;
}

std::string SideChannel(const Outcome& outcome, const CProgram* program, const Failure& failure,
                        bool partial_store) {
    std::string json = "{\"status\":";
    AppendNumber(json, ExitStatus(outcome));
    json += ",\"stage\":\"";
    json += StageName(outcome);
    json += "\",\"failure\":";
    if (outcome.accepted) {
        json += "null";
    } else {
        json += "{\"start\":";
        AppendNumber(json, failure.start);
        json += ",\"end\":";
        AppendNumber(json, failure.end);
        json += ",\"lexeme\":";
        AppendNumber(json, failure.lexeme);
        json += ",\"element\":";
        AppendNumber(json, failure.element);
        json += '}';
    }
    json += ",\"partialStore\":";
    json += partial_store ? "true" : "false";
    json += ",\"expansions\":[";
    const bool parsed = outcome.accepted || (outcome.stage != EStage::kLexical && outcome.stage != EStage::kLoad);
    if (parsed) {
        const char* separator = "";
        for (std::int32_t lexeme : g_expansions) {
            json += separator;
            AppendNumber(json, lexeme);
            separator = ",";
        }
    }
    const bool translated = outcome.accepted || outcome.stage == EStage::kRun || outcome.stage == EStage::kUnknown;
    json += "],\"code\":[";
    if (parsed && program != nullptr) {
        for (std::int32_t i = 0; i < program->code.count; ++i) {
            const CCode_Element& element = *program->code.At(i);
            if (i != 0) json += ',';
            json += '[';
            AppendNumber(json, element.lexeme);
            json += ',';
            AppendNumber(json, IsJump(element.operation) ? element.target : -1);
            json += ',';
            AppendNumber(json, CalleeStart(*program, element, translated));
            json += ']';
        }
    }
    json += "]}";
    return json;
}

// Standard output up to a failure's message, kept apart from the message.
std::string g_printed;

// Prints the message as the driver does; the page gets it as a part of its own too.
void ShowFailure(const char* cp1251) {
    g_printed = platform::browser::TakeOutput();
    console::WriteMessage(cp1251);
    std::string message = platform::browser::TakeOutput();
    g_printed += message;
    SetPart(Part::kMessage, std::move(message));
}

void TakeDumps() {
    CText dump;
    for (int i = 0; i < 5; ++i) {
        if (dump.LoadFromFile(CText(kDumpFiles[i]), true)) {
            SetPart(static_cast<Part>(static_cast<int>(Part::kVar) + i), std::string(dump.buffer, dump.length));
        }
    }
}

} // namespace

extern "C" std::int32_t polytran_run(const char* source, std::int32_t source_length, const char* input,
                                     std::int32_t input_length) {
    g_run = RunParts();
    platform::browser::TakeOutput();
    platform::browser::PrepareOutputFolder();
    platform::browser::PlaceFile("input.txt", source, static_cast<std::size_t>(source_length < 0 ? 0 : source_length));
    std::istringstream typed(std::string(input, static_cast<std::size_t>(input_length < 0 ? 0 : input_length)));

    // What the page's side channel takes from the stages.
    g_expansions.clear();
    g_stages.lexeme_creator.RecordExpansions(&g_expansions);
    g_stages.interpreter.SetInput(typed);

    static const char* const kArguments[] = {"./polytran"};
    stages::Begin(g_console, 1, kArguments);
    Outcome outcome;
    auto program = std::make_unique<CProgram>();
    try {
        stages::Run(g_stages, *program, nullptr, outcome.stage);
        outcome.accepted = true;
    } catch (const CFailure& failure) { // the one catch of a failure
        if (failure.Stage() != EStage::kUnknown) outcome.stage = failure.Stage();
        ShowFailure(failure.Message());
    } catch (const std::bad_alloc&) {
        // What took the memory goes first, as in the driver.
        program.reset();
        ShowFailure(stages::OutOfMemoryMessage());
    }

    const bool partial_store = !outcome.accepted && outcome.stage == EStage::kTranslation;
    TakeDumps();
    if (partial_store) {
        const CText& log = g_stages.lexeme_creator.StoreLog();
        SetPart(Part::kStore, std::string(log.buffer, log.length));
    }
    const Failure failure = FailureOf(outcome, program.get());
    SetPart(Part::kSideChannel, SideChannel(outcome, program.get(), failure, partial_store));
    SetPart(Part::kStdout, g_printed + platform::browser::TakeOutput());
    g_printed.clear();
    return ExitStatus(outcome);
}

extern "C" const char* polytran_part_data(std::int32_t part) {
    if (part < 0 || part >= static_cast<std::int32_t>(Part::kCount)) return nullptr;
    return g_run.parts[part].data();
}

extern "C" std::int32_t polytran_part_size(std::int32_t part) {
    if (part < 0 || part >= static_cast<std::int32_t>(Part::kCount) || !g_run.present[part]) return -1;
    return static_cast<std::int32_t>(g_run.parts[part].size());
}
