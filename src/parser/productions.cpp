/*
 * Keeps the translation grammar as constant data and turns parser items into readable text. A
 * production's number is its index in the table, so finding a row takes no search, and a check at
 * compile time holds the table to the order of the enumeration. The attribute names take a second
 * path: a nonterminal selects the named view its items are read through, and the dump of an item
 * pairs those names with the item's values by position. Nothing here changes after compilation;
 * the one thing written to is the text that the caller passes in.
 */
#include "parser/productions.h"

#include "foundation/text.h"
#include "parser/attributes.h"

namespace {

// A row's place is its key, so a new production needs its enumerator and its row at the same
// position. In the selectors, "other" is relative to the nonterminal's remaining rows and
// "otherwise" to those with the same current lexeme: P on ID followed by "*" is
// kVariableThenTimes, followed by ")" it is kVariableLast. Some labels tie rows together. kIf
// jumps to L2 and passes it to O2 as a8, and both kIfBlockEnd and kIfBlockElse place {label a8},
// so the jump has its target with or without an else. kCase likewise passes Y on as a10, which the
// next case places.
constexpr CProduction_Row kProductions[] = {
    {EProduction::kStart, Nonterminal::kCount, "the start of every parse", "start -> {jmp L} S[0 L] Z0"},
    {EProduction::kEndOfText, Nonterminal::Z0, "end of text", "Z0 -> ε"},
    {EProduction::kAssignment, Nonterminal::K, "ID", "K -> ID \"=\" E[0 0 0 0] {read d} \";\""},
    {EProduction::kEmptyStatement, Nonterminal::K, "\";\"", "K -> \";\""},
    {EProduction::kBlock, Nonterminal::K, "\"{\"", "K -> \"{\" O[a0 a1 a2 a3 0 a5 a6 a7]"},
    {EProduction::kGoto, Nonterminal::K, "\"goto\"", "K -> \"goto\" ID {jmp_var k} \";\""},
    {EProduction::kLabel, Nonterminal::K, "\"<<\"", "K -> \"<<\" ID {label k} \">>\""},
    {EProduction::kWhile, Nonterminal::K, "\"while\"",
     "K -> \"while\" {label L3} \"(\" T \")\" {ij L1} {jmp L2} {label L1} \"{\" O[a0 a1 a2 a3 0 a5 a6 a7] "
     "{jmp L3} {label L2}"},
    {EProduction::kIf, Nonterminal::K, "\"if\"",
     "K -> \"if\" \"(\" T \")\" {ij L1} {jmp L2} {label L1} \"{\" O2[a0 a1 a2 a3 0 a5 a6 a7 L2]"},
    {EProduction::kInput, Nonterminal::K, "\"input\"", "K -> \"input\" V1 \";\""},
    {EProduction::kPrint, Nonterminal::K, "\"print\"", "K -> \"print\" V2[0 0 0 0] \";\""},
    {EProduction::kSwitch, Nonterminal::K, "\"switch\"",
     "K -> \"switch\" \"(\" {CreateVar 0} E[0 0 0 0] \")\" \"{\" {read d} {jmp L2} C[a0 a1 a2 a3 a4 a5 a6 a7 "
     "L1 v L2 L3]"},
    {EProduction::kBreak, Nonterminal::K, "\"break\"", "K -> \"break\" {jmp_var a3} \";\""},
    {EProduction::kTry, Nonterminal::K, "\"try\"",
     "K -> \"try\" \"{\" O[1 L1 a2 a3 0 a5 a6 a7] {jmp L2} {label L1} \"catch\" O3[a0 a1 a2 a3 a4 a5 a6 a7] "
     "{label L2}"},
    {EProduction::kThrow, Nonterminal::K, "\"throw\"", "K -> \"throw\" {jmp_var a1} \";\""},
    {EProduction::kCall, Nonterminal::K, "\"call\"", "K -> \"call\" ID \"(\" ID R2[f 1] \";\""},
    {EProduction::kReturn, Nonterminal::K, "\"return\"", "K -> {jmp_var a5} \"return\" \";\""},
    {EProduction::kStop, Nonterminal::K, "\"stop\"", "K -> \"stop\" {stop 0}"},
    {EProduction::kInit, Nonterminal::S, "\"init\"", "S -> \"init\" ID \"(\" R[f 1] \")\" \";\" S[a0 a1]"},
    {EProduction::kMain, Nonterminal::S, "\"void\", next \"main\"",
     "S -> {start_function L1} {label a1} \"void\" \"main\" \"{\" O[0 0 0 0 0 L1 0 0] {label L1} "
     "{end_function 0} S[1 a1]"},
    {EProduction::kFunction, Nonterminal::S, "\"void\", next ID",
     "S -> {start_function L1} \"void\" ID \"(\" ID {CreateVar 0} {read d} R1[f 1 L2 L1] S[a0 a1]"},
    {EProduction::kProgramStop, Nonterminal::S, "\"stop\"", "S -> \"stop\" {stop 0}"},
    {EProduction::kProgramEnd, Nonterminal::S, "end of text", "S -> ε"},
    {EProduction::kParameter, Nonterminal::R, "\"new\", next \",\"", "R -> \"new\" \",\" R[f n+1]"},
    {EProduction::kLastParameter, Nonterminal::R, "\"new\", otherwise", "R -> \"new\""},
    {EProduction::kDefinitionParameter, Nonterminal::R1, "\",\"",
     "R1 -> \",\" ID {CreateVar 0} {read d} R1[f n+1 s r]"},
    {EProduction::kDefinitionBody, Nonterminal::R1, "\")\"",
     "R1 -> \")\" \"{\" O[0 0 0 0 0 r 0 0] {label r} {get_result 0} F {end_function 0}"},
    {EProduction::kArgument, Nonterminal::R2, "\",\"", "R2 -> \",\" ID R2[f n+1]"},
    {EProduction::kCallCode, Nonterminal::R2, "\")\"",
     "R2 -> \")\" {write d}×n {call_function g} {read d}×n"},
    {EProduction::kParameterBlockEnd, Nonterminal::F, "any", "F -> {DeleteVar m}"},
    {EProduction::kBlockEnd, Nonterminal::O, "\"}\"", "O -> {DeleteVar n} \"}\""},
    {EProduction::kDeclaration, Nonterminal::O, "\"new\"",
     "O -> \"new\" ID {CreateVar 0} \";\" O[a0 a1 a2 a3 a4+1 a5 a6 a7]"},
    {EProduction::kStatement, Nonterminal::O, "other", "O -> K[a0 ... a7] O[a0 ... a7]"},
    {EProduction::kIfBlockElse, Nonterminal::O2, "\"}\", next \"else\"",
     "O2 -> {DeleteVar n} \"}\" {jmp L} {label a8} \"else\" \"{\" O[a0 a1 a2 a3 0 a5 a6 a7] {label L}"},
    {EProduction::kIfBlockEnd, Nonterminal::O2, "\"}\", otherwise", "O2 -> {DeleteVar n} \"}\" {label a8}"},
    {EProduction::kIfDeclaration, Nonterminal::O2, "\"new\"",
     "O2 -> \"new\" ID {CreateVar 0} \";\" O2[a0 a1 a2 a3 a4+1 a5 a6 a7 a8]"},
    {EProduction::kIfStatement, Nonterminal::O2, "other", "O2 -> K[a0 ... a7] O2[a0 ... a8]"},
    {EProduction::kCatchBlock, Nonterminal::O3, "any", "O3 -> \"{\" O[a0 a1 a2 a3 0 a5 a6 a7]"},
    {EProduction::kCase, Nonterminal::C, "\"case\"",
     "C -> {jmp X} {label a10} \"case\" CONST {writeConst k} {write d} {unequal 0} {ij Y} {label X} \":\" "
     "C[a0 ... a9 Y a11]"},
    {EProduction::kDefault, Nonterminal::C, "\"default\"",
     "C -> {label a11} \"default\" \":\" C1[a0 ... a11]"},
    {EProduction::kSwitchEnd, Nonterminal::C, "\"}\"",
     "C -> {label a11} {label a10} {label a8} {DeleteVar n} \"}\""},
    {EProduction::kCaseStatement, Nonterminal::C, "other", "C -> K[a0 a1 1 a8 a4 a5 a6 a7] C[a0 ... a11]"},
    {EProduction::kCaseAfterDefault, Nonterminal::C1, "\"case\"",
     "C1 -> {jmp X} {label a10} \"case\" CONST {writeConst k} {write d} {unequal 0} {ij Y} {label X} \":\" "
     "C1[a0 ... a9 Y a11]"},
    {EProduction::kSwitchEndAfterDefault, Nonterminal::C1, "\"}\"",
     "C1 -> {jmp a8} {label a10} {jmp a11} {label a8} {DeleteVar n} \"}\""},
    {EProduction::kStatementAfterDefault, Nonterminal::C1, "other",
     "C1 -> K[a0 a1 1 a8 a4 a5 a6 a7] C1[a0 ... a11]"},
    {EProduction::kCondition, Nonterminal::T, "any", "T -> E[0 0 0 0] T2"},
    {EProduction::kGreater, Nonterminal::T2, "\">\"", "T2 -> \">\" E[0 0 0 0] {more 0}"},
    {EProduction::kGreaterEqual, Nonterminal::T2, "\">=\"", "T2 -> \">=\" E[0 0 0 0] {moreIs 0}"},
    {EProduction::kLess, Nonterminal::T2, "\"<\"", "T2 -> \"<\" E[0 0 0 0] {less 0}"},
    {EProduction::kLessEqual, Nonterminal::T2, "\"<=\"", "T2 -> \"<=\" E[0 0 0 0] {lessIs 0}"},
    {EProduction::kSameDegree, Nonterminal::T2, "\"<=>\"", "T2 -> \"<=>\" E[0 0 0 0] {is 0}"},
    {EProduction::kEqual, Nonterminal::T2, "\"==\"", "T2 -> \"==\" E[0 0 0 0] {equal 0}"},
    {EProduction::kNotEqual, Nonterminal::T2, "\"!=\"", "T2 -> \"!=\" E[0 0 0 0] {unequal 0}"},
    {EProduction::kInputList, Nonterminal::V1, "ID, next \",\"", "V1 -> ID {input 0} {read d} \",\" V1"},
    {EProduction::kInputLast, Nonterminal::V1, "ID, otherwise", "V1 -> ID {input 0} {read d}"},
    {EProduction::kNegation, Nonterminal::E, "\"-\"", "E -> \"-\" E[m+1 0 0 0]"},
    {EProduction::kOperand, Nonterminal::E, "other", "E -> N[m 0 0 0]"},
    {EProduction::kParenthesis, Nonterminal::N, "\"(\"", "N -> \"(\" E[0 0 0 0] P2[m r md ad]"},
    {EProduction::kPosition, Nonterminal::N, "other", "N -> P[m r md ad]"},
    {EProduction::kConstantThenPlus, Nonterminal::P, "CONST, next \"+\"",
     "P -> CONST {writeConst k} {unarMinus}×m W \"+\" N[0 0 0 1]"},
    {EProduction::kConstantThenMinus, Nonterminal::P, "CONST, next \"-\"",
     "P -> CONST {writeConst k} {unarMinus}×m W \"-\" N[0 0 0 2]"},
    {EProduction::kConstantThenTimes, Nonterminal::P, "CONST, next \"*\"",
     "P -> CONST {writeConst k} {unarMinus}×m W* \"*\" N[0 0 1 ad]"},
    {EProduction::kConstantThenDivide, Nonterminal::P, "CONST, next \"/\"",
     "P -> CONST {writeConst k} {unarMinus}×m W* \"/\" N[0 0 2 ad]"},
    {EProduction::kConstantThenRemainder, Nonterminal::P, "CONST, next \"%\"",
     "P -> CONST {writeConst k} {unarMinus}×m W% \"%\" N[0 1 md ad]"},
    {EProduction::kConstantLast, Nonterminal::P, "CONST, otherwise",
     "P -> CONST {writeConst k} {unarMinus}×m W"},
    {EProduction::kVariableThenPlus, Nonterminal::P, "ID, next \"+\"",
     "P -> ID {write d} {unarMinus}×m W \"+\" N[0 0 0 1]"},
    {EProduction::kVariableThenMinus, Nonterminal::P, "ID, next \"-\"",
     "P -> ID {write d} {unarMinus}×m W \"-\" N[0 0 0 2]"},
    {EProduction::kVariableThenTimes, Nonterminal::P, "ID, next \"*\"",
     "P -> ID {write d} {unarMinus}×m W* \"*\" N[0 0 1 ad]"},
    {EProduction::kVariableThenDivide, Nonterminal::P, "ID, next \"/\"",
     "P -> ID {write d} {unarMinus}×m W* \"/\" N[0 0 2 ad]"},
    {EProduction::kVariableThenRemainder, Nonterminal::P, "ID, next \"%\"",
     "P -> ID {write d} {unarMinus}×m W% \"%\" N[0 1 md ad]"},
    {EProduction::kVariableLast, Nonterminal::P, "ID, otherwise", "P -> ID {write d} {unarMinus}×m W"},
    {EProduction::kCloseThenPlus, Nonterminal::P2, "\")\", next \"+\"",
     "P2 -> \")\" {unarMinus}×m W \"+\" N[0 0 0 1]"},
    {EProduction::kCloseThenMinus, Nonterminal::P2, "\")\", next \"-\"",
     "P2 -> \")\" {unarMinus}×m W \"-\" N[0 0 0 2]"},
    {EProduction::kCloseThenTimes, Nonterminal::P2, "\")\", next \"*\"",
     "P2 -> \")\" {unarMinus}×m W* \"*\" N[0 0 1 ad]"},
    {EProduction::kCloseThenDivide, Nonterminal::P2, "\")\", next \"/\"",
     "P2 -> \")\" {unarMinus}×m W* \"/\" N[0 0 2 ad]"},
    {EProduction::kCloseThenRemainder, Nonterminal::P2, "\")\", next \"%\"",
     "P2 -> \")\" {unarMinus}×m W% \"%\" N[0 1 md ad]"},
    {EProduction::kCloseLast, Nonterminal::P2, "\")\", otherwise", "P2 -> \")\" {unarMinus}×m W"},
    {EProduction::kPrintNegation, Nonterminal::V2, "\"-\"", "V2 -> \"-\" V2[m+1 0 0 0]"},
    {EProduction::kPrintOperand, Nonterminal::V2, "other", "V2 -> V2N[m 0 0 0]"},
    {EProduction::kPrintParenthesis, Nonterminal::V2N, "\"(\"", "V2N -> \"(\" E[0 0 0 0] V2P2[m r md ad]"},
    {EProduction::kPrintPosition, Nonterminal::V2N, "other", "V2N -> V2P[m r md ad]"},
    {EProduction::kPrintConstantThenPlus, Nonterminal::V2P, "CONST, next \"+\"",
     "V2P -> CONST {writeConst k} {unarMinus}×m W \"+\" V2N[0 0 0 1]"},
    {EProduction::kPrintConstantThenMinus, Nonterminal::V2P, "CONST, next \"-\"",
     "V2P -> CONST {writeConst k} {unarMinus}×m W \"-\" V2N[0 0 0 2]"},
    {EProduction::kPrintConstantThenTimes, Nonterminal::V2P, "CONST, next \"*\"",
     "V2P -> CONST {writeConst k} {unarMinus}×m W* \"*\" V2N[0 0 1 ad]"},
    {EProduction::kPrintConstantThenDivide, Nonterminal::V2P, "CONST, next \"/\"",
     "V2P -> CONST {writeConst k} {unarMinus}×m W* \"/\" V2N[0 0 2 ad]"},
    {EProduction::kPrintConstantThenRemainder, Nonterminal::V2P, "CONST, next \"%\"",
     "V2P -> CONST {writeConst k} {unarMinus}×m W% \"%\" V2N[0 1 md ad]"},
    {EProduction::kPrintConstantThenComma, Nonterminal::V2P, "CONST, next \",\"",
     "V2P -> CONST {writeConst k} {unarMinus}×m W {output 0} \",\" V2[0 0 0 0]"},
    {EProduction::kPrintConstantLast, Nonterminal::V2P, "CONST, otherwise",
     "V2P -> CONST {writeConst k} {unarMinus}×m W {output 0}"},
    {EProduction::kPrintVariableThenPlus, Nonterminal::V2P, "ID, next \"+\"",
     "V2P -> ID {write d} {unarMinus}×m W \"+\" V2N[0 0 0 1]"},
    {EProduction::kPrintVariableThenMinus, Nonterminal::V2P, "ID, next \"-\"",
     "V2P -> ID {write d} {unarMinus}×m W \"-\" V2N[0 0 0 2]"},
    {EProduction::kPrintVariableThenTimes, Nonterminal::V2P, "ID, next \"*\"",
     "V2P -> ID {write d} {unarMinus}×m W* \"*\" V2N[0 0 1 ad]"},
    {EProduction::kPrintVariableThenDivide, Nonterminal::V2P, "ID, next \"/\"",
     "V2P -> ID {write d} {unarMinus}×m W* \"/\" V2N[0 0 2 ad]"},
    {EProduction::kPrintVariableThenRemainder, Nonterminal::V2P, "ID, next \"%\"",
     "V2P -> ID {write d} {unarMinus}×m W% \"%\" V2N[0 1 md ad]"},
    {EProduction::kPrintVariableThenComma, Nonterminal::V2P, "ID, next \",\"",
     "V2P -> ID {write d} {unarMinus}×m W {output 0} \",\" V2[0 0 0 0]"},
    {EProduction::kPrintVariableLast, Nonterminal::V2P, "ID, otherwise",
     "V2P -> ID {write d} {unarMinus}×m W {output 0}"},
    {EProduction::kPrintCloseThenPlus, Nonterminal::V2P2, "\")\", next \"+\"",
     "V2P2 -> \")\" {unarMinus}×m W \"+\" V2N[0 0 0 1]"},
    {EProduction::kPrintCloseThenMinus, Nonterminal::V2P2, "\")\", next \"-\"",
     "V2P2 -> \")\" {unarMinus}×m W \"-\" V2N[0 0 0 2]"},
    {EProduction::kPrintCloseThenTimes, Nonterminal::V2P2, "\")\", next \"*\"",
     "V2P2 -> \")\" {unarMinus}×m W* \"*\" V2N[0 0 1 ad]"},
    {EProduction::kPrintCloseThenDivide, Nonterminal::V2P2, "\")\", next \"/\"",
     "V2P2 -> \")\" {unarMinus}×m W* \"/\" V2N[0 0 2 ad]"},
    {EProduction::kPrintCloseThenRemainder, Nonterminal::V2P2, "\")\", next \"%\"",
     "V2P2 -> \")\" {unarMinus}×m W% \"%\" V2N[0 1 md ad]"},
    {EProduction::kPrintCloseThenComma, Nonterminal::V2P2, "\")\", next \",\"",
     "V2P2 -> \")\" {unarMinus}×m W {output 0} \",\" V2[0 0 0 0]"},
    {EProduction::kPrintCloseLast, Nonterminal::V2P2, "\")\", otherwise",
     "V2P2 -> \")\" {unarMinus}×m W {output 0}"},
};

// Compares each row's production with its position, so a swapped, repeated or left out row is
// found. With kEmptyStatement (3) and kBlock (4) exchanged, position 3 would hold the value 4 and
// the result is false. Only the production field is looked at: a wrong nonterminal, selector or
// text in a row passes this check.
constexpr bool RowsInOrder() {
    std::size_t k = 0;
    for (const CProduction_Row& row : kProductions) {
        // The increment yields the old k for the comparison, so k is the position of this row here
        // and the number of rows passed once the loop ends.
        if (static_cast<std::size_t>(row.production) != k++) return false;
    }
    // Rows missing at the end leave no mismatch in the loop, only a k that is too small, so the
    // count is compared as well. It also refuses an extra row marked kCount, which would pass the
    // loop and leave k one too large.
    return k == static_cast<std::size_t>(EProduction::kCount);
}
// Evaluated by the compiler, so a table out of step with the enumeration stops the build instead
// of letting ProductionOf return a neighbouring row.
static_assert(RowsInOrder(), "one row a production, in the order of EProduction");

// Brings name lists of different lengths to one return type, so that every case below can return
// its own. kNames is reached without an object of the view, and the span keeps its length, which
// NamedAttributes needs to tell where the names end.
template <class View> std::span<const char* const> NamesOf() { return View::kNames; }

} // namespace

