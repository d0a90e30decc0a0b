// Statement lists and blocks: O (a block's list), O2 (the list of an if
// block, whose "}" decides on else) and O3 (a block with its own scope).
//
// They carry the statement context (O2 also the false label).  A block is
// opened where the production holding its "{" is expanded and closed when its
// "}" is the lookahead, before the "}" is matched.
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;
using parser::IfList;

void CLexeme_Creator::ProduceDeclaration(EProduction production, Nonterminal next,
                                         const Attributes& attributes) {
    DeclareVariable(LexemeAhead(1).index);
    Produce(production)
        .Match(kNew)
        .Match(kIdentifier)
        .Emit(FDO_CreateVar, 0)
        .Match(kSemicolon)
        .Expand(next, attributes);
}

bool CLexeme_Creator::O(std::int32_t lookahead) {
    const StatementContext context = Top<StatementContext>();
    switch (lookahead) {
    case kCloseBrace: {
        const std::int32_t n = CloseBlock();
        Produce(EProduction::kBlockEnd).Emit(FDO_DeleteVar, n).Match(kCloseBrace);
        return true;
    }
    case kNew:
        ProduceDeclaration(EProduction::kDeclaration, Nonterminal::O, context.Declared().List());
        return true;
    default:
        Produce(EProduction::kStatement).Expand(Nonterminal::K, context).Expand(Nonterminal::O, context);
        return true;
    }
}

bool CLexeme_Creator::O2(std::int32_t lookahead) {
    const IfList list = Top<IfList>();
    switch (lookahead) {
    case kCloseBrace:
        CloseIfBlock(list);
        return true;
    case kNew:
        ProduceDeclaration(EProduction::kIfDeclaration, Nonterminal::O2,
                           IfList{list.context.Declared(), list.false_label}.List());
        return true;
    default:
        Produce(EProduction::kIfStatement).Expand(Nonterminal::K, list.context).Expand(Nonterminal::O2, list);
        return true;
    }
}

// The "}" of an if block, followed by an else block or not.
void CLexeme_Creator::CloseIfBlock(const IfList& list) {
    if (LexemeAhead(1).code != kElse) {
        const std::int32_t n = CloseBlock();
        Produce(EProduction::kIfBlockEnd)
            .Emit(FDO_DeleteVar, n)
            .Match(kCloseBrace)
            .Emit(FDO_label, list.false_label);
        return;
    }
    const std::int32_t l = NewLabel();
    const std::int32_t n = CloseBlock(); // the if block
    DeclareVariable(-1);                 // the else block
    Produce(EProduction::kIfBlockElse)
        .Emit(FDO_DeleteVar, n)
        .Match(kCloseBrace)
        .Emit(FDO_jmp, l)
        .Emit(FDO_label, list.false_label)
        .Match(kElse)
        .Match(kOpenBrace)
        .Expand(Nonterminal::O, list.context.InNewBlock())
        .Emit(FDO_label, l);
}

bool CLexeme_Creator::O3(std::int32_t) {
    const StatementContext context = Top<StatementContext>();
    DeclareVariable(-1);
    Produce(EProduction::kCatchBlock).Match(kOpenBrace).Expand(Nonterminal::O, context.InNewBlock());
    return true;
}
