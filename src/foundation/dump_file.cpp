/*
 * Carries a dump from Open through any number of writes to Commit, over one pending file.
 * Whichever step fails first goes through Failed, which sets finished_. From then on Write and
 * Commit return false without touching the file, until another Open.
 */
#include "foundation/dump_file.h"

#include "foundation/console.h"
#include "foundation/text.h"

bool CDump_File::Open(const char* name, bool binary) {
    finished_ = false;
    hold_reports_ = false;
    platform::TakeFolderOf(name);
    if (!file_.Open(name, !binary)) return Failed();
    return true;
}

bool CDump_File::Write(const char* data, std::size_t n) {
    if (finished_) return false;
    if (!file_.Write(data, n)) return Failed();
    return true;
}

bool CDump_File::Write(const CText& text) {
    return Write(text.Data(), static_cast<std::size_t>(text.Length()));
}

// A text of 2,500,000 bytes gives up two pieces of 1,048,576 and keeps 402,848 for a later call.
void CDump_File::WriteWholePieces(CText& text, bool write) {
    while (text.Length() >= kDumpPiece) {
        if (!write || finished_) {
            text.MarkWritten(kDumpPiece);
            continue;
        }
        // The platform may keep the buffer it takes and give the text another.
        const auto rest = static_cast<std::size_t>(text.Length() - kDumpPiece) + 1; // with the zero
        bool written = false;
        // TakeBuffer leaves the text's buffer null until AdoptBuffer, so nothing may use the text
        // in between.
        text.AdoptBuffer(
            file_.WriteBlock(text.TakeBuffer(), static_cast<std::size_t>(kDumpPiece), rest, written));
        // No early exit: later pieces are still marked, so the text keeps shrinking.
        if (!written) Failed();
        text.MarkWritten(kDumpPiece, true);
    }
}

bool CDump_File::Commit() {
    if (finished_) return false;
    if (!file_.Commit()) return Failed();
    finished_ = true;
    return true;
}

bool CDump_File::Failed() {
    if (file_.FolderMissing()) {
        file_.Abandon();
    } else {
        held_ = true;
        if (!hold_reports_) ReportHeld();
        file_.Discard(); // the previous run's file would pass for this run's
    }
    finished_ = true;
    return false;
}

void CDump_File::ReportHeld() {
    if (!held_) return;
    // Cleared first, so a repeated call reports nothing.
    held_ = false;
    console::ReportWriteFailure(file_.Path(), file_.Error());
}
