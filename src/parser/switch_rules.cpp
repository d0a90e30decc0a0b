// The switch body: C (before default) and C1 (after it).
//
// They carry the switch body's attributes (parser/attributes.h): the
// statement context of the list around the switch, the end label, the hidden
// switch variable, the next-test label and the default label.  The switch
// statement opened a block for the hidden variable; the body's "}" closes it.
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;
using parser::SwitchBody;

void CLexeme_Creator::CaseEntry(EProduction production, Nonterminal continuation) {
    SwitchBody body = Top<SwitchBody>();
    const std::int32_t x = NewLabel(); // the case body
    const std::int32_t y = NewLabel(); // the next test
    const std::int32_t d = FindVariable(body.variable);
    const std::int32_t k = LexemeAhead(1).index;
    const std::int32_t test = body.next_test;
    body.next_test = y;
    Produce(production)
        .Emit(FDO_jmp, x)
        .Emit(FDO_label, test)
        .Match(kCase)
        .Match(kConstant)
        .Emit(FDO_writeConst, k)
        .Emit(FDO_write, d)
        .Emit(FDO_unequal, 0)
        .Emit(FDO_ij, y)
        .Emit(FDO_label, x)
        .Match(kColon)
        .Expand(continuation, body);
}

bool CLexeme_Creator::C(std::int32_t lookahead) {
    const SwitchBody body = Top<SwitchBody>();
    switch (lookahead) {
    case kCase:
        CaseEntry(EProduction::kCase, Nonterminal::C);
        return true;
    case kDefault:
        Produce(EProduction::kDefault)
            .Emit(FDO_label, body.default_label)
            .Match(kDefault)
            .Match(kColon)
            .Expand(Nonterminal::C1, body);
        return true;
    case kCloseBrace: {
        const std::int32_t n = CloseBlock(); // the hidden variable's block
        Produce(EProduction::kSwitchEnd)
            .Emit(FDO_label, body.default_label)
            .Emit(FDO_label, body.next_test)
            .Emit(FDO_label, body.end_label)
            .Emit(FDO_DeleteVar, n)
            .Match(kCloseBrace);
        return true;
    }
    default:
        Produce(EProduction::kCaseStatement)
            .Expand(Nonterminal::K, body.Statement())
            .Expand(Nonterminal::C, body);
        return true;
    }
}

bool CLexeme_Creator::C1(std::int32_t lookahead) {
    const SwitchBody body = Top<SwitchBody>();
    switch (lookahead) {
    case kCase:
        CaseEntry(EProduction::kCaseAfterDefault, Nonterminal::C1);
        return true;
    case kCloseBrace: {
        const std::int32_t n = CloseBlock(); // the hidden variable's block
        Produce(EProduction::kSwitchEndAfterDefault)
            .Emit(FDO_jmp, body.end_label)
            .Emit(FDO_label, body.next_test)
            .Emit(FDO_jmp, body.default_label)
            .Emit(FDO_label, body.end_label)
            .Emit(FDO_DeleteVar, n)
            .Match(kCloseBrace);
        return true;
    }
    default:
        Produce(EProduction::kStatementAfterDefault)
            .Expand(Nonterminal::K, body.Statement())
            .Expand(Nonterminal::C1, body);
        return true;
    }
}
