// Expressions: E (an expression), N (an operand position), P (an operand) and
// P2 (the ")" of a parenthesised operand), and the tail after an operand.
//
// They carry the pending operators (parser/attributes.h): m negations, r a
// "%", md a "*" (1) or "/" (2), ad a "+" (1) or "-" (2).  There is no nonterminal
// per precedence level: the tail after each operand emits the waiting
// operators that the next operator releases.
#include <iterator>

#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;
using parser::PendingOperators;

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

// Which of a family's rows of an operand the lexeme after it chooses: the
// operators in the order of their table, then "," and any other lexeme.
std::size_t TailOf(const CLexeme* next) {
    constexpr std::size_t kOperators = std::size(kBinaryOperators);
    if (next == nullptr) return kOperators + 1;
    if (const BinaryOperator* op = BinaryOperatorOf(next->code)) {
        return static_cast<std::size_t>(op - kBinaryOperators);
    }
    return next->code == kComma ? kOperators : kOperators + 1;
}

} // namespace

// An expression and its twin in a print list follow the same productions;
// they differ in the nonterminals they continue with, in the tail and in
// the rows of the table of productions.
const CLexeme_Creator::ExpressionFamily CLexeme_Creator::kExpression{
    Nonterminal::E,
    Nonterminal::N,
    Nonterminal::P,
    Nonterminal::P2,
    false,
    EProduction::kNegation,
    EProduction::kOperand,
    EProduction::kParenthesis,
    EProduction::kPosition,
    {EProduction::kConstantThenPlus, EProduction::kConstantThenMinus, EProduction::kConstantThenTimes,
     EProduction::kConstantThenDivide, EProduction::kConstantThenRemainder, EProduction::kConstantLast,
     EProduction::kConstantLast},
    {EProduction::kVariableThenPlus, EProduction::kVariableThenMinus, EProduction::kVariableThenTimes,
     EProduction::kVariableThenDivide, EProduction::kVariableThenRemainder, EProduction::kVariableLast,
     EProduction::kVariableLast},
    {EProduction::kCloseThenPlus, EProduction::kCloseThenMinus, EProduction::kCloseThenTimes,
     EProduction::kCloseThenDivide, EProduction::kCloseThenRemainder, EProduction::kCloseLast,
     EProduction::kCloseLast},
};
const CLexeme_Creator::ExpressionFamily CLexeme_Creator::kPrintList{
    Nonterminal::V2,
    Nonterminal::V2N,
    Nonterminal::V2P,
    Nonterminal::V2P2,
    true,
    EProduction::kPrintNegation,
    EProduction::kPrintOperand,
    EProduction::kPrintParenthesis,
    EProduction::kPrintPosition,
    {EProduction::kPrintConstantThenPlus, EProduction::kPrintConstantThenMinus,
     EProduction::kPrintConstantThenTimes, EProduction::kPrintConstantThenDivide,
     EProduction::kPrintConstantThenRemainder, EProduction::kPrintConstantThenComma,
     EProduction::kPrintConstantLast},
    {EProduction::kPrintVariableThenPlus, EProduction::kPrintVariableThenMinus,
     EProduction::kPrintVariableThenTimes, EProduction::kPrintVariableThenDivide,
     EProduction::kPrintVariableThenRemainder, EProduction::kPrintVariableThenComma,
     EProduction::kPrintVariableLast},
    {EProduction::kPrintCloseThenPlus, EProduction::kPrintCloseThenMinus, EProduction::kPrintCloseThenTimes,
     EProduction::kPrintCloseThenDivide, EProduction::kPrintCloseThenRemainder,
     EProduction::kPrintCloseThenComma, EProduction::kPrintCloseLast},
};

