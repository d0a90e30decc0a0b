// The seam between the system and the operating system: console colours and
// clearing, the key read, console writes, and opening and writing files.  One
// implementation per platform (posix.cpp, windows.cpp); nothing above this
// header includes a system header of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform {

// A buffer of bytes from std::malloc, owned by whoever holds the object.
class CBlock {
public:
    CBlock() = default;
    // Takes data, room bytes from std::malloc (or null and 0).
    CBlock(char* data, std::size_t room) : data_(data), room_(room) {}
    CBlock(CBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), room_(std::exchange(other.room_, 0)) {}
    CBlock& operator=(CBlock&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            room_ = std::exchange(other.room_, 0);
        }
        return *this;
    }
    CBlock(const CBlock&) = delete;
    CBlock& operator=(const CBlock&) = delete;
    ~CBlock() { std::free(data_); }

    char* Data() const { return data_; }
    std::size_t Room() const { return room_; }
    // Gives the bytes up to the caller, who frees them.
    char* Release() {
        room_ = 0;
        return std::exchange(data_, nullptr);
    }

private:
    char* data_ = nullptr;
    std::size_t room_ = 0;
};

// Console attribute in the Windows layout: low four bits foreground, next
// four background (1 blue, 2 green, 4 red, 8 bright).
using Attribute = std::uint16_t;

// The attribute the console shows now (at construction of the console object).
Attribute CurrentAttribute();
// Makes attr the attribute of all further output.
void SetTextAttribute(Attribute attr);
// Fills the whole screen with blanks in attr and puts the cursor at (0, 0).
void ClearScreen(Attribute attr);

// Readies the process before anything is written: a reader of standard
// output that goes away, or a file that reaches the size limit, is an error
// of the write, not a signal that ends the process; a standard stream
// that was closed gets a stand-in, so that no file opened later takes its
// place; and an interrupt (SIGINT, SIGTERM, SIGHUP; the console's Ctrl+C,
// Ctrl+Break or close) removes the temporary files of pending files before
// it ends the process as it would have.
void PrepareProcess();
// Gives the console back as the run found it (colours), after the last key wait.
void RestoreConsole();

// Waits for one key press without echo; the key is discarded.  Never reads
// standard input, which belongs to the running program's input statements.
void WaitKey();
// True when WaitKey waits for a key (someone sees the console and can press one).
bool KeyWaits();

// True when standard output is a terminal (a console), which someone sees.
bool OutputIsTerminal();
// True when standard input is a terminal (a console): someone types it.
bool InputIsTerminal();
// On a terminal: blanks the line the cursor stands on and puts the cursor at
// its start.  Elsewhere nothing.
void ClearLine();

// Writes bytes to standard output as they are.
void Write(const char* data, std::size_t n);
// Writes text that is in code page 866 (the console code page) so that it
// reads right on this console.
void WriteConsoleText(const char* cp866, std::size_t n);
// Writes a name as the user typed it (a command-line argument, a file name)
// so that it reads as typed on this console.
void WriteName(const char* name, std::size_t n);
// Flushes standard output.
void Flush();
// The system's code of the first failure of a write or flush of standard
// output, 0 while there has been none.  After a failure standard output is
// not written any more.
int OutputError();
// True when error says that the reader of standard output has gone (a
// broken pipe).
bool IsBrokenPipe(int error);
// The system's own text for an error code of this layer (no line break).
std::string ErrorText(int error);
// Writes UTF-8 text to standard error as one piece; failures are ignored.
void WriteError(const std::string& utf8);

// Characters a file name may not contain on this platform.
const char* RefusedNameCharacters();

// Opens a file named the system's way (folders separated by backslashes,
// names of the system's own files in UTF-8).  Only a regular file opens, and
// opening never waits (a FIFO or a device is refused).  errno tells why it failed.
std::FILE* OpenFile(const char* name, const char* mode);
// Size of the opened file; false when it cannot be learned.
bool FileSize(std::FILE* file, const char* name, std::uint64_t& size);

// A file that is written under a temporary name in the folder of its final
// name and takes that name only when it is complete, replacing what was there.
// Every call after a failure fails again with the same error; a file neither
// committed nor abandoned is abandoned when the object goes.
class CPending_File {
public:
    CPending_File() = default;
    ~CPending_File() { Abandon(); }
    CPending_File(const CPending_File&) = delete;
    CPending_File& operator=(const CPending_File&) = delete;

