// CDump_File: a dump or log file written whole or not at all.
//
// What is written goes into a temporary file beside the file's name and takes
// the name only when Commit finds every write and the close done; after any
// failure neither the partial file nor the previous one stays under the name.
// A folder that does not exist means the file is not wanted, and nothing is
// said; every other failure is reported once on standard error
// ("polytran: <file name>: <the system's error text>") and counts for the
// run's status, and the run goes on.
//
// A producer may write in pieces, in any number of Write calls between Open
// and Commit, so a large text can go out through a small buffer.
//
// Runs that share a folder take turns at their dumps: the first Open holds
// the folder (waiting while another run holds it) until EndTurn, so the
// files of a set all come from one run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

class CText;

// Bytes of a streamed dump written at once.
inline constexpr std::int32_t kDumpPiece = 1 << 20;

class CDump_File {
public:
    CDump_File() = default;
    ~CDump_File() = default; // a file not committed is abandoned
    CDump_File(const CDump_File&) = delete;
    CDump_File& operator=(const CDump_File&) = delete;

    // Starts the file name (folders separated by backslashes).  binary false:
    // line ends are written the way the platform's text files have them.
    // False when nothing will be written (the failure is already handled).
    bool Open(const char* name, bool binary);
    // Appends n bytes; false once anything has failed.
    bool Write(const char* data, std::size_t n);
    bool Write(const CText& text);
    // The whole pieces of kDumpPiece bytes that text holds, written (when
    // write is set) and marked written in text, which goes on counting them;
    // whole pieces, so that the writes fall on the same boundaries of the file.
    void WriteWholePieces(CText& text, bool write);
    // The run's dumps are all written: another run may write into their folder.
    static void EndTurn() { platform::ReleaseFolder(); }
    // Puts the complete file under its name; false when it is not there.
    bool Commit();
    // Until the next Open a failure is reported only by ReportHeld, not when
    // it happens: a dump written beside the run reports where the run says.
    void HoldReports() { hold_reports_ = true; }
    void ReportHeld();
    // Drops what was written; the name keeps what it had.
    void Abandon() {
        file_.Abandon();
        finished_ = true;
    }

private:
    platform::CPending_File file_;
    // Committed, abandoned, or failed and handled: nothing more is written.
    bool finished_ = false;
    bool hold_reports_ = false;
    bool held_ = false; // a failure waits for ReportHeld

    bool Failed(); // handles the failure the pending file reports; false
};
