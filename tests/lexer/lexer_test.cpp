/*
 * Feeds short source texts to CLexical_Analyzer and compares what comes out: lexeme codes, table
 * entries, positions, progress output and the contents of failures. A source is first put into
 * program.source; Run reads it there and fills the lexeme, identifier and constant tables of the
 * same program. Run prints its progress to standard output, so the runs sit inside gtest's
 * capture, which must be closed before another one is opened, also when Run throws CFailure. Tests
 * that need an observer or the analyzer's state after a run repeat these steps by hand instead of
 * using the shared helper.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "language/terminals.h"
#include "lexer/lexical_analyzer.h"
#include "program/constant.h"

namespace {

// Copies by length, so the result does not depend on a closing zero byte in the text.
std::string Str(const CText& t) { return std::string(t.Data(), static_cast<std::size_t>(t.Length())); }

// Runs the lexical analyzer over source; the progress figures it prints are returned.
std::string Lex(CProgram& program, const std::string& source) {
    program.source.Assign(source.data(), 0, static_cast<std::int32_t>(source.size()));
    CLexical_Analyzer lexer;
    testing::internal::CaptureStdout();
    try {
        lexer.Run(&program);
    } catch (...) {
        // gtest allows one capture of stdout at a time. Without closing it here, a refused source
        // would leave it open and the next call would abort the whole test program.
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        throw;
    }
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::vector<std::int32_t> Codes(const CProgram& program) {
    std::vector<std::int32_t> codes;
    for (std::int32_t i = 0; i < program.lexemes.Count(); ++i) codes.push_back(program.lexemes.At(i)->code);
    return codes;
}

// The quoted stretch, start and position of a lexical error message.
std::string LexError(const std::string& source) {
    CProgram program;
    try {
        Lex(program, source);
    } catch (const CFailure& failure) {
        std::string text(failure.Message());
        // The message is cut by its punctuation: the stretch lies between the first two quotes,
        // the line number after the next ": ", the positions after the ": " that follows, up to
        // the first " \r\n". For "a = 5;" this gives "= ", 0 and "2 до 4", joined by bars.
        auto open = text.find('"');
        auto close = text.find('"', open + 1);
        auto from = text.find(": ", close);     // line
        auto place = text.find(": ", from + 2); // start
        return text.substr(open + 1, close - open - 1) + "|" +
               text.substr(from + 2, text.find(' ', from + 2) - from - 2) + "|" +
               text.substr(place + 2, text.find(" \r\n") - place - 2);
    }
    return "(accepted)";
}

} // namespace

TEST(LexicalAnalyzer, OperatorDecisionsAndWords) {
    using namespace terminal;
    struct Case {
        const char* source;
        std::vector<std::int32_t> codes;
    };
    // Operators are cut greedily from the left: ">=>>>" gives ">=", ">>" and ">", while "=>" is no
    // operator and falls apart into "=" and ">". A blank ends an operator, so "<= >" is not "<=>".
    // The word rem opens a comment up to the line's end or the end of the text, but only as a
    // whole word: "remark" stays an identifier. Keywords are case-sensitive.
    const Case cases[] = {
        {"", {kEndOfText}},
        {"<=>", {kSameDegree, kEndOfText}},
        {"<= >", {kLessEqual, kGreater, kEndOfText}},
        {"<<=", {kLabelOpen, kAssign, kEndOfText}},
        {"=>", {kAssign, kGreater, kEndOfText}},
        {">=>>>", {kGreaterEqual, kLabelClose, kGreater, kEndOfText}},
        {"== != = <", {kEqual, kNotEqual, kAssign, kLess, kEndOfText}},
        {"while While", {kWhile, kIdentifier, kEndOfText}},
        {"rem ; comment\nx", {kIdentifier, kEndOfText}},
        {"rem;x\ny", {kIdentifier, kEndOfText}},
        {"remark", {kIdentifier, kEndOfText}},
        {"a rem last line", {kIdentifier, kEndOfText}},
        {";+-*/%(){},:",
         {kSemicolon, kPlus, kMinus, kStar, kSlash, kPercent, kOpenParen, kCloseParen, kOpenBrace,
          kCloseBrace, kComma, kColon, kEndOfText}},
        {"[1x^0]x", {kConstant, kIdentifier, kEndOfText}},
        {"_a1 b_2", {kIdentifier, kIdentifier, kEndOfText}},
    };
    for (const Case& c : cases) {
        CProgram program;
        Lex(program, c.source);
        EXPECT_EQ(Codes(program), c.codes) << c.source;
    }
}

