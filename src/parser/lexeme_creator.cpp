// The driving loop of the parser: the initial store, the steps, the store log
// and the hand-over of the results.
#include "parser/lexeme_creator.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "language/terminals.h"

CLexeme_Creator::CLexeme_Creator() {
    store_.SetGrowthStep(100);
    functions_.SetGrowthStep(100);
}

// production_ and spare_items_ hold plain owning pointers, so they are deleted by hand. An item
// sits in just one of production_, spare_items_, the store or top_item_ at a time, which is what
// keeps it from being deleted twice; code that moves an item must take it out of its old place.
CLexeme_Creator::~CLexeme_Creator() {
    for (CStore_Item* item : production_) delete item;
    for (CStore_Item* item : spare_items_) delete item;
    functions_.Clear();
    arguments_.clear();
    scope_.clear();
    store_.Clear();
}

// Also cleans up after a refused run, whose store, scope and half-built production may still hold
// items. It can be called before any Run, hence the test of program_.
void CLexeme_Creator::Reset() {
    label_counter_ = -1;
    top_item_.reset();
    current_ = 0;
    failed_error_ = -1;
    expected_terminal_.reset();

    functions_.Clear();
    function_index_.clear();
    scope_.clear();
    scope_variables_ = 0;
    innermost_.clear();
    block_marks_.clear();
    arguments_.clear();
    store_.Clear();
    ClearProduction();
    if (program_ != nullptr) program_->code.Clear();

    // The counter was just set to -1, so this label is -2. The jump and the state given to S carry
    // the same number, so the code opens with a jump that a later label of that value completes.
    const std::int32_t main_label = NewLabel();
    Produce(EProduction::kStart)
        .Emit(Operation::FDO_jmp, main_label)
        .Expand(Nonterminal::S, parser::ProgramState{0, main_label})
        .Expand(Nonterminal::Z0);
    PushProduction();
    // The jump is the first item of the production and so ends on top of the store; it is taken
    // off here because Step works on top_item_, not on the store. S and then Z0 remain below it.
    top_item_.reset(PopStore());
}

void CLexeme_Creator::Run(CProgram* program, std::initializer_list<CParser_Observer*> observers) {
    if (program == nullptr) return;
    program_ = program;
    observers_.clear();
    expansion_observers_.clear();
    step_observers_.clear();
    for (CParser_Observer* observer : observers) {
        if (observer == nullptr) continue;
        observers_.push_back(observer);
        if (observer->Interests() & CParser_Observer::kExpansions) expansion_observers_.push_back(observer);
        if (observer->Interests() & CParser_Observer::kSteps) step_observers_.push_back(observer);
    }
    Reset();
    for (CParser_Observer* observer : observers_) observer->Started(*program_, *top_item_, store_);
    try {
        Parse();
        // Inside the try, so that a refusal by the final passes, such as a function never defined,
        // reaches the observers as Refused too.
        Finish();
    } catch (...) {
        // The failure goes on unchanged; only the item being processed is ours to release.
        top_item_.reset();
        for (CParser_Observer* observer : observers_) observer->Refused();
        throw;
    }
}

void CLexeme_Creator::Parse() {
    const CPtr_Array<CLexeme>& lexemes = program_->lexemes;
    // The lexical analyzer always ends the table with the end of text; a
    // table without any lexeme is refused like one that ends too early.
    if (lexemes.Count() == 0) Fail(EParseError::kLexemesEnd);
    std::int32_t last_percent = 0;
    std::int32_t figure_at = FigurePosition(last_percent);
    for (;;) {
        const bool more = Step(lexemes.At(current_)->code);
        // Released only after Step, because the handlers read their attributes from top_item_
        // while they lay out the production.
        ReleaseTop();
        // Tested before the next item is taken: once the parse is complete an empty store is no
        // error.
        if (!more) return;
        top_item_.reset(PopStore());
        if (!top_item_) Fail(EParseError::kEmptyStore);
        // Keeps the At(current_) of the next round within the table, since a matched terminal may
        // have moved current_ past the last lexeme.
        if (current_ >= lexemes.Count()) Fail(EParseError::kLexemesEnd);
        if (current_ >= figure_at) {
            ShowProgress(last_percent);
            figure_at = FigurePosition(last_percent);
        }
    }
}

// The figure is (current + 1) * 100 / count, shown whenever it changes; it
// only grows, so it is looked at only from the first lexeme at which it is
// above the one shown.
void CLexeme_Creator::ShowProgress(std::int32_t& last_percent) const {
    const std::int32_t count = program_->lexemes.Count();
    // The product is formed in 64 bits because it would pass the 32-bit range beyond about 21
    // million lexemes.
    const auto percent = static_cast<std::int32_t>((static_cast<std::int64_t>(current_) + 1) * 100 / count);
    if (percent == last_percent) return;
    CText figure("\r");
    figure += percent;
    figure += "%  ";
    console::WriteProgress(figure);
    last_percent = percent;
}

std::int32_t CLexeme_Creator::FigurePosition(std::int32_t last_percent) const {
    // The first lexeme with (current + 1) * 100 >= (last_percent + 1) * count.
    const std::int64_t count = program_->lexemes.Count();
    // Adding 99 rounds the division up. With 250 lexemes and 0 shown, (250 + 99) / 100 - 1 = 2,
    // and lexeme 2 gives 3 * 100 / 250 = 1, while lexeme 1 still gives 0. After 100 percent the
    // result is capped at count, which Parse never reaches.
    const std::int64_t first = ((static_cast<std::int64_t>(last_percent) + 1) * count + 99) / 100 - 1;
    return static_cast<std::int32_t>(std::min(first, count));
}

