// The page's entry into the system.  The source becomes the file input.txt
// of a run started as "./polytran" without arguments, and the stages run as
// the driver runs them (stages/stages.h); the browser platform layer collects
// standard output and keeps the files in memory.
//
// The parts of a run are numbered by the dump table (dumps/dump_table.h),
// which the page reads too.  The JSON side channel (part kPartSide) carries
// what no dump holds:
//   status, stage     exit status and the stage that ended the run
//   failure           the source span (byte offsets) the failure names,
//                     the failing lexeme and code element (-1 when none);
//                     for a lexical error the offset of the character found
//                     wrong (-1 for a constant read wrong), for a translation
//                     error its number and the terminal the parser awaited
//                     (its text, or null when it awaited none)
//   expansions        per store-log line pair, the lexeme being read
//   code              per code element, [lexeme, jump target or -1,
//                     for a call the called function's first element or -1]
//                     (expansions and code are null at the end of a run whose
//                     translation's side channel was handed over: they are
//                     those of that one)
//   partialStore      the store log part is what the parser had logged up to
//                     a failure (the native build writes no log then)
//   lost              the parts (by name) that memory could not hold, after a
//                     run that took nearly all of it
//   outOfMemory       the run ran out of memory: what the stage objects still
//                     hold may not let another run start, so the page starts
//                     a fresh engine for the next one
//
// A recorded run (polytran_set_recording) is kept in the engine, with its
// program; the page asks for it one step at a time (polytran_record_step),
// which answers from the step asked before or from the nearest snapshot
// (run_record.h), with one JSON
// object (part kPartRecordStep):
//   steps, stepsRun   the steps kept and the steps the run had (more past the
//                     budget of 1,048,576 steps)
//   ending            "completed", "failed", "outOfMemory", or "running"
//                     (no element ran)
//   step, element     the step shown and its element (-1 at step 0)
//   line              the line of --trace for the step ("" at step 0): the
//                     same text, so a test compares the page with the native
//                     trace
//   stack             the operand stack after the step, the bottom first,
//                     each value as print writes it
//   popped, pushed    how many values the step took off and put on
//   taken             the values it took off, the top first, as print writes them
//   variables         [name ("" when none), place from the bottom, value,
//                     block, block line] per variable, the bottom first; the
//                     block is the lexeme "{" of the block that declares it
//                     and the line that "{" is on, from 0 as the system
//                     counts lines (-1 and -1: none, as for a parameter)
//   changed           the places of the variables the step created or assigned
//   frames            [function name, call element, variables below the call,
//                     parameters] per active call, the outermost first: the
//                     call's parameters are the variables at the places
//                     just above the caller's
//   printed, read     how many values the steps up to this one printed and
//                     read (the console as it stood is that much of stdout)
//   input             the last values read (100 at most), as print writes them
// polytran_record_counts gives, as a JSON array a part of its own, how many
// of the kept steps ran each element of the listing; polytran_record_find
// the step that a stepper's move reaches (step over, step out, the next
// breakpoint, print or input).
//
// Standard output is two parts: what was printed before a failure's message
// (kPartStdout) and the message (kPartMessage); the console shows the one after the
// other, so that a run that printed nearly all the memory full still ends
// with its message rather than an exception out of the page's call.
//
// While the run goes on, the page's script is handed standard output in
// pieces (platform/browser.h) and each stage's parts as the stage ends: the
// lexical dumps after lexical analysis; the store log, the listing and a side
// channel of the translation after it.  A dump handed over then is not kept
// for the end (its size reads -2), so that a run stopped in its run keeps the
// finished stages and memory holds each dump once.
#include "playground.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dumps/derivation_tree.h"
#include "dumps/dump_table.h"
#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "language/terminals.h"
#include "platform/browser.h"
#include "platform/platform.h"
#include "program/program.h"
#include "recorder/run_record.h"
#include "recorder/trace.h"
#include "stages/stages.h"

