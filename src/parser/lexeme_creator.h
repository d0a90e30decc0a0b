// CLexeme_Creator: the predictive parser that translates the lexeme table of
// a CProgram into reverse Polish code.
//
// The parser has no parse table.  Its pushdown store holds terminals to match,
// nonterminals to expand and emission items that append a code element; the
// handler of each nonterminal chooses a production from the current lexeme
// (and a few from the lexemes after it), does its bookkeeping at once and
// lays out the production, so the order of the items fixes both the syntax
// and the order of the generated code.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/failure.h"
#include "foundation/ptr_array.h"
#include "foundation/text.h"
#include "parser/attributes.h"
#include "parser/parser_observer.h"
#include "parser/productions.h"
#include "parser/store_item.h"
#include "program/program.h"

// The errors with which the parser refuses a program.  The first eight keep
// the numbers by which the translator's documents know them.
enum class EParseError : std::int32_t {
    kUnexpectedLexeme = 0, // the lexeme does not fit the store's top item
    kScopeUnderflow = 1,   // a block closed that the scope stack does not hold
    kUndeclaredVariable = 2,
    kFunctionDeclaredTwice = 3,
    kUndeclaredFunction = 4,    // not declared, declared otherwise, or defined twice
    kVariableDeclaredTwice = 5, // in the same block
    kGotoOutsideFunction = 6,   // goto to a label of another function, or to no label
    kUndefinedFunction = 100,   // declared but never defined ("unknown error")
    kMainDeclared,              // "init main"
    kSecondMain,
    kNoMain,
    kEmptyStore, // the store ran out before the end of text
    kLexemesEnd, // the lexeme table ran out before the end of text
};

class CLexeme_Creator {
public:
    CLexeme_Creator();
    ~CLexeme_Creator();
    CLexeme_Creator(const CLexeme_Creator&) = delete;
    CLexeme_Creator& operator=(const CLexeme_Creator&) = delete;

    // Parses and translates the program.  Throws a CFailure when the program
    // is refused.  The observers (null ones left out) hear of what happens,
    // in their order, each of the reports it wants.
    void Run(CProgram* program, std::initializer_list<CParser_Observer*> observers = {});
    void Run(CProgram* program, CParser_Observer* observer) { Run(program, {observer}); }

    // Empties every table of the parser and of the program's code, and lays
    // the initial store: Z0, S[0, main label] and the jump to the main label.
    void Reset();
    // Processes the top item against the lookahead; false when the parse is complete.
    bool Step(std::int32_t lookahead);

    // The message of an error, composed at the current lexeme: the one place
    // where the parser's error texts are written.
    CText ErrorText(EParseError error) const;

    // Scope stack: identifier indexes of declared variables and block marks (-1).
    void DeclareVariable(std::int32_t index);            // -1 opens a block; kVariableDeclaredTwice
    std::int32_t CloseBlock();                           // variables of the innermost block; kScopeUnderflow
    std::int32_t FindVariable(std::int32_t index) const; // depth, 0 for the last created; kUndeclaredVariable

    // Function table: functions are known by name and parameter count.  A
    // second declaration fails with kFunctionDeclaredTwice; defining or
    // finding one that is not declared with kUndeclaredFunction.
    void DeclareFunction(std::int32_t name, std::int32_t parameter_count);
    void DefineFunction(std::int32_t name, std::int32_t parameter_count, std::int32_t start);
    std::int32_t FindFunction(std::int32_t name, std::int32_t parameter_count) const;

    // Enters "LocalVar_<k>" as identifier k and returns k.
    std::int32_t NewLocalVariable();

    // The final passes over the code table, in the order Run calls them.
    void ResolveUserLabels();
    void ResolveGeneratedLabels();
    void ComputeJumpAdjustments(); // kGotoOutsideFunction
    void ResolveFunctionStarts();  // kUndefinedFunction

    const CPtr_Array<CFunction_Record>& FunctionTable() const { return functions_; }
    std::int32_t CurrentLexeme() const { return current_; }
    // The error of the last refusal (-1 after a run that this parser did not
    // refuse), and the terminal code that the store's top awaited then (none
    // when its top was no terminal).
    std::int32_t FailedError() const { return failed_error_; }
    std::optional<std::int32_t> ExpectedTerminal() const { return expected_terminal_; }
    std::int32_t StoreSize() const { return store_.Count(); }

private:
    // One handler per nonterminal, named like it; each chooses the production
    // for the lookahead and lays it out with Produce(), naming its row of the
    // table of productions (parser/productions.h).
#define POLYTRAN_NONTERMINAL_HANDLER(name) bool name(std::int32_t lookahead);
    POLYTRAN_NONTERMINALS(POLYTRAN_NONTERMINAL_HANDLER)
#undef POLYTRAN_NONTERMINAL_HANDLER

