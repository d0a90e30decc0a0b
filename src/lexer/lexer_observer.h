// What the lexical analysis reports to whoever watches it (the dumps, later a
// stepper): each lexeme as it is made, and the end of a successful analysis.
// The analyzer holds no more than the pointer; with none set, or one that
// does not want the lexemes, each lexeme costs one test.
#pragma once

#include <cstdint>

class CProgram;

class CLexer_Observer {
public:
    virtual ~CLexer_Observer() = default;
    // Lexeme index of the program's table is complete (its code and index set).
    virtual void LexemeMade(const CProgram& program, std::int32_t index) {
        static_cast<void>(program);
        static_cast<void>(index);
    }
    // The analysis ended with the end-of-text lexeme; the tables are complete.
    // A failure thrown here ends the lexical stage.
    virtual void Analyzed(const CProgram& program) { static_cast<void>(program); }

    bool WantsLexemes() const { return wants_lexemes_; }

protected:
    // wants_lexemes: LexemeMade is called (otherwise only Analyzed).
    explicit CLexer_Observer(bool wants_lexemes = true) : wants_lexemes_(wants_lexemes) {}
    CLexer_Observer(const CLexer_Observer&) = default;
    CLexer_Observer& operator=(const CLexer_Observer&) = default;

private:
    bool wants_lexemes_;
};
