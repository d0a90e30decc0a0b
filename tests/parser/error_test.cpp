// The messages with which the parser refuses a program, byte for byte.
#include "foundation/cp1251.h"
#include "parser/error_texts.h"
#include "parser_support.h"

using namespace parser_test;

namespace {

const std::string kSequence = "неверная последовательность лексем, после лексемы \r\n"_cp;
const std::string kNotHere = "недолжна идти лексема : \r\n"_cp;
const std::string kExpected = "скорей всего должна идти : \r\n"_cp;
// Stands before the name of a nonterminal for which no production fits. An awaited terminal is
// quoted right after kExpected without this text.
const std::string kNoProduction = "нет вариантов, не верно обработан нетерминал :\n "_cp;

// Error 0: the lexeme before, the lexeme that does not fit (each a line of
// the lexeme dump, "" for none), then what was expected.
std::string Error0(const std::string& before, const std::string& at, const std::string& expectation) {
    // An empty before still leaves its line break, which is what the message holds when the error
    // is at the first lexeme.
    return kSequence + before + "\r\n" + kNotHere + at + "\r\n" + kExpected + expectation;
}

// Errors 1 to 5: the text, then the lines of the lexeme at which the error is
// found and of the one after it.
std::string Positioned(const char* text, const std::string& at, const std::string& next) {
    // The line between the two lexemes holds a single blank, and the closing line break stays even
    // when next is empty.
    return std::string(text) + at + "\r\n \r\n" + next + "\r\n";
}

} // namespace

using namespace parser_texts;

TEST(ParserErrors, ErrorZeroAtTheFirstLexemeHasABareLineBreak) {
    // A dump line holds the lexeme's text, its code, its table index and its positions. Terminals
    // show "is-1= -1" because they have no table entry.
    EXPECT_EQ(Refusal("; void main { }"), kSequence + "\r\n" + kNotHere +
                                              ";\t0 \tis-1= -1\tot: 0 to: 1 line: 0\r\n" + kExpected +
                                              kNoProduction + "S:[0,-2]");
}

TEST(ParserErrors, ErrorZeroForAMismatchedTerminal) {
    // Here the parser awaits one particular terminal, so the expectation is that terminal in
    // quotes and no nonterminal is named.
    EXPECT_EQ(Refusal("void main ;"), kSequence + "main\t36 \tis-1= -1\tot: 5 to: 9 line: 0\r\n" + kNotHere +
                                          ";\t0 \tis-1= -1\tot: 10 to: 11 line: 0\r\n" + kExpected + "\"{\"");
}