// The span refers to the constant table itself, which lives as long as the program, so a caller
// may keep it or references to its rows.
std::span<const CProduction_Row> Productions() { return kProductions; }

// Indexes the table directly, relying on the order asserted above: kAssignment has the value 2 and
// gives the third row. The argument must be a real production; kCount is the number of rows and
// has none.
const CProduction_Row& ProductionOf(EProduction production) {
    return kProductions[static_cast<std::size_t>(production)];
}

// Position k in the result names attribute k of the item, so a view's names must stay in the order
// in which the productions lay the attributes out. Nonterminals that share an attribute layout
// share a case.
std::span<const char* const> AttributeNames(Nonterminal nonterminal) {
    using enum Nonterminal;
    switch (nonterminal) {
    // O hands a0 to a7 on to K unchanged, and O3 starts an O from the same list, so the three use
    // one set of names.
    case K:
    case O:
    case O3:
        return NamesOf<parser::StatementContext>();
    // O2 has the statement attributes and one more, a8, the label where the code goes on when the
    // condition of the if fails.
    case O2:
        return NamesOf<parser::IfList>();
    // kDefault passes all twelve attributes from C to C1 unchanged, so both must be read through
    // the same view.
    case C:
    case C1:
        return NamesOf<parser::SwitchBody>();
    case S:
        return NamesOf<parser::ProgramState>();
    // R counts declared parameters and R2 the arguments of a call, both as a function and a number
    // that grows by one at each comma.
    case R:
    case R2:
        return NamesOf<parser::ParameterCount>();
    case R1:
        return NamesOf<parser::Definition>();
    // The V2 family repeats the expression grammar for print, with {output 0} added where an
    // expression ends; its pending operators sit in the same four places, m r md ad.
    case E:
    case N:
    case P:
    case P2:
    case V2:
    case V2N:
    case V2P:
    case V2P2:
        return NamesOf<parser::PendingOperators>();
    // These stand in the rows without brackets, and kCount is only the left side of the start row.
    // They are listed instead of using a default, so a compiler that warns about unhandled
    // enumerators can point out a new nonterminal.
    case Z0:
    case F:
    case T:
    case T2:
    case V1:
    case kCount:
        break;
    }
    // An empty span is a valid answer: NamedAttributes then numbers whatever attributes the item
    // has.
    return {};
}

// Adds to what text already holds, without clearing it or putting a space before the first pair,
// and returns the same text so that calls can be chained. An item without attributes adds nothing.
// Two attributes 5 and 0 with no names for them would read "a0=5 a1=0".
CText& NamedAttributes(const CStore_Item& item, CText& text) {
    const std::span<const char* const> names = AttributeNames(item.nonterminal);
    // The item's own count sets the length, not the number of names, so no value is dropped when
    // names run out and no name appears without a value.
    for (std::int32_t k = 0; k < item.attribute_count; ++k) {
        if (k > 0) text += " ";
        if (static_cast<std::size_t>(k) < names.size()) {
            text += names[static_cast<std::size_t>(k)];
        } else {
            // The number counts from zero, as in the rows' notation: with eight names, a ninth
            // attribute would appear as a8.
            text += "a";
            text += k;
        }
        text += "=";
        text += item.attributes[k];
    }
    return text;
}
