// Fuzz target: the lexical analyzer on arbitrary bytes, with its dumps built
// in memory.
#include <cstddef>
#include <cstdint>

#include "fuzz_common.h"
#include "lexer/lexical_analyzer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CLexical_Analyzer lexer;
    CProgram program;
    program.lexemes.growth_step = 100; // small inputs: no table of a million slots per run
    program.source.Assign(reinterpret_cast<const char*>(data), 0, static_cast<std::int32_t>(size));
    fuzz::RunGuarded([&] {
        lexer.Run(&program, false);
        CText dump;
        program.DumpIdentifiers(dump);
        program.DumpConstants(dump);
        program.DumpLexemes(dump);
    });
    return 0;
}