namespace {

using dumps::kPartCount;
using Part = std::int32_t; // a part number of the dump table
constexpr Part kPartStore = dumps::Row(dumps::EDump::kStoreLog).part;
// Beside the dump table's parts, one the page asks for after a run: the
// recorded state after a step (polytran_record_step).
constexpr Part kPartRecordStep = kPartCount;
// And the record's count of runs per element (polytran_record_counts).
constexpr Part kPartRecordCounts = kPartCount + 1;
constexpr Part kPartsHeld = kPartCount + 2;

// Where a run ended: at its end, or in the stage that failed.
struct Outcome {
    bool accepted = false;
    EStage stage = EStage::kLoad;
};

const char* StageName(const Outcome& outcome) {
    if (outcome.accepted) return "accept";
    switch (outcome.stage) {
    case EStage::kLoad:
        return "load";
    case EStage::kLexical:
        return "lexical";
    case EStage::kTranslation:
        return "translation";
    case EStage::kUnknown:
    case EStage::kRun:
        return "run";
    }
    return "run";
}

// The exit status as the native driver gives it.
std::int32_t ExitStatus(const Outcome& outcome) {
    return outcome.accepted ? stages::kStatusSuccess : stages::FailureStatus(outcome.stage);
}

stages::CStages g_stages;
bool g_recording = false;
record::CRun_Record g_record;
bool g_recorded = false;                      // the last run was recorded
std::unique_ptr<CProgram> g_recorded_program; // its program, which the record replays
record::CCursor g_cursor(g_record);
CConsole g_console;

// The longest program whose derivation tree the page is given (about three
// nodes a lexeme), and the most nodes of a tree the side channel carries.
constexpr std::int32_t kMostTreeLexemes = 150000;
constexpr std::int32_t kMostTreeNodes = 1000000;

// Per store-log line pair, the lexeme being read; and the derivation tree
// (for the Tree and Grammar panes).
class CExpansion_Record final : public CDerivation_Tree {
public:
    CExpansion_Record() : CDerivation_Tree(nullptr, kMostTreeLexemes) {}
    std::vector<std::int32_t> lexemes;
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store,
                   std::int32_t lexeme) override {
        lexemes.push_back(lexeme);
        CDerivation_Tree::Expanding(top, store, lexeme);
    }
};

CExpansion_Record g_expansions;

struct Failure {
    std::int32_t start = -1, end = -1; // source span
    std::int32_t lexeme = -1;
    std::int32_t element = -1;
    std::int32_t character = -1;                   // lexical: the character found wrong
    std::int32_t error = -1;                       // translation: the error's number
    std::optional<std::int32_t> expected_terminal; // translation: the terminal awaited
};

struct RunParts {
    std::string parts[kPartsHeld];
    bool present[kPartsHeld] = {};
    bool handed[kPartsHeld] = {}; // given to the page when its stage ended
    bool pictured = false;        // the translation's expansions and code were given to the page
};
RunParts g_run;

void SetPart(Part part, std::string bytes) {
    g_run.parts[part] = std::move(bytes);
    g_run.present[part] = true;
}

// The parts that could not be kept for want of memory.
std::vector<Part> g_lost;

