// CProgram's records and the lines its dumps are made of.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "language/terminals.h"
#include "program/constant.h"
#include "program/program.h"

namespace {

std::string Str(const CText& t) { return std::string(t.Data(), static_cast<std::size_t>(t.Length())); }

// Appends a lexeme of the given code and table index covering start..end.
void AddLexeme(CProgram& program, std::int32_t code, std::int32_t index, std::int32_t start,
               std::int32_t end) {
    // The last argument is the line number, which the dumps show as "line: 1". After release()
    // nothing here deletes the lexeme; the program's list holds the pointer.
    auto lexeme = std::make_unique<CLexeme>(start, end, 1);
    lexeme->code = code;
    lexeme->index = index;
    program.lexemes.Push(lexeme.release());
}

} // namespace

TEST(Lexeme, SetTerminalFindsWholeWordsOnly) {
    CLexeme lexeme(0, 0, 0);
    // A failed lookup must leave the code at its initial -1.
    EXPECT_FALSE(lexeme.SetTerminal(CText("Main")));
    EXPECT_EQ(lexeme.code, -1);
    EXPECT_TRUE(lexeme.SetTerminal(CText("stop")));
    EXPECT_EQ(lexeme.code, terminal::kStop);
}

TEST(LexemeLine, EachKindOfLexeme) {
    CProgram program;
    // Index 0 of the lexemes below refers to these table entries, so they are pushed before the
    // dump is made.
    program.identifiers.Push(new CText("a"));
    auto constant = std::make_unique<CConstant>();
    constant->text = CText("[2x^1]");
    constant->value.AddTerm(1, 2);
    program.constants.Push(constant.release());
    AddLexeme(program, terminal::kWhile, -1, 0, 5);
    AddLexeme(program, terminal::kIdentifier, 0, 6, 7);
    AddLexeme(program, terminal::kConstant, 0, 8, 14);
    CText out;
    // A constant's line shows its source text first and its value, as printed by the polynomial,
    // last; hence "[2x^1]" and then "[2 x^1]".
    EXPECT_EQ(Str(program.DumpLexemes(out)), "while\t21 \tis-1= -1\tot: 0 to: 5 line: 1\r\n"
                                             "a\t-1 \tvar  = 0\tot: 6 to: 7 line: 1\r\n"
                                             "[2x^1]\t-2 \tconst = 0 = [2 x^1]\tot: 8 to: 14 line: 1\r\n");
}

TEST(LexemeLine, OutOfRangeGivesLineBreakOnly) {
    CProgram program;
    AddLexeme(program, terminal::kEndOfText, -1, 0, 0);
    CText out;
    // With one lexeme only index 0 is valid, so -1 and Count() are the nearest misses on either
    // side.
    EXPECT_EQ(Str(program.LexemeLine(out, -1)), "\r\n");
    // Empties the buffer so that the next check sees only what its own call writes.
    out.SetLength(0);
    EXPECT_EQ(Str(program.LexemeLine(out, program.lexemes.Count())), "\r\n");
}