    // Creates the temporary file for name (named the system's way).  text:
    // line feeds are written the way this platform's text files end lines.
    bool Open(const char* name, bool text);
    // Appends n bytes.  A platform may write large pieces behind the caller's
    // back (the bytes are copied first), from the second one on: a file
    // written in one piece gains nothing by it.  A failure of such a write
    // shows at a later Write or at Commit, with the same error.
    bool Write(const char* data, std::size_t n);
    // Takes block and writes its first n bytes; gives back a block of at
    // least the same room that begins with the keep bytes that followed them
    // (n + keep <= room), whether or not the write succeeds (written tells).
    // A platform that writes behind the caller keeps the block it took and
    // gives back another one.
    CBlock WriteBlock(CBlock block, std::size_t n, std::size_t keep, bool& written);
    // Closes the temporary file and renames it over the final name; on
    // failure the temporary file is removed.
    bool Commit();
    // Closes and removes the temporary file; the final name is left alone.
    void Abandon();
    // Abandons, and removes the file under the final name as well (a folder
    // there stays), when it is still the one that was there at Open: a file
    // put there since (by another run) is left alone.
    void Discard();

    // The failure: its system code, and whether it is that the folder of the
    // name did not exist when Open looked (any later failure, a folder or a
    // temporary file gone in the meantime included, is a failure to write).
    int Error() const { return error_; }
    bool FolderMissing() const { return folder_missing_; }
    // The final name as this platform writes paths.
    const std::string& Path() const { return path_; }

private:
    struct Writer;             // the platform's writer behind the caller, if any (the page: the bytes)
    Writer* writer_ = nullptr; // owned; none until a large piece is written
    [[maybe_unused]] bool large_written_ = false; // a large piece went out by Write (POSIX)
    std::intptr_t handle_ = -1;                   // the open temporary file, -1 when none
    // The folder of the temporary file where the platform holds it, and the
    // file's entry among those removed on an interrupt (POSIX, Windows).
    [[maybe_unused]] std::intptr_t folder_ = -1;
    [[maybe_unused]] int slot_ = -1;
    std::string path_;
    std::string temp_path_;
    bool text_ = false;
    bool folder_missing_ = false;
    // What was under the final name at Open: present, and the platform's
    // identity of the file (POSIX, Windows).
    [[maybe_unused]] bool had_previous_ = false;
    [[maybe_unused]] std::uint64_t previous_[2] = {0, 0};
    int error_ = 0;

    void Unregister(); // the temporary file is no longer removed on an interrupt
};

// Runs that write into one folder take turns: TakeFolderOf(name) holds the
// folder of name (named the system's way) for this process, waiting while
// another process holds it (saying so on standard error, once), until
// ReleaseFolder or the end of the process; a folder already held is kept.
// Having it, it removes the temporary files of pending files that processes
// which no longer run left there.  Nothing is held when the folder does not
// exist or gives no lock (the run goes on without one).  Safe from any thread.
void TakeFolderOf(const char* name);
void ReleaseFolder();

// A task run beside the caller, on a thread of its own where the platform
// has them (POSIX, Windows); elsewhere (the page), or when no thread is to be
// had, Start runs it at once.  Wait returns when it has run; so does the
// object's end.  The thread is started with the first task and kept for the
// next ones until the object ends: a new thread can take milliseconds to get
// going, a waiting one a fraction of that.
class CBeside {
public:
    using Task = void (*)(void* context);

    CBeside() = default;
    ~CBeside() { End(); }
    CBeside(const CBeside&) = delete;
    CBeside& operator=(const CBeside&) = delete;

    // The task must not throw.  A task still running is waited for first.
    void Start(Task task, void* context) {
        Wait();
        if (thread_ == nullptr && !Launch()) return task(context); // no thread to be had: it runs here
        Hand(task, context);
    }
    void Wait();
    // Starts the thread ahead of the first task, so that the task need not
    // wait for it.
    void Ready() {
        if (thread_ == nullptr) Launch();
    }

private:
    struct Thread;
    Thread* thread_ = nullptr;           // owned; none until a task goes beside
    void End();                          // waits for the task, then ends the thread
    bool Launch();                       // starts the thread; false when there is none to be had
    void Hand(Task task, void* context); // gives the waiting thread its task
};

} // namespace platform