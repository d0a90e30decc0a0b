// Conditions (T, T2), input lists (V1) and print lists (V2, V2N, V2P, V2P2,
// the twins of E, N, P and P2 that print each listed expression).
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

namespace {

// The row of each comparison; the operation table says what each one emits.
struct ComparisonRow {
    std::int32_t terminal;
    EProduction production;
};
// Supplies just the production for a comparison. T2 searches it by terminal, so a comparison known
// to the operation table but without a row here still fails.
constexpr ComparisonRow kComparisonRows[] = {
    {kGreater, EProduction::kGreater},
    {kGreaterEqual, EProduction::kGreaterEqual},
    {kLess, EProduction::kLess},
    {kLessEqual, EProduction::kLessEqual},
    {kSameDegree, EProduction::kSameDegree},
    {kEqual, EProduction::kEqual},
    {kNotEqual, EProduction::kNotEqual},
};

} // namespace

bool CLexeme_Creator::T(std::int32_t) {
    // E's tail ends at a lexeme that is no binary operator, which leaves the comparison as T2's
    // lookahead.
    Produce(EProduction::kCondition).Expand(Nonterminal::E, {0, 0, 0, 0}).Expand(Nonterminal::T2);
    return true;
}

bool CLexeme_Creator::T2(std::int32_t lookahead) {
    Operation comparison = FDO_more;
    if (!operation::ComparisonOf(lookahead, comparison)) Fail();
    for (const ComparisonRow& row : kComparisonRows) {
        if (row.terminal != lookahead) continue;
        // The comparison is emitted behind the second E, so both operands come first: "a + 1 > b"
        // gives a, 1, plus, b, then the comparison.
        Produce(row.production).Match(lookahead).Expand(Nonterminal::E, {0, 0, 0, 0}).Emit(comparison, 0);
        return true;
    }
    Fail();
}

bool CLexeme_Creator::V1(std::int32_t lookahead) {
    if (lookahead != kIdentifier) Fail();
    const std::int32_t d = FindVariable(program_->lexemes[current_]->index);
    const CLexeme* next = FindLexemeAhead(1);
    // The lexeme after the identifier picks the row, and a missing one ends the list. In "a, b"
    // the comma brings V1 back for b; a comma without an identifier behind it fails there.
    if (next != nullptr && next->code == kComma) {
        Produce(EProduction::kInputList)
            .Match(kIdentifier)
            .Emit(FDO_input, 0)
            .Emit(FDO_read, d)
            .Match(kComma)
            .Expand(Nonterminal::V1);
    } else {
        Produce(EProduction::kInputLast).Match(kIdentifier).Emit(FDO_input, 0).Emit(FDO_read, d);
    }
    return true;
}

// With kPrintList, OperandTail emits an output where each listed expression ends, and a comma
// restarts at V2.
bool CLexeme_Creator::V2(std::int32_t lookahead) { return ExpressionStart(lookahead, kPrintList); }
bool CLexeme_Creator::V2N(std::int32_t lookahead) { return OperandPosition(lookahead, kPrintList); }
bool CLexeme_Creator::V2P(std::int32_t lookahead) { return Operand(lookahead, kPrintList); }
// The inside of the parentheses was expanded as E, so it prints nothing itself; a comma in there
// ends E and fails here.
bool CLexeme_Creator::V2P2(std::int32_t lookahead) { return CloseParenthesis(lookahead, kPrintList); }
