// The terminal symbol table: the 43 terminals of the language, indexed by
// code.  Every stage reads this one table.
#pragma once

#include <cstdint>
#include <string_view>

class CText;

// X(name, text), in code order.
#define POLYTRAN_TERMINALS(X)                                                                                \
    X(kSemicolon, ";")                                                                                       \
    X(kGreater, ">")                                                                                         \
    X(kGreaterEqual, ">=")                                                                                   \
    X(kLess, "<")                                                                                            \
    X(kLessEqual, "<=")                                                                                      \
    X(kSameDegree, "<=>")                                                                                    \
    X(kEqual, "==")                                                                                          \
    X(kNotEqual, "!=")                                                                                       \
    X(kPlus, "+")                                                                                            \
    X(kMinus, "-")                                                                                           \
    X(kStar, "*")                                                                                            \
    X(kSlash, "/")                                                                                           \
    X(kPercent, "%")                                                                                         \
    X(kOpenParen, "(")                                                                                       \
    X(kCloseParen, ")")                                                                                      \
    X(kOpenBrace, "{")                                                                                       \
    X(kCloseBrace, "}")                                                                                      \
    X(kGoto, "goto")                                                                                         \
    X(kLabelOpen, "<<")                                                                                      \
    X(kLabelClose, ">>")                                                                                     \
    X(kAssign, "=")                                                                                          \
    X(kWhile, "while")                                                                                       \
    X(kIf, "if")                                                                                             \
    X(kElse, "else")                                                                                         \
    X(kInput, "input")                                                                                       \
    X(kPrint, "print")                                                                                       \
    X(kComma, ",")                                                                                           \
    X(kSwitch, "switch")                                                                                     \
    X(kCase, "case")                                                                                         \
    X(kDefault, "default")                                                                                   \
    X(kColon, ":")                                                                                           \
    X(kBreak, "break")                                                                                       \
    X(kTry, "try")                                                                                           \
    X(kCatch, "catch")                                                                                       \
    X(kThrow, "throw")                                                                                       \
    X(kNew, "new")                                                                                           \
    X(kMain, "main")                                                                                         \
    X(kInit, "init")                                                                                         \
    X(kVoid, "void")                                                                                         \
    X(kCall, "call")                                                                                         \
    X(kReturn, "return")                                                                                     \
    X(kStop, "stop")                                                                                         \
    X(kEndOfText, "")

namespace terminal {

enum Code : std::int32_t {
#define POLYTRAN_TERMINAL_CODE(name, text) name,
    POLYTRAN_TERMINALS(POLYTRAN_TERMINAL_CODE)
#undef POLYTRAN_TERMINAL_CODE
        kCount
};
static_assert(kCount == 43, "the language has 43 terminals");
static_assert(kEndOfText == 42, "the end of text is the last terminal");

// Codes of the lexemes that are not terminals.
inline constexpr std::int32_t kIdentifier = -1;
inline constexpr std::int32_t kConstant = -2;
// No terminal: the condition column of an operation that no condition emits.
inline constexpr std::int32_t kNoCondition = -3;

// The texts of the terminals, by code, for use at compile time.
inline constexpr std::string_view kTexts[kCount] = {
#define POLYTRAN_TERMINAL_TEXT(name, text) text,
    POLYTRAN_TERMINALS(POLYTRAN_TERMINAL_TEXT)
#undef POLYTRAN_TERMINAL_TEXT
};

// Whether some terminal is longer than one character and begins with c.
constexpr bool BeginsLongerTerminal(char c) {
    for (std::string_view text : kTexts) {
        if (text.size() > 1 && text.front() == c) return true;
    }
    return false;
}

// The entry of a code 0 to 42.
const CText& Entry(std::int32_t code);

// First code whose entry equals text (CText equality); -1 when none does.
std::int32_t Find(const CText& text);

} // namespace terminal

// Appends the printed form of a code: the entry in double quotes, "var" or
// "const" in double quotes for -1 and -2, "<don't found>" otherwise.
CText& TerminalText(CText& out, std::int32_t code);
// The same written at out (at most kMaxTerminalText characters); returns the end.
inline constexpr std::int32_t kMaxTerminalText = 16;
char* FormatTerminalText(char* out, std::int32_t code);