TEST(ParserErrors, ErrorZeroCases) {
    struct Case {
        const char* words;
        // Identifier lines show the entry number after "var", counted by first appearance over the
        // whole table. In the case "init f ( new ) ; void f ( a ; { }" f is entry 0, so a is
        // printed as "var  = 1".
        const char* before; // the lexeme lines
        const char* at;
        // Either a quoted terminal or the dump of a nonterminal; the loop below tells them apart
        // by the first character.
        const char* expectation;
    };
    // The two forms show how far a production got. "if ( a )" fails in T2, which needs a
    // comparison sign after the first operand; in "a > a > a" the comparison is already complete,
    // so only the terminal ")" is awaited. The error is not always at the odd word: "void ( a ) {
    // }" is refused at void, because its production is chosen by looking ahead. A loop does not
    // make break legal, so break inside while fails with the same K as directly in main.
    const Case cases[] = {
        {"void main { break ; }", "{\t15 \tis-1= -1\tot: 10 to: 11 line: 0",
         "break\t31 \tis-1= -1\tot: 12 to: 17 line: 0", "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { new a ; while ( a > a ) { break ; } }", "{\t15 \tis-1= -1\tot: 36 to: 37 line: 0",
         "break\t31 \tis-1= -1\tot: 38 to: 43 line: 0", "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { throw ; }", "{\t15 \tis-1= -1\tot: 10 to: 11 line: 0",
         "throw\t34 \tis-1= -1\tot: 12 to: 17 line: 0", "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { try { } catch { throw ; } }", "{\t15 \tis-1= -1\tot: 26 to: 27 line: 0",
         "throw\t34 \tis-1= -1\tot: 28 to: 33 line: 0", "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { new a ; switch ( a ) { default : default : } }",
         ":\t30 \tis-1= -1\tot: 43 to: 44 line: 0", "default\t29 \tis-1= -1\tot: 45 to: 52 line: 0",
         "K:[0,0,1,-4,1,-3,0,0]"},
        {"void main { new a ; switch ( a ) { new x ; } }", "{\t15 \tis-1= -1\tot: 33 to: 34 line: 0",
         "new\t35 \tis-1= -1\tot: 35 to: 38 line: 0", "K:[0,0,1,-4,1,-3,0,0]"},
        {"void main { new a ; switch ( a ) { case a : } }", "case\t28 \tis-1= -1\tot: 35 to: 39 line: 0",
         "a\t-1 \tvar  = 0\tot: 40 to: 41 line: 0", "\"const\""},
        {"void main { new a ; a = a * - a ; }", "*\t10 \tis-1= -1\tot: 26 to: 27 line: 0",
         "-\t9 \tis-1= -1\tot: 28 to: 29 line: 0", "P:[0,0,1,0]"},
        {"void main { new a ; a = ( a ; }", "a\t-1 \tvar  = 0\tot: 26 to: 27 line: 0",
         ";\t0 \tis-1= -1\tot: 28 to: 29 line: 0", "P2:[0,0,0,0]"},
        {"void main { new a ; if ( a ) { } }", "a\t-1 \tvar  = 0\tot: 25 to: 26 line: 0",
         ")\t14 \tis-1= -1\tot: 27 to: 28 line: 0", "T2:[]"},
        {"void main { new a ; if ( a > a > a ) { } }", "a\t-1 \tvar  = 0\tot: 29 to: 30 line: 0",
         ">\t1 \tis-1= -1\tot: 31 to: 32 line: 0", "\")\""},
        {"void main { new a ; input a , ; }", ",\t26 \tis-1= -1\tot: 28 to: 29 line: 0",
         ";\t0 \tis-1= -1\tot: 30 to: 31 line: 0", "V1:[]"},
        {"void main { new a ; input [1x^0] ; }", "input\t24 \tis-1= -1\tot: 20 to: 25 line: 0",
         "[1x^0]\t-2 \tconst = 0 = [1 x^0]\tot: 26 to: 32 line: 0", "V1:[]"},
        {"void main { new a ; print ; }", "print\t25 \tis-1= -1\tot: 20 to: 25 line: 0",
         ";\t0 \tis-1= -1\tot: 26 to: 27 line: 0", "V2P:[0,0,0,0]"},
        {"void main { new a ; print ( a , a ) ; }", "a\t-1 \tvar  = 0\tot: 28 to: 29 line: 0",
         ",\t26 \tis-1= -1\tot: 30 to: 31 line: 0", "V2P2:[0,0,0,0]"},
        {"void main { new a ; a = a a ; }", "a\t-1 \tvar  = 0\tot: 24 to: 25 line: 0",
         "a\t-1 \tvar  = 0\tot: 26 to: 27 line: 0", "\";\""},
        {"void main { else }", "{\t15 \tis-1= -1\tot: 10 to: 11 line: 0",
         "else\t23 \tis-1= -1\tot: 12 to: 16 line: 0", "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { new a ; while ( a > a ) { } else { } }", "}\t16 \tis-1= -1\tot: 38 to: 39 line: 0",
         "else\t23 \tis-1= -1\tot: 40 to: 44 line: 0", "K:[0,0,0,0,1,-3,0,0]"},
        {"init f ( new ) ; void main { new x ; call f ( ) ; }", "(\t13 \tis-1= -1\tot: 44 to: 45 line: 0",
         ")\t14 \tis-1= -1\tot: 46 to: 47 line: 0", "\"var\""},
        {"stop stop", "stop\t41 \tis-1= -1\tot: 0 to: 4 line: 0", "stop\t41 \tis-1= -1\tot: 5 to: 9 line: 0",
         "Z0:[]"},
        {"void main { } stop ;", "stop\t41 \tis-1= -1\tot: 14 to: 18 line: 0",
         ";\t0 \tis-1= -1\tot: 19 to: 20 line: 0", "Z0:[]"},
        {"void ( a ) { }", "", "void\t38 \tis-1= -1\tot: 0 to: 4 line: 0", "S:[0,-2]"},
        {"init f ( ) ;", "(\t13 \tis-1= -1\tot: 7 to: 8 line: 0", ")\t14 \tis-1= -1\tot: 9 to: 10 line: 0",
         "R:[0,1]"},
        {"init f ( new ) ; void f ( ) { }", "(\t13 \tis-1= -1\tot: 24 to: 25 line: 0",
         ")\t14 \tis-1= -1\tot: 26 to: 27 line: 0", "\"var\""},
        {"init f ( new ) ; void f ( a ; { }", "a\t-1 \tvar  = 1\tot: 26 to: 27 line: 0",
         ";\t0 \tis-1= -1\tot: 28 to: 29 line: 0", "R1:[0,1,-4,-3]"},
        {"init f ( new ) ; void main { new x ; call f ( x ; }", "x\t-1 \tvar  = 1\tot: 46 to: 47 line: 0",
         ";\t0 \tis-1= -1\tot: 48 to: 49 line: 0", "R2:[0,1]"},
        {"main", "", "main\t36 \tis-1= -1\tot: 0 to: 4 line: 0", "S:[0,-2]"},
    };
    for (const Case& c : cases) {
        std::string expectation = c.expectation;
        // Only nonterminals get the introducing text. The expectation "const" with its quotes
        // stays as it is, while P:[0,0,1,0] has kNoProduction put before it. front() needs a text
        // that is not empty, which each case provides.
        if (expectation.front() != '"') expectation = kNoProduction + expectation;
        EXPECT_EQ(Refusal(c.words), Error0(c.before, c.at, expectation)) << c.words;
    }
}

