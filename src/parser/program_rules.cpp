// The program level: Z0 (end of text), S (the source program), R (parameters
// of a declaration), R1 (parameters and body of a definition), F (end of the
// parameter block) and R2 (arguments of a call).
#include "foundation/cp1251.h"
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

bool CLexeme_Creator::Z0(std::int32_t lookahead) {
    // Z0 -> (end of text): the parse is complete; the end-of-text lexeme stays current.
    if (lookahead == kEndOfText) return false;
    Fail();
}

// S attributes: a0 main seen, a1 main label.
bool CLexeme_Creator::S(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    switch (lookahead) {
    case kInit: {
        const CLexeme& next = LexemeAhead(1);
        if (next.code == kMain) Fail(EParseError::kMainDeclared);
        const std::int32_t f = next.index;
        // S -> "init" ID "(" R[f 1] ")" ";" S[a0 a1]
        Produce().Match(kInit).Match(kIdentifier).Match(kOpenParen).Expand(Nonterminal::R, {f, 1})
            .Match(kCloseParen).Match(kSemicolon).Expand(Nonterminal::S, {a[0], a[1]});
        return true;
    }
    case kVoid: {
        const CLexeme& third = LexemeAhead(3);
        const CLexeme& next = LexemeAhead(1);
        if (next.code == kMain) {
            const std::int32_t l1 = NewLabel();
            if (a[0] == 1) Fail(EParseError::kSecondMain);
            top_item_->attributes[0] = 1;
            DeclareVariable(-1);
            // S -> {start_function L1} {label a1} "void" "main" "{" O[0 0 0 0 0 L1 0 0] {label L1} {end_function 0} S[1 a1]
            Produce().Emit(FDO_start_function, l1).Emit(FDO_label, a[1]).Match(kVoid).Match(kMain).Match(kOpenBrace)
                .Expand(Nonterminal::O, {0, 0, 0, 0, 0, l1, 0, 0}).Emit(FDO_label, l1).Emit(FDO_end_function, 0)
                .Expand(Nonterminal::S, {1, a[1]});
            return true;
        }
        if (next.code == kIdentifier) {
            const std::int32_t l1 = NewLabel(); // the function's label and return label
            const std::int32_t l2 = NewLabel(); // one below it: the record's start until the final pass
            const std::int32_t f = next.index;
            DeclareVariable(-1);
            DeclareVariable(third.index);
            const std::int32_t d = FindVariable(third.index);
            // S -> {start_function L1} "void" ID "(" ID {CreateVar 0} {read d} R1[f 1 L2 L1] S[a0 a1]
            Produce().Emit(FDO_start_function, l1).Match(kVoid).Match(kIdentifier).Match(kOpenParen)
                .Match(kIdentifier).Emit(FDO_CreateVar, 0).Emit(FDO_read, d)
                .Expand(Nonterminal::R1, {f, 1, l2, l1}).Expand(Nonterminal::S, {a[0], a[1]});
            return true;
        }
        Fail();
    }
    case kStop:
        // S -> "stop" {stop 0}
        Produce().Match(kStop).Emit(FDO_stop, 0);
        return true;
    case kEndOfText:
        // S -> (end of text), once the main function has been seen
        if (a[0] == 0) Fail(EParseError::kNoMain);
        return true;
    default:
        Fail();
    }
}

// R attributes: f the function's name, n the parameters so far.
bool CLexeme_Creator::R(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    if (lookahead != kNew) Fail();
    const CLexeme* next = FindLexemeAhead(1);
    if (next != nullptr && next->code == kComma) {
        // R -> "new" "," R[f n+1]
        Produce().Match(kNew).Match(kComma).Expand(Nonterminal::R, {a[0], Increment(a[1])});
        return true;
    }
    // The declaration is recorded at its last parameter (not at all when the table ends here).
    if (next != nullptr) DeclareFunction(a[0], a[1]);
    // R -> "new"
    Produce().Match(kNew);
    return true;
}

// R1 attributes: f the function's name, n the parameters so far, s the start
// for DefineFunction, r the function's label.
bool CLexeme_Creator::R1(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    switch (lookahead) {
    case kComma: {
        const std::int32_t parameter = LexemeAhead(1).index;
        DeclareVariable(parameter);
        const std::int32_t d = FindVariable(parameter);
        // R1 -> "," ID {CreateVar 0} {read d} R1[f n+1 s r]
        Produce().Match(kComma).Match(kIdentifier).Emit(FDO_CreateVar, 0).Emit(FDO_read, d)
            .Expand(Nonterminal::R1, {a[0], Increment(a[1]), a[2], a[3]});
        return true;
    }
    case kCloseParen:
        DefineFunction(a[0], a[1], a[2]);
        DeclareVariable(-1);
        // R1 -> ")" "{" O[0 0 0 0 0 r 0 0] {label r} {get_result 0} F {end_function 0}
        Produce().Match(kCloseParen).Match(kOpenBrace).Expand(Nonterminal::O, {0, 0, 0, 0, 0, a[3], 0, 0})
            .Emit(FDO_label, a[3]).Emit(FDO_get_result, 0).Expand(Nonterminal::F).Emit(FDO_end_function, 0);
        return true;
    default:
        Fail();
    }
}

bool CLexeme_Creator::F(std::int32_t) {
    const std::int32_t m = CloseBlock(); // the parameter block
    // F -> {DeleteVar m}
    Produce().Emit(FDO_DeleteVar, m);
    return true;
}

// R2 attributes: f the called function's name, n the arguments so far.
bool CLexeme_Creator::R2(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    switch (lookahead) {
    case kComma:
        arguments_.push_back(FindVariable(LexemeAhead(1).index));
        // R2 -> "," ID R2[f n+1]
        Produce().Match(kComma).Match(kIdentifier).Expand(Nonterminal::R2, {a[0], Increment(a[1])});
        return true;
    case kCloseParen: {
        const std::int32_t g = FindFunction(a[0], a[1]);
        // R2 -> ")" {write d_m} ... {write d_1} {call_function g} {read d_m} ... {read d_1}
        Production call = Produce();
        call.Match(kCloseParen);
        for (auto d = arguments_.rbegin(); d != arguments_.rend(); ++d) call.Emit(FDO_write, *d);
        call.Emit(FDO_call_function, g);
        for (auto d = arguments_.rbegin(); d != arguments_.rend(); ++d) call.Emit(FDO_read, *d);
        arguments_.clear();
        return true;
    }
    default:
        Fail();
    }
}
