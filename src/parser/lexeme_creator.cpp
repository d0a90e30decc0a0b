// The driving loop of the parser: the initial store, the steps, the store log
// and the hand-over of the results.
#include "parser/lexeme_creator.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "language/terminals.h"

namespace {

constexpr std::int32_t kListingPiece = 1 << 14; // elements listed at once

} // namespace

CLexeme_Creator::CLexeme_Creator() {
    store_.growth_step = 100;
    functions_.growth_step = 100;
}

CLexeme_Creator::~CLexeme_Creator() {
    for (CStore_Item* item : production_) delete item;
    for (CStore_Item* item : spare_items_) delete item;
    functions_.Clear();
    arguments_.clear();
    scope_.clear();
    store_.Clear();
}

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

    const std::int32_t main_label = NewLabel();
    store_.PushCopy(CStore_Item::NonterminalItem(Nonterminal::Z0, {}));
    const Attributes program = parser::ProgramState{0, main_label}.List();
    store_.PushCopy(CStore_Item::NonterminalItem(Nonterminal::S, program.values, program.count));
    store_.PushCopy(CStore_Item::Emission(Operation::FDO_jmp, main_label));
    top_item_.reset(PopStore());
    printer_.Reset();
}

void CLexeme_Creator::Run(CProgram* program, bool debug) {
    if (program == nullptr) return;
    program_ = program;
    Reset();
    debug_ = debug;
    store_log_.Grow(0); // empty, and the memory of a previous log released
    store_log_.DropWritten();
    store_log_.growth_step = store_log::kGrowth;
    log_to_file_ = debug_ && !keep_store_log_ && log_file_.Open(CText("output\\магазин.txt").buffer, false);
    // A streamed log without its file is only measured; a long one is
    // printed beside the parse.
    log_measured_ =
        debug_ && !keep_store_log_ && (!log_to_file_ || program_->lexemes.count >= kBesideLexemes);
    if (log_measured_) {
        log_beside_.Start(log_to_file_ ? &log_file_ : nullptr);
        for (std::int32_t i = 0; i < store_.count; ++i) log_beside_.Pushed(*store_.items[i], i);
        log_beside_.Pushed(*top_item_, store_.count);
    }

    try {
        Parse();
        Finish();
    } catch (...) {
        // The failure goes on unchanged; only the item being processed is
        // ours to release, and the log printed beside ours to stop.
        top_item_.reset();
        log_beside_.Stop();
        throw;
    }
}

