#include "dumps/store_log.h"

#include <algorithm>
#include <cstring>

#include "dumps/dump_table.h"
#include "language/code_element.h"
#include "program/program.h"

void CStore_Printer::PrintTopItem(const CStore_Item& item, std::int32_t position, CText& text) {
    // The top item was the store's item at this position when the store was
    // last printed, unless it was never printed (the initial store): then its
    // text and blank are still in the printed store.
    const auto at = static_cast<std::size_t>(position);
    if (at < static_cast<std::size_t>(count_)) {
        const std::int32_t below = at == 0 ? 0 : depths_[at - 1];
        const std::int32_t depth = depths_[at];
        text.Append(store_.data() + store_.size() - static_cast<std::size_t>(depth), 0, depth - below);
        return;
    }
    item.PrintItem(text);
    text.AppendChar(' ');
}

void CStore_Printer::PrintStore(const CStore_Item* const* items, std::int32_t count, CText& text) {
    // Drop what no longer is on the store, then put the items pushed since
    // in front of the rest: they are written from the top one down just in
    // front of the room they may need, and moved up against the rest at once.
    std::int32_t depth = valid_ == 0 ? 0 : depths_[static_cast<std::size_t>(valid_ - 1)];
    const std::int32_t fresh = count - valid_;
    if (fresh > 0) {
        const std::size_t room = static_cast<std::size_t>(fresh) * (CStore_Item::kMaxPrintedLength + 1);
        const std::size_t most = static_cast<std::size_t>(depth) + room;
        if (most > store_.size()) {
            // The text stays at the end of the larger buffer.
            std::vector<char> larger(std::max(most, 2 * store_.size() + 4096));
            std::copy(store_.end() - depth, store_.end(), larger.end() - depth);
            store_.swap(larger);
        }
        if (depths_.size() < static_cast<std::size_t>(count)) depths_.resize(static_cast<std::size_t>(count));
        char* const rest = store_.data() + store_.size() - depth;
        char* const first = rest - room;
        char* out = first;
        for (std::int32_t i = count - 1; i >= valid_; --i) {
            out = items[i]->Format(out);
            *out++ = ' ';
            // For now the length of the items from the top one down to item i.
            depths_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(out - first);
        }
        const auto written = static_cast<std::int32_t>(out - first);
        std::memmove(rest - written, first, static_cast<std::size_t>(written));
        // Item i begins where the items above it end.
        for (std::int32_t i = valid_; i < count; ++i) {
            const std::int32_t above = i + 1 < count ? depths_[static_cast<std::size_t>(i + 1)] : 0;
            depths_[static_cast<std::size_t>(i)] = depth + written - above;
        }
        depth += written;
        valid_ = count;
    }
    count_ = count;
    text.Append(store_.data() + store_.size() - static_cast<std::size_t>(depth), 0, depth);
    text.AppendChar('\n');
}

namespace {

// The records of the store's changes, a word each and the item's words after
// a push.  An item is its kind with the nonterminal (and its attribute count)
// or the operation, then its attributes, its terminal code or its value.
enum Record : std::int32_t { kPush = 0, kExpanding = 1, kExpanded = 2 };

// Records the item at out; the end of its words.
std::int32_t* RecordItem(std::int32_t* out, const CStore_Item& item) {
    switch (item.kind) {
    case ItemKind::kNonterminal:
        *out++ = static_cast<std::int32_t>(item.kind) | static_cast<std::int32_t>(item.nonterminal) << 8 |
                 item.attribute_count << 16;
        // All of them at once, in the room a record has; the count tells how many are kept.
        std::memcpy(out, item.attributes, sizeof item.attributes);
        return out + item.attribute_count;
    case ItemKind::kTerminal:
        *out++ = static_cast<std::int32_t>(item.kind);
        *out++ = item.terminal_code;
        return out;
    case ItemKind::kEmission:
        *out++ = static_cast<std::int32_t>(item.kind) | static_cast<std::int32_t>(item.operation) << 8;
        *out++ = item.value;
        return out;
    }
    return out;
}

// Reads the item recorded at records[i] into item; the index behind it.
std::size_t ReadItem(const std::int32_t* records, std::size_t i, CStore_Item& item) {
    const std::int32_t head = records[i++];
    item = CStore_Item();
    item.kind = static_cast<ItemKind>(head & 0xFF);
    switch (item.kind) {
    case ItemKind::kNonterminal:
        item.nonterminal = static_cast<Nonterminal>((head >> 8) & 0xFF);
        item.attribute_count = head >> 16;
        std::copy(records + i, records + i + static_cast<std::size_t>(item.attribute_count), item.attributes);
        return i + static_cast<std::size_t>(item.attribute_count);
    case ItemKind::kTerminal:
        item.terminal_code = records[i];
        return i + 1;
    case ItemKind::kEmission:
        item.operation = static_cast<Operation>((head >> 8) & 0xFF);
        item.value = records[i];
        return i + 1;
    }
    return i;
}

} // namespace

