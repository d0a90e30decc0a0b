// The one table of the parser's productions: the translation grammar, one row
// a production, written as a student reads it, with the code each one emits.
// Every handler names the row it lays out (Produce(EProduction::kWhile)), so
// a handler and its row cannot go separate ways unseen: the tests hold each
// row against what its handler pushes.
//
// Notation of a row's text, the items in processing order (the first one is
// processed first):
//   "t"        a terminal of that text; ID any identifier; CONST any constant
//   X[...]     a nonterminal with its attributes; X alone: without any
//   {op v}     an element of the operation FDO_op with value v
//   a0 ... a11 the attributes of the item expanded, also by the short names
//              of parser/attributes.h (m r md ad; f n s r); L, L1, L2, L3, X, Y
//              new labels; other names values found at expansion (a depth d,
//              an index k, ...)
//   {...}×m    repeated m times; W% the waiting "%", W* and then the waiting
//              "*" or "/", W and then the waiting "+" or "-" (by r, md, ad)
//   ε          nothing
#pragma once

#include <cstdint>
#include <span>

#include "parser/store_item.h"

class CText;

enum class EProduction : std::uint8_t {
    kStart,
    kEndOfText,
    kAssignment,
    kEmptyStatement,
    kBlock,
    kGoto,
    kLabel,
    kWhile,
    kIf,
    kInput,
    kPrint,
    kSwitch,
    kBreak,
    kTry,
    kThrow,
    kCall,
    kReturn,
    kStop,
    kInit,
    kMain,
    kFunction,
    kProgramStop,
    kProgramEnd,
    kParameter,
    kLastParameter,
    kDefinitionParameter,
    kDefinitionBody,
    kArgument,
    kCallCode,
    kParameterBlockEnd,
    kBlockEnd,
    kDeclaration,
    kStatement,
    kIfBlockElse,
    kIfBlockEnd,
    kIfDeclaration,
    kIfStatement,
    kCatchBlock,
    kCase,
    kDefault,
    kSwitchEnd,
    kCaseStatement,
    kCaseAfterDefault,
    kSwitchEndAfterDefault,
    kStatementAfterDefault,
    kCondition,
    kGreater,
    kGreaterEqual,
    kLess,
    kLessEqual,
    kSameDegree,
    kEqual,
    kNotEqual,
    kInputList,
    kInputLast,
    kNegation,
    kOperand,
    kParenthesis,
    kPosition,
    kConstantThenPlus,
    kConstantThenMinus,
    kConstantThenTimes,
    kConstantThenDivide,
    kConstantThenRemainder,
    kConstantLast,
    kVariableThenPlus,
    kVariableThenMinus,
    kVariableThenTimes,
    kVariableThenDivide,
    kVariableThenRemainder,
    kVariableLast,
    kCloseThenPlus,
    kCloseThenMinus,
    kCloseThenTimes,
    kCloseThenDivide,
    kCloseThenRemainder,
    kCloseLast,
    kPrintNegation,
    kPrintOperand,
    kPrintParenthesis,
    kPrintPosition,
    kPrintConstantThenPlus,
    kPrintConstantThenMinus,
    kPrintConstantThenTimes,
    kPrintConstantThenDivide,
    kPrintConstantThenRemainder,
    kPrintConstantThenComma,
    kPrintConstantLast,
    kPrintVariableThenPlus,
    kPrintVariableThenMinus,
    kPrintVariableThenTimes,
    kPrintVariableThenDivide,
    kPrintVariableThenRemainder,
    kPrintVariableThenComma,
    kPrintVariableLast,
    kPrintCloseThenPlus,
    kPrintCloseThenMinus,
    kPrintCloseThenTimes,
    kPrintCloseThenDivide,
    kPrintCloseThenRemainder,
    kPrintCloseThenComma,
    kPrintCloseLast,
    kCount
};

struct CProduction_Row {
    EProduction production;
    Nonterminal left;    // kCount for the start: the store that every parse begins with
    const char* selects; // what chooses it: the current lexeme, and the next one where that counts
    const char* text;    // the production, "K -> ..."
};

// The rows in the order of EProduction.
std::span<const CProduction_Row> Productions();
const CProduction_Row& ProductionOf(EProduction production);

// The names of a nonterminal's attributes, in the order of its list, from the
// named views of parser/attributes.h; none for Z0, F, T, T2 and V1.
std::span<const char* const> AttributeNames(Nonterminal nonterminal);

// Appends the attributes of a nonterminal item by name: "in_try=0 catch_label=0 ..."
// (a number beyond the names as "a<k>=").
CText& NamedAttributes(const CStore_Item& item, CText& text);
