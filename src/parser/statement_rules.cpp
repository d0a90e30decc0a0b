// The statement nonterminal K: one handler per statement, each naming its
// row of the table of productions (parser/productions.h).  K carries the statement context
// (parser/attributes.h).
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

using namespace terminal;
using enum Operation;

// The statement that each lookahead starts, one row a statement.
const CLexeme_Creator::StatementRule CLexeme_Creator::kStatements[] = {
    {kIdentifier, &CLexeme_Creator::Assignment},
    {kSemicolon, &CLexeme_Creator::EmptyStatement},
    {kOpenBrace, &CLexeme_Creator::Block},
    {kGoto, &CLexeme_Creator::Goto},
    {kLabelOpen, &CLexeme_Creator::Label},
    {kWhile, &CLexeme_Creator::While},
    {kIf, &CLexeme_Creator::If},
    {kInput, &CLexeme_Creator::Input},
    {kPrint, &CLexeme_Creator::Print},
    {kSwitch, &CLexeme_Creator::Switch},
    {kBreak, &CLexeme_Creator::Break},
    {kTry, &CLexeme_Creator::Try},
    {kThrow, &CLexeme_Creator::Throw},
    {kCall, &CLexeme_Creator::Call},
    {kReturn, &CLexeme_Creator::Return},
    {kStop, &CLexeme_Creator::Stop},
};

// The rows of kStatements are searched in order and the first whose lookahead matches supplies the
// handler, called with the statement context read from the top of the store. A lookahead without a
// row ends in Fail, so a new statement needs a row as well as a handler.
bool CLexeme_Creator::K(std::int32_t lookahead) {
    for (const StatementRule& rule : kStatements) {
        if (rule.lookahead != lookahead) continue;
        (this->*rule.statement)(Top<StatementContext>());
        return true;
    }
    Fail();
}

void CLexeme_Creator::Assignment(const StatementContext&) {
    // The depth is the number of variables declared after this one that are still in scope: with
    // a, b and c declared in that order, a gives 3 - 0 - 1 = 2 and c gives 0. An undeclared name
    // fails here, before the production is laid out.
    const std::int32_t d = FindVariable(program_->lexemes[current_]->index);
    Produce(EProduction::kAssignment)
        .Match(kIdentifier)
        .Match(kAssign)
        .Expand(Nonterminal::E, {0, 0, 0, 0})
        .Emit(FDO_read, d)
        .Match(kSemicolon);
}

void CLexeme_Creator::EmptyStatement(const StatementContext&) {
    Produce(EProduction::kEmptyStatement).Match(kSemicolon);
}

void CLexeme_Creator::Block(const StatementContext& context) {
    // The mark makes names of the outer blocks free to be declared again. CloseBlock later removes
    // entries down to it, so each mark needs exactly one closing.
    DeclareVariable(-1);
    Produce(EProduction::kBlock).Match(kOpenBrace).Expand(Nonterminal::O, context.InNewBlock());
}

void CLexeme_Creator::Goto(const StatementContext&) {
    // The goto itself is the current lexeme, so the label's name is one ahead. Its identifier
    // index serves as the jump's value without a search in the scope stack; Label emits the same
    // index.
    const std::int32_t k = LexemeAhead(1).index;
    Produce(EProduction::kGoto).Match(kGoto).Match(kIdentifier).Emit(FDO_jmp_var, k).Match(kSemicolon);
}

void CLexeme_Creator::Label(const StatementContext&) {
    const std::int32_t k = LexemeAhead(1).index;
    Produce(EProduction::kLabel).Match(kLabelOpen).Match(kIdentifier).Emit(FDO_label, k).Match(kLabelClose);
}

void CLexeme_Creator::While(const StatementContext& context) {
    const std::int32_t l1 = NewLabel(); // the body
    const std::int32_t l2 = NewLabel(); // behind the loop
    const std::int32_t l3 = NewLabel(); // the test
    DeclareVariable(-1);
    // The test label stands before the guard, so the jump behind the body evaluates the condition
    // anew each round. No l1 is emitted here: it goes to Guard together with the exit label l2.
    Produce(EProduction::kWhile)
        .Match(kWhile)
        .Emit(FDO_label, l3)
        .Guard(l1, l2)
        .Expand(Nonterminal::O, context.InNewBlock())
        .Emit(FDO_jmp, l3)
        .Emit(FDO_label, l2);
}