struct CStore_Log_Beside::Printing {
    CText text{0, store_log::kGrowth};
    CDump_File* file = nullptr;
    CStore_Printer printer;
    std::vector<std::unique_ptr<CStore_Item>> items; // the store's copy, by position
    std::vector<const CStore_Item*> view;            // the same, as the printer reads them
    std::exception_ptr failure;

    void Replay(const std::int32_t* records, std::size_t size);
};

CStore_Log_Beside::CStore_Log_Beside() = default;

CStore_Log_Beside::~CStore_Log_Beside() { Stop(); }

void CStore_Log_Beside::Start(CDump_File* file) {
    Stop();
    active_ = true;
    measure_ = CText_Measure(store_log::kGrowth);
    lengths_.assign(1, 0);
    printed_count_ = 0;
    if (file == nullptr) {
        printing_.reset();
        return;
    }
    if (!printing_) printing_ = std::make_unique<Printing>();
    Printing& printing = *printing_;
    printing.text.Grow(0);
    printing.text.DropWritten();
    printing.file = file;
    printing.printer.Reset();
    printing.failure = nullptr;
    for (std::unique_ptr<std::int32_t[]>& buffer : buffers_) {
        if (!buffer) buffer = std::make_unique<std::int32_t[]>(kRecordsHanded + kRecordRoom);
    }
    filling_ = 0;
    next_ = buffers_[0].get();
    full_ = next_ + kRecordsHanded;
    file->HoldReports();
    beside_.Ready();
}

inline void CStore_Log_Beside::Record(const CStore_Item& item, std::size_t at) {
    lengths_[at + 1] = lengths_[at] + item.PrintedLength() + 1;
    if (!printing_) return;
    std::int32_t* out = Room();
    out[0] = kPush;
    out[1] = static_cast<std::int32_t>(at);
    next_ = RecordItem(out + 2, item);
}

void CStore_Log_Beside::Pushed(const CStore_Item& item, std::int32_t position) {
    const auto at = static_cast<std::size_t>(position);
    if (lengths_.size() < at + 2) lengths_.resize(std::max(at + 2, 2 * lengths_.size()));
    Record(item, at);
}

void CStore_Log_Beside::Pushed(const CStore_Item* const* items, std::int32_t from, std::int32_t to) {
    if (from >= to) return;
    const auto last = static_cast<std::size_t>(to - 1);
    if (lengths_.size() < last + 2) lengths_.resize(std::max(last + 2, 2 * lengths_.size()));
    for (std::int32_t i = from; i < to; ++i) Record(*items[i], static_cast<std::size_t>(i));
}

void CStore_Log_Beside::Expanding(std::int32_t position) {
    // The same appends as the printing makes, on the lengths alone.
    const auto at = static_cast<std::size_t>(position);
    const std::int32_t top = lengths_[at + 1] - lengths_[at]; // with its blank
    measure_.Append(store_log::kHeadLength);
    if (position < printed_count_) {
        measure_.Append(top);
    } else {
        measure_.Append(top - 1);
        measure_.AppendChar();
    }
    measure_.Append(lengths_[at]);
    measure_.AppendChar();
    printed_count_ = position;
    if (!printing_) return;
    std::int32_t* out = Room();
    out[0] = kExpanding;
    out[1] = position;
    next_ = out + 2;
}

void CStore_Log_Beside::Expanded(std::int32_t count) {
    measure_.Append(store_log::kHeadLength);
    measure_.Append(lengths_[static_cast<std::size_t>(count)]);
    measure_.AppendChar();
    printed_count_ = count;
    while (measure_.Length() >= kDumpPiece) measure_.MarkWritten(kDumpPiece);
    if (!printing_) return;
    std::int32_t* out = Room();
    out[0] = kExpanded;
    out[1] = count;
    next_ = out + 2;
}

void CStore_Log_Beside::HandOver() {
    beside_.Wait();
    if (printing_->failure) std::rethrow_exception(printing_->failure);
    handed_ = buffers_[filling_].get();
    handed_size_ = static_cast<std::size_t>(next_ - handed_);
    filling_ ^= 1;
    next_ = buffers_[filling_].get();
    full_ = next_ + kRecordsHanded;
    beside_.Start(&ReplayBeside, this);
}

void CStore_Log_Beside::ReplayBeside(void* log) {
    auto* self = static_cast<CStore_Log_Beside*>(log);
    Printing& printing = *self->printing_;
    try {
        printing.Replay(self->handed_, self->handed_size_);
    } catch (...) {
        printing.failure = std::current_exception();
    }
}

