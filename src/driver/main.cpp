// The entry point: prepares the console, loads the source and runs the three
// stages in their fixed order.  The one handler of failures lives here, and
// so does the exit status: which stage failed, or that output was lost.
#include <cstring>
#include <new>

#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"
#include "platform/platform.h"
#include "program/program.h"

namespace {

// The stage objects and the console live for the whole process, in this order.
CLexical_Analyzer g_lexical_analyzer;
CLexeme_Creator g_lexeme_creator;
CInterpreter g_interpreter;
CConsole g_console;

constexpr bool kDebug = true; // the stages always write their dumps into output/

// Exit statuses besides the failures' own: a run that reached its end, and one
// that did but could not write standard output or a dump.
constexpr int kStatusSuccess = 0;
constexpr int kStatusWriteFailed = 5;

// The exit status of a failure in stage.
int FailureStatus(EStage stage) {
    switch (stage) {
    case EStage::kLoad:
        return 1;
    case EStage::kLexical:
        return 2;
    case EStage::kTranslation:
        return 3;
    case EStage::kUnknown:
    case EStage::kRun:
        return 4;
    }
    return 4;
}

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

void EchoArguments(int argc, char** argv) {
    CText line("argc : ");
    line += static_cast<std::int32_t>(argc);
    line += "\n";
    console::Write(line);
    for (int i = 0; i < argc; ++i) {
        console::Write(argv[i]);
        console::Write("  -\\ \n");
    }
}

void LoadSource(CProgram& program, int argc, char** argv) {
    bool default_name = argc < 2;
    CText name(default_name ? "input.txt" : argv[1]);
    if (program.source.LoadFromFile(name, true)) return;
    if (default_name) throw CFailure("  не могу открыть фаил: input.txt"_cp);
    throw CFailure(CText("  не могу открыть фаил "_cp) + name);
}

// Steps 4 to 11 of a run: every failure in here is a CFailure that names its
// stage, and the program is destroyed before the handler prints it.  stage
// follows the run, for what carries no stage of its own (running out of memory).
void RunGuarded(int argc, char** argv, EStage& stage) {
    auto in_stage = [&stage](EStage next, auto&& step) {
        stage = next;
        failure::InStage(next, step);
    };
    CProgram program;
    in_stage(EStage::kLoad, [&] { LoadSource(program, argc, argv); });
    in_stage(EStage::kLexical, [&] { g_lexical_analyzer.Run(&program, kDebug); });
    console::Write("CLexical_Analyzer Accept\n");
    g_lexeme_creator.KeepStoreLog(false); // streamed to its file, never whole in memory
    in_stage(EStage::kTranslation, [&] { g_lexeme_creator.Run(&program, kDebug); });
    console::Write("CLexeme_Creator Accept\n");
    stage = EStage::kRun;
    console::Write("Press any key for Debug Start\n");
    console::WaitKey();
    console::Write("Debug Start\n\n");
    in_stage(EStage::kRun, [&] { g_interpreter.Run(&program); });
    console::Write("\nDebug end\n");
    console::Write(" Accept, Press any key to continue...\n");
}

// The whole run; its status as far as the stages go.
int Run(int argc, char** argv) {
    g_console.SetColor(1, 0);
    g_console.ClearScreen();
    EchoArguments(argc, argv);
    int status = kStatusSuccess;
    EStage stage = EStage::kLoad;
    try {
        RunGuarded(argc, argv, stage);
    } catch (const CFailure& failure) {
        status = FailureStatus(failure.Stage() == EStage::kUnknown ? stage : failure.Stage());
        console::WriteMessage(failure.Message());
    } catch (const std::bad_alloc&) {
        // The program is gone by now, and with it what took the memory.
        status = FailureStatus(stage);
        console::WriteMessage("  не хватает памяти"_cp);
    } catch (const console::CReader_Gone&) {
        return kStatusWriteFailed;
    }
    console::WaitKey();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    platform::PrepareProcess();
    int status = kStatusSuccess;
    try {
        if (!ShowInformation(argc, argv)) status = Run(argc, argv);
    } catch (const console::CReader_Gone&) {
        // Whoever read standard output has stopped: the run ends quietly.
    }
    platform::RestoreConsole();
    platform::Flush();
    if (console::WriteFailures() != 0 && status == kStatusSuccess) status = kStatusWriteFailed;
    return status;
}
