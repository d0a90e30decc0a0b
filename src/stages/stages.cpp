#include "stages/stages.h"

#include "dumps/dump_table.h"
#include "foundation/cp1251.h"
#include "foundation/dump_file.h"
#include "foundation/text.h"

namespace stages {

namespace {

void EchoArguments(int argc, const char* const* argv) {
    CText line("argc : ");
    line += static_cast<std::int32_t>(argc);
    line += "\n";
    console::Write(line);
    for (int i = 0; i < argc; ++i) {
        console::Write(argv[i]);
        console::Write("  -\\ \n");
    }
}

void LoadSource(CProgram& program, const char* name) {
    const bool default_name = name == nullptr;
    const CText file(default_name ? "input.txt" : name);
    if (program.source.LoadFromFile(file, true)) return;
    if (default_name) throw CFailure("  не могу открыть фаил: input.txt"_cp);
    // Where "/" cannot stand in a name (Windows), a name written with it the
    // POSIX way is refused for that alone; the message does not say why.
    if (CText::RefusesSlash(file)) {
        console::ReportNote("polytran: в имени фаила не годится знак /, папки разделяет знак \\"_cp);
    }
    throw CFailure(CText("  не могу открыть фаил "_cp), file);
}

// The complete code goes to the interpreter, which compiles it beside the
// listing: told of the end of the translation before the dumps are.
class CCode_Handover final : public CParser_Observer {
public:
    explicit CCode_Handover(CInterpreter& interpreter) : CParser_Observer(0), interpreter_(interpreter) {}
    void Translated(const CProgram& program) override {
        // A thread would cost more than a shorter code takes to compile.
        interpreter_.Prepare(program, program.code.Count() >= dumps::kLongProgram);
    }

private:
    CInterpreter& interpreter_;
};

} // namespace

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

const char* OutOfMemoryMessage() { return "  не хватает памяти"_cp; }

void Begin(CConsole& console, int argc, const char* const* argv) {
    console.SetColor(1, 0);
    console.ClearScreen();
    EchoArguments(argc, argv);
}

void Run(CStages& stages, CProgram& program, const char* name, EStage& stage, CParser_Observer* watcher) {
    // The lexical dumps may be written beside the translation, and the code
    // compiled beside the listing: they read the program, and they end before
    // it can go, also when a stage fails (whose failure is the one that
    // counts); the dumps' held failures are reported in their order.
    struct Beside {
        CStages& stages;
        ~Beside() {
            try {
                stages.dumps.FinishLexical();
            } catch (...) {
            }
            stages.dumps.ReportTranslation();
            CDump_File::EndTurn();
            stages.interpreter.DropPrepared();
        }
    } beside{stages};
    auto in_stage = [&stage](EStage next, auto&& step) {
        stage = next;
        failure::InStage(next, step);
    };
    in_stage(EStage::kLoad, [&] { LoadSource(program, name); });
    in_stage(EStage::kLexical,
             [&] { stages.lexical_analyzer.Run(&program, stages.write_dumps ? &stages.dumps : nullptr); });
    // Nothing reads the source after the lexical analysis; its memory goes back.
    program.source.Grow(0);
    console::Write("CLexical_Analyzer Accept\n");
    if (stages.stage_ended != nullptr) stages.stage_ended(EStage::kLexical, stages.stage_ended_context);
    if (program.lexemes.Count() >= dumps::kLongProgram) stages.interpreter.ReadyBeside();
    CCode_Handover handover(stages.interpreter);
    in_stage(EStage::kTranslation, [&] {
        stages.lexeme_creator.Run(&program,
                                  {&handover, stages.write_dumps ? &stages.dumps : nullptr, watcher});
        stages.dumps.FinishLexical();
        stages.dumps.ReportTranslation();
        CDump_File::EndTurn(); // the run need not hold the folder while it runs
    });
    console::Write("CLexeme_Creator Accept\n");
    if (stages.stage_ended != nullptr) stages.stage_ended(EStage::kTranslation, stages.stage_ended_context);
    stage = EStage::kRun;
    console::Write("Press any key for Debug Start\n");
    console::WaitKey();
    console::Write("Debug Start\n\n");
    in_stage(EStage::kRun, [&] { stages.interpreter.Run(&program); });
    console::Write("\nDebug end\n");
    console::Write(" Accept, Press any key to continue...\n");
}

} // namespace stages