void CStore_Log_Beside::Printing::Replay(const std::int32_t* records, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        const std::int32_t record = records[i];
        const std::int32_t at = records[i + 1];
        const auto position = static_cast<std::size_t>(at);
        i += 2;
        switch (record) {
        case kPush:
            if (items.size() <= position) {
                items.resize(std::max(position + 1, 2 * items.size()));
                view.resize(items.size());
            }
            if (!items[position]) {
                items[position] = std::make_unique<CStore_Item>();
                view[position] = items[position].get();
            }
            i = ReadItem(records, i, *items[position]);
            break;
        case kExpanding:
            printer.Popped(at);
            text.Append(store_log::kBefore, 0, store_log::kHeadLength);
            printer.PrintTopItem(*view[position], at, text);
            printer.PrintStore(view.data(), at, text);
            break;
        default:
            text.Append(store_log::kAfter, 0, store_log::kHeadLength);
            printer.PrintStore(view.data(), at, text);
            file->WriteWholePieces(text, true);
            break;
        }
    }
}

void CStore_Log_Beside::Finish() {
    if (!active_) return;
    beside_.Wait();
    active_ = false;
    if (!printing_) return;
    Printing& printing = *printing_;
    if (printing.failure) {
        const std::exception_ptr failure = printing.failure;
        printing.failure = nullptr;
        std::rethrow_exception(failure);
    }
    const std::int32_t* const rest = buffers_[filling_].get();
    printing.Replay(rest, static_cast<std::size_t>(next_ - rest));
    next_ = buffers_[filling_].get();
    printing.file->Write(printing.text);
    // The text's memory goes back; the next log starts empty.
    printing.text.Grow(0);
    printing.text.DropWritten();
}

void CStore_Log_Beside::Stop() {
    beside_.Wait();
    active_ = false;
    if (printing_) printing_->failure = nullptr;
    next_ = buffers_[filling_].get();
}

namespace {

constexpr std::int32_t kListingPiece = 1 << 14; // elements listed at once

} // namespace

void CStore_Log::Start(const CProgram& program) {
    text_.Grow(0); // empty, and the memory of a previous log released
    text_.DropWritten();
    text_.SetGrowthStep(store_log::kGrowth);
    printer_.Reset();
    recorded_ = 0;
    to_file_ = !keep_ && log_file_.Open(dumps::FileName(dumps::EDump::kStoreLog), false);
    // A streamed log without its file is only measured; a long one is
    // printed beside the parse.
    measured_ = !keep_ && (!to_file_ || program.lexemes.Count() >= dumps::kLongProgram);
    if (measured_) beside_.Start(to_file_ ? &log_file_ : nullptr);
}

void CStore_Log::PrintExpanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store) {
    text_.Append(store_log::kBefore, 0, store_log::kHeadLength);
    printer_.PrintTopItem(top, store.Count(), text_);
    printer_.PrintStore(store.Items(), store.Count(), text_);
}

void CStore_Log::PrintExpanded(const CPtr_Array<CStore_Item>& store) {
    text_.Append(store_log::kAfter, 0, store_log::kHeadLength);
    printer_.PrintStore(store.Items(), store.Count(), text_);
    if (!keep_) log_file_.WriteWholePieces(text_, to_file_);
}

void CStore_Log::Translated(const CProgram& program) {
    if (!keep_) return StreamListing(program);
    // A missing output folder only means that nothing is written.
    text_.SaveToFile(CText(dumps::FileName(dumps::EDump::kStoreLog)), false, false);
    text_.SetLength(0);
    CodeListing(program.code, text_);
    text_.SaveToFile(CText(dumps::FileName(dumps::EDump::kListing)), false, true);
}

void CStore_Log::Refused() { beside_.Stop(); }

// The rest of the log, then the listing in pieces.  The listing is far
// shorter than the log, which never outgrows its text when it gets here, so
// without a file it is not built at all.
void CStore_Log::StreamListing(const CProgram& program) {
    beside_.Finish(); // a log printed beside is all written now
    if (to_file_) {
        if (!measured_) log_file_.Write(text_);
        log_file_.Commit();
        to_file_ = false;
    }
    text_.SetLength(0);
    text_.DropWritten();
    CDump_File& listing = listing_file_;
    if (!listing.Open(dumps::FileName(dumps::EDump::kListing), true)) return;
    // A long program's dumps report after the lexical analysis's, which are written beside.
    if (measured_) listing.HoldReports();
    const CPtr_Array<CCode_Element>& code = program.code;
    for (std::int32_t first = 0; first < code.Count(); first += kListingPiece) {
        CodeListing(code, first, first + kListingPiece, text_);
        listing.WriteWholePieces(text_, true);
    }
    listing.Write(text_);
    listing.Commit();
    text_.SetLength(0);
    text_.DropWritten();
}