void CLexeme_Creator::Parse() {
    const CPtr_Array<CLexeme>& lexemes = program_->lexemes;
    // The lexical analyzer always ends the table with the end of text; a
    // table without any lexeme is refused like one that ends too early.
    if (lexemes.count == 0) Fail(EParseError::kLexemesEnd);
    std::int32_t last_percent = 0;
    std::int32_t figure_at = FigurePosition(last_percent);
    for (;;) {
        const bool more = Step(lexemes.At(current_)->code);
        ReleaseTop();
        if (!more) return;
        top_item_.reset(PopStore());
        if (!top_item_) Fail(EParseError::kEmptyStore);
        if (current_ >= lexemes.count) Fail(EParseError::kLexemesEnd);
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
    const std::int32_t count = program_->lexemes.count;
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
    const std::int64_t count = program_->lexemes.count;
    const std::int64_t first = ((static_cast<std::int64_t>(last_percent) + 1) * count + 99) / 100 - 1;
    return static_cast<std::int32_t>(std::min(first, count));
}

void CLexeme_Creator::Finish() {
    ResolveUserLabels();
    ResolveGeneratedLabels();
    ComputeJumpAdjustments();
    ResolveFunctionStarts();

    program_->functions = functions_;
    if (code_ready_ != nullptr) code_ready_(code_ready_context_, *program_);

    if (debug_) WriteDumps();
}

void CLexeme_Creator::WriteDumps() {
    if (!keep_store_log_) return StreamListing();
    // A missing output folder only means that nothing is written.
    store_log_.SaveToFile(CText("output\\магазин.txt"), false, false);
    store_log_.SetLength(0);
    CodeListing(program_->code, store_log_);
    store_log_.SaveToFile(CText("output\\обратная польская запись.txt"), false, true);
}

void CLexeme_Creator::StreamStoreLog() {
    if (keep_store_log_) return;
    log_file_.WriteWholePieces(store_log_, log_to_file_);
}

// The rest of the log, then the listing in pieces.  The listing is far
// shorter than the log, which never outgrows its text when it gets here, so
// without a file it is not built at all.
void CLexeme_Creator::StreamListing() {
    log_beside_.Finish(); // a log printed beside is all written now
    if (log_to_file_) {
        if (!log_measured_) log_file_.Write(store_log_);
        log_file_.Commit();
        log_to_file_ = false;
    }
    store_log_.SetLength(0);
    store_log_.DropWritten();
    CDump_File& listing = listing_file_;
    if (!listing.Open(CText("output\\обратная польская запись.txt").buffer, true)) return;
    // A long program's dumps report after the lexical analysis's, which are written beside.
    if (log_measured_) listing.HoldReports();
    const CPtr_Array<CCode_Element>& code = program_->code;
    for (std::int32_t first = 0; first < code.count; first += kListingPiece) {
        CodeListing(code, first, first + kListingPiece, store_log_);
        listing.WriteWholePieces(store_log_, true);
    }
    listing.Write(store_log_);
    listing.Commit();
    store_log_.SetLength(0);
    store_log_.DropWritten();
}

bool CLexeme_Creator::Step(std::int32_t lookahead) {
    if (!top_item_ || program_ == nullptr) return false;
    const CStore_Item& item = *top_item_;
    switch (item.kind) {
    case ItemKind::kNonterminal:
        return Expand(item, lookahead);
    case ItemKind::kTerminal:
        if (item.terminal_code != lookahead) Fail();
        ++current_;
        return true;
    case ItemKind::kEmission: {
        CCode_Element element;
        element.target = -1;
        element.lexeme = current_;
        element.value = item.value;
        element.operation = item.operation;
        program_->code.PushCopy(element);
        return true;
    }
    }
    Fail();
}

bool CLexeme_Creator::Expand(const CStore_Item& item, std::int32_t lookahead) {
    if (item.nonterminal >= Nonterminal::kCount) Fail();
    if (expansion_lexemes_ != nullptr) expansion_lexemes_->push_back(current_);
    if (debug_) {
        if (log_beside_.Active()) {
            log_beside_.Expanding(store_.count);
        } else {
            store_log_.Append(store_log::kBefore, 0, store_log::kHeadLength);
            printer_.PrintTopItem(item, store_.count, store_log_);
            PrintStore(store_log_);
        }
    }
    ClearProduction();
    const bool result = Dispatch(item.nonterminal, lookahead);
    PushProduction();
    if (debug_) {
        if (log_beside_.Active()) {
            log_beside_.Expanded(store_.count);
        } else {
            store_log_.Append(store_log::kAfter, 0, store_log::kHeadLength);
            PrintStore(store_log_);
            StreamStoreLog();
        }
    }
    return result;
}

bool CLexeme_Creator::Dispatch(Nonterminal nonterminal, std::int32_t lookahead) {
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
    if (top_item_) Release(top_item_.release());
}

void CLexeme_Creator::ClearProduction() {
    for (CStore_Item* item : production_) Release(item);
    production_.clear();
}

void CLexeme_Creator::PushProduction() {
    // The item processed first goes on top, so the list is pushed from its
    // end; the store takes each item as it is pushed.
    while (!production_.empty()) {
        CStore_Item* item = production_.back();
        production_.pop_back();
        if (item == nullptr) continue;
        store_.Push(item);
        if (log_beside_.Active()) log_beside_.Pushed(*item, store_.count - 1);
    }
}

CStore_Item* CLexeme_Creator::PopStore() {
    CStore_Item* item = store_.PopLast();
    printer_.Popped(store_.count);
    return item;
}

CText& CLexeme_Creator::PrintStore(CText& text) {
    printer_.PrintStore(store_.items, store_.count, text);
    return text;
}

void CLexeme_Creator::Fail(EParseError error) const {
    failed_error_ = static_cast<std::int32_t>(error);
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
    const std::int64_t index = static_cast<std::int64_t>(current_) + ahead;
    if (index < 0 || index >= program_->lexemes.count) return nullptr;
    return program_->lexemes.items[index];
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

CLexeme_Creator::Production& CLexeme_Creator::Production::Guard(std::int32_t holds, std::int32_t fails) {
    return Match(terminal::kOpenParen)
        .Expand(Nonterminal::T)
        .Match(terminal::kCloseParen)
        .Emit(Operation::FDO_ij, holds)
        .Emit(Operation::FDO_jmp, fails)
        .Emit(Operation::FDO_label, holds)
        .Match(terminal::kOpenBrace);
}