bool CLexeme_Creator::E(std::int32_t lookahead) { return ExpressionStart(lookahead, kExpression); }
bool CLexeme_Creator::N(std::int32_t lookahead) { return OperandPosition(lookahead, kExpression); }
bool CLexeme_Creator::P(std::int32_t lookahead) { return Operand(lookahead, kExpression); }
bool CLexeme_Creator::P2(std::int32_t lookahead) { return CloseParenthesis(lookahead, kExpression); }

bool CLexeme_Creator::ExpressionStart(std::int32_t lookahead, const ExpressionFamily& family) {
    const std::int32_t negations = Top<PendingOperators>().negations;
    if (lookahead == kMinus) {
        Produce(family.negation)
            .Match(kMinus)
            .Expand(family.start, PendingOperators{parser::Increment(negations), 0, 0, 0});
    } else {
        Produce(family.no_negation).Expand(family.position, PendingOperators{negations, 0, 0, 0});
    }
    return true;
}

bool CLexeme_Creator::OperandPosition(std::int32_t lookahead, const ExpressionFamily& family) {
    const PendingOperators pending = Top<PendingOperators>();
    if (lookahead == kOpenParen) {
        // The parenthesised expression is an ordinary one in both families.
        Produce(family.parenthesis)
            .Match(kOpenParen)
            .Expand(Nonterminal::E, {0, 0, 0, 0})
            .Expand(family.close, pending);
    } else {
        Produce(family.no_parenthesis).Expand(family.operand, pending);
    }
    return true;
}

bool CLexeme_Creator::Operand(std::int32_t lookahead, const ExpressionFamily& family) {
    const std::int32_t negations = Top<PendingOperators>().negations;
    const std::int32_t index = program_->lexemes[current_]->index;
    static_assert(std::size(kBinaryOperators) + 2 == ExpressionFamily::kTails, "an operand's rows");
    const std::size_t tail = TailOf(FindLexemeAhead(1));
    switch (lookahead) {
    case kConstant: {
        Production operand = Produce(family.constant[tail]);
        operand.Match(kConstant).Emit(FDO_writeConst, index);
        for (std::int32_t k = negations; k > 0; --k) operand.Emit(FDO_unarMinus);
        OperandTail(operand, family);
        return true;
    }
    case kIdentifier: {
        const std::int32_t d = FindVariable(index);
        Production operand = Produce(family.variable[tail]);
        operand.Match(kIdentifier).Emit(FDO_write, d);
        for (std::int32_t k = negations; k > 0; --k) operand.Emit(FDO_unarMinus);
        OperandTail(operand, family);
        return true;
    }
    default:
        Fail();
    }
}

bool CLexeme_Creator::CloseParenthesis(std::int32_t lookahead, const ExpressionFamily& family) {
    if (lookahead != kCloseParen) Fail();
    Production close = Produce(family.closing[TailOf(FindLexemeAhead(1))]);
    close.Match(kCloseParen);
    for (std::int32_t k = Top<PendingOperators>().negations; k > 0; --k) close.Emit(FDO_unarMinus);
    OperandTail(close, family);
    return true;
}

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

// Processed after the operand's own items: the waiting operators that the
// next lexeme releases, then the next operator and a new operand position;
// any other lexeme ends the expression, and in a print list prints it, with
// "," going on to the next one.  With no lexeme after the operand (a table
// without its end) the expression ends as at any other lexeme.
void CLexeme_Creator::OperandTail(Production& tail, const ExpressionFamily& family) {
    const CLexeme* next = FindLexemeAhead(1);
    if (next != nullptr) {
        if (const BinaryOperator* op = BinaryOperatorOf(next->code)) {
            EmitWaiting(tail, op->level);
            tail.Match(op->terminal).Expand(family.position, After(*op, Top<PendingOperators>()));
            return;
        }
    }
    EmitWaiting(tail, 1);
    if (!family.printed) return;
    tail.Emit(FDO_output, 0);
    if (next != nullptr && next->code == kComma) tail.Match(kComma).Expand(family.start, {0, 0, 0, 0});
}