// Makes a part; when memory runs out it is left out and noted as lost.
template <class F> void Keep(Part part, F&& make) {
    try {
        make();
    } catch (const std::bad_alloc&) {
        g_run.parts[part] = std::string();
        g_run.present[part] = false;
        g_lost.push_back(part); // reserved before the run: does not allocate
    }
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
        failure.character = g_stages.lexical_analyzer.ErrorCharacter();
        break;
    case EStage::kTranslation:
        failure.error = g_stages.lexeme_creator.FailedError();
        // The passes after the parse and the search for main at the end of
        // the text find no lexeme to blame.
        if (failure.error != static_cast<std::int32_t>(EParseError::kGotoOutsideFunction) &&
            failure.error != static_cast<std::int32_t>(EParseError::kUndefinedFunction) &&
            failure.error != static_cast<std::int32_t>(EParseError::kNoMain)) {
            SpanOfLexeme(*program, g_stages.lexeme_creator.CurrentLexeme(), failure);
        }
        failure.expected_terminal = g_stages.lexeme_creator.ExpectedTerminal();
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

// A terminal's text as a JSON string (without the quotes of the messages), or null.
void AppendTerminal(std::string& out, std::optional<std::int32_t> code) {
    if (!code) {
        out += "null";
        return;
    }
    char text[kMaxTerminalText];
    const char* end = FormatTerminalText(text, *code);
    out += '"';
    for (const char* c = text; c != end; ++c) {
        if (*c == '"') continue;
        if (*c == '\\') out += '\\';
        out += *c;
    }
    out += '"';
}

bool IsJump(Operation operation) {
    return operation == Operation::FDO_jmp || operation == Operation::FDO_ij ||
           operation == Operation::FDO_jmp_var;
}

// For a call, the index of the called function's first element (its
// FDO_start_function, known once the final passes have run); -1 for every
// other element.
std::int32_t CalleeStart(const CProgram& program, const CCode_Element& element, bool translated) {
    if (!translated || element.operation != Operation::FDO_call_function) return -1;
    const CFunction_Record* callee = program.functions.At(element.value);
    return callee != nullptr && callee->defined ? callee->start : -1;
}

// picture: with the expansions and the code.
std::string SideChannel(const Outcome& outcome, const CProgram* program, const Failure& failure,
                        bool partial_store, bool out_of_memory, bool picture = true) {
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
        json += ",\"character\":";
        AppendNumber(json, failure.character);
        json += ",\"error\":";
        AppendNumber(json, failure.error);
        json += ",\"expected\":";
        AppendTerminal(json, failure.expected_terminal);
        json += '}';
    }
    json += ",\"partialStore\":";
    json += partial_store ? "true" : "false";
    json += ",\"outOfMemory\":";
    json += out_of_memory ? "true" : "false";
    json += ",\"lost\":[";
    for (std::size_t i = 0; i < g_lost.size(); ++i) {
        json += i == 0 ? "\"" : ",\"";
        json += dumps::PartName(g_lost[i]);
        json += '"';
    }
    json += ']';
    if (!picture) return json + ",\"expansions\":null,\"code\":null}";
    json += ",\"expansions\":[";
    const bool parsed =
        outcome.accepted || (outcome.stage != EStage::kLexical && outcome.stage != EStage::kLoad);
    if (parsed) {
        const char* separator = "";
        for (std::int32_t lexeme : g_expansions.lexemes) {
            json += separator;
            AppendNumber(json, lexeme);
            separator = ",";
        }
    }
    const bool translated =
        outcome.accepted || outcome.stage == EStage::kRun || outcome.stage == EStage::kUnknown;
    json += "],\"code\":[";
    if (parsed && program != nullptr) {
        for (std::int32_t i = 0; i < program->code.Count(); ++i) {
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
    json += "],\"grammar\":";
    CText text;
    CDerivation_Tree::GrammarJson(text);
    json.append(text.Data(), static_cast<std::size_t>(text.Length()));
    json += ",\"treeNodes\":";
    AppendNumber(json, !parsed ? 0 : g_expansions.Kept() ? g_expansions.NodeCount() : -1);
    json += ",\"tree\":";
    text.SetLength(0);
    const bool tree =
        parsed && program != nullptr && g_expansions.Kept() && g_expansions.NodeCount() <= kMostTreeNodes;
    if (tree) g_expansions.Json(text);
    json.append(text.Length() != 0 ? text.Data() : "null");
    json += '}';
    return json;
}

// Prints the message as the driver does, into an output of its own: standard
// output so far becomes its part first (taken, not copied).
void ShowFailure(const char* cp1251) {
    SetPart(dumps::kPartStdout, platform::browser::TakeOutput());
    Keep(dumps::kPartMessage, [&] {
        console::WriteMessage(cp1251);
        SetPart(dumps::kPartMessage, platform::browser::TakeOutput());
    });
}

// A dump as the file holds it; false when the run did not write it.
bool ReadDump(const char* name, std::string& bytes) {
    std::FILE* file = platform::OpenFile(name, "rb");
    if (file == nullptr) return false;
    // One allocation of the file's size: memory may be short after the run.
    const bool sized = std::fseek(file, 0, SEEK_END) == 0;
    const long size = sized ? std::ftell(file) : -1;
    std::rewind(file);
    bytes.assign(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return true;
}

void TakeDumps() {
    for (const dumps::CDump_Row& row : dumps::kDumps) {
        if (g_run.handed[row.part]) continue;
        Keep(row.part, [&] {
            std::string bytes;
            if (ReadDump(row.file, bytes)) SetPart(row.part, std::move(bytes));
        });
    }
}

// Tells the page's script that a stage has ended (0 lexical analysis, 1
// translation); it reads the parts present now.
EM_JS(void, polytran_stage_ended, (int stage), {
    if (Module["polytranStageEnded"]) Module["polytranStageEnded"](stage);
});

// A stage's parts for the page as the stage ends: every dump there now and
// not handed over before (a long program's Lexem.txt is committed only when
// the translation ends).  What memory cannot hold now is left for the end of
// the run.
void HandStage(EStage stage, void* context) {
    const auto* program = static_cast<const CProgram*>(context);
    const bool lexical = stage == EStage::kLexical;
    try {
        for (const dumps::CDump_Row& row : dumps::kDumps) {
            if (g_run.handed[row.part]) continue;
            std::string bytes;
            if (ReadDump(row.file, bytes)) SetPart(row.part, std::move(bytes));
        }
        if (!lexical) {
            Outcome running;
            running.stage = EStage::kRun;
            SetPart(dumps::kPartSide, SideChannel(running, program, Failure(), false, false));
            g_run.pictured = true;
        }
    } catch (const std::bad_alloc&) {
    }
    platform::browser::SendPendingOutput();
    polytran_stage_ended(lexical ? 0 : 1);
    for (const dumps::CDump_Row& row : dumps::kDumps) {
        if (!g_run.present[row.part]) continue;
        g_run.parts[row.part] = std::string();
        g_run.present[row.part] = false;
        g_run.handed[row.part] = true;
    }
    g_run.parts[dumps::kPartSide] = std::string();
    g_run.present[dumps::kPartSide] = false;
}

} // namespace

extern "C" std::int32_t polytran_run(const char* source, std::int32_t source_length, const char* input,
                                     std::int32_t input_length) {
    g_run = RunParts();
    g_lost.clear();
    g_lost.reserve(static_cast<std::size_t>(kPartCount));
    platform::browser::TakeOutput();
    platform::browser::PrepareOutputFolder();
    platform::browser::PlaceFile("input.txt", source,
                                 static_cast<std::size_t>(source_length < 0 ? 0 : source_length));
    std::istringstream typed(
        std::string(input, static_cast<std::size_t>(input_length < 0 ? 0 : input_length)));

    // What the page's side channel takes from the stages.
    g_expansions.lexemes.clear();
    g_stages.dumps.KeepStoreLog(true); // the page shows a refused translation's log too
    g_stages.interpreter.SetInput(typed);
    g_record = record::CRun_Record();
    g_cursor = record::CCursor(g_record);
    g_recorded_program.reset();
    g_recorded = g_recording;
    g_stages.interpreter.SetObserver(g_recording ? &g_record : nullptr);

    static const char* const kArguments[] = {"./polytran"};
    auto program = std::make_unique<CProgram>();
    g_stages.stage_ended = HandStage;
    g_stages.stage_ended_context = program.get();
    platform::browser::StreamOutput(true);
    stages::Begin(g_console, 1, kArguments);
    Outcome outcome;
    bool out_of_memory = false;
    try {
        stages::Run(g_stages, *program, nullptr, outcome.stage, &g_expansions);
        platform::browser::StreamOutput(false);
        outcome.accepted = true;
    } catch (const CFailure& failure) { // the one catch of a failure
        platform::browser::StreamOutput(false);
        outcome.stage = failure.Stage();
        ShowFailure(failure.Message());
    } catch (const std::bad_alloc&) {
        platform::browser::StreamOutput(false);
        // What took the memory goes first, as in the driver (but a record
        // of the run replays its program).
        if (!g_recorded) program.reset();
        out_of_memory = true;
        ShowFailure(stages::OutOfMemoryMessage());
    }

    if (outcome.accepted) SetPart(dumps::kPartStdout, platform::browser::TakeOutput());
    const bool partial_store = !outcome.accepted && outcome.stage == EStage::kTranslation;
    TakeDumps();
    if (partial_store) {
        Keep(kPartStore, [&] {
            const CText& log = g_stages.dumps.StoreLog();
            SetPart(kPartStore, std::string(log.Data(), static_cast<std::size_t>(log.Length())));
        });
    }
    const Failure failure = FailureOf(outcome, program.get());
    try {
        SetPart(dumps::kPartSide,
                SideChannel(outcome, program.get(), failure, partial_store, out_of_memory, !g_run.pictured));
    } catch (const std::bad_alloc&) {
        // The program's picture does not fit: the side channel without it.
        g_expansions.lexemes = std::vector<std::int32_t>();
        SetPart(dumps::kPartSide,
                SideChannel(outcome, nullptr, Failure(), partial_store, true, !g_run.pictured));
    }
    if (g_recorded) g_recorded_program = std::move(program);
    return ExitStatus(outcome);
}

extern "C" std::int32_t polytran_part_count() { return kPartCount; }
namespace {

void AppendJsonString(std::string& json, const std::string& text) {
    json += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (c == '\t') {
            json += "\\t"; // the trace line's fields
        } else if (byte < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            json += "\\u00";
            json += kHex[byte >> 4];
            json += kHex[byte & 15];
        } else {
            json += c;
        }
    }
    json += '"';
}

std::string Printed(std::uint32_t value) {
    CText printed;
    g_cursor.Print(value, printed);
    return std::string(printed.Data(), static_cast<std::size_t>(printed.Length()));
}

const char* EndingName(record::EEnd ending) {
    switch (ending) {
    case record::EEnd::kCompleted:
        return "completed";
    case record::EEnd::kFailed:
        return "failed";
    case record::EEnd::kOutOfMemory:
        return "outOfMemory";
    case record::EEnd::kRunning:
        break;
    }
    return "running";
}

std::string Identifier(std::int32_t name) { return name >= 0 ? g_record.Identifier(name) : std::string(); }

// How many values the first k steps printed and read: the console as it
// stood is as much of standard output.
// The last values read (kReadShown at most) come too, as print writes them.
void AppendConsole(std::string& json, std::int64_t k) {
    constexpr std::int64_t kReadShown = 100;
    const std::int64_t read = g_record.ReadBy(k);
    json += ",\"printed\":";
    AppendNumber(json, g_record.PrintedBy(k));
    json += ",\"read\":";
    AppendNumber(json, read);
    json += ",\"input\":[";
    for (std::int64_t i = std::max<std::int64_t>(0, read - kReadShown); i < read; ++i) {
        if (i != std::max<std::int64_t>(0, read - kReadShown)) json += ',';
        CText printed;
        g_record.Read(i).Print(printed);
        AppendJsonString(json, std::string(printed.Data(), static_cast<std::size_t>(printed.Length())));
    }
    json += ']';
}

std::string RecordStep(std::int64_t k) {
    k = std::clamp<std::int64_t>(k, 0, g_record.Steps());
    std::string line;
    if (k > 0) {
        g_cursor.Seek(k - 1);
        record::AppendTraceLine(g_record, g_cursor, line);
        line.pop_back(); // the line feed
    } else {
        g_cursor.Seek(0);
    }
    const record::CState& state = g_cursor.State();
    std::int64_t pushed = 0;
    std::vector<std::uint32_t> changed, taken;
    if (k > 0) {
        std::size_t variables = 0;
        const std::uint32_t* const end = g_cursor.ChangesEnd(k);
        for (const std::uint32_t* w = g_cursor.ChangesBegin(k); w < end;
             w += record::Length(record::KindOf(*w))) {
            switch (record::KindOf(*w)) {
            case record::EChange::kPop:
                taken.push_back(record::OperandOf(*w));
                break;
            case record::EChange::kPush:
                ++pushed;
                break;
            case record::EChange::kAssign:
                changed.push_back(record::OperandOf(*w));
                break;
            case record::EChange::kCreate:
                ++variables;
                break;
            default:
                break;
            }
        }
        for (std::size_t v = state.variables.size() - variables; v < state.variables.size(); ++v)
            changed.push_back(static_cast<std::uint32_t>(v));
    }
    std::string json = "{\"steps\":";
    AppendNumber(json, g_record.Steps());
    json += ",\"stepsRun\":";
    AppendNumber(json, g_record.StepsRun());
    json += ",\"ending\":\"";
    json += EndingName(g_record.Ending());
    json += "\",\"step\":";
    AppendNumber(json, k);
    json += ",\"element\":";
    AppendNumber(json, k > 0 ? g_record.Element(k) : -1);
    json += ",\"line\":";
    AppendJsonString(json, line);
    json += ",\"stack\":[";
    for (std::size_t i = 0; i < state.stack.size(); ++i) {
        if (i != 0) json += ',';
        AppendJsonString(json, Printed(state.stack[i]));
    }
    json += "],\"popped\":";
    AppendNumber(json, static_cast<std::int64_t>(taken.size()));
    json += ",\"taken\":[";
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i != 0) json += ',';
        AppendJsonString(json, Printed(taken[i]));
    }
    json += ']';
    json += ",\"pushed\":";
    AppendNumber(json, pushed);
    json += ",\"variables\":[";
    for (std::size_t i = 0; i < state.variables.size(); ++i) {
        json += i != 0 ? ",[" : "[";
        AppendJsonString(json, Identifier(state.variables[i].name));
        json += ',';
        AppendNumber(json, static_cast<std::int64_t>(i));
        json += ',';
        AppendJsonString(json, Printed(state.variables[i].value));
        // The block that declares it: its "{", and the line of that.
        const std::int32_t block = state.variables[i].block;
        json += ',';
        AppendNumber(json, block);
        json += ',';
        AppendNumber(json, block >= 0 ? g_record.BlockLine(block) : -1);
        json += ']';
    }
    json += "],\"changed\":[";
    for (std::size_t i = 0; i < changed.size(); ++i) {
        if (i != 0) json += ',';
        AppendNumber(json, changed[i]);
    }
    json += "],\"frames\":[";
    for (std::size_t i = 0; i < state.frames.size(); ++i) {
        const record::CFrame& frame = state.frames[i];
        json += i != 0 ? ",[" : "[";
        AppendJsonString(json, Identifier(g_record.FunctionName(frame.function)));
        json += ',';
        AppendNumber(json, frame.call);
        json += ',';
        AppendNumber(json, frame.variables);
        json += ',';
        AppendNumber(json, g_record.ParameterCount(frame.function));
        json += ']';
    }
    json += ']';
    AppendConsole(json, k);
    json += '}';
    return json;
}

