// The entry point: prepares the console and runs the stages in their fixed
// order (stages/stages.h, shared with the page).  The one handler of failures
// lives here, and so does the exit status: which stage failed, or that output
// was lost.
#include <cstring>
#include <new>
#include <vector>

#include "dumps/derivation_tree.h"
#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "platform/platform.h"
#include "program/program.h"
#include "stages/stages.h"

namespace {

// The stage objects and the console live for the whole process, in this order.
stages::CStages g_stages;
CConsole g_console;

// The usage text, in code page 1251 like every message.
const char* const kUsage =
    "polytran: транслятор и интерпретатор языка многочленов от x\n"
    "\n"
    "  polytran [фаил]       перевожу программу из фаила в обратную польскую запись\n"
    "                        и выполняю её\n"
    "  polytran --help, -h   эта справка\n"
    "  polytran --version    версия\n"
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
    "\n"
    "Язык описан в README.md.\n"_cp;

// --help, -h and --version as the only argument: the text, and no run.
bool ShowInformation(int argc, char** argv) {
    if (argc != 2) return false;
    const char* option = argv[1];
    if (std::strcmp(option, "--version") == 0) {
        console::Write("polytran " POLYTRAN_VERSION "\n");
    } else if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
        console::WriteMessage(kUsage);
    } else {
        return false;
    }
    return true;
}

// The options before the program's name, and the arguments without them:
// "--tree FILE" writes the derivation tree of the parse into FILE.  An
// option with nothing after it is no option (a file of that name, then).
struct Options {
    const char* tree = nullptr;
    std::vector<char*> arguments; // the path, then the arguments after the options
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    int next = 1;
    while (next + 1 < argc && std::strcmp(argv[next], "--tree") == 0) {
        options.tree = argv[next + 1];
        next += 2;
    }
    if (argc > 0) options.arguments.push_back(argv[0]);
    for (; next < argc; ++next) options.arguments.push_back(argv[next]);
    return options;
}

// The whole run; its status as far as the stages go.
int Run(int all_argc, char** all_argv) {
    const Options options = ReadOptions(all_argc, all_argv);
    const int argc = static_cast<int>(options.arguments.size());
    char* const* argv = options.arguments.data();
    CDerivation_Tree tree(options.tree);
    stages::Begin(g_console, argc, argv);
    int status = stages::kStatusSuccess;
    EStage stage = EStage::kLoad;
    try {
        // The program is destroyed before the handler prints its failure.
        CProgram program;
        stages::Run(g_stages, program, argc < 2 ? nullptr : argv[1], stage,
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
    console::WaitKey();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    platform::PrepareProcess();
    int status = stages::kStatusSuccess;
    try {
        if (!ShowInformation(argc, argv)) status = Run(argc, argv);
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
