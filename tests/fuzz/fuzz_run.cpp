// Fuzz target: the whole pipeline, execution included.  The data up to the
// first zero byte is the source; what follows is the standard input of the
// run.  A run is bounded in executed elements, since programs may loop.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz_common.h"
#include "interpreter/interpreter.h"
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
    static CInterpreter interpreter;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(bytes, 0, size);
    std::size_t source_size = zero == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    std::istringstream input(std::string(bytes + source_size, size - source_size));
    interpreter.SetInput(input);
    interpreter.SetStepLimit(200000);
    CProgram program;
    program.lexemes.growth_step = 100;
    program.code.growth_step = 100;
    program.source.Assign(bytes, 0, static_cast<std::int32_t>(source_size));
    fuzz::RunGuarded([&] {
        lexer.Run(&program, false);
        parser.Run(&program, false);
        interpreter.Run(&program);
    });
    return 0;
}
