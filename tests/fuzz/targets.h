// What each fuzz target does with one input.  The libFuzzer targets call
// these, and the ordinary tests replay every finding through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "dumps/dumps.h"
#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"
#include "polynomial/polynomial.h"
#include "program/constant.h"

namespace fuzz {

// Runs f; a thrown message text is the system's ordinary way to refuse input.
template <class F> void RunGuarded(F f) {
    try {
        f();
    } catch (const CFailure&) {
        // refused: nothing to release, the failure owns its text
    }
}

// Small tables: no slots for a million lexemes or elements per input.
inline void UseSmallTables(CProgram& program) {
    program.lexemes.SetGrowthStep(100);
    program.code.SetGrowthStep(100);
}

// Reading a polynomial from arbitrary text, then printing and combining it.
inline void PolynomialCase(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size); // zero-terminated copy
    RunGuarded([&] {
        CPolynomial p;
        p.Parse(text.c_str());
        CText printed;
        p.Print(printed);
        CPolynomial square = p * p;
        CPolynomial sum = square + p;
        // A quotient of millions of terms only meets the term limit, slowly:
        // the ordinary tests cover that, the fuzzer looks elsewhere.
        if (!p.IsZero() &&
            (sum.IsZero() || static_cast<std::int64_t>(sum.Exponent(0)) - p.Exponent(0) < 100000)) {
            CPolynomial q = sum / p;
            CPolynomial r = sum % p;
            (void)(q * p + r == sum);
        }
    });
}

// The lexical analyzer on arbitrary bytes, with its dumps built in memory.
inline void LexerCase(const std::uint8_t* data, std::size_t size) {
    static CLexical_Analyzer lexer;
    CProgram program;
    UseSmallTables(program);
    program.source.Assign(reinterpret_cast<const char*>(data), 0, static_cast<std::int32_t>(size));
    RunGuarded([&] {
        lexer.Run(&program);
        CText dump;
        program.DumpIdentifiers(dump);
        program.DumpConstants(dump);
        program.DumpLexemes(dump);
    });
}

// Lexical analysis, parsing with the store log, the final passes and the listing.
inline void TranslateCase(const std::uint8_t* data, std::size_t size) {
    static CLexical_Analyzer lexer;
    static CLexeme_Creator parser;
    static dumps::CDumps dumps;
    dumps.KeepStoreLog(true); // built in memory: no output/ is written here
    CProgram program;
    UseSmallTables(program);
    program.source.Assign(reinterpret_cast<const char*>(data), 0, static_cast<std::int32_t>(size));
    RunGuarded([&] {
        lexer.Run(&program);
        parser.Run(&program, &dumps);
        CText listing;
        CodeListing(program.code, listing);
    });
}

// The whole pipeline: the data up to the first zero byte is the source, what
// follows is the standard input of the run, which is bounded in executed
// elements since programs may loop.  A run that ends within the bound runs
// again in its compiled form, with units and number units, which must end
// the same way: with the same message at the same element, or without one.
inline void RunCase(const std::uint8_t* data, std::size_t size) {
    static CLexical_Analyzer lexer;
    static CLexeme_Creator parser;
    static CInterpreter interpreter;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(bytes, 0, size);
    std::size_t source_size =
        zero == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    const std::string typed(bytes + source_size, size - source_size);
    CProgram program;
    UseSmallTables(program);
    program.source.Assign(bytes, 0, static_cast<std::int32_t>(source_size));
    bool translated = false;
    RunGuarded([&] {
        lexer.Run(&program);
        parser.Run(&program);
        translated = true;
    });
    if (!translated) return;
    // A division walk that meets the term limit makes millions of terms in
    // one step, slowly (far more so with the sanitizers); the ordinary tests
    // cover that, the fuzzer looks elsewhere.  Such walks come from exponents
    // far apart, which constants bring in.
    constexpr std::int32_t kFar = 1 << 20;
    for (std::int32_t i = 0; i < program.constants.Count(); ++i) {
        const CPolynomial& value = program.constants[i]->value;
        if (!value.IsZero() && (value.Exponent(0) > kFar || value.Exponent(value.Count() - 1) < -kFar))
            return;
    }
    constexpr std::int64_t kSteps = 5000; // values may grow with every step: keep runs short
    auto run = [&](std::int64_t steps) {
        std::istringstream input(typed);
        interpreter.SetInput(input);
        interpreter.SetStepLimit(steps);
        try {
            interpreter.Run(&program);
            return std::string("(none)");
        } catch (const CFailure& failure) {
            return std::string(failure.Message()) + " @" + std::to_string(interpreter.FailedElement());
        }
    };
    const std::string bounded = run(kSteps);
    if (interpreter.StepLimitReached()) return;
    if (run(-1) != bounded) std::abort();
}

} // namespace fuzz
