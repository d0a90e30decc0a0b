// The messages with which the parser refuses a program, byte for byte.
#include "parser/error_texts.h"
#include "foundation/cp1251.h"
#include "parser_support.h"

using namespace parser_test;

namespace {

const std::string kSequence = "неверная последовательность лексем, после лексемы \r\n"_cp;
const std::string kNotHere = "недолжна идти лексема : \r\n"_cp;
const std::string kExpected = "скорей всего должна идти : \r\n"_cp;
const std::string kNoProduction = "нет вариантов, не верно обработан нетерминал :\n "_cp;

// Error 0 at lexeme i of the table, with the expectation shown last.
std::string Error0(const std::string& words, std::int32_t i, const std::string& expectation) {
    CProgram program;
    BuildLexemes(program, words);
    return kSequence + Line(program, i - 1) + kNotHere + Line(program, i) + kExpected + expectation;
}

// Errors 1 to 5 at lexeme i.
std::string Positioned(const char* text, const std::string& words, std::int32_t i) {
    CProgram program;
    BuildLexemes(program, words);
    return std::string(text) + Line(program, i) + " \r\n" + Line(program, i + 1);
}


} // namespace

using namespace parser_texts;

TEST(ParserErrors, ErrorZeroAtTheFirstLexemeHasABareLineBreak) {
    EXPECT_EQ(Refusal("; void main { }"),
              kSequence + "\r\n" + kNotHere + ";\t0 \tis-1= -1\tot: 0 to: 1 line: 0\r\n" + kExpected + kNoProduction +
                  "S:[0,-2]");
}

TEST(ParserErrors, ErrorZeroForAMismatchedTerminal) {
    EXPECT_EQ(Refusal("void main ;"),
              kSequence + "main\t36 \tis-1= -1\tot: 5 to: 9 line: 0\r\n" + kNotHere +
                  ";\t0 \tis-1= -1\tot: 10 to: 11 line: 0\r\n" + kExpected + "\"{\"");
}

TEST(ParserErrors, ErrorZeroCases) {
    struct Case {
        const char* words;
        std::int32_t at;
        const char* expectation;
    };
    const Case cases[] = {
        {"void main { break ; }", 3, "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { new a ; while ( a > a ) { break ; } }", 13, "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { throw ; }", 3, "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { try { } catch { throw ; } }", 8, "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { new a ; switch ( a ) { default : default : } }", 13, "K:[0,0,1,-4,1,-3,0,0]"},
        {"void main { new a ; switch ( a ) { new x ; } }", 11, "K:[0,0,1,-4,1,-3,0,0]"},
        {"void main { new a ; switch ( a ) { case a : } }", 12, "\"const\""},
        {"void main { new a ; a = a * - a ; }", 10, "P:[0,0,1,0]"},
        {"void main { new a ; a = ( a ; }", 10, "P2:[0,0,0,0]"},
        {"void main { new a ; if ( a ) { } }", 9, "T2:[]"},
        {"void main { new a ; if ( a > a > a ) { } }", 11, "\")\""},
        {"void main { new a ; input a , ; }", 9, "V1:[]"},
        {"void main { new a ; input [1x^0] ; }", 7, "V1:[]"},
        {"void main { new a ; print ; }", 7, "V2P:[0,0,0,0]"},
        {"void main { new a ; print ( a , a ) ; }", 9, "V2P2:[0,0,0,0]"},
        {"void main { new a ; a = a a ; }", 9, "\";\""},
        {"void main { else }", 3, "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { new a ; while ( a > a ) { } else { } }", 14, "K:[0,0,0,0,1,-3,0,0]"},
        {"init f ( new ) ; void main { new x ; call f ( ) ; }", 15, "\"var\""},
        {"stop stop", 1, "Z0:[]"},
        {"void main { } stop ;", 5, "Z0:[]"},
        {"void ( a ) { }", 0, "S:[0,-2]"},
        {"init f ( ) ;", 3, "R:[0,1]"},
        {"init f ( new ) ; void f ( ) { }", 9, "\"var\""},
        {"init f ( new ) ; void f ( a ; { }", 10, "R1:[0,1,-4,-3]"},
        {"init f ( new ) ; void main { new x ; call f ( x ; }", 16, "R2:[0,1]"},
        {"main", 0, "S:[0,-2]"},
    };
    for (const Case& c : cases) {
        std::string expectation = c.expectation;
        if (expectation.front() != '"') expectation = kNoProduction + expectation;
        EXPECT_EQ(Refusal(c.words), Error0(c.words, c.at, expectation)) << c.words;
    }
}

TEST(ParserErrors, ErrorZeroWhenTheTableEndsBeforeANeededLexeme) {
    // Tables without the end of text, cut where a production looks ahead.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"void main { goto", 3}, {"void main { << ", 3}, {"void main { call f (", 3}, {"void main {", 0},
        {"init", 0},
    };
    for (auto [words, at] : cases) {
        Translation t(words, false, false);
        CProgram program;
        BuildLexemes(program, words, false);
        const std::string item = at == 0 ? "S:[0,-2]" : "K:[0,0,0,0,0,-3,0,0]";
        EXPECT_EQ(t.message, kSequence + Line(program, at - 1) + kNotHere + Line(program, at) + kExpected +
                                 kNoProduction + item)
            << words;
    }
}