// The order matters: the adjustments read the targets that the label passes set, and then
// overwrite the value by which a jump names its label. The function table is copied last, when its
// starts are code indexes.
void CLexeme_Creator::Finish() {
    ResolveUserLabels();
    ResolveGeneratedLabels();
    ComputeJumpAdjustments();
    ResolveFunctionStarts();

    program_->functions = functions_;
    for (CParser_Observer* observer : observers_) observer->Translated(*program_);
}

bool CLexeme_Creator::Step(std::int32_t lookahead) {
    if (!top_item_ || program_ == nullptr) return false;
    const CStore_Item& item = *top_item_;
    switch (item.kind) {
    case ItemKind::kNonterminal:
        return Expand(item, lookahead);
    case ItemKind::kTerminal:
        if (item.terminal_code != lookahead) Fail();
        for (CParser_Observer* observer : step_observers_) observer->Matched(current_);
        ++current_;
        return true;
    // An emission consumes no lexeme; the element records the lexeme still to be matched. Its
    // target stays -1 unless a final pass sets it.
    case ItemKind::kEmission: {
        CCode_Element element;
        element.target = -1;
        element.lexeme = current_;
        element.value = item.value;
        element.operation = item.operation;
        program_->code.PushCopy(element);
        for (CParser_Observer* observer : step_observers_)
            observer->Emitted(*program_, program_->code.Count() - 1);
        return true;
    }
    }
    Fail();
}

bool CLexeme_Creator::Expand(const CStore_Item& item, std::int32_t lookahead) {
    if (item.nonterminal >= Nonterminal::kCount) Fail();
    for (CParser_Observer* observer : expansion_observers_) observer->Expanding(item, store_, current_);
    // Drops what a handler that threw may have left, and resets the row, so that Expanded never
    // reports the row of an earlier expansion.
    ClearProduction();
    // A false result ends the parse, but the production is still pushed and reported first.
    const bool result = Dispatch(item.nonterminal, lookahead);
    PushProduction();
    for (CParser_Observer* observer : expansion_observers_) observer->Expanded(store_, production_row_);
    return result;
}

bool CLexeme_Creator::Dispatch(Nonterminal nonterminal, std::int32_t lookahead) {
    // The cases come from the same list that declares the handlers in the class, so a nonterminal
    // added to the list needs a handler of its name.
    switch (nonterminal) {
#define POLYTRAN_NONTERMINAL_DISPATCH(name)                                                                  \
    case Nonterminal::name:                                                                                  \
        return name(lookahead);
        POLYTRAN_NONTERMINALS(POLYTRAN_NONTERMINAL_DISPATCH)
#undef POLYTRAN_NONTERMINAL_DISPATCH
    case Nonterminal::kCount:
        break;
    }
    Fail();
}

void CLexeme_Creator::ReleaseTop() {
    // release() gives up ownership without deleting, so that the item can join the spare ones.
    if (top_item_) Release(top_item_.release());
}

void CLexeme_Creator::ClearProduction() {
    for (CStore_Item* item : production_) Release(item);
    production_.clear();
    production_row_ = EProduction::kCount;
}

void CLexeme_Creator::PushProduction() {
    // The item processed first goes on top, so the list is pushed from its
    // end; the store takes each item as it is pushed.
    while (!production_.empty()) {
        CStore_Item* item = production_.back();
        // Taken off the list before the push, so that the item never has two owners.
        production_.pop_back();
        if (item != nullptr) store_.Push(item);
    }
}

void CLexeme_Creator::Fail(EParseError error) const {
    failed_error_ = static_cast<std::int32_t>(error);
    // A handler also fails with kUnexpectedLexeme, but then the top is a nonterminal and no single
    // terminal was awaited. The code is copied here because Run releases the top item while the
    // failure passes through.
    const bool awaited =
        error == EParseError::kUnexpectedLexeme && top_item_ && top_item_->kind == ItemKind::kTerminal;
    if (awaited) {
        expected_terminal_ = top_item_->terminal_code;
    } else {
        expected_terminal_.reset();
    }
    throw CFailure(ErrorText(error));
}

const CLexeme* CLexeme_Creator::FindLexemeAhead(std::int32_t ahead) const {
    // Added in 64 bits, so that no value of ahead can overflow; a negative one looks back.
    const std::int64_t index = static_cast<std::int64_t>(current_) + ahead;
    if (index < 0 || index >= program_->lexemes.Count()) return nullptr;
    return program_->lexemes[static_cast<std::int32_t>(index)];
}

const CLexeme& CLexeme_Creator::LexemeAhead(std::int32_t ahead) const {
    const CLexeme* lexeme = FindLexemeAhead(ahead);
    if (lexeme == nullptr) Fail();
    return *lexeme;
}

std::int32_t CLexeme_Creator::NewLabel() {
    // The counter only decreases; a program has far fewer labels than 2^31.
    label_counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(label_counter_) - 1u);
    return label_counter_;
}

// Lays out the label of holds itself but only jumps to fails, so the caller must emit the label of
// fails, and also lay out the block's contents and its closing brace.
CLexeme_Creator::Production& CLexeme_Creator::Production::Guard(std::int32_t holds, std::int32_t fails) {
    return Match(terminal::kOpenParen)
        .Expand(Nonterminal::T)
        .Match(terminal::kCloseParen)
        .Emit(Operation::FDO_ij, holds)
        .Emit(Operation::FDO_jmp, fails)
        .Emit(Operation::FDO_label, holds)
        .Match(terminal::kOpenBrace);
}