TEST(LexicalAnalyzer, TablesPositionsAndLines) {
    CProgram program;
    Lex(program, "b = a;\r\na = [1x^2 \n + 5x^0]; a = [1x^2+5x^0];");
    ASSERT_EQ(program.identifiers.Count(), 2);
    EXPECT_EQ(Str(*program.identifiers.At(0)), "b");
    EXPECT_EQ(Str(*program.identifiers.At(1)), "a");
    // Lexemes 0 to 3 are b, =, a and ;, so lexeme 2 is the first a and lexeme 4 the a of the
    // second line. Indexes follow first appearance: b is 0, a is 1.
    EXPECT_EQ(program.lexemes.At(2)->index, 1);
    EXPECT_EQ(program.lexemes.At(4)->index, 1); // the same identifier, the same index
    ASSERT_EQ(program.constants.Count(), 2);    // constants are never shared
    // Blanks and the line break between the brackets are dropped from the stored text, although
    // the lexeme's positions still cover them.
    EXPECT_EQ(Str(program.constants.At(0)->text), "[1x^2+5x^0]");
    const CLexeme& constant = *program.lexemes.At(6);
    EXPECT_EQ(constant.code, terminal::kConstant);
    EXPECT_EQ(constant.index, 0);
    EXPECT_EQ(constant.start, 12);
    // The end is exclusive: the opening bracket is byte 12, the closing one byte 26.
    EXPECT_EQ(constant.end, 27);
    EXPECT_EQ(constant.line, 2); // the line of the closing bracket; carriage returns do not count
    const CLexeme& end = *program.lexemes.At(program.lexemes.Count() - 1);
    EXPECT_EQ(end.code, terminal::kEndOfText);
    // The closing lexeme is empty and lies just behind the last character.
    EXPECT_EQ(end.start, program.source.Length());
    EXPECT_EQ(end.end, program.source.Length());
}

TEST(LexicalAnalyzer, ProgressFigures) {
    CProgram program;
    EXPECT_EQ(Lex(program, ""), "");
    std::string figures = Lex(program, "abcdefghi;"); // 10 characters
    // Position 1 is the first to report, (1 + 1) * 100 / 10 = 20, and position 10, the end of the
    // text, gives 11 * 100 / 10 = 110. The last figure therefore exceeds 100.
    EXPECT_EQ(figures.substr(0, 6), "\r20%  ");
    EXPECT_EQ(figures.substr(figures.size() - 7), "\r110%  ");
}

// Every position from the second character to the end of text shows its
// figure (position + 1) * 100 / length when it differs from the last one, also
// inside runs of one kind (a long word, a comment, blanks, a constant) that
// span several figures.
TEST(LexicalAnalyzer, ProgressFiguresInsideRuns) {
    const std::string word(40, 'w');
    const std::string sources[] = {
        "abcdefghi;",
        word + ";",
        "a" + std::string(57, ' ') + "\n\n  b" + std::string(30, '\n') + word + "1" + word + " c",
        "rem " + word + word + "\nx = [ 12x^3 -  4 x^ 2\n +7x^0 ] ;",
        "[" + std::string(90, '1') + "x^" + std::string(33, ' ') + "2]",
        "x" + std::string(250, '9') + " rem tail without an end",
    };
    for (const std::string& source : sources) {
        std::string expected;
        const auto length = static_cast<std::int64_t>(source.size());
        // Starting from 0 also suppresses a figure of 0: in the last source, 275 characters long,
        // position 1 gives 200 / 275 = 0 and prints nothing, and position 2 prints 1.
        std::int64_t last = 0;
        for (std::int64_t position = 1; position <= length; ++position) {
            const std::int64_t figure = (position + 1) * 100 / length;
            if (figure == last) continue;
            expected += "\r" + std::to_string(figure) + "%  ";
            last = figure;
        }
        CProgram program;
        EXPECT_EQ(Lex(program, source), expected) << source;
    }
}

TEST(LexicalAnalyzer, ErrorsQuoteTheStretchAndPositions) {
    // Expected values read stretch|line|start до end. The stretch begins at the previous lexeme
    // and stops before the wrong character, so "5" with nothing before it quotes an empty stretch.
    // In "a ! b" the wrong character is the blank at 3, since "!" alone is no operator.
    const std::pair<const char*, const char*> cases[] = {
        {"5", "|0|0 \xE4\xEE 0"},
        {"a = 5;", "= |0|2 \xE4\xEE 4"},
        {"a ! b", "!|0|2 \xE4\xEE 3"},
        {"[3x 2]", "[3x|0|0 \xE4\xEE 3"},
        {"[3x]", "[3x|0|0 \xE4\xEE 3"},
        {"a\n[3x^2", "[3x^2|1|2 \xE4\xEE 7"},
        {"a \xD0", "a |0|0 \xE4\xEE 2"},
        {"x . y", "x |0|0 \xE4\xEE 2"},
        {"[1x^0 ]]", "[1x^0 ]|0|0 \xE4\xEE 7"}, // from the start of the previous lexeme
    };
    for (auto [source, expected] : cases) EXPECT_EQ(LexError(source), expected) << source;
}

TEST(LexicalAnalyzer, RefusedConstantCombinesBothMessages) {
    CProgram program;
    try {
        Lex(program, "a = [5];");
        FAIL() << "accepted";
    } catch (const CFailure& failure) {
        std::string text(failure.Message());
        // The brackets are read to the end before the constant is refused, so the whole "[5]" at 4
        // to 7 is quoted, and the second message follows the first in one text.
        EXPECT_NE(text.find("\"[5]\""), std::string::npos);
        EXPECT_NE(text.find(" 4 \xE4\xEE 7 \r\n \xCE\xF8\xE8\xE1\xEA\xE0"),
                  std::string::npos); // " 4 до 7 \r\n Ошибка"
    }
    EXPECT_EQ(program.constants.Count(), 0);
}