    using Attributes = parser::Attributes;
    using StatementContext = parser::StatementContext;

    // A production under construction, its items in processing order (the
    // first one is processed first).  Step pushes it when the handler returns.
    class Production {
    public:
        explicit Production(CLexeme_Creator& parser) : parser_(parser) {}
        Production& Match(std::int32_t terminal_code) {
            *Next() = CStore_Item::Terminal(terminal_code);
            return *this;
        }
        Production& Emit(Operation operation, std::int32_t value = 0) {
            *Next() = CStore_Item::Emission(operation, value);
            return *this;
        }
        Production& Expand(Nonterminal nonterminal, const Attributes& attributes = {}) {
            *Next() = CStore_Item::NonterminalItem(nonterminal, attributes.values, attributes.count);
            return *this;
        }
        // The guard of a while or an if, up to its block's "{":
        // "(" T ")" {ij holds} {jmp fails} {label holds} "{"
        Production& Guard(std::int32_t holds, std::int32_t fails);
        // A family's attributes by name (parser/attributes.h), as their list.
        template <class Family> Production& Expand(Nonterminal nonterminal, const Family& family) {
            return Expand(nonterminal, family.List());
        }

    private:
        CLexeme_Creator& parser_;
        // The item laid out next, a spare one when there is one.  Its place in
        // the production is taken first, so that an item is never lost.
        CStore_Item* Next() {
            std::vector<CStore_Item*>& production = parser_.production_;
            std::vector<CStore_Item*>& spares = parser_.spare_items_;
            production.push_back(nullptr);
            if (spares.empty()) {
                production.back() = new CStore_Item;
            } else {
                production.back() = spares.back();
                spares.pop_back();
            }
            return production.back();
        }
    };

    // X -> "new" ID {CreateVar 0} ";" X[... a4+1 ...]: a declaration in a
    // statement list, which goes on as `next` with `attributes`.
    void ProduceDeclaration(EProduction production, Nonterminal next, const Attributes& attributes);

    // Run's parts: the steps up to the end of text, the progress figure after
    // a step, and the final passes with the hand-over and the dumps.
    void Parse();
    void ShowProgress(std::int32_t& last_percent) const;
    std::int32_t FigurePosition(std::int32_t last_percent) const;
    void Finish();
    // Replaces the nonterminal item by its production.
    bool Expand(const CStore_Item& item, std::int32_t lookahead);
    bool Dispatch(Nonterminal nonterminal, std::int32_t lookahead);
    Production Produce(EProduction production) {
        production_row_ = production;
        return Production(*this);
    }
    void PushProduction();

    // The attributes of the item being expanded, as a list and by name.
    Attributes TopAttributes() const {
        // The whole list is copied at once; only the first count entries are read.
        Attributes attributes;
        if (top_item_) {
            attributes.count = top_item_->attribute_count;
            std::memcpy(attributes.values, top_item_->attributes, sizeof attributes.values);
        }
        return attributes;
    }
    template <class Family> Family Top() const { return Family::From(TopAttributes()); }
    // Appends the line of lexeme j for an error text.
    void AppendLexemeLine(CText& text, std::int64_t j) const;
    // Refuses the program: throws the failure with ErrorText(error).
    [[noreturn]] void Fail(EParseError error = EParseError::kUnexpectedLexeme) const;
    // The lexeme `ahead` places after the current one; kUnexpectedLexeme when the table ends before it.
    const CLexeme& LexemeAhead(std::int32_t ahead) const;
    // The same, or null when the table ends before it.
    const CLexeme* FindLexemeAhead(std::int32_t ahead) const;
    // A new generated label: -2, -3, ... in the order of allocation.
    std::int32_t NewLabel();

    // The parts of a program that S expands to, the body of a definition
    // and the end of a call.
    void Declaration(const parser::ProgramState& state);
    void MainDefinition(const parser::ProgramState& state);
    void FunctionDefinition(const parser::ProgramState& state);
    void FunctionBody(const parser::Definition& definition);
    void CallArguments(const parser::ParameterCount& arguments);

