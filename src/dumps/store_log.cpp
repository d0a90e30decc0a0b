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

void CStore_Log_Measure::Start() {
    measure_ = CText_Measure(store_log::kGrowth);
    lengths_.assign(1, 0);
    printed_count_ = 0;
}

void CStore_Log_Measure::Grow(std::size_t positions) {
    if (lengths_.size() < positions) lengths_.resize(std::max(positions, 2 * lengths_.size()));
}

void CStore_Log_Measure::Pushed(const CStore_Item& item, std::int32_t position) {
    const auto at = static_cast<std::size_t>(position);
    Grow(at + 2);
    lengths_[at + 1] = lengths_[at] + item.PrintedLength() + 1;
}

void CStore_Log_Measure::Pushed(const CStore_Item* const* items, std::int32_t from, std::int32_t to) {
    if (from >= to) return;
    Grow(static_cast<std::size_t>(to) + 1);
    for (auto at = static_cast<std::size_t>(from); at < static_cast<std::size_t>(to); ++at) {
        lengths_[at + 1] = lengths_[at] + items[at]->PrintedLength() + 1;
    }
}

void CStore_Log_Measure::Expanding(std::int32_t position) {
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
}

void CStore_Log_Measure::Expanded(std::int32_t count) {
    measure_.Append(store_log::kHeadLength);
    measure_.Append(lengths_[static_cast<std::size_t>(count)]);
    measure_.AppendChar();
    printed_count_ = count;
    while (measure_.Length() >= kDumpPiece) measure_.MarkWritten(kDumpPiece);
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
    // A streamed log without its file is only measured.
    measured_ = !keep_ && !to_file_;
    if (measured_) measure_.Start();
    // A long program's lexical dumps report when the translation ends, and
    // the log and the listing after them.
    long_ = program.lexemes.Count() >= dumps::kLongProgram;
    if (to_file_ && long_) log_file_.HoldReports();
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

// The rest of the log, then the listing in pieces.  The listing is far
// shorter than the log, which never outgrows its text when it gets here, so
// without a file it is not built at all.
void CStore_Log::StreamListing(const CProgram& program) {
    if (to_file_) {
        log_file_.Write(text_);
        log_file_.Commit();
        to_file_ = false;
    }
    text_.SetLength(0);
    text_.DropWritten();
    CDump_File& listing = listing_file_;
    if (!listing.Open(dumps::FileName(dumps::EDump::kListing), true)) return;
    // A long program's dumps report after the lexical analysis's, which are written beside.
    if (long_) listing.HoldReports();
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
