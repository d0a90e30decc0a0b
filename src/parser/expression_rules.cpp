// Expressions: E (an expression), N (an operand position), P (an operand) and
// P2 (the ")" of a parenthesised operand), and the tail after an operand.
//
// They carry four attributes: m pending negations, r pending "%", md pending
// "*" (1) or "/" (2), ad pending "+" (1) or "-" (2).  There is no nonterminal
// per precedence level: the tail after each operand emits the waiting
// operators that the next operator releases.
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

// An expression and its twin in a print list follow the same productions;
// they differ in the nonterminals they continue with and in the tail.
const CLexeme_Creator::ExpressionFamily CLexeme_Creator::kExpression{Nonterminal::E, Nonterminal::N, Nonterminal::P,
                                                                    Nonterminal::P2, false, &CLexeme_Creator::ExpressionTail};
const CLexeme_Creator::ExpressionFamily CLexeme_Creator::kPrintList{Nonterminal::V2, Nonterminal::V2N, Nonterminal::V2P,
                                                                   Nonterminal::V2P2, true, &CLexeme_Creator::PrintTail};

// E -> "-" E[m+1 0 0 0] | N[m 0 0 0]
bool CLexeme_Creator::E(std::int32_t lookahead) { return ExpressionStart(lookahead, kExpression); }
// N -> "(" E[0 0 0 0] P2[m r md ad] | P[m r md ad]
bool CLexeme_Creator::N(std::int32_t lookahead) { return OperandPosition(lookahead, kExpression); }
// P -> CONST {writeConst k} {unarMinus}xm tail | ID {write d} {unarMinus}xm tail
bool CLexeme_Creator::P(std::int32_t lookahead) { return Operand(lookahead, kExpression); }
// P2 -> ")" {unarMinus}xm tail
bool CLexeme_Creator::P2(std::int32_t lookahead) { return CloseParenthesis(lookahead, kExpression); }

bool CLexeme_Creator::ExpressionStart(std::int32_t lookahead, const ExpressionFamily& family) {
    const Attributes a = TopAttributes();
    if (lookahead == kMinus) {
        Produce().Match(kMinus).Expand(family.start, {Increment(a[0]), 0, 0, 0});
    } else {
        Produce().Expand(family.position, {a[0], 0, 0, 0});
    }
    return true;
}

bool CLexeme_Creator::OperandPosition(std::int32_t lookahead, const ExpressionFamily& family) {
    const Attributes a = TopAttributes();
    if (lookahead == kOpenParen) {
        // The parenthesised expression is an ordinary one in both families.
        Produce().Match(kOpenParen).Expand(Nonterminal::E, {0, 0, 0, 0}).Expand(family.close, a);
    } else {
        Produce().Expand(family.operand, a);
    }
    return true;
}

bool CLexeme_Creator::Operand(std::int32_t lookahead, const ExpressionFamily& family) {
    const Attributes a = TopAttributes();
    const std::int32_t index = program_->lexemes.items[current_]->index;
    Production operand = Produce();
    switch (lookahead) {
    case kConstant:
        operand.Match(kConstant).Emit(FDO_writeConst, index);
        break;
    case kIdentifier:
        operand.Match(kIdentifier).Emit(FDO_write, FindVariable(index));
        break;
    default:
        Fail();
    }
    for (std::int32_t k = a[0]; k > 0; --k) operand.Emit(FDO_unarMinus);
    (this->*family.tail)();
    return true;
}

bool CLexeme_Creator::CloseParenthesis(std::int32_t lookahead, const ExpressionFamily& family) {
    const Attributes a = TopAttributes();
    if (lookahead != kCloseParen) Fail();
    Production close = Produce();
    close.Match(kCloseParen);
    for (std::int32_t k = a[0]; k > 0; --k) close.Emit(FDO_unarMinus);
    (this->*family.tail)();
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

void CLexeme_Creator::ExpressionTail() { OperandTail(kExpression); }

// Processed after the operand's own items: the waiting operators that the
// next lexeme releases (W: all three groups, W*: "%" and "*" "/", W%: "%"),
// then the next operator and a new operand position.  In a print list an
// expression that ends is printed, and "," starts the next one.
void CLexeme_Creator::OperandTail(const ExpressionFamily& family) {
    const CLexeme* next = FindLexemeAhead(1);
    if (next == nullptr) return;
    const Attributes a = TopAttributes();
    Production tail = Produce();
    switch (next->code) {
    case kPlus:
        // W "+" N[0 0 0 1]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        tail.Match(kPlus).Expand(family.position, {0, 0, 0, 1});
        break;
    case kMinus:
        // W "-" N[0 0 0 2]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        tail.Match(kMinus).Expand(family.position, {0, 0, 0, 2});
        break;
    case kStar:
        // W* "*" N[0 0 1 ad]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail);
        tail.Match(kStar).Expand(family.position, {0, 0, 1, a[3]});
        break;
    case kSlash:
        // W* "/" N[0 0 2 ad]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail);
        tail.Match(kSlash).Expand(family.position, {0, 0, 2, a[3]});
        break;
    case kPercent:
        // W% "%" N[0 1 md ad]
        EmitWaitingRemainder(tail);
        tail.Match(kPercent).Expand(family.position, {0, 1, a[2], a[3]});
        break;
    default:
        // W, and in a print list {output 0}, then "," V2[0 0 0 0] when a comma follows
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        if (family.printed) {
            tail.Emit(FDO_output, 0);
            if (next->code == kComma) tail.Match(kComma).Expand(family.start, {0, 0, 0, 0});
        }
        break;
    }
}