// The moves of polytran_record_find.
enum class EMove : std::int32_t { kOver, kOut, kBreakpoint, kPrint, kInput };

std::vector<bool> g_breakpoints; // per element, whether a breakpoint is set

// The operation of step k, when it ran (a failing element did nothing).
Operation StepOperation(std::int64_t k) {
    if (g_record.Failed(k)) return Operation::FDO_label;
    return g_record.Code()[static_cast<std::size_t>(g_record.Element(k))].operation;
}

// Whether step k is where a move to a breakpoint, a print or an input stops.
bool Reaches(EMove move, std::int64_t k) {
    if (move == EMove::kBreakpoint) {
        const auto element = static_cast<std::size_t>(g_record.Element(k));
        return element < g_breakpoints.size() && g_breakpoints[element];
    }
    return StepOperation(k) == (move == EMove::kPrint ? Operation::FDO_output : Operation::FDO_input);
}

} // namespace

extern "C" void polytran_set_recording(std::int32_t on) { g_recording = on != 0; }

extern "C" void polytran_set_fusion(std::int32_t on) { g_stages.interpreter.SetFusion(on != 0); }

extern "C" std::int32_t polytran_record_step(std::int32_t k) {
    if (!g_recorded) return -1;
    try {
        SetPart(kPartRecordStep, RecordStep(k));
    } catch (const std::exception&) {
        return -1; // no memory to work the step out
    }
    return kPartRecordStep;
}

