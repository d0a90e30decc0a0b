// One run in a child process: the stages in their fixed order, as the driver
// runs them, with the test's values as input, the step budget, no dumps, and
// the failure's message written as the console shows it.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sstream>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "grader/runner.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "program/program.h"
#include "stages/stages.h"

#if defined(__SANITIZE_ADDRESS__)
#define POLYTRAN_GRADER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLYTRAN_GRADER_ASAN 1
#endif
#endif

namespace grader {

namespace {

// A message of the system (code page 1251) as the console shows it here.
std::string ShownMessage(const char* cp1251) {
    CText copy(cp1251);
    copy.ToCodePage866();
    std::string shown;
    for (std::int32_t i = 0; i < copy.length; ++i) {
        platform::cp866::AppendUtf8(shown, static_cast<unsigned char>(copy.buffer[i]));
    }
    return shown;
}

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void SetLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

void Confine(const CLimits& limits) {
#ifndef POLYTRAN_GRADER_ASAN
    // The sanitizers map terabytes of shadow memory: there the memory cap is left out.
    SetLimit(RLIMIT_AS, static_cast<rlim_t>(limits.memory_bytes));
#endif
    SetLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.wall_seconds) + 1);
    SetLimit(RLIMIT_CORE, 0);
    SetLimit(RLIMIT_FSIZE, 0); // a run writes no file
}

// The source line (from 1) of lexeme i, 0 when there is none.
std::int32_t LexemeLine(const CProgram& program, std::int32_t i) {
    const CLexeme* lexeme = program.lexemes.At(i);
    return lexeme == nullptr ? 0 : lexeme->line + 1;
}

std::int32_t FailureLine(const stages::CStages& stages, const CProgram& program, EStage stage) {
    switch (stage) {
    case EStage::kLexical: {
        const std::int32_t end = std::min(stages.lexical_analyzer.ErrorStart(), program.source.length);
        std::int32_t line = 1;
        for (std::int32_t i = 0; i < end; ++i) line += program.source.buffer[i] == '\n' ? 1 : 0;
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
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) return program;
    const std::string folder = slash == 0 ? "/" : program.substr(0, slash);
    return chdir(folder.c_str()) == 0 ? program.substr(slash + 1) : program;
}

void Run(const CJob& job, CRun& run) {
    const std::string name = EnterFolder(job.program);
    auto stages = std::make_unique<stages::CStages>();
    auto program = std::make_unique<CProgram>();
    std::istringstream typed(*job.input);
    stages->dumps = false;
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
        run.message = ShownMessage(failure.Message());
        run.line = FailureLine(*stages, *program, stage);
    }
    if (job.lexemes) {
        for (std::int32_t i = 0; i < program->lexemes.count; ++i) {
            run.lexeme_codes.push_back(program->lexemes.items[i]->code);
            run.lexeme_lines.push_back(program->lexemes.items[i]->line + 1);
        }
    }
}

} // namespace

void RunChild(const CJob& job, const CLimits& limits, int fd) {
    dup2(fd, STDOUT_FILENO);
    if (fd != STDOUT_FILENO) close(fd);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        close(null);
    }
    Confine(limits);
    CRun run;
    std::string record;
    try {
        Run(job, run);
    } catch (const std::bad_alloc&) {
        run = CRun();
        run.verdict = EVerdict::kMemoryCap;
    } catch (...) {
        // The parent sees no record: the run crashed.
        _exit(1);
    }
    platform::Flush();
    try {
        record = EncodeRecord(run);
    } catch (const std::bad_alloc&) {
        record = EncodeRecord(CRun{EVerdict::kMemoryCap, {}, {}, 0, {}, {}});
    }
    record.insert(record.begin(), '\0');
    WriteAll(STDOUT_FILENO, record);
    _exit(0);
}

} // namespace grader
