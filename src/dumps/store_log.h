// The store log: for each expansion a line with the store before it ("было")
// and one with the store after it ("стало"), about ninety times the source;
// and the code listing, written after it.
//
// CStore_Log writes both, from what the parser reports (dumps/dumps.h hands
// it the reports).  CStore_Printer prints the store; CStore_Log_Measure
// counts a log that is not printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/dump_file.h"
#include "foundation/ptr_array.h"
#include "foundation/text.h"
#include "parser/store_item.h"

class CProgram;

// The heads of the log's two lines of an expansion: the store before it and after it.
namespace store_log {
inline constexpr const char* kBefore = "было | "_cp;
inline constexpr const char* kAfter = "стало| "_cp;
inline constexpr std::int32_t kHeadLength = 7;
static_assert(std::char_traits<char>::length(kBefore) == kHeadLength &&
              std::char_traits<char>::length(kAfter) == kHeadLength);
inline constexpr std::int32_t kGrowth = 1000000; // the log text's growth step
} // namespace store_log

// The store as the log prints it, kept from one line to the next: the
// printed items, each followed by its blank, at the end of a buffer, the
// top one first, so that a line of the log is one copy.
class CStore_Printer {
public:
    // Nothing printed yet.
    void Reset() {
        valid_ = 0;
        count_ = 0;
    }
    // The store has come down to count items.
    void Popped(std::int32_t count) {
        if (valid_ > count) valid_ = count;
    }
    // Appends the item just taken off the store at position, and a blank:
    // from the printed store where it is there.
    void PrintTopItem(const CStore_Item& item, std::int32_t position, CText& text);
    // Appends items[count - 1] (the top) down to items[0], each followed by a
    // blank, then "\n".
    void PrintStore(const CStore_Item* const* items, std::int32_t count, CText& text);

private:
    std::vector<char> store_;
    // Item k begins depths_[k] bytes before the end; items 0 to valid_ - 1 are in it.
    std::vector<std::int32_t> depths_;
    std::int32_t valid_ = 0;
    std::int32_t count_ = 0; // the store's size when it was last printed
};

// A log with nowhere to go (no output/) is only measured: its lines are
// counted on the figures of a text without its characters (CText_Measure),
// from the printed lengths of the items, so that a log too long for a text
// still fails at the same expansion, at a fraction of the cost of printing it.
class CStore_Log_Measure {
public:
    // Starts a log on an empty store.
    void Start();
    // The characters the lines measured so far come to.
    std::int64_t Measured() const { return measure_.Written() + measure_.Length(); }

    // The parser's store changes and lines, in its order; a line that takes
    // the log past the size limit throws here.
    void Pushed(const CStore_Item& item, std::int32_t position);
    // The same for items[from] to items[to - 1], at the positions from to to - 1.
    void Pushed(const CStore_Item* const* items, std::int32_t from, std::int32_t to);
    // The "было" line: the top item was taken from position, where the store ends.
    void Expanding(std::int32_t position);
    // The "стало" line: the production is pushed and the store has count items.
    void Expanded(std::int32_t count);

private:
    CText_Measure measure_{store_log::kGrowth};
    std::vector<std::int32_t> lengths_; // lengths_[k]: items 0 to k - 1 printed, with their blanks
    std::int32_t printed_count_ = 0;    // the store's size at the last line
    void Grow(std::size_t positions);   // lengths_ for that many positions
};

class CStore_Log {
public:
    // With keep the log is built whole in memory, where Text shows it, and
    // written at the end.  Without (the default), it is streamed through a
    // small buffer into its file as it grows, and only counted when there is
    // no output folder; the code listing likewise.  Either way a log too long
    // for a text fails at the same expansion.
    void Keep(bool keep) { keep_ = keep; }

    // A translation of program begins: the log starts empty.
    void Start(const CProgram& program);
    // Inline, so that a measured log costs no call more than the parser makes.
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store) {
        const std::int32_t position = store.Count();
        // Only items have gone since the last line: the store is printed as far as it is the same.
        printer_.Popped(position);
        if (!measured_) return PrintExpanding(top, store);
        // The store the parser laid first is told of at the first expansion.
        if (position >= recorded_) {
            measure_.Pushed(store.Items(), recorded_, position);
            measure_.Pushed(top, position);
        }
        expanding_at_ = position;
        measure_.Expanding(position);
    }
    void Expanded(const CPtr_Array<CStore_Item>& store) {
        if (!measured_) return PrintExpanded(store);
        measure_.Pushed(store.Items(), expanding_at_, store.Count());
        recorded_ = store.Count();
        measure_.Expanded(store.Count());
    }
    // The translation is complete: the rest of the log and the listing are written.
    void Translated(const CProgram& program);
    // It was refused: no file is written (the files abandon what they hold).
    void Refused() {}
    // The failures of a long program's log and listing wait for this, which
    // the run calls after the lexical dumps have reported.
    void ReportHeld() {
        log_file_.ReportHeld();
        listing_file_.ReportHeld();
    }

    const CText& Text() const { return text_; }
    // The characters of the log so far, written or not, printed or only measured.
    std::int64_t Length() const { return measured_ ? measure_.Measured() : text_.Written() + text_.Length(); }

private:
    bool keep_ = false;
    CText text_;
    CDump_File log_file_;     // the log's file while it is streamed
    CDump_File listing_file_; // the listing's, while it is streamed
    bool to_file_ = false;    // the log's file is open
    CStore_Printer printer_;  // the store as the lines print it here
    bool measured_ = false;   // the log is only measured: it has no file
    bool long_ = false;       // a long program's: its failures are held for the run's report
    CStore_Log_Measure measure_;
    // For measure_: the positions whose items it has been told of, and the
    // position of the item being expanded.
    std::int32_t recorded_ = 0;
    std::int32_t expanding_at_ = 0;

    // The lines printed here.
    void PrintExpanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store);
    void PrintExpanded(const CPtr_Array<CStore_Item>& store);
    void StreamListing(const CProgram& program);
};
