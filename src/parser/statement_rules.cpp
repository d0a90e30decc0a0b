// The statement nonterminal K.
//
// K carries the statement context a0..a7: try flag, catch label, switch flag,
// break label, declaration count, return label and two unused positions.
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

bool CLexeme_Creator::K(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    switch (lookahead) {
    case kIdentifier: {
        const std::int32_t d = FindVariable(program_->lexemes.items[current_]->index);
        // K -> ID "=" E[0 0 0 0] {read d} ";"
        Produce().Match(kIdentifier).Match(kAssign).Expand(Nonterminal::E, {0, 0, 0, 0}).Emit(FDO_read, d).Match(kSemicolon);
        return true;
    }
    case kSemicolon:
        // K -> ";"
        Produce().Match(kSemicolon);
        return true;
    case kOpenBrace:
        DeclareVariable(-1);
        // K -> "{" O[a0 a1 a2 a3 0 a5 a6 a7]
        Produce().Match(kOpenBrace).Expand(Nonterminal::O, {a[0], a[1], a[2], a[3], 0, a[5], a[6], a[7]});
        return true;
    case kGoto: {
        const std::int32_t k = LexemeAhead(1).index;
        // K -> "goto" ID {jmp_var k} ";"
        Produce().Match(kGoto).Match(kIdentifier).Emit(FDO_jmp_var, k).Match(kSemicolon);
        return true;
    }
    case kLabelOpen: {
        const std::int32_t k = LexemeAhead(1).index;
        // K -> "<<" ID {label k} ">>"
        Produce().Match(kLabelOpen).Match(kIdentifier).Emit(FDO_label, k).Match(kLabelClose);
        return true;
    }
    case kWhile: {
        const std::int32_t l1 = NewLabel();
        const std::int32_t l2 = NewLabel();
        const std::int32_t l3 = NewLabel();
        DeclareVariable(-1);
        // K -> "while" {label L3} "(" T ")" {ij L1} {jmp L2} {label L1} "{" O[a0 a1 a2 a3 0 a5 a6 a7] {jmp L3} {label L2}
        Produce().Match(kWhile).Emit(FDO_label, l3).Match(kOpenParen).Expand(Nonterminal::T).Match(kCloseParen)
            .Emit(FDO_ij, l1).Emit(FDO_jmp, l2).Emit(FDO_label, l1)
            .Match(kOpenBrace).Expand(Nonterminal::O, {a[0], a[1], a[2], a[3], 0, a[5], a[6], a[7]})
            .Emit(FDO_jmp, l3).Emit(FDO_label, l2);
        return true;
    }
    case kIf: {
        const std::int32_t l1 = NewLabel();
        const std::int32_t l2 = NewLabel();
        DeclareVariable(-1);
        // K -> "if" "(" T ")" {ij L1} {jmp L2} {label L1} "{" O2[a0 a1 a2 a3 0 a5 a6 a7 L2]
        Produce().Match(kIf).Match(kOpenParen).Expand(Nonterminal::T).Match(kCloseParen)
            .Emit(FDO_ij, l1).Emit(FDO_jmp, l2).Emit(FDO_label, l1)
            .Match(kOpenBrace).Expand(Nonterminal::O2, {a[0], a[1], a[2], a[3], 0, a[5], a[6], a[7], l2});
        return true;
    }
    case kInput:
        // K -> "input" V1 ";"
        Produce().Match(kInput).Expand(Nonterminal::V1).Match(kSemicolon);
        return true;
    case kPrint:
        // K -> "print" V2[0 0 0 0] ";"
        Produce().Match(kPrint).Expand(Nonterminal::V2, {0, 0, 0, 0}).Match(kSemicolon);
        return true;
    case kSwitch: {
        const std::int32_t l1 = NewLabel(); // end
        const std::int32_t l2 = NewLabel(); // first test
        const std::int32_t l3 = NewLabel(); // default
        // The hidden variable lives in a block of its own, which the "}" of the body closes.
        DeclareVariable(-1);
        const std::int32_t v = NewLocalVariable();
        DeclareVariable(v);
        const std::int32_t d = FindVariable(v);
        // K -> "switch" "(" {CreateVar 0} E[0 0 0 0] ")" "{" {read d} {jmp L2} C[a0 a1 a2 a3 a4 a5 a6 a7 L1 v L2 L3]
        Produce().Match(kSwitch).Match(kOpenParen).Emit(FDO_CreateVar, 0).Expand(Nonterminal::E, {0, 0, 0, 0})
            .Match(kCloseParen).Match(kOpenBrace).Emit(FDO_read, d).Emit(FDO_jmp, l2)
            .Expand(Nonterminal::C, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], l1, v, l2, l3});
        return true;
    }
    case kBreak:
        if (a[2] != 1) Fail();
        // K -> "break" {jmp_var a3} ";"   (leaving blocks deletes their variables)
        Produce().Match(kBreak).Emit(FDO_jmp_var, a[3]).Match(kSemicolon);
        return true;
    case kTry: {
        const std::int32_t l1 = NewLabel();
        const std::int32_t l2 = NewLabel();
        DeclareVariable(-1);
        // K -> "try" "{" O[1 L1 a2 a3 0 a5 a6 a7] {jmp L2} {label L1} "catch" O3[a0 a1 a2 a3 a4 a5 a6 a7] {label L2}
        Produce().Match(kTry).Match(kOpenBrace).Expand(Nonterminal::O, {1, l1, a[2], a[3], 0, a[5], a[6], a[7]})
            .Emit(FDO_jmp, l2).Emit(FDO_label, l1)
            .Match(kCatch).Expand(Nonterminal::O3, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]}).Emit(FDO_label, l2);
        return true;
    }
    case kThrow:
        if (a[0] != 1) Fail();
        // K -> "throw" {jmp_var a1} ";"
        Produce().Match(kThrow).Emit(FDO_jmp_var, a[1]).Match(kSemicolon);
        return true;
    case kCall: {
        LexemeAhead(3);
        const std::int32_t f = LexemeAhead(1).index;
        arguments_.push_back(FindVariable(LexemeAhead(3).index));
        // K -> "call" ID "(" ID R2[f 1] ";"
        Produce().Match(kCall).Match(kIdentifier).Match(kOpenParen).Match(kIdentifier)
            .Expand(Nonterminal::R2, {f, 1}).Match(kSemicolon);
        return true;
    }
    case kReturn:
        // K -> {jmp_var a5} "return" ";"
        Produce().Emit(FDO_jmp_var, a[5]).Match(kReturn).Match(kSemicolon);
        return true;
    case kStop:
        // K -> "stop" {stop 0}
        Produce().Match(kStop).Emit(FDO_stop, 0);
        return true;
    default:
        Fail();
    }
}
