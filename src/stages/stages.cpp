#include "stages/stages.h"

#include "dumps/dump_table.h"
#include "foundation/cp1251.h"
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
    throw CFailure(CText("  не могу открыть фаил "_cp) + file);
}

// What the parser reports goes to the dumps and then to the caller's
// watcher; the complete code first to the interpreter, which compiles it
// beside the listing.
class CTranslation_Watch final : public CParser_Observer {
public:
    CTranslation_Watch(CStages& stages, CParser_Observer* watcher) : stages_(stages), watcher_(watcher) {}

    void Started(const CProgram& program, const CStore_Item& top,
                 const CPtr_Array<CStore_Item>& store) override {
        stages_.dumps.Started(program, top, store);
        if (watcher_ != nullptr) watcher_->Started(program, top, store);
    }
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store,
                   std::int32_t lexeme) override {
        stages_.dumps.Expanding(top, store, lexeme);
        if (watcher_ != nullptr) watcher_->Expanding(top, store, lexeme);
    }
    void Expanded(const CPtr_Array<CStore_Item>& store, EProduction production) override {
        stages_.dumps.Expanded(store, production);
        if (watcher_ != nullptr) watcher_->Expanded(store, production);
    }
    void Matched(std::int32_t lexeme) override {
        if (watcher_ != nullptr) watcher_->Matched(lexeme);
    }
    void Emitted(const CProgram& program, std::int32_t element) override {
        if (watcher_ != nullptr) watcher_->Emitted(program, element);
    }
    void Translated(const CProgram& program) override {
        // A thread would cost more than a shorter code takes to compile.
        stages_.interpreter.Prepare(program, program.code.Count() >= dumps::kLongProgram);
        stages_.dumps.Translated(program);
        if (watcher_ != nullptr) watcher_->Translated(program);
    }
    void Refused() override {
        stages_.dumps.Refused();
        if (watcher_ != nullptr) watcher_->Refused();
    }

private:
    CStages& stages_;
    CParser_Observer* watcher_;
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
            stages.interpreter.DropPrepared();
        }
    } beside{stages};
    auto in_stage = [&stage](EStage next, auto&& step) {
        stage = next;
        failure::InStage(next, step);
    };
    in_stage(EStage::kLoad, [&] { LoadSource(program, name); });
    in_stage(EStage::kLexical, [&] { stages.lexical_analyzer.Run(&program, &stages.dumps); });
    // Nothing reads the source after the lexical analysis; its memory goes back.
    program.source.Grow(0);
    console::Write("CLexical_Analyzer Accept\n");
    if (program.lexemes.Count() >= dumps::kLongProgram) stages.interpreter.ReadyBeside();
    CTranslation_Watch watch(stages, watcher);
    in_stage(EStage::kTranslation, [&] {
        stages.lexeme_creator.Run(&program, &watch);
        stages.dumps.FinishLexical();
        stages.dumps.ReportTranslation();
    });
    console::Write("CLexeme_Creator Accept\n");
    stage = EStage::kRun;
    console::Write("Press any key for Debug Start\n");
    console::WaitKey();
    console::Write("Debug Start\n\n");
    in_stage(EStage::kRun, [&] { stages.interpreter.Run(&program); });
    console::Write("\nDebug end\n");
    console::Write(" Accept, Press any key to continue...\n");
}

} // namespace stages
