// Conditions (T, T2), input lists (V1) and print lists (V2, V2N, V2P, V2P2,
// the twins of E, N, P and P2 that print each listed expression).
#include "lexer/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

bool CLexeme_Creator::T(std::int32_t) {
    // T -> E[0 0 0 0] T2
    Produce().Expand(Nonterminal::E, {0, 0, 0, 0}).Expand(Nonterminal::T2);
    return true;
}

bool CLexeme_Creator::T2(std::int32_t lookahead) {
    Operation comparison = FDO_more;
    switch (lookahead) {
    case kGreater: comparison = FDO_more; break;
    case kGreaterEqual: comparison = FDO_moreIs; break;
    case kLess: comparison = FDO_less; break;
    case kLessEqual: comparison = FDO_lessIs; break;
    case kSameDegree: comparison = FDO_is; break;
    case kEqual: comparison = FDO_equal; break;
    case kNotEqual: comparison = FDO_unequal; break;
    default: Fail(0);
    }
    // T2 -> operator E[0 0 0 0] {comparison 0}
    Produce().Match(lookahead).Expand(Nonterminal::E, {0, 0, 0, 0}).Emit(comparison, 0);
    return true;
}

bool CLexeme_Creator::V1(std::int32_t lookahead) {
    if (lookahead != kIdentifier) Fail(0);
    const std::int32_t d = FindVariable(program_->lexemes.items[current_]->index);
    const CLexeme* next = FindLexemeAhead(1);
    // V1 -> ID {input 0} {read d} ["," V1 when the next lexeme is ","]
    Production list = Produce();
    list.Match(kIdentifier).Emit(FDO_input, 0).Emit(FDO_read, d);
    if (next != nullptr && next->code == kComma) list.Match(kComma).Expand(Nonterminal::V1);
    return true;
}

bool CLexeme_Creator::V2(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    if (lookahead == kMinus) {
        // V2 -> "-" V2[m+1 0 0 0]
        Produce().Match(kMinus).Expand(Nonterminal::V2, {Increment(a[0]), 0, 0, 0});
    } else {
        // V2 -> V2N[m 0 0 0]
        Produce().Expand(Nonterminal::V2N, {a[0], 0, 0, 0});
    }
    return true;
}

bool CLexeme_Creator::V2N(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    if (lookahead == kOpenParen) {
        // V2N -> "(" E[0 0 0 0] V2P2[m r md ad]
        Produce().Match(kOpenParen).Expand(Nonterminal::E, {0, 0, 0, 0}).Expand(Nonterminal::V2P2, a);
    } else {
        // V2N -> V2P[m r md ad]
        Produce().Expand(Nonterminal::V2P, a);
    }
    return true;
}

bool CLexeme_Creator::V2P(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    const std::int32_t index = program_->lexemes.items[current_]->index;
    Production operand = Produce();
    switch (lookahead) {
    case kConstant:
        // V2P -> CONST {writeConst k} {unarMinus}xm print-tail
        operand.Match(kConstant).Emit(FDO_writeConst, index);
        break;
    case kIdentifier:
        // V2P -> ID {write d} {unarMinus}xm print-tail
        operand.Match(kIdentifier).Emit(FDO_write, FindVariable(index));
        break;
    default:
        Fail(0);
    }
    for (std::int32_t k = a[0]; k > 0; --k) operand.Emit(FDO_unarMinus);
    PrintTail();
    return true;
}

bool CLexeme_Creator::V2P2(std::int32_t lookahead) {
    const Attributes a = TopAttributes();
    if (lookahead != kCloseParen) Fail(0);
    // V2P2 -> ")" {unarMinus}xm print-tail
    Production close = Produce();
    close.Match(kCloseParen);
    for (std::int32_t k = a[0]; k > 0; --k) close.Emit(FDO_unarMinus);
    PrintTail();
    return true;
}

// The twin of ExpressionTail: an expression of the list that ends is printed,
// and "," starts the next one.
void CLexeme_Creator::PrintTail() {
    const CLexeme* next = FindLexemeAhead(1);
    if (next == nullptr) return;
    const Attributes a = TopAttributes();
    Production tail = Produce();
    switch (next->code) {
    case kPlus:
        // W "+" V2N[0 0 0 1]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        tail.Match(kPlus).Expand(Nonterminal::V2N, {0, 0, 0, 1});
        break;
    case kMinus:
        // W "-" V2N[0 0 0 2]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        tail.Match(kMinus).Expand(Nonterminal::V2N, {0, 0, 0, 2});
        break;
    case kStar:
        // W* "*" V2N[0 0 1 ad]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail);
        tail.Match(kStar).Expand(Nonterminal::V2N, {0, 0, 1, a[3]});
        break;
    case kSlash:
        // W* "/" V2N[0 0 2 ad]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail);
        tail.Match(kSlash).Expand(Nonterminal::V2N, {0, 0, 2, a[3]});
        break;
    case kPercent:
        // W% "%" V2N[0 1 md ad]
        EmitWaitingRemainder(tail);
        tail.Match(kPercent).Expand(Nonterminal::V2N, {0, 1, a[2], a[3]});
        break;
    case kComma:
        // W {output 0} "," V2[0 0 0 0]
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        tail.Emit(FDO_output, 0).Match(kComma).Expand(Nonterminal::V2, {0, 0, 0, 0});
        break;
    default:
        // W {output 0}
        EmitWaitingRemainder(tail); EmitWaitingMultiplicative(tail); EmitWaitingAdditive(tail);
        tail.Emit(FDO_output, 0);
        break;
    }
}