TEST(ParserErrors, ErrorZeroWhenTheTableEndsBeforeANeededLexeme) {
    // Tables without the end of text, cut where a production looks ahead.
    struct Case {
        const char* words;
        const char* before;
        const char* at;
        const char* item;
    };
    // When the lexemes needed for the choice run out, the error is placed where the production
    // would have begun. "void main {" is refused at void with nothing before it; with goto behind
    // it, the same beginning gets past S and the failure moves to goto, whose own production lacks
    // its following lexemes.
    const Case cases[] = {
        {"void main { goto", "{\t15 \tis-1= -1\tot: 10 to: 11 line: 0",
         "goto\t17 \tis-1= -1\tot: 12 to: 16 line: 0", "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { << ", "{\t15 \tis-1= -1\tot: 10 to: 11 line: 0",
         "<<\t18 \tis-1= -1\tot: 12 to: 14 line: 0", "K:[0,0,0,0,0,-3,0,0]"},
        {"void main { call f (", "{\t15 \tis-1= -1\tot: 10 to: 11 line: 0",
         "call\t39 \tis-1= -1\tot: 12 to: 16 line: 0", "K:[0,0,0,0,0,-3,0,0]"},
        {"void main {", "", "void\t38 \tis-1= -1\tot: 0 to: 4 line: 0", "S:[0,-2]"},
        {"init", "", "init\t37 \tis-1= -1\tot: 0 to: 4 line: 0", "S:[0,-2]"},
    };
    for (const Case& c : cases) {
        // Refusal appends the end of text to each table, so the parser is run directly here with
        // that lexeme left out.
        Translation t(c.words, false);
        EXPECT_EQ(t.message, Error0(c.before, c.at, kNoProduction + std::string(c.item))) << c.words;
    }
}

