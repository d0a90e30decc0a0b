// The program level: Z0 (end of text), S (the source program), R (parameters
// of a declaration), R1 (parameters and body of a definition), F (end of the
// parameter block) and R2 (arguments of a call).
#include "foundation/cp1251.h"
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;
using parser::Definition;
using parser::ParameterCount;
using parser::ProgramState;

bool CLexeme_Creator::Z0(std::int32_t lookahead) {
    // The parse is complete; the end-of-text lexeme stays current.
    if (lookahead != kEndOfText) Fail();
    Produce(EProduction::kEndOfText);
    return false;
}

// S carries the program state: main seen, main label.
bool CLexeme_Creator::S(std::int32_t lookahead) {
    const ProgramState state = Top<ProgramState>();
    switch (lookahead) {
    case kInit:
        Declaration(state);
        return true;
    case kVoid:
        if (LexemeAhead(1).code == kMain) {
            MainDefinition(state);
        } else {
            FunctionDefinition(state);
        }
        return true;
    case kStop:
        Produce(EProduction::kProgramStop).Match(kStop).Emit(FDO_stop, 0);
        return true;
    case kEndOfText:
        // The end, once the main function has been seen.
        if (state.main_seen == 0) Fail(EParseError::kNoMain);
        Produce(EProduction::kProgramEnd);
        return true;
    default:
        Fail();
    }
}

void CLexeme_Creator::Declaration(const ProgramState& state) {
    const CLexeme& next = LexemeAhead(1);
    if (next.code == kMain) Fail(EParseError::kMainDeclared);
    Produce(EProduction::kInit)
        .Match(kInit)
        .Match(kIdentifier)
        .Match(kOpenParen)
        .Expand(Nonterminal::R, ParameterCount{next.index, 1})
        .Match(kCloseParen)
        .Match(kSemicolon)
        .Expand(Nonterminal::S, state);
}

void CLexeme_Creator::MainDefinition(const ProgramState& state) {
    LexemeAhead(3);
    const std::int32_t l1 = NewLabel(); // the return label
    if (state.main_seen == 1) Fail(EParseError::kSecondMain);
    top_item_->attributes[0] = 1; // main seen, in the item itself: a refusal from here on shows it
    DeclareVariable(-1);
    StatementContext body;
    body.return_label = l1;
    Produce(EProduction::kMain)
        .Emit(FDO_start_function, l1)
        .Emit(FDO_label, state.main_label)
        .Match(kVoid)
        .Match(kMain)
        .Match(kOpenBrace)
        .Expand(Nonterminal::O, body)
        .Emit(FDO_label, l1)
        .Emit(FDO_end_function, 0)
        .Expand(Nonterminal::S, ProgramState{1, state.main_label});
}

void CLexeme_Creator::FunctionDefinition(const ProgramState& state) {
    const CLexeme& third = LexemeAhead(3);
    const CLexeme& next = LexemeAhead(1);
    if (next.code != kIdentifier) Fail();
    const std::int32_t l1 = NewLabel(); // the function's label and return label
    const std::int32_t l2 = NewLabel(); // one below it: the record's start until the final pass
    DeclareVariable(-1);
    DeclareVariable(third.index);
    const std::int32_t d = FindVariable(third.index);
    Produce(EProduction::kFunction)
        .Emit(FDO_start_function, l1)
        .Match(kVoid)
        .Match(kIdentifier)
        .Match(kOpenParen)
        .Match(kIdentifier)
        .Emit(FDO_CreateVar, 0)
        .Emit(FDO_read, d)
        .Expand(Nonterminal::R1, Definition{{next.index, 1}, l2, l1})
        .Expand(Nonterminal::S, state);
}

// R carries the function's name and the parameters so far.
bool CLexeme_Creator::R(std::int32_t lookahead) {
    const ParameterCount parameters = Top<ParameterCount>();
    if (lookahead != kNew) Fail();
    const CLexeme* next = FindLexemeAhead(1);
    if (next != nullptr && next->code == kComma) {
        Produce(EProduction::kParameter).Match(kNew).Match(kComma).Expand(Nonterminal::R, parameters.Next());
        return true;
    }
    // The declaration is recorded at its last parameter (not at all when the table ends here).
    if (next != nullptr) DeclareFunction(parameters.function, parameters.count);
    Produce(EProduction::kLastParameter).Match(kNew);
    return true;
}

// R1 carries the parameters so far, the start for DefineFunction and the function's label.
bool CLexeme_Creator::R1(std::int32_t lookahead) {
    const Definition definition = Top<Definition>();
    switch (lookahead) {
    case kComma: {
        const std::int32_t parameter = LexemeAhead(1).index;
        DeclareVariable(parameter);
        const std::int32_t d = FindVariable(parameter);
        Produce(EProduction::kDefinitionParameter)
            .Match(kComma)
            .Match(kIdentifier)
            .Emit(FDO_CreateVar, 0)
            .Emit(FDO_read, d)
            .Expand(Nonterminal::R1,
                    Definition{definition.parameters.Next(), definition.start, definition.label});
        return true;
    }
    case kCloseParen:
        FunctionBody(definition);
        return true;
    default:
        Fail();
    }
}

void CLexeme_Creator::FunctionBody(const Definition& definition) {
    DefineFunction(definition.parameters.function, definition.parameters.count, definition.start);
    DeclareVariable(-1);
    StatementContext body;
    body.return_label = definition.label;
    Produce(EProduction::kDefinitionBody)
        .Match(kCloseParen)
        .Match(kOpenBrace)
        .Expand(Nonterminal::O, body)
        .Emit(FDO_label, definition.label)
        .Emit(FDO_get_result, 0)
        .Expand(Nonterminal::F)
        .Emit(FDO_end_function, 0);
}

bool CLexeme_Creator::F(std::int32_t) {
    const std::int32_t m = CloseBlock(); // the parameter block
    Produce(EProduction::kParameterBlockEnd).Emit(FDO_DeleteVar, m);
    return true;
}

// R2 carries the called function's name and the arguments so far.
bool CLexeme_Creator::R2(std::int32_t lookahead) {
    const ParameterCount arguments = Top<ParameterCount>();
    switch (lookahead) {
    case kComma:
        arguments_.push_back(FindVariable(LexemeAhead(1).index));
        Produce(EProduction::kArgument)
            .Match(kComma)
            .Match(kIdentifier)
            .Expand(Nonterminal::R2, arguments.Next());
        return true;
    case kCloseParen:
        CallArguments(arguments);
        return true;
    default:
        Fail();
    }
}

void CLexeme_Creator::CallArguments(const ParameterCount& arguments) {
    const std::int32_t g = FindFunction(arguments.function, arguments.count);
    Production call = Produce(EProduction::kCallCode);
    call.Match(kCloseParen);
    for (auto d = arguments_.rbegin(); d != arguments_.rend(); ++d) call.Emit(FDO_write, *d);
    call.Emit(FDO_call_function, g);
    for (auto d = arguments_.rbegin(); d != arguments_.rend(); ++d) call.Emit(FDO_read, *d);
    arguments_.clear();
}
