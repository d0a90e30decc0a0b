// One run as a child process does it: the stages in their fixed order, as
// the driver runs them, with the test's values as input, the step budget, no
// dumps, and the failure's message as the console shows it.
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "grader/runner.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "program/program.h"
#include "stages/stages.h"

namespace grader {

namespace {

// A message of the system (code page 1251) as the console shows it here.
std::string ShownMessage(const char* cp1251) {
    CText copy(cp1251);
    copy.ToCodePage866();
    std::string shown;
    for (std::int32_t i = 0; i < copy.Length(); ++i) {
        platform::cp866::AppendUtf8(shown, static_cast<unsigned char>(copy.Data()[i]));
    }
    return shown;
}

// The source line (from 1) of lexeme i, 0 when there is none.
std::int32_t LexemeLine(const CProgram& program, std::int32_t i) {
    const CLexeme* lexeme = program.lexemes.At(i);
    return lexeme == nullptr ? 0 : lexeme->line + 1;
}

std::int32_t FailureLine(const stages::CStages& stages, const CProgram& program, EStage stage) {
    switch (stage) {
    case EStage::kLexical: {
        const std::int32_t end = std::min(stages.lexical_analyzer.ErrorStart(), program.source.Length());
        std::int32_t line = 1;
        for (std::int32_t i = 0; i < end; ++i) line += program.source.Data()[i] == '\n' ? 1 : 0;
        return line;
    }
    case EStage::kTranslation:
        return LexemeLine(program, stages.lexeme_creator.CurrentLexeme());
    case EStage::kRun:
    case EStage::kUnknown:
        if (const CCode_Element* element = program.code.At(stages.interpreter.FailedElement())) {
            return LexemeLine(program, element->lexeme);
        }
        return 0;
    default:
        return 0;
    }
}

EVerdict VerdictOf(EStage stage) {
    switch (stage) {
    case EStage::kLoad:
        return EVerdict::kLoad;
    case EStage::kLexical:
        return EVerdict::kLexical;
    case EStage::kTranslation:
        return EVerdict::kTranslation;
    default:
        return EVerdict::kRunTime;
    }
}

// The program is loaded by its own name from its folder: a folder's name
// (a course site's, say) may hold characters that the system refuses in a name.
std::string EnterFolder(const std::string& program) {
    const std::size_t slash = program.find_last_of(kSeparators);
    if (slash == std::string::npos) return program;
    std::error_code error;
    std::filesystem::current_path(slash == 0 ? program.substr(0, 1) : program.substr(0, slash), error);
    return error ? program : program.substr(slash + 1);
}

} // namespace

void RunProgram(const CJob& job, CRun& run) {
    const std::string name = EnterFolder(job.program);
    auto stages = std::make_unique<stages::CStages>();
    auto program = std::make_unique<CProgram>();
    std::istringstream typed(*job.input);
    stages->write_dumps = false;
    stages->interpreter.SetInput(typed);
    stages->interpreter.SetStepLimit(job.steps);
    EStage stage = EStage::kLoad;
    try {
        stages::Run(*stages, *program, name.c_str(), stage);
        run.verdict = EVerdict::kPassed;
    } catch (const CFailure& failure) {
        stage = failure.Stage();
        run.verdict = VerdictOf(stage);
        if (run.verdict == EVerdict::kRunTime && stages->interpreter.StepLimitReached()) {
            run.verdict = EVerdict::kOutOfSteps;
        } else if (run.verdict == EVerdict::kRunTime && typed.eof()) {
            run.verdict = EVerdict::kInputEnded; // only an input element reads past the end
        }
        // A name the user gave follows the message as it was typed.
        run.message = ShownMessage(failure.Message());
        const CText& typed_name = failure.Name();
        if (typed_name.Length() > 0) {
            run.message.append(typed_name.Data(), static_cast<std::size_t>(typed_name.Length()));
        }
        run.line = FailureLine(*stages, *program, stage);
    }
    if (job.lexemes) {
        for (std::int32_t i = 0; i < program->lexemes.Count(); ++i) {
            run.lexeme_codes.push_back((*program).lexemes[i]->code);
            run.lexeme_lines.push_back((*program).lexemes[i]->line + 1);
        }
    }
}

std::string ChildRecord(const CJob& job) {
    CRun run;
    try {
        RunProgram(job, run);
    } catch (const std::bad_alloc&) {
        run = CRun();
        run.verdict = EVerdict::kMemoryCap;
    }
    platform::Flush();
    std::string record;
    try {
        record = EncodeRecord(run);
    } catch (const std::bad_alloc&) {
        record = EncodeRecord(CRun{EVerdict::kMemoryCap, {}, {}, 0, {}, {}});
    }
    record.insert(record.begin(), '\0');
    return record;
}

} // namespace grader
