// The switch body: C (before default) and C1 (after it).
//
// They carry the statement context a0..a7 of the list around the switch,
// a8 the end label, a9 the hidden switch variable, a10 the next-test label
// and a11 the default label.  The switch statement opened a block for the
// hidden variable; the body's "}" closes it.
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

// C/C1 -> {jmp X} {label a10} "case" CONST {writeConst k} {write d} {unequal 0} {ij Y} {label X} ":" C/C1[a0 ... a9 Y a11]
void CLexeme_Creator::CaseEntry(Nonterminal continuation) {
    const Attributes a = TopAttributes();
    const std::int32_t x = NewLabel(); // the case body
    const std::int32_t y = NewLabel(); // the next test
    const std::int32_t d = FindVariable(a[9]);
    const std::int32_t k = LexemeAhead(1).index;
    Produce().Emit(FDO_jmp, x).Emit(FDO_label, a[10]).Match(kCase).Match(kConstant)
        .Emit(FDO_writeConst, k).Emit(FDO_write, d).Emit(FDO_unequal, 0).Emit(FDO_ij, y).Emit(FDO_label, x)
        .Match(kColon).Expand(continuation, a.With(10, y));
}

bool CLexeme_Creator::C(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    switch (lookahead) {
    case kCase:
        CaseEntry(Nonterminal::C);
        return true;
    case kDefault:
        // C -> {label a11} "default" ":" C1[a0 ... a11]
        Produce().Emit(FDO_label, a[11]).Match(kDefault).Match(kColon).Expand(Nonterminal::C1, a);
        return true;
    case kCloseBrace: {
        const std::int32_t n = CloseBlock(); // the hidden variable's block
        // C -> {label a11} {label a10} {label a8} {DeleteVar n} "}"
        Produce().Emit(FDO_label, a[11]).Emit(FDO_label, a[10]).Emit(FDO_label, a[8]).Emit(FDO_DeleteVar, n)
            .Match(kCloseBrace);
        return true;
    }
    default:
        // C -> K[a0 a1 1 a8 a4 a5 a6 a7] C[a0 ... a11]
        Produce().Expand(Nonterminal::K, {a[0], a[1], 1, a[8], a[4], a[5], a[6], a[7]}).Expand(Nonterminal::C, a);
        return true;
    }
}

bool CLexeme_Creator::C1(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    switch (lookahead) {
    case kCase:
        CaseEntry(Nonterminal::C1);
        return true;
    case kCloseBrace: {
        const std::int32_t n = CloseBlock(); // the hidden variable's block
        // C1 -> {jmp a8} {label a10} {jmp a11} {label a8} {DeleteVar n} "}"
        Produce().Emit(FDO_jmp, a[8]).Emit(FDO_label, a[10]).Emit(FDO_jmp, a[11]).Emit(FDO_label, a[8])
            .Emit(FDO_DeleteVar, n).Match(kCloseBrace);
        return true;
    }
    default:
        // C1 -> K[a0 a1 1 a8 a4 a5 a6 a7] C1[a0 ... a11]
        Produce().Expand(Nonterminal::K, {a[0], a[1], 1, a[8], a[4], a[5], a[6], a[7]}).Expand(Nonterminal::C1, a);
        return true;
    }
}