TEST(ParserErrors, MainFunctionTexts) {
    // These messages carry no lexeme lines, and they begin and end with \n\r where the texts in
    // parser_texts use \r\n. In the last case f is declared but not defined as well, yet the
    // missing main is what gets reported. An empty text still has its end-of-text lexeme and is
    // refused for the same reason.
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
        // The lexeme at which the parser stands when the check fails, which need not be the
        // culprit. For "call f ( y )" with y undeclared it is call, at 37 to 41, and next is f;
        // for an undeclared second argument it is the comma, and next is the argument itself.
        const char* at; // the lexeme lines
        const char* next;
    };
    // A function is matched by name and number of parameters together, so "void f ( a , b )" after
    // "init f ( new )" counts as undeclared, as does a call with too few arguments. Both are
    // reported at ")", where the number is complete. A second body for f gives the same error,
    // whereas a second init gives kSecondDeclaration, even after the body. Variables end with
    // their block: a declared in an inner block is unknown behind its "}".
    const Case cases[] = {
        {kUndeclaredVariable, "void main { x = a ; }", "x\t-1 \tvar  = 0\tot: 12 to: 13 line: 0",
         "=\t20 \tis-1= -1\tot: 14 to: 15 line: 0"},
        {kUndeclaredVariable, "void main { new x ; x = a ; }", "a\t-1 \tvar  = 1\tot: 24 to: 25 line: 0",
         ";\t0 \tis-1= -1\tot: 26 to: 27 line: 0"},
        {kUndeclaredVariable, "void main { new x ; { new a ; } x = a ; }",
         "a\t-1 \tvar  = 1\tot: 36 to: 37 line: 0", ";\t0 \tis-1= -1\tot: 38 to: 39 line: 0"},
        {kUndeclaredVariable, "init f ( new ) ; void main { new x ; call f ( y ) ; }",
         "call\t39 \tis-1= -1\tot: 37 to: 41 line: 0", "f\t-1 \tvar  = 0\tot: 42 to: 43 line: 0"},
        {kUndeclaredVariable, "init f ( new , new ) ; void main { new x ; call f ( x , y ) ; }",
         ",\t26 \tis-1= -1\tot: 54 to: 55 line: 0", "y\t-1 \tvar  = 2\tot: 56 to: 57 line: 0"},
        {kUndeclaredVariable, "void main { new x ; input x , y ; }",
         "y\t-1 \tvar  = 1\tot: 30 to: 31 line: 0", ";\t0 \tis-1= -1\tot: 32 to: 33 line: 0"},
        {kUndeclaredVariable, "void main { new x ; print x , y ; }",
         "y\t-1 \tvar  = 1\tot: 30 to: 31 line: 0", ";\t0 \tis-1= -1\tot: 32 to: 33 line: 0"},
        {kUndeclaredVariable, "void main { new x ; if ( x > y ) { } }",
         "y\t-1 \tvar  = 1\tot: 29 to: 30 line: 0", ")\t14 \tis-1= -1\tot: 31 to: 32 line: 0"},
        {kUndeclaredVariable, "void main { switch ( y ) { } }", "y\t-1 \tvar  = 0\tot: 21 to: 22 line: 0",
         ")\t14 \tis-1= -1\tot: 23 to: 24 line: 0"},
        {kSecondDeclaration, "init f ( new ) ; init f ( new ) ; void main { }",
         "new\t35 \tis-1= -1\tot: 26 to: 29 line: 0", ")\t14 \tis-1= -1\tot: 30 to: 31 line: 0"},
        {kSecondDeclaration, "init f ( new ) ; void f ( a ) { } init f ( new ) ; void main { }",
         "new\t35 \tis-1= -1\tot: 43 to: 46 line: 0", ")\t14 \tis-1= -1\tot: 47 to: 48 line: 0"},
        {kUndeclaredFunction, "init f ( new ) ; void f ( a , b ) { } void main { }",
         ")\t14 \tis-1= -1\tot: 32 to: 33 line: 0", "{\t15 \tis-1= -1\tot: 34 to: 35 line: 0"},
        {kUndeclaredFunction, "init f ( new ) ; void f ( a ) { } void f ( a ) { } void main { }",
         ")\t14 \tis-1= -1\tot: 45 to: 46 line: 0", "{\t15 \tis-1= -1\tot: 47 to: 48 line: 0"},
        {kUndeclaredFunction, "void f ( a ) { } void main { }", ")\t14 \tis-1= -1\tot: 11 to: 12 line: 0",
         "{\t15 \tis-1= -1\tot: 13 to: 14 line: 0"},
        {kUndeclaredFunction, "void main { new x ; call g ( x ) ; }",
         ")\t14 \tis-1= -1\tot: 31 to: 32 line: 0", ";\t0 \tis-1= -1\tot: 33 to: 34 line: 0"},
        {kUndeclaredFunction, "init g ( new , new ) ; void main { new x ; call g ( x ) ; }",
         ")\t14 \tis-1= -1\tot: 54 to: 55 line: 0", ";\t0 \tis-1= -1\tot: 56 to: 57 line: 0"},
        {kVariableTwice, "void main { new x ; new x ; }", "new\t35 \tis-1= -1\tot: 20 to: 23 line: 0",
         "x\t-1 \tvar  = 0\tot: 24 to: 25 line: 0"},
        {kVariableTwice, "void main { new x ; { new y ; new y ; } }",
         "new\t35 \tis-1= -1\tot: 30 to: 33 line: 0", "y\t-1 \tvar  = 1\tot: 34 to: 35 line: 0"},
        {kVariableTwice, "init f ( new , new ) ; void f ( a , a ) { } void main { }",
         ",\t26 \tis-1= -1\tot: 34 to: 35 line: 0", "a\t-1 \tvar  = 1\tot: 36 to: 37 line: 0"},
        {kVariableTwice, "void main { new x ; if ( x > x ) { new y ; new y ; } }",
         "new\t35 \tis-1= -1\tot: 43 to: 46 line: 0", "y\t-1 \tvar  = 1\tot: 47 to: 48 line: 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(c.words), Positioned(c.text, c.at, c.next)) << c.words;
}

TEST(ParserErrors, FinalPassErrors) {
    // A goto may stand before its label, so a missing target cannot be judged at the goto itself.
    // These errors are therefore bare texts with no lexeme lines. A variable of the same name is
    // no label, and a declared function without a body is refused even when nothing calls it.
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
    // The table holds void, main, {, } and the end of text, so the last index is 4. The texts
    // below describe whatever lexeme the parser stopped at, which makes this a precondition for
    // them.
    ASSERT_EQ(t.parser.CurrentLexeme(), 4); // the end of text
    // The end of text has no characters of its own, so its line starts with the tab; it begins and
    // ends at 13, just behind the "}".
    const char* const at = "\t42 \tis-1= -1\tot: 13 to: 13 line: 0";
    // ErrorText is asked directly, which also reaches texts that no program in these tests
    // provokes, such as kScopeUnderflow.
    const std::pair<EParseError, const char*> positioned[] = {
        {EParseError::kScopeUnderflow, "\r\nвнутренняя ошибка удоления переменных : \r\n"_cp},
        {EParseError::kUndeclaredVariable, kUndeclaredVariable},
        {EParseError::kFunctionDeclaredTwice, kSecondDeclaration},
        {EParseError::kUndeclaredFunction, kUndeclaredFunction},
        {EParseError::kVariableDeclaredTwice, kVariableTwice},
    };
    for (auto [error, text] : positioned) {
        // No lexeme follows the last one, so the second line must come out empty.
        EXPECT_EQ(Str(t.parser.ErrorText(error)), Positioned(text, at, "")) << static_cast<int>(error);
    }
    // These do not depend on the current lexeme. In the last text \\0 is a backslash and the digit
    // zero, two ordinary characters; a real zero byte would end the expected string there.
    const std::pair<EParseError, const char*> fixed[] = {
        {EParseError::kGotoOutsideFunction, kOutsideFunction},
        {EParseError::kUndefinedFunction, kUnknown},
        {EParseError::kEmptyStore, " магазин пуст "_cp},
        {EParseError::kLexemesEnd, "не найден конец лексем \\0 \r\n "_cp},
    };
    for (auto [error, text] : fixed)
        EXPECT_EQ(Str(t.parser.ErrorText(error)), text) << static_cast<int>(error);
}

// What the page tells besides the message: the error's number and, where the
// store's top was a terminal, the terminal it awaited.
TEST(ParserErrors, FailedErrorAndExpectedTerminal) {
    struct Case {
        const char* words;
        std::int32_t error;
        // -100 lies outside the terminal codes used here. -1 could not mean "none", because it is
        // the code of an identifier, which the third case expects.
        std::int32_t expected; // -100: none
    };
    // Error 0 brings a terminal only when one was awaited: new takes a single name, so "," meets
    // an expected ";", and else must be followed by "{", so "else if" fails. With break the parser
    // was at the nonterminal K, which several lexemes could begin, and nothing is named. Errors 2,
    // 5 and 6 concern meaning rather than order and name none either; -1 is the number after an
    // accepted program.
    const Case cases[] = {
        {"void main { new a , b ; }", 0, terminal::kSemicolon},
        {"void main { new a ; if ( a > a ) { } else if ( a > a ) { } }", 0, terminal::kOpenBrace},
        {"void main { new [1x^0] ; }", 0, terminal::kIdentifier},
        {"void main { break ; }", 0, -100},
        {"void main { x = [1x^0] ; }", 2, -100},
        {"void main { new a ; new a ; }", 5, -100},
        {"void main { goto nowhere ; }", 6, -100},
        {"void main { }", -1, -100},
    };
    for (const Case& c : cases) {
        // The parser is questioned after its run, so the whole Translation is kept instead of only
        // the message that Refusal returns.
        Translation t(c.words);
        EXPECT_EQ(t.parser.FailedError(), c.error) << c.words;
        EXPECT_EQ(t.parser.ExpectedTerminal().value_or(-100), c.expected) << c.words;
    }
}
