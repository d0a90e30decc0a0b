// Lexeme tables built by hand for the parser's tests, and the runs over them.
//
// A table is written as words separated by blanks: a word that is a terminal
// text is that terminal, a word in square brackets is a constant (one table
// entry per occurrence), any other word is an identifier (one entry per
// name, in the order of first appearance).  Positions are the byte offsets
// of the words in the text as written; every lexeme is on line 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/text.h"
#include "language/code_element.h"
#include "language/terminals.h"
#include "parser/lexeme_creator.h"
#include "program/program.h"

namespace parser_test {

inline std::string Str(const CText& t) { return std::string(t.buffer, static_cast<std::size_t>(t.length)); }

// Fills the identifier, constant and lexeme tables of program from words.
inline void BuildLexemes(CProgram& program, const std::string& words, bool end_of_text = true) {
    std::unordered_map<std::string, std::int32_t> identifiers;
    std::size_t position = 0;
    std::int32_t end = 0;
    while (position < words.size()) {
        if (words[position] == ' ') {
            ++position;
            continue;
        }
        std::size_t stop = words.find(' ', position);
        if (stop == std::string::npos) stop = words.size();
        const std::string word = words.substr(position, stop - position);
        auto* lexeme = new CLexeme(static_cast<std::int32_t>(position), static_cast<std::int32_t>(stop), 0);
        end = static_cast<std::int32_t>(stop);
        const std::int32_t code = terminal::Find(CText(word.c_str()));
        if (code >= 0 && !word.empty()) {
            lexeme->code = code;
            lexeme->index = -1;
        } else if (word.front() == '[') {
            auto* constant = new CConstant;
            constant->text = CText(word.c_str());
            constant->value.Parse(word.c_str());
            program.constants.Push(constant);
            lexeme->code = terminal::kConstant;
            lexeme->index = program.constants.count - 1;
        } else {
            auto found = identifiers.find(word);
            if (found == identifiers.end()) {
                program.identifiers.Push(new CText(word.c_str()));
                found = identifiers.emplace(word, program.identifiers.count - 1).first;
            }
            lexeme->code = terminal::kIdentifier;
            lexeme->index = found->second;
        }
        program.lexemes.Push(lexeme);
        position = stop;
    }
    if (end_of_text) {
        auto* lexeme = new CLexeme(end, end, 0);
        lexeme->code = terminal::kEndOfText;
        lexeme->index = -1;
        program.lexemes.Push(lexeme);
    }
}

// Names of the code elements, separated by blanks.
inline std::string Names(const CProgram& program, std::int32_t from = 0, std::int32_t to = -1) {
    if (to < 0) to = program.code.count;
    std::string names;
    for (std::int32_t i = from; i < to; ++i) {
        CText name;
        ElementName(*program.code.At(i), name);
        if (!names.empty()) names += ' ';
        names += Str(name);
    }
    return names;
}

// One run of a parser over a hand-built table.
struct Translation {
    CProgram program;
    CLexeme_Creator parser;
    bool accepted = false;
    std::string message;  // the thrown text (code page 1251) when refused
    std::string progress; // what the run wrote to standard output

    Translation(const std::string& words, bool debug = false, bool end_of_text = true) {
        BuildLexemes(program, words, end_of_text);
        Run(debug);
    }

    void Run(bool debug) {
        testing::internal::CaptureStdout();
        try {
            parser.Run(&program, debug);
            accepted = true;
        } catch (const CFailure& failure) {
            message = failure.Message();
            accepted = false;
        }
        std::fflush(stdout);
        progress = testing::internal::GetCapturedStdout();
    }

    std::string Listing() const { return Names(program); }
};

// The code of the statements inside a main function that declares a, b, c,
// d and e first (depths 4, 3, 2, 1, 0), without the declarations and without
// the closing DeleteVar_5, label and end_function.
inline std::string Body(const std::string& statements) {
    Translation t("void main { new a ; new b ; new c ; new d ; new e ; " + statements + " }");
    if (!t.accepted) return "refused: " + t.message;
    return Names(t.program, 8, t.program.code.count - 3);
}

// The message with which a table is refused ("(accepted)" otherwise).
inline std::string Refusal(const std::string& words) {
    Translation t(words);
    return t.accepted ? std::string("(accepted)") : t.message;
}

} // namespace parser_test
