// Expressions: E (an expression), N (an operand position), P (an operand) and
// P2 (the ")" of a parenthesised operand), and the tail after an operand.
//
// They carry four attributes: m pending negations, r pending "%", md pending
// "*" (1) or "/" (2), ad pending "+" (1) or "-" (2).  There is no nonterminal
// per precedence level: the tail after each operand emits the waiting
// operators that the next operator releases.
#include "lexer/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

bool CLexeme_Creator::E(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    if (lookahead == kMinus) {
        // E -> "-" E[m+1 0 0 0]
        Produce().Match(kMinus).Expand(Nonterminal::E, {Increment(a[0]), 0, 0, 0});
    } else {
        // E -> N[m 0 0 0]
        Produce().Expand(Nonterminal::N, {a[0], 0, 0, 0});
    }
    return true;
}

bool CLexeme_Creator::N(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    if (lookahead == kOpenParen) {
        // N -> "(" E[0 0 0 0] P2[m r md ad]
        Produce().Match(kOpenParen).Expand(Nonterminal::E, {0, 0, 0, 0}).Expand(Nonterminal::P2, a);
    } else {
        // N -> P[m r md ad]
        Produce().Expand(Nonterminal::P, a);
    }
    return true;
}

bool CLexeme_Creator::P(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    const std::int32_t index = program_->lexemes.items[current_]->index;
    Production operand = Produce();
    switch (lookahead) {
    case kConstant:
        // P -> CONST {writeConst k} {unarMinus}xm tail
        operand.Match(kConstant).Emit(FDO_writeConst, index);
        break;
    case kIdentifier:
        // P -> ID {write d} {unarMinus}xm tail
        operand.Match(kIdentifier).Emit(FDO_write, FindVariable(index));
        break;
    default:
        Fail(0);
    }
    for (std::int32_t k = a[0]; k > 0; --k) operand.Emit(FDO_unarMinus);
    ExpressionTail();
    return true;
}

bool CLexeme_Creator::P2(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    if (lookahead != kCloseParen) Fail(0);
    // P2 -> ")" {unarMinus}xm tail
    Production close = Produce();
    close.Match(kCloseParen);
    for (std::int32_t k = a[0]; k > 0; --k) close.Emit(FDO_unarMinus);
    ExpressionTail();
    return true;
}

void CLexeme_Creator::EmitWaitingRemainder(Production& production) const {
    if (TopAttributes()[1] == 1) production.Emit(FDO_remainder);
}

void CLexeme_Creator::EmitWaitingMultiplicative(Production& production) const {
    const std::int32_t md = TopAttributes()[2];
    if (md == 1) production.Emit(FDO_multiply);
    if (md == 2) production.Emit(FDO_divide);
}

void CLexeme_Creator::EmitWaitingAdditive(Production& production) const {
    const std::int32_t ad = TopAttributes()[3];
    if (ad == 1) production.Emit(FDO_plus);
    if (ad == 2) production.Emit(FDO_minus);
}

// Processed after the operand's own items: the waiting operators that the
// next lexeme releases (W: all three groups, W*: "%" and "*" "/", W%: "%"),
// then the next operator and a new operand position.
void CLexeme_Creator::ExpressionTail() {
    const CLexeme* next = FindLexemeAhead(1);
    if (next == nullptr) return;
    const Attributes a = TopAttributes();
    Production tail = Produce();
    switch (next->code) {
    case kPlus:
        // W "+" N[0 0 0 1]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        tail.Match(kPlus).Expand(Nonterminal::N, {0, 0, 0, 1});
        break;
    case kMinus:
        // W "-" N[0 0 0 2]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        tail.Match(kMinus).Expand(Nonterminal::N, {0, 0, 0, 2});
        break;
    case kStar:
        // W* "*" N[0 0 1 ad]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail);
        tail.Match(kStar).Expand(Nonterminal::N, {0, 0, 1, a[3]});
        break;
    case kSlash:
        // W* "/" N[0 0 2 ad]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail);
        tail.Match(kSlash).Expand(Nonterminal::N, {0, 0, 2, a[3]});
        break;
    case kPercent:
        // W% "%" N[0 1 md ad]
        EmitWaitingRemainder(tail);
        tail.Match(kPercent).Expand(Nonterminal::N, {0, 1, a[2], a[3]});
        break;
    default:
        // W: the expression ends before the next lexeme
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        break;
    }
}
