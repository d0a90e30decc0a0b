// The store log: for each expansion a line with the store before it ("было")
// and one with the store after it ("стало"), about ninety times the source;
// and the code listing, written after it.
//
// CStore_Log writes both, from what the parser reports (dumps/dumps.h hands
// it the reports).  CStore_Printer prints the store.  CStore_Log_Beside serves a long log that
// is streamed to its file: the parser only measures the lines, so that the
// size limit of a text fails at the same expansion as ever, and records the
// store's changes; a task beside it replays them on a copy of the store and
// prints and writes the lines there.  Without a file the lines are only
// measured.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include <string>

#include "foundation/cp1251.h"
#include "foundation/dump_file.h"
#include "foundation/ptr_array.h"
#include "foundation/text.h"
#include "parser/store_item.h"
#include "platform/platform.h"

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

class CStore_Log_Beside {
public:
    CStore_Log_Beside();
    ~CStore_Log_Beside();
    CStore_Log_Beside(const CStore_Log_Beside&) = delete;
    CStore_Log_Beside& operator=(const CStore_Log_Beside&) = delete;

    // Starts a log on an empty store: measured here and, with a file, printed
    // beside and written into the file.  The file's failures are held for
    // the caller's report.
    void Start(CDump_File* file);
    bool Active() const { return active_; }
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

    // The log is complete: waits for the printing and writes the rest of the
    // log into the file, which is the caller's to commit; rethrows what
    // stopped the printing (running out of memory).
    void Finish();
    // Stops the log where it is (a failure): the printing ends, and the file
    // is the caller's to abandon.
    void Stop();

private:
    bool active_ = false;
    // The parser's side.
    CText_Measure measure_{store_log::kGrowth};
    std::vector<std::int32_t> lengths_; // lengths_[k]: items 0 to k - 1 printed, with their blanks
    std::int32_t printed_count_ = 0;    // the store's size at the last line
    // The records go into one of two buffers of words, and a full one goes
    // beside while the other fills.
    static constexpr std::size_t kRecordsHanded = 1 << 18;            // words of a full buffer
    static constexpr std::size_t kRecordRoom = 64;                    // more than the longest record takes
    static_assert(2 + 1 + CStore_Item::kMaxAttributes < kRecordRoom); // a push writes every attribute
    std::unique_ptr<std::int32_t[]> buffers_[2];
    int filling_ = 0;
    std::int32_t* next_ = nullptr; // where the next record goes
    std::int32_t* full_ = nullptr; // where the buffer is full
    // Pushed, once lengths_ has room for the position.
    void Record(const CStore_Item& item, std::size_t at);
    // Room for a record, handing the full buffer over first.
    std::int32_t* Room() {
        if (next_ >= full_) HandOver();
        return next_;
    }
    void HandOver(); // the filled records go beside, once the previous ones are done

    // The printing's side, apart from the parser's, so that the two threads
    // never write to the same cache line.
    struct Printing;
    std::unique_ptr<Printing> printing_;   // with a file
    const std::int32_t* handed_ = nullptr; // the records being replayed beside
    std::size_t handed_size_ = 0;
    static void ReplayBeside(void* log);
    platform::CBeside beside_; // last: its end waits for the task before the rest goes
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
    // Inline, so that a long log's records cost no call more than the parser makes.
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store) {
        const std::int32_t position = store.Count();
        // Only items have gone since the last line: the store is printed as far as it is the same.
        printer_.Popped(position);
        if (!measured_) return PrintExpanding(top, store);
        // The store the parser laid first is told of at the first expansion.
        if (position >= recorded_) {
            beside_.Pushed(store.Items(), recorded_, position);
            beside_.Pushed(top, position);
        }
        expanding_at_ = position;
        beside_.Expanding(position);
    }
    void Expanded(const CPtr_Array<CStore_Item>& store) {
        if (!measured_) return PrintExpanded(store);
        beside_.Pushed(store.Items(), expanding_at_, store.Count());
        recorded_ = store.Count();
        beside_.Expanded(store.Count());
    }
    // The translation is complete: the rest of the log and the listing are written.
    void Translated(const CProgram& program);
    // It was refused: a log printed beside stops, and no file is written.
    void Refused();
    // The failures of a long program's log and listing wait for this, which
    // the run calls after the lexical dumps have reported.
    void ReportHeld() {
        log_file_.ReportHeld();
        listing_file_.ReportHeld();
    }

    const CText& Text() const { return text_; }
    // The characters of the log so far, written or not, printed or only measured.
    std::int64_t Length() const { return measured_ ? beside_.Measured() : text_.Written() + text_.Length(); }

private:
    bool keep_ = false;
    CText text_;
    CDump_File log_file_;     // the log's file while it is streamed
    CDump_File listing_file_; // the listing's, while it is streamed
    bool to_file_ = false;    // the log's file is open
    CStore_Printer printer_;  // the store as the lines print it here
    bool measured_ = false;   // the log is measured by beside_: without its file, or a long one
    CStore_Log_Beside beside_;
    // For beside_: the positions whose items it has been told of, and the
    // position of the item being expanded.
    std::int32_t recorded_ = 0;
    std::int32_t expanding_at_ = 0;

    // The lines printed here.
    void PrintExpanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store);
    void PrintExpanded(const CPtr_Array<CStore_Item>& store);
    void StreamListing(const CProgram& program);
};
