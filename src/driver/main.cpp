// The entry point: prepares the console, loads the source and runs the three
// stages in their fixed order.  The one handler of failures lives here.
#include <new>

#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"
#include "program/program.h"

namespace {

// The stage objects and the console live for the whole process, in this order.
CLexical_Analyzer g_lexical_analyzer;
CLexeme_Creator g_lexeme_creator;
CInterpreter g_interpreter;
CConsole g_console;

constexpr bool kDebug = true; // the stages always write their dumps into output/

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
// stage, and the program is destroyed before the handler prints it.
void RunGuarded(int argc, char** argv) {
    CProgram program;
    failure::InStage(EStage::kLoad, [&] { LoadSource(program, argc, argv); });
    failure::InStage(EStage::kLexical, [&] { g_lexical_analyzer.Run(&program, kDebug); });
    console::Write("CLexical_Analyzer Accept\n");
    failure::InStage(EStage::kTranslation, [&] { g_lexeme_creator.Run(&program, kDebug); });
    console::Write("CLexeme_Creator Accept\n");
    console::Write("Press any key for Debug Start\n");
    console::WaitKey();
    console::Write("Debug Start\n\n");
    failure::InStage(EStage::kRun, [&] { g_interpreter.Run(&program); });
    console::Write("\nDebug end\n");
    console::Write(" Accept, Press any key to continue...\n");
}

} // namespace

int main(int argc, char** argv) {
    g_console.SetColor(1, 0);
    g_console.ClearScreen();
    EchoArguments(argc, argv);
    try {
        RunGuarded(argc, argv);
    } catch (const CFailure& failure) {
        console::WriteMessage(failure.Message());
    } catch (const std::bad_alloc&) {
        // The program is gone by now, and with it what took the memory.
        console::WriteMessage("  не хватает памяти"_cp);
    }
    console::WaitKey();
    platform::Flush();
    return 0;
}
