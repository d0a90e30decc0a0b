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
#include "parser/parser_observer.h"
#include "program/constant.h"
#include "program/program.h"

namespace parser_test {

inline std::string Str(const CText& t) { return std::string(t.Data(), static_cast<std::size_t>(t.Length())); }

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
            lexeme->index = program.constants.Count() - 1;
        } else {
            auto found = identifiers.find(word);
            if (found == identifiers.end()) {
                program.identifiers.Push(new CText(word.c_str()));
                found = identifiers.emplace(word, program.identifiers.Count() - 1).first;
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
    if (to < 0) to = program.code.Count();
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

    // observer: whoever watches the parse (the dumps, in their tests).
    explicit Translation(const std::string& words, bool end_of_text = true,
                         CParser_Observer* observer = nullptr) {
        BuildLexemes(program, words, end_of_text);
        Run(observer);
    }

    void Run(CParser_Observer* observer = nullptr) {
        testing::internal::CaptureStdout();
        try {
            parser.Run(&program, observer);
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
    return Names(t.program, 8, t.program.code.Count() - 3);
}

// The message with which a table is refused ("(accepted)" otherwise).
inline std::string Refusal(const std::string& words) {
    Translation t(words);
    return t.accepted ? std::string("(accepted)") : t.message;
}

// One unit of eight statements inside function k; labels are unique per
// function and unit so that every jump stays inside its function.
inline void AppendUnit(std::string& words, int k, int u) {
    const std::string top = "L" + std::to_string(k) + "_" + std::to_string(u);
    const std::string next = top + "n";
    words += " << " + top + " >>";
    words += " a = a + p * [1x^0] ;";
    words += " { new b ; b = a ; if ( b > p ) { goto " + next + " ; } return ; }";
    words += " while ( a < p ) { a = a - p ; }";
    words += " switch ( a ) { case [1x^0] : { new c ; break ; } default : a = p ; }";
    words += " << " + next + " >>";
    words += " goto " + top + " ;";
    words += " call f" + std::to_string(k) + " ( a ) ;";
}

inline std::string BigProgram(int functions, int units_per_function) {
    std::string words;
    for (int k = 0; k < functions; ++k) words += " init f" + std::to_string(k) + " ( new ) ;";
    for (int k = 0; k < functions; ++k) {
        words += " void f" + std::to_string(k) + " ( p ) { new a ;";
        for (int u = 0; u < units_per_function; ++u) AppendUnit(words, k, u);
        words += " }";
    }
    words += " void main { }";
    return words;
}

} // namespace parser_test
