// Fuzz target: lexical analysis, parsing with the store log, and the final
// passes, on arbitrary bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_common.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceStandardOutput();
    fuzz::EnterEmptyFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CLexical_Analyzer lexer;
    static CLexeme_Creator parser;
    CProgram program;
    program.lexemes.growth_step = 100;
    program.code.growth_step = 100;
    program.source.Assign(reinterpret_cast<const char*>(data), 0, static_cast<std::int32_t>(size));
    fuzz::RunGuarded([&] {
        lexer.Run(&program, false);
        parser.Run(&program, true);
        CText listing;
        CodeListing(program.code, listing);
    });
    return 0;
}
