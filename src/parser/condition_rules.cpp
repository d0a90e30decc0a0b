// Conditions (T, T2), input lists (V1) and print lists (V2, V2N, V2P, V2P2,
// the twins of E, N, P and P2 that print each listed expression).
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

bool CLexeme_Creator::T(std::int32_t) {
    // T -> E[0 0 0 0] T2
    Produce().Expand(Nonterminal::E, {0, 0, 0, 0}).Expand(Nonterminal::T2);
    return true;
}

bool CLexeme_Creator::T2(std::int32_t lookahead) {
    // The operation table says which comparison each condition terminal emits.
    Operation comparison = FDO_more;
    if (!operation::ComparisonOf(lookahead, comparison)) Fail();
    // T2 -> operator E[0 0 0 0] {comparison 0}
    Produce().Match(lookahead).Expand(Nonterminal::E, {0, 0, 0, 0}).Emit(comparison, 0);
    return true;
}

bool CLexeme_Creator::V1(std::int32_t lookahead) {
    if (lookahead != kIdentifier) Fail();
    const std::int32_t d = FindVariable(program_->lexemes[current_]->index);
    const CLexeme* next = FindLexemeAhead(1);
    // V1 -> ID {input 0} {read d} ["," V1 when the next lexeme is ","]
    Production list = Produce();
    list.Match(kIdentifier).Emit(FDO_input, 0).Emit(FDO_read, d);
    if (next != nullptr && next->code == kComma) list.Match(kComma).Expand(Nonterminal::V1);
    return true;
}

// V2 -> "-" V2[m+1 0 0 0] | V2N[m 0 0 0]
bool CLexeme_Creator::V2(std::int32_t lookahead) { return ExpressionStart(lookahead, kPrintList); }
// V2N -> "(" E[0 0 0 0] V2P2[m r md ad] | V2P[m r md ad]
bool CLexeme_Creator::V2N(std::int32_t lookahead) { return OperandPosition(lookahead, kPrintList); }
// V2P -> CONST {writeConst k} {unarMinus}xm print-tail | ID {write d} {unarMinus}xm print-tail
bool CLexeme_Creator::V2P(std::int32_t lookahead) { return Operand(lookahead, kPrintList); }
// V2P2 -> ")" {unarMinus}xm print-tail
bool CLexeme_Creator::V2P2(std::int32_t lookahead) { return CloseParenthesis(lookahead, kPrintList); }

// The twin of ExpressionTail: an expression of the list that ends is printed,
// and "," starts the next one.
void CLexeme_Creator::PrintTail() { OperandTail(kPrintList); }
