// The entry point: prepares the console and runs the stages in their fixed
// order (stages/stages.h, shared with the page).  The one handler of failures
// lives here, and so does the exit status: which stage failed, or that output
// was lost.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dumps/derivation_tree.h"
#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "platform/platform.h"
#include "program/program.h"
#include "recorder/trace.h"
#include "stages/stages.h"

namespace {

// The stage objects and the console live for the whole process, in this order.
stages::CStages g_stages;
CConsole g_console;

// The options, written before the program's name, each with a file name.
struct COptions {
    const char* trace = nullptr; // --trace FILE: the run's trace into FILE
    const char* tree = nullptr;  // --tree FILE: the derivation tree of the parse into FILE
};
struct COption {
    const char* name;
    const char* COptions::*file;
    const char* usage; // its line in the usage text, code page 1251
};
constexpr COption kOptions[] = {
    {"--trace", &COptions::trace,
     "  --trace фаил          пишу в фаил трассу прогона: каждый выполненный элемент\n"_cp},
    {"--tree", &COptions::tree, "  --tree фаил           пишу в фаил дерево вывода на языке DOT\n"_cp},
};

// Each option's usage line starts with its name and a blank, indented by two.
constexpr bool UsageLinesNameTheirOptions() {
    for (const COption& option : kOptions) {
        const char* line = option.usage;
        if (line[0] != ' ' || line[1] != ' ') return false;
        line += 2;
        const char* name = option.name;
        while (*name != '\0' && *name == *line) ++name, ++line;
        if (*name != '\0' || *line != ' ') return false;
    }
    return true;
}
static_assert(UsageLinesNameTheirOptions(), "a usage line of kOptions does not start with its option");

// The usage text, in code page 1251 like every message; the lines of the
// options come from their table, between these two parts.
const char* const kUsageHead =
    "polytran: транслятор и интерпретатор языка многочленов от x\n"
    "\n"
    "  polytran [ключи] [фаил]\n"
    "                        перевожу программу из фаила в обратную польскую запись\n"
    "                        и выполняю её\n"
    "  polytran --help, -h   эта справка\n"
    "  polytran --version    версия\n"
    "\n"
    "Ключи, каждый с именем фаила, стоят перед именем фаила программы:\n"_cp;
const char* const kUsageTail =
    "\n"
    "Без аргумента читаю фаил input.txt из рабочей папки.  Таблицы, магазин и\n"
    "обратную польскую запись пишу в папку output рабочей папки, если она есть;\n"
    "сам я её не создаю.\n"
    "\n"
    "Код завершения:\n"
    "  0  программа выполнена\n"
    "  1  фаил не загружен: его нет, имя не годится, это не фаил или он слишком велик\n"
    "  2  лексическая ошибка\n"
    "  3  ошибка трансляции\n"
    "  4  ошибка выполнения\n"
    "  5  программа выполнена, но стандартный вывод или фаил в output не записан\n"
    "     (или фаил ключа --trace, --tree)\n"
    "\n"
    "Язык описан в README.md.\n"_cp;

std::string UsageText() {
    std::string text = kUsageHead;
    for (const COption& option : kOptions) text += option.usage;
    return text + kUsageTail;
}

// --help, -h and --version as the only argument: the text, and no run.
bool ShowInformation(int argc, char** argv) {
    if (argc != 2) return false;
    const char* option = argv[1];
    if (std::strcmp(option, "--version") == 0) {
        console::Write("polytran " POLYTRAN_VERSION "\n");
    } else if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
        console::WriteMessage(UsageText().c_str());
    } else {
        return false;
    }
    return true;
}

// Reads the options from argv[1] on; returns the index of the first argument
// after them.  An option is one only with its file name and the program's
// name behind it, so that "--trace prog.txt" never writes over the program
// (it is taken for the program's name, as ever).
int ReadOptions(int argc, char** argv, COptions& options) {
    int i = 1;
    for (bool found = true; found && i + 2 < argc;) {
        found = false;
        for (const COption& option : kOptions) {
            if (std::strcmp(argv[i], option.name) != 0) continue;
            options.*option.file = argv[i + 1];
            i += 2;
            found = true;
            break;
        }
    }
    return i;
}

// Writes the trace of the run; false when there was no memory to write it
// (any other failure is reported as a dump's is, and counted).
bool TraceRun(const record::CRun_Record& record, const char* name) {
    try {
        record::WriteTrace(record, name);
        return true;
    } catch (const std::bad_alloc&) {
        platform::WriteError(std::string("polytran: ") + name + ": " + std::strerror(ENOMEM) + "\n");
        return false;
    }
}

// The whole run; its status as far as the stages go.  The options are not
// part of argv, which the run echoes.
int Run(int argc, char** argv, const COptions& options) {
    CDerivation_Tree tree(options.tree);
    stages::Begin(g_console, argc, argv);
    int status = stages::kStatusSuccess;
    EStage stage = EStage::kLoad;
    record::CRun_Record record;
    g_stages.interpreter.SetObserver(options.trace != nullptr ? &record : nullptr);
    // The program is destroyed before the handler prints its failure, unless
    // the trace is still to be written from it (the record replays it).
    std::unique_ptr<CProgram> traced;
    try {
        auto program = std::make_unique<CProgram>();
        CProgram& run = *program;
        if (options.trace != nullptr) traced = std::move(program);
        stages::Run(g_stages, run, argc < 2 ? nullptr : argv[1], stage,
                    options.tree == nullptr ? nullptr : &tree);
    } catch (const CFailure& failure) {
        status = stages::FailureStatus(failure.Stage());
        console::WriteFailure(failure.Message(), failure.Name());
    } catch (const std::bad_alloc&) {
        // The program is gone by now, and with it what took the memory.
        status = stages::FailureStatus(stage);
        console::WriteFailure(stages::OutOfMemoryMessage(), CText());
    } catch (const console::CReader_Gone&) {
        return stages::kStatusWriteFailed;
    }
    g_stages.interpreter.SetObserver(nullptr);
    if (options.trace != nullptr && !TraceRun(record, options.trace) && status == stages::kStatusSuccess) {
        status = stages::kStatusWriteFailed;
    }
    console::WaitKey();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    platform::PrepareProcess();
    int status = stages::kStatusSuccess;
    try {
        if (!ShowInformation(argc, argv)) {
            COptions options;
            const int first = ReadOptions(argc, argv, options);
            std::vector<char*> arguments{argv[0]};
            arguments.insert(arguments.end(), argv + first, argv + argc);
            status = Run(static_cast<int>(arguments.size()), arguments.data(), options);
        }
    } catch (const console::CReader_Gone&) {
        // Whoever read standard output has stopped: the run ends quietly.
    }
    platform::RestoreConsole();
    platform::Flush();
    if (console::WriteFailures() != 0 && status == stages::kStatusSuccess) {
        status = stages::kStatusWriteFailed;
    }
    return status;
}