extern "C" std::int32_t polytran_record_counts() {
    if (!g_recorded) return -1;
    std::vector<std::int64_t> counts(g_record.Code().size(), 0);
    for (std::int64_t k = 1; k <= g_record.Steps(); ++k) {
        const auto element = static_cast<std::size_t>(g_record.Element(k));
        if (element < counts.size()) ++counts[element];
    }
    std::string json = "[";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i != 0) json += ',';
        AppendNumber(json, counts[i]);
    }
    json += ']';
    SetPart(kPartRecordCounts, std::move(json));
    return kPartRecordCounts;
}

extern "C" void polytran_record_breakpoints(const std::int32_t* elements, std::int32_t count) {
    g_breakpoints.assign(g_record.Code().size(), false);
    for (std::int32_t i = 0; i < count; ++i) {
        const auto element = static_cast<std::size_t>(elements[i]);
        if (element < g_breakpoints.size()) g_breakpoints[element] = true;
    }
}

extern "C" std::int32_t polytran_record_find(std::int32_t k, std::int32_t move, std::int32_t direction) {
    if (!g_recorded) return -1;
    const std::int64_t steps = g_record.Steps();
    const std::int64_t from = std::clamp<std::int64_t>(k, 0, steps);
    const auto what = static_cast<EMove>(move);
    if (what == EMove::kOver || what == EMove::kOut) {
        // The calls active after a step follow from the calls entered and left.
        try {
            g_cursor.Seek(from);
        } catch (const std::exception&) {
            return -1;
        }
        std::int64_t depth = static_cast<std::int64_t>(g_cursor.State().frames.size());
        const std::int64_t stop = what == EMove::kOver ? depth : depth - 1;
        // A call enters a frame; an end of a function leaves one, the last
        // ends the run.
        for (std::int64_t j = from + 1; j <= steps; ++j) {
            const Operation op = StepOperation(j);
            if (op == Operation::FDO_call_function) ++depth;
            if (op == Operation::FDO_end_function && depth > 0) --depth;
            if (depth <= stop) return static_cast<std::int32_t>(j);
        }
        return static_cast<std::int32_t>(steps);
    }
    const std::int64_t d = direction < 0 ? -1 : 1;
    for (std::int64_t j = from + d; j >= 1 && j <= steps; j += d) {
        if (Reaches(what, j)) return static_cast<std::int32_t>(j);
    }
    return static_cast<std::int32_t>(d < 0 ? 0 : steps);
}

extern "C" const char* polytran_part_data(std::int32_t part) {
    if (part < 0 || part >= kPartsHeld) return nullptr;
    return g_run.parts[part].data();
}

extern "C" std::int32_t polytran_part_size(std::int32_t part) {
    if (part < 0 || part >= kPartsHeld) return -1;
    if (g_run.handed[part]) return -2;
    if (!g_run.present[part]) return -1;
    return static_cast<std::int32_t>(g_run.parts[part].size());
}
