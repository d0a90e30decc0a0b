// Expressions: E (an expression), N (an operand position), P (an operand) and
// P2 (the ")" of a parenthesised operand), and the tail after an operand.
//
// They carry the pending operators (parser/attributes.h): m negations, r a
// "%", md a "*" (1) or "/" (2), ad a "+" (1) or "-" (2).  There is no nonterminal
// per precedence level: the tail after each operand emits the waiting
// operators that the next operator releases.
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;
using parser::PendingOperators;

// An expression and its twin in a print list follow the same productions;
// they differ in the nonterminals they continue with and in the tail.
const CLexeme_Creator::ExpressionFamily CLexeme_Creator::kExpression{
    Nonterminal::E, Nonterminal::N, Nonterminal::P, Nonterminal::P2, false, &CLexeme_Creator::ExpressionTail};
const CLexeme_Creator::ExpressionFamily CLexeme_Creator::kPrintList{Nonterminal::V2,
                                                                    Nonterminal::V2N,
                                                                    Nonterminal::V2P,
                                                                    Nonterminal::V2P2,
                                                                    true,
                                                                    &CLexeme_Creator::PrintTail};

// E -> "-" E[m+1 0 0 0] | N[m 0 0 0]
bool CLexeme_Creator::E(std::int32_t lookahead) { return ExpressionStart(lookahead, kExpression); }
// N -> "(" E[0 0 0 0] P2[m r md ad] | P[m r md ad]
bool CLexeme_Creator::N(std::int32_t lookahead) { return OperandPosition(lookahead, kExpression); }
// P -> CONST {writeConst k} {unarMinus}xm tail | ID {write d} {unarMinus}xm tail
bool CLexeme_Creator::P(std::int32_t lookahead) { return Operand(lookahead, kExpression); }
// P2 -> ")" {unarMinus}xm tail
bool CLexeme_Creator::P2(std::int32_t lookahead) { return CloseParenthesis(lookahead, kExpression); }

bool CLexeme_Creator::ExpressionStart(std::int32_t lookahead, const ExpressionFamily& family) {
    const std::int32_t negations = Top<PendingOperators>().negations;
    if (lookahead == kMinus) {
        Produce().Match(kMinus).Expand(family.start, PendingOperators{parser::Increment(negations), 0, 0, 0});
    } else {
        Produce().Expand(family.position, PendingOperators{negations, 0, 0, 0});
    }
    return true;
}

bool CLexeme_Creator::OperandPosition(std::int32_t lookahead, const ExpressionFamily& family) {
    const PendingOperators pending = Top<PendingOperators>();
    if (lookahead == kOpenParen) {
        // The parenthesised expression is an ordinary one in both families.
        Produce().Match(kOpenParen).Expand(Nonterminal::E, {0, 0, 0, 0}).Expand(family.close, pending);
    } else {
        Produce().Expand(family.operand, pending);
    }
    return true;
}

bool CLexeme_Creator::Operand(std::int32_t lookahead, const ExpressionFamily& family) {
    const std::int32_t negations = Top<PendingOperators>().negations;
    const std::int32_t index = program_->lexemes[current_]->index;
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
    for (std::int32_t k = negations; k > 0; --k) operand.Emit(FDO_unarMinus);
    (this->*family.tail)();
    return true;
}

bool CLexeme_Creator::CloseParenthesis(std::int32_t lookahead, const ExpressionFamily& family) {
    if (lookahead != kCloseParen) Fail();
    Production close = Produce();
    close.Match(kCloseParen);
    for (std::int32_t k = Top<PendingOperators>().negations; k > 0; --k) close.Emit(FDO_unarMinus);
    (this->*family.tail)();
    return true;
}

namespace {

// The binary operators by their precedence level: 1 "+" "-", 2 "*" "/", 3 "%";
// code is the value that marks the operator waiting in its pending attribute.
struct BinaryOperator {
    std::int32_t terminal;
    std::int32_t level;
    std::int32_t code;
};

constexpr BinaryOperator kBinaryOperators[] = {
    {kPlus, 1, 1}, {kMinus, 1, 2}, {kStar, 2, 1}, {kSlash, 2, 2}, {kPercent, 3, 1},
};

const BinaryOperator* BinaryOperatorOf(std::int32_t code) {
    for (const BinaryOperator& op : kBinaryOperators) {
        if (op.terminal == code) return &op;
    }
    return nullptr;
}

// The pending operators after op: the groups op released are empty, op waits
// in its own, and the looser groups still wait.
PendingOperators After(const BinaryOperator& op, const PendingOperators& pending) {
    PendingOperators next{0, 0, pending.multiplicative, pending.additive};
    if (op.level == 3) next.remainder = op.code;
    if (op.level <= 2) next.multiplicative = op.level == 2 ? op.code : 0;
    if (op.level == 1) next.additive = op.code;
    return next;
}

} // namespace

// W%: "%"; W*: then "*" or "/"; W: then "+" or "-" (level 3, 2 and 1).
void CLexeme_Creator::EmitWaiting(Production& production, std::int32_t level) const {
    const PendingOperators pending = Top<PendingOperators>();
    if (pending.remainder == 1) production.Emit(FDO_remainder);
    if (level > 2) return;
    if (pending.multiplicative == 1) production.Emit(FDO_multiply);
    if (pending.multiplicative == 2) production.Emit(FDO_divide);
    if (level > 1) return;
    if (pending.additive == 1) production.Emit(FDO_plus);
    if (pending.additive == 2) production.Emit(FDO_minus);
}

void CLexeme_Creator::ExpressionTail() { OperandTail(kExpression); }

// Processed after the operand's own items: the waiting operators that the
// next lexeme releases, then the next operator and a new operand position:
//   "+" W N[0 0 0 1]    "-" W N[0 0 0 2]    "*" W* N[0 0 1 ad]    "/" W* N[0 0 2 ad]    "%" W% N[0 1 md ad]
// Any other lexeme ends the expression: W, and in a print list {output 0},
// then "," V2[0 0 0 0] when a comma follows.
void CLexeme_Creator::OperandTail(const ExpressionFamily& family) {
    const CLexeme* next = FindLexemeAhead(1);
    if (next == nullptr) return;
    Production tail = Produce();
    if (const BinaryOperator* op = BinaryOperatorOf(next->code)) {
        EmitWaiting(tail, op->level);
        tail.Match(op->terminal).Expand(family.position, After(*op, Top<PendingOperators>()));
        return;
    }
    EmitWaiting(tail, 1);
    if (!family.printed) return;
    tail.Emit(FDO_output, 0);
    if (next->code == kComma) tail.Match(kComma).Expand(family.start, {0, 0, 0, 0});
}