TEST(LexicalAnalyzer, ManyDistinctIdentifiersEachOnce) {
    std::string source;
    // The second name of each pair, i / 2, has already been seen, so only the first adds an entry.
    // The text starts "v0 v0 v1 v0", which makes lexeme 3 a repeat of entry 0.
    for (int i = 0; i < 20000; ++i) source += "v" + std::to_string(i) + " v" + std::to_string(i / 2) + " ";
    CProgram program;
    Lex(program, source);
    EXPECT_EQ(program.identifiers.Count(), 20000);
    EXPECT_EQ(Str(*program.identifiers.At(19999)), "v19999");
    EXPECT_EQ(program.lexemes.At(3)->index, 0); // "v0" again
}

namespace {

// Writes down each lexeme as it is reported (index, code and table index)
// and the end of the analysis.
struct CLexeme_Log : CLexer_Observer {
    explicit CLexeme_Log(bool wants_lexemes) : CLexer_Observer(wants_lexemes) {}
    std::vector<std::string> made;
    int analyzed = 0;
    void LexemeMade(const CProgram& program, std::int32_t index) override {
        // Reads the lexeme during the call, so a report made before code and index are set would
        // show in the log.
        const CLexeme& lexeme = *program.lexemes.At(index);
        made.push_back(std::to_string(index) + ":" + std::to_string(lexeme.code) + "/" +
                       std::to_string(lexeme.index));
    }
    void Analyzed(const CProgram&) override { ++analyzed; }
};

} // namespace

// Every lexeme is reported once it is complete, in order, and the end once;
// an observer that does not want the lexemes hears only the end, and a
// failed analysis has no end.
TEST(LexicalAnalyzer, ObserverHearsEveryLexemeComplete) {
    CProgram program;
    const std::string source = "a = [3x^2]; while a";
    program.source.Assign(source.data(), 0, static_cast<std::int32_t>(source.size()));
    CLexical_Analyzer lexer;
    CLexeme_Log all(true), end_only(false);
    testing::internal::CaptureStdout();
    lexer.Run(&program, &all);
    lexer.Run(&program, &end_only);
    testing::internal::GetCapturedStdout();
    // Codes -1 and -2 are an identifier and a constant, whose last number is their table index;
    // terminals carry -1 there.
    EXPECT_EQ(all.made, (std::vector<std::string>{"0:-1/0", "1:20/-1", "2:-2/0", "3:0/-1", "4:21/-1",
                                                  "5:-1/0", "6:42/-1"}));
    EXPECT_EQ(all.analyzed, 1);
    EXPECT_TRUE(end_only.made.empty());
    EXPECT_EQ(end_only.analyzed, 1);

    CLexeme_Log refused(true);
    const std::string bad = "a = 5;";
    program.source.Assign(bad.data(), 0, static_cast<std::int32_t>(bad.size()));
    testing::internal::CaptureStdout();
    EXPECT_THROW(lexer.Run(&program, &refused), CFailure);
    testing::internal::GetCapturedStdout();
    // Numbering begins at 0 again although the program held seven lexemes from the run before: Run
    // starts the table afresh. The lexemes ahead of the wrong 5 were already reported.
    EXPECT_EQ(refused.made, (std::vector<std::string>{"0:-1/0", "1:20/-1"}));
    EXPECT_EQ(refused.analyzed, 0);
}

// The character an error found wrong, as the page lights it: at the error's
// end for a character, none for a constant read wrong; a new run forgets it.
TEST(LexicalAnalyzer, ErrorCharacterIsTheOneFoundWrong) {
    // For the unclosed "[1x^0" the position is 5, the length of the text: the character found
    // wrong is the end itself.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"a = 5;", 4}, {"a ! b", 3}, {"new \xD0\xB0;", 4}, {"[1x^0", 5}, {"a = [5];", -1}, {"[3-]", -1},
    };
    for (auto [source, character] : cases) {
        CProgram program;
        CLexical_Analyzer lexer;
        program.source.Assign(source, 0, static_cast<std::int32_t>(std::char_traits<char>::length(source)));
        testing::internal::CaptureStdout();
        EXPECT_THROW(lexer.Run(&program), CFailure) << source;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(lexer.ErrorCharacter(), character) << source;
        if (character >= 0) {
            EXPECT_EQ(lexer.ErrorEnd(), character) << source;
        }
        const std::string good = "a";
        program.source.Assign(good.data(), 0, 1);
        testing::internal::CaptureStdout();
        lexer.Run(&program);
        testing::internal::GetCapturedStdout();
        // A refused constant leaves -1, so a value of zero or more after the good run shows that
        // the mark was reset.
        EXPECT_GE(lexer.ErrorCharacter(), 0) << source;
    }
}