    // The statements that K expands to, one each, and the table that K
    // chooses them from by the lookahead.
    void Assignment(const StatementContext& context);
    void EmptyStatement(const StatementContext& context);
    void Block(const StatementContext& context);
    void Goto(const StatementContext& context);
    void Label(const StatementContext& context);
    void While(const StatementContext& context);
    void If(const StatementContext& context);
    void Input(const StatementContext& context);
    void Print(const StatementContext& context);
    void Switch(const StatementContext& context);
    void Break(const StatementContext& context);
    void Try(const StatementContext& context);
    void Throw(const StatementContext& context);
    void Call(const StatementContext& context);
    void Return(const StatementContext& context);
    void Stop(const StatementContext& context);
    struct StatementRule {
        std::int32_t lookahead;
        void (CLexeme_Creator::*statement)(const StatementContext& context);
    };
    static const StatementRule kStatements[];

    // The nonterminals of an expression (E N P P2) or of its print-list twin
    // (V2 V2N V2P V2P2), whose tail prints each expression of the list, and
    // the rows they lay out.
    struct ExpressionFamily {
        Nonterminal start, position, operand, close;
        bool printed;
        EProduction negation, no_negation, parenthesis, no_parenthesis;
        // The rows of an operand by the lexeme after it: "+", "-", "*", "/",
        // "%", "," and any other.
        static constexpr std::size_t kTails = 7;
        EProduction constant[kTails], variable[kTails], closing[kTails];
    };
    static const ExpressionFamily kExpression;
    static const ExpressionFamily kPrintList;
    bool ExpressionStart(std::int32_t lookahead, const ExpressionFamily& family);
    bool OperandPosition(std::int32_t lookahead, const ExpressionFamily& family);
    bool Operand(std::int32_t lookahead, const ExpressionFamily& family);
    bool CloseParenthesis(std::int32_t lookahead, const ExpressionFamily& family);
    // What follows an operand in both families: the waiting operators that
    // the next lexeme releases, and the next operator or the end.
    void OperandTail(Production& tail, const ExpressionFamily& family);
    // The waiting operators that an operator of precedence level releases.
    void EmitWaiting(Production& production, std::int32_t level) const;
    void CloseIfBlock(const parser::IfList& list);
    // The "case" production shared by C and C1, continuing with `continuation`.
    void CaseEntry(EProduction production, Nonterminal continuation);

    // One entry of the scope stack.
    struct ScopeEntry {
        std::int32_t index;           // identifier index, or -1 for a block mark
        std::int32_t shadowed;        // position of the previous entry with the same index, or -1
        std::int32_t variables_below; // variable entries below this one
    };
    std::int32_t InnermostPosition(std::int32_t index) const;

    // What Fail found, for FailedError and ExpectedTerminal.
    mutable std::int32_t failed_error_ = -1;
    mutable std::optional<std::int32_t> expected_terminal_;

    std::unique_ptr<CStore_Item> top_item_; // the item being processed
    CPtr_Array<CStore_Item> store_;         // the last element is the top
    CProgram* program_ = nullptr;
    std::int32_t current_ = 0; // index of the current lexeme (the lookahead)
    std::int32_t label_counter_ = -1;
    // The observers of the run, and those of them that want the frequent reports.
    std::vector<CParser_Observer*> observers_;
    std::vector<CParser_Observer*> expansion_observers_;
    std::vector<CParser_Observer*> step_observers_;

    std::vector<ScopeEntry> scope_;
    std::int32_t scope_variables_ = 0; // variable entries on the scope stack
    std::unordered_map<std::int32_t, std::int32_t>
        innermost_;                         // identifier index -> position of its innermost entry
    std::vector<std::int32_t> block_marks_; // positions of the block marks, innermost last

    std::vector<std::int32_t> arguments_; // depths of the arguments of the call being parsed
    CPtr_Array<CFunction_Record> functions_;
    std::unordered_map<std::uint64_t, std::int32_t> function_index_; // (name, count) -> record

    // The production the current handler lays out, in items of its own
    // that the store takes over when the handler is done.
    std::vector<CStore_Item*> production_;
    EProduction production_row_ = EProduction::kCount; // the row that production_ lays out
    static constexpr std::size_t kSpareItems = 256;
    std::vector<CStore_Item*> spare_items_; // processed items, reused by the next pushes
    void ReleaseTop();                      // the top item is done with
    void Release(CStore_Item* item) {       // an item no longer laid out or stored
        // Processed items are kept for the next productions instead of going back to the heap.
        if (item == nullptr) return;
        if (spare_items_.size() < kSpareItems) {
            spare_items_.push_back(item);
        } else {
            delete item;
        }
    }
    void ClearProduction(); // releases a production left by a failure
    // Takes the top item off the store.
    CStore_Item* PopStore() { return store_.PopLast(); }
};
