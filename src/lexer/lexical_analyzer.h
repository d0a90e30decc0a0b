// CLexical_Analyzer: the character-driven state machine that splits the
// source text of a CProgram into its lexeme, identifier and constant tables.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "lexer/lexer_observer.h"
#include "program/program.h"

class CLexical_Analyzer {
public:
    // Throws a CFailure on the first error.  The observer, when there is
    // one, hears of every lexeme (if it wants them) and of the end of a
    // successful run.
    void Run(CProgram* program, CLexer_Observer* observer = nullptr);
    // The stretch of source that the last error names (positions as in its message).
    std::int32_t ErrorStart() const { return start_; }
    std::int32_t ErrorEnd() const { return position_; }
    // The character that the last error found wrong (at ErrorEnd), or -1
    // when a constant's text was read wrong (the whole stretch names it).
    std::int32_t ErrorCharacter() const { return constant_failed_ ? -1 : position_; }

private:
    using State = bool (CLexical_Analyzer::*)(char c);

    CProgram* program_ = nullptr;
    CLexer_Observer* observer_ = nullptr;
    CLexer_Observer* lexeme_observer_ = nullptr; // the observer, if it wants the lexemes
    std::int32_t start_ = 0;                     // first character of the lexeme being recognised
    std::int32_t position_ = 0;                  // next character to hand to the state
    CText text_;                                 // characters of the current word or constant
    std::int32_t line_ = 0;                      // line feeds passed so far
    bool constant_failed_ = false;
    State state_ = &CLexical_Analyzer::Start;
    // Identifier text -> identifier table index; the views point into the
    // table's own texts, which live as long as the table.
    std::unordered_map<std::string_view, std::int32_t> identifier_index_;

    // The position from which Run shows the next progress figure.  A state
    // may take a run of characters in one call, but never the one at this
    // position, before which Run looks at the figure.
    std::int32_t figure_at_ = 0;

    void Reset();
    void ShowProgress(std::int64_t& last_shown);
    void SetNextFigure(std::int64_t last_shown);
    // Whether the character at the position may still be taken in the current call.
    bool TakesNext() const { return position_ < figure_at_; }
    char Next() const { return program_->source.Data()[position_]; }

    // The states: each consumes the character or leaves it for the next state.
    bool Start(char c);
    bool AfterLess(char c);
    bool AfterLessEqual(char c);
    bool AfterGreater(char c);
    bool AfterEqual(char c);
    bool AfterBang(char c);
    bool Word(char c);
    bool Comment(char c);
    bool Constant(char c);
    bool ConstantX(char c);
    // The state after the first character of "!=", "<", "<<", "<=", "<=>", "=", "==", ">", ">=" or ">>".
    static State AfterOperatorStart(std::uint8_t character_class);

    void Begin() { start_ = position_; }
    void Consume() { ++position_; }
    // Registers a terminal lexeme of the code that its text has in the terminal table.
    void AddTerminal(std::int32_t code);
    void AddWord(const CText& text);
    void AddConstant(const CText& text);
    CLexeme* NewLexeme() const { return new CLexeme(start_, position_, line_); }
    // The last lexeme of the table is complete.
    void Made() {
        if (lexeme_observer_ != nullptr)
            lexeme_observer_->LexemeMade(*program_, program_->lexemes.Count() - 1);
    }

    // The message for the current stretch of source.
    CText ErrorText() const;
    [[noreturn]] void Fail() const { throw CFailure(ErrorText()); }
};