void CLexeme_Creator::If(const StatementContext& context) {
    const std::int32_t l1 = NewLabel(); // the if block
    const std::int32_t l2 = NewLabel(); // the else block, or behind the statement
    DeclareVariable(-1);
    // Label l2 is not emitted here but travels on in the IfList, because only the list's end shows
    // whether an else follows.
    Produce(EProduction::kIf)
        .Match(kIf)
        .Guard(l1, l2)
        .Expand(Nonterminal::O2, parser::IfList{context.InNewBlock(), l2});
}

void CLexeme_Creator::Input(const StatementContext&) {
    Produce(EProduction::kInput).Match(kInput).Expand(Nonterminal::V1).Match(kSemicolon);
}

void CLexeme_Creator::Print(const StatementContext&) {
    Produce(EProduction::kPrint).Match(kPrint).Expand(Nonterminal::V2, {0, 0, 0, 0}).Match(kSemicolon);
}

void CLexeme_Creator::Switch(const StatementContext& context) {
    const std::int32_t l1 = NewLabel(); // end
    const std::int32_t l2 = NewLabel(); // first test
    const std::int32_t l3 = NewLabel(); // default
    // The hidden variable lives in a block of its own, which the "}" of the body closes.
    DeclareVariable(-1);
    // The new identifier is named after its own index, and being declared just now its depth d is
    // 0. Expressions in the switch head are expanded with it already counted, so a variable that
    // had depth 0 before has depth 1 there; FDO_CreateVar therefore has to precede E.
    const std::int32_t v = NewLocalVariable();
    DeclareVariable(v);
    const std::int32_t d = FindVariable(v);
    Produce(EProduction::kSwitch)
        .Match(kSwitch)
        .Match(kOpenParen)
        .Emit(FDO_CreateVar, 0)
        .Expand(Nonterminal::E, {0, 0, 0, 0})
        .Match(kCloseParen)
        .Match(kOpenBrace)
        .Emit(FDO_read, d)
        .Emit(FDO_jmp, l2)
        .Expand(Nonterminal::C, parser::SwitchBody{context, l1, v, l2, l3});
}

void CLexeme_Creator::Break(const StatementContext& context) {
    // The flag comes from the inherited context, so the handler needs no search for an enclosing
    // switch.
    if (context.in_switch != 1) Fail();
    // A jump with adjustment: leaving blocks deletes their variables.
    Produce(EProduction::kBreak).Match(kBreak).Emit(FDO_jmp_var, context.break_label).Match(kSemicolon);
}

void CLexeme_Creator::Try(const StatementContext& context) {
    const std::int32_t l1 = NewLabel(); // the catch block
    const std::int32_t l2 = NewLabel(); // behind the statement
    DeclareVariable(-1);
    // Only this copy names the new catch label. The catch block gets the unchanged context, so a
    // throw inside it goes to the catch of an enclosing try, or fails if there is none.
    StatementContext body = context.InNewBlock();
    body.in_try = 1;
    body.catch_label = l1;
    Produce(EProduction::kTry)
        .Match(kTry)
        .Match(kOpenBrace)
        .Expand(Nonterminal::O, body)
        .Emit(FDO_jmp, l2)
        .Emit(FDO_label, l1)
        .Match(kCatch)
        .Expand(Nonterminal::O3, context)
        .Emit(FDO_label, l2);
}

void CLexeme_Creator::Throw(const StatementContext& context) {
    if (context.in_try != 1) Fail();
    Produce(EProduction::kThrow).Match(kThrow).Emit(FDO_jmp_var, context.catch_label).Match(kSemicolon);
}

void CLexeme_Creator::Call(const StatementContext&) {
    LexemeAhead(3);
    // Counted from the call lexeme, the function name is 1 ahead, the parenthesis 2 and the first
    // argument 3. That argument is resolved here, so the count handed to R2 starts at 1, and a
    // call without arguments does not fit the production.
    const std::int32_t f = LexemeAhead(1).index;
    arguments_.push_back(FindVariable(LexemeAhead(3).index));
    Produce(EProduction::kCall)
        .Match(kCall)
        .Match(kIdentifier)
        .Match(kOpenParen)
        .Match(kIdentifier)
        .Expand(Nonterminal::R2, parser::ParameterCount{f, 1})
        .Match(kSemicolon);
}

void CLexeme_Creator::Return(const StatementContext& context) {
    Produce(EProduction::kReturn).Emit(FDO_jmp_var, context.return_label).Match(kReturn).Match(kSemicolon);
}

void CLexeme_Creator::Stop(const StatementContext&) {
    // No semicolon belongs to this production; one that follows has its own row in kStatements, as
    // an empty statement.
    Produce(EProduction::kStop).Match(kStop).Emit(FDO_stop, 0);
}