TEST(ParserErrors, MainFunctionTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"init main ( new ) ;", "\n\rфункцию main не нужно еще раз инициализировать \n\r"_cp},
        {"void main { } void main { }", "\n\rнаедена более чем одна функция main \n\r"_cp},
        {"", "\n\rне найдена функция main \n\r"_cp},
        {"init f ( new ) ;", "\n\rне найдена функция main \n\r"_cp},
    };
    for (auto [words, text] : cases) EXPECT_EQ(Refusal(words), text) << words;
}

TEST(ParserErrors, SemanticErrors) {
    struct Case {
        const char* text;
        const char* words;
        std::int32_t at;
    };
    const Case cases[] = {
        {kUndeclaredVariable, "void main { x = a ; }", 3},
        {kUndeclaredVariable, "void main { new x ; x = a ; }", 8},
        {kUndeclaredVariable, "void main { new x ; { new a ; } x = a ; }", 13},
        // The first argument is looked up when the call is expanded, at "call".
        {kUndeclaredVariable, "init f ( new ) ; void main { new x ; call f ( y ) ; }", 12},
        {kUndeclaredVariable, "init f ( new , new ) ; void main { new x ; call f ( x , y ) ; }", 18},
        {kUndeclaredVariable, "void main { new x ; input x , y ; }", 9},
        {kUndeclaredVariable, "void main { new x ; print x , y ; }", 9},
        {kUndeclaredVariable, "void main { new x ; if ( x > y ) { } }", 10},
        {kUndeclaredVariable, "void main { switch ( y ) { } }", 5},
        {kSecondDeclaration, "init f ( new ) ; init f ( new ) ; void main { }", 9},
        {kSecondDeclaration, "init f ( new ) ; void f ( a ) { } init f ( new ) ; void main { }", 16},
        {kUndeclaredFunction, "init f ( new ) ; void f ( a , b ) { } void main { }", 12},
        {kUndeclaredFunction, "init f ( new ) ; void f ( a ) { } void f ( a ) { } void main { }", 17},
        {kUndeclaredFunction, "void f ( a ) { } void main { }", 4},
        {kUndeclaredFunction, "void main { new x ; call g ( x ) ; }", 10},
        {kUndeclaredFunction, "init g ( new , new ) ; void main { new x ; call g ( x ) ; }", 18},
        {kVariableTwice, "void main { new x ; new x ; }", 6},
        {kVariableTwice, "void main { new x ; { new y ; new y ; } }", 10},
        {kVariableTwice, "init f ( new , new ) ; void f ( a , a ) { } void main { }", 12},
        {kVariableTwice, "void main { new x ; if ( x > x ) { new y ; new y ; } }", 16},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(c.words), Positioned(c.text, c.words, c.at)) << c.words;
}

TEST(ParserErrors, FinalPassErrors) {
    const std::pair<const char*, const char*> cases[] = {
        // goto to a label of another function, forward and backward.
        {"init f ( new ) ; void f ( a ) { << L >> } void main { goto L ; }", kOutsideFunction},
        {"init f ( new ) ; void main { << L >> } void f ( a ) { goto L ; }", kOutsideFunction},
        // goto to a name that labels nothing.
        {"void main { goto L ; }", kOutsideFunction},
        {"void main { new L ; goto L ; }", kOutsideFunction},
        // A function that is declared (and called) but never defined.
        {"init f ( new ) ; void main { new x ; call f ( x ) ; }", kUnknown},
        {"init f ( new ) ; void main { }", kUnknown},
    };
    for (auto [words, text] : cases) EXPECT_EQ(Refusal(words), text) << words;
}

TEST(ParserErrors, ErrorTextsAtTheLastLexeme) {
    Translation t("void main { }");
    ASSERT_TRUE(t.accepted);
    const std::int32_t last = t.program.lexemes.count - 1;
    ASSERT_EQ(t.parser.CurrentLexeme(), last);
    const std::pair<EParseError, const char*> positioned[] = {
        {EParseError::kScopeUnderflow, "\r\nвнутренняя ошибка удоления переменных : \r\n"_cp},
        {EParseError::kUndeclaredVariable, kUndeclaredVariable},
        {EParseError::kFunctionDeclaredTwice, kSecondDeclaration},
        {EParseError::kUndeclaredFunction, kUndeclaredFunction},
        {EParseError::kVariableDeclaredTwice, kVariableTwice},
    };
    for (auto [error, text] : positioned) {
        EXPECT_EQ(Str(t.parser.ErrorText(error)), std::string(text) + Line(t.program, last) + " \r\n\r\n")
            << static_cast<int>(error);
    }
    const std::pair<EParseError, const char*> fixed[] = {
        {EParseError::kGotoOutsideFunction, kOutsideFunction},
        {EParseError::kUndefinedFunction, kUnknown},
        {EParseError::kEmptyStore, " магазин пуст "_cp},
        {EParseError::kLexemesEnd, "не найден конец лексем \\0 \r\n "_cp},
    };
    for (auto [error, text] : fixed) EXPECT_EQ(Str(t.parser.ErrorText(error)), text) << static_cast<int>(error);
}
