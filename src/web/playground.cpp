// The page's entry into the system.  The stages run in the driver's order
// with the driver's banners; the browser platform layer collects standard
// output and keeps the dumps in memory.
//
// The JSON side channel (part kSideChannel) carries what no dump holds:
//   status, stage     exit status and the stage that ended the run
//   failure           the source span (byte offsets) the failure names,
//                     the failing lexeme and code element (-1 when none)
//   expansions        per store-log line pair, the lexeme being read
//   code              per code element, [lexeme, jump target or -1]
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
#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"
#include "platform/browser.h"
#include "program/program.h"

namespace {

enum class Part : std::int32_t { kStdout, kSideChannel, kVar, kConst, kLexem, kStore, kCode, kMessage, kCount };

// The dump files, in the order of the parts kVar to kCode.
constexpr const char* kDumpFiles[] = {"output\\VAR.txt", "output\\Const.txt", "output\\Lexem.txt",
                                      "output\\магазин.txt", "output\\обратная польская запись.txt"};

enum class Stage : std::int32_t { kAccept, kLoad, kLexical, kTranslation, kRun };

Stage StageOf(EStage stage) {
    switch (stage) {
    case EStage::kLoad: return Stage::kLoad;
    case EStage::kLexical: return Stage::kLexical;
    case EStage::kTranslation: return Stage::kTranslation;
    case EStage::kUnknown:
    case EStage::kRun: return Stage::kRun;
    }
    return Stage::kRun;
}

const char* StageName(Stage stage) {
    switch (stage) {
    case Stage::kAccept: return "accept";
    case Stage::kLoad: return "load";
    case Stage::kLexical: return "lexical";
    case Stage::kTranslation: return "translation";
    case Stage::kRun: return "run";
    }
    return "unknown";
}

// The exit status of a run that the stage ended, as the native driver gives it.
std::int32_t ExitStatus(Stage stage) {
    switch (stage) {
    case Stage::kAccept: return 0;
    case Stage::kLoad: return 1;
    case Stage::kLexical: return 2;
    case Stage::kTranslation: return 3;
    case Stage::kRun: return 4;
    }
    return 4;
}

CLexical_Analyzer g_lexical_analyzer;
CLexeme_Creator g_lexeme_creator;
std::vector<std::int32_t> g_expansions; // per store-log line pair, the lexeme being read
CInterpreter g_interpreter;
CConsole g_console;

constexpr bool kDebug = true;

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

// Steps 4 to 11 of the driver, with the stage noted as it goes.
void RunStages(CProgram& program, const std::string& input, Stage& stage) {
    stage = Stage::kLexical;
    g_lexical_analyzer.Run(&program, kDebug);
    console::Write("CLexical_Analyzer Accept\n");
    stage = Stage::kTranslation;
    g_expansions.clear();
    g_lexeme_creator.RecordExpansions(&g_expansions);
    g_lexeme_creator.Run(&program, kDebug);
    console::Write("CLexeme_Creator Accept\n");
    console::Write("Press any key for Debug Start\n");
    console::WaitKey();
    console::Write("Debug Start\n\n");
    stage = Stage::kRun;
    std::istringstream typed(input);
    g_interpreter.SetInput(typed);
    g_interpreter.Run(&program);
    console::Write("\nDebug end\n");
    console::Write(" Accept, Press any key to continue...\n");
    stage = Stage::kAccept;
}

void SpanOfLexeme(const CProgram& program, std::int32_t i, Failure& failure) {
    const CLexeme* lexeme = program.lexemes.At(i);
    if (lexeme == nullptr) return;
    failure.lexeme = i;
    failure.start = lexeme->start;
    failure.end = lexeme->end;
}

Failure FailureOf(Stage stage, const CProgram* program) {
    Failure failure;
    if (program == nullptr) return failure;
    switch (stage) {
    case Stage::kLexical:
        failure.start = g_lexical_analyzer.ErrorStart();
        failure.end = g_lexical_analyzer.ErrorEnd();
        break;
    case Stage::kTranslation:
        SpanOfLexeme(*program, g_lexeme_creator.CurrentLexeme(), failure);
        break;
    case Stage::kRun:
        failure.element = g_interpreter.FailedElement();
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

std::string SideChannel(Stage stage, const CProgram* program, const Failure& failure, bool partial_store) {
    std::string json = "{\"status\":";
    AppendNumber(json, ExitStatus(stage));
    json += ",\"stage\":\"";
    json += StageName(stage);
    json += "\",\"failure\":";
    if (stage == Stage::kAccept) {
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
    const bool parsed = stage != Stage::kLexical && stage != Stage::kLoad;
    if (parsed) {
        const char* separator = "";
        for (std::int32_t lexeme : g_expansions) {
            json += separator;
            AppendNumber(json, lexeme);
            separator = ",";
        }
    }
    json += "],\"code\":[";
    if (parsed && program != nullptr) {
        for (std::int32_t i = 0; i < program->code.count; ++i) {
            const CCode_Element& element = *program->code.At(i);
            if (i != 0) json += ',';
            json += '[';
            AppendNumber(json, element.lexeme);
            json += ',';
            AppendNumber(json, IsJump(element.operation) ? element.target : -1);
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
    const std::string typed(input, static_cast<std::size_t>(input_length < 0 ? 0 : input_length));

    // The driver's preparation: console colours (nothing to see here) and the
    // echo of a run started as "./polytran" without arguments.
    g_console.SetColor(1, 0);
    g_console.ClearScreen();
    console::Write("argc : 1\n./polytran  -\\ \n");

    Stage stage = Stage::kLoad;
    auto program = std::make_unique<CProgram>();
    try {
        program->source.Assign(source, 0, source_length);
        RunStages(*program, typed, stage);
    } catch (const CFailure& failure) { // the one catch of a failure
        if (failure.Stage() != EStage::kUnknown) stage = StageOf(failure.Stage());
        ShowFailure(failure.Message());
    } catch (const std::bad_alloc&) {
        // What took the memory goes first, as in the driver.
        program.reset();
        ShowFailure("  не хватает памяти"_cp);
    }

    const bool partial_store = stage == Stage::kTranslation;
    TakeDumps();
    if (partial_store) {
        const CText& log = g_lexeme_creator.StoreLog();
        SetPart(Part::kStore, std::string(log.buffer, log.length));
    }
    const Failure failure = FailureOf(stage, program.get());
    SetPart(Part::kSideChannel, SideChannel(stage, program.get(), failure, partial_store));
    SetPart(Part::kStdout, g_printed + platform::browser::TakeOutput());
    g_printed.clear();
    return ExitStatus(stage);
}

extern "C" const char* polytran_part_data(std::int32_t part) {
    if (part < 0 || part >= static_cast<std::int32_t>(Part::kCount)) return nullptr;
    return g_run.parts[part].data();
}

extern "C" std::int32_t polytran_part_size(std::int32_t part) {
    if (part < 0 || part >= static_cast<std::int32_t>(Part::kCount) || !g_run.present[part]) return -1;
    return static_cast<std::int32_t>(g_run.parts[part].size());
}
