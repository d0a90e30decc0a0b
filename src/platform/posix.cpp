// POSIX side of the platform layer.
//
// Colours and clearing are ANSI sequences, written only when standard output
// is a terminal.  The key wait reads the controlling terminal, never standard
// input.  Console text in code page 866 is shown as UTF-8.
//
// Standard output is checked: the first failed write or flush is kept, and
// nothing more is written after it.  A reader that goes away is a failed
// write (EPIPE), not the signal that would end the process.
//
// Files are opened without blocking and only when they are regular files, so
// a FIFO or a device named as a file never holds the run.
//
// A pending file that gets a large piece hands its writes to a thread of its
// own from then on, so that the kernel's copy of a long dump into its cache
// runs beside the work that produces the next piece.
//
// A pending file keeps its folder open, so that its temporary file is
// removed wherever the folder has gone; SIGINT, SIGTERM and SIGHUP remove
// every temporary file of the process before they end it.  A folder is held
// with flock on its lock file.
#include <dirent.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "platform/stat_file.h"
#include "platform/temp_names.h"

namespace platform {

namespace {

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

// ANSI colour number (0..7) of the red, green and blue bits of a console colour.
int AnsiColour(unsigned colour) {
    return ((colour & 4u) ? 1 : 0) | ((colour & 2u) ? 2 : 0) | ((colour & 1u) ? 4 : 0);
}

// The first failure of standard output, 0 while there has been none.
int g_output_error = 0;
// Standard output was closed when the process started: its place holds /dev/null.
bool g_output_closed = false;

// Keeps the first failure only.
bool OutputUsable() {
    if (g_output_error == 0 && g_output_closed) g_output_error = EBADF;
    return g_output_error == 0;
}

void NoteOutputError(int error) {
    if (g_output_error == 0) g_output_error = error != 0 ? error : EIO;
}

void WriteAll(const char* data, std::size_t n) {
    if (n == 0 || !OutputUsable()) return;
    if (std::fwrite(data, 1, n, stdout) != n) NoteOutputError(errno);
}

// A name with its folders separated by backslashes, as a POSIX path.
std::string NativePath(const char* name) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// Bytes handed to one write at most.  Linux takes a file's data into its
// cache far faster in small calls than in calls of a megabyte and more, for
// which it looks for larger pages (on the bench machine, 1.5 GB alone: 0.55 s
// in calls of a quarter megabyte against 1.4 s; the 16 MB translation, its
// other threads at work: 1.9 to 2.3 s in calls of 32 to 128 KB against 2.6
// to 3.1 s in calls of a quarter megabyte).
constexpr std::size_t kWriteSlice = 64 * 1024;

// Writes all n bytes to the descriptor; false with errno set when it cannot.
bool WriteDescriptor(int fd, const char* data, std::size_t n) {
    while (n != 0) {
        ssize_t done = write(fd, data, std::min(n, kWriteSlice));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = EIO;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// The temporary files that an interrupt removes, in slots made before any
// signal comes: the handler only reads them and calls unlinkat, which is
// safe in a signal handler.
struct TemporarySlot {
    std::atomic<int> state{0}; // kFree, kBusy (being filled or emptied) or kNamed
    int folder = -1;           // the folder's descriptor
    char name[64] = {};        // the file's name in it
};
constexpr int kFree = 0;
constexpr int kBusy = 1;
constexpr int kNamed = 2;
static_assert(std::atomic<int>::is_always_lock_free);
// More than the dumps of a run ever have open at once.
TemporarySlot g_temporaries[32];

// The slot that now names the file, -1 when none is free (the file is then
// only removed by a later run).
int RegisterTemporary(int folder, const std::string& name) {
    if (name.size() >= sizeof TemporarySlot::name) return -1;
    for (int i = 0; i < static_cast<int>(std::size(g_temporaries)); ++i) {
        TemporarySlot& slot = g_temporaries[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.state.store(kNamed, std::memory_order_release);
        return i;
    }
    return -1;
}

void UnregisterTemporary(int slot) {
    if (slot < 0) return;
    g_temporaries[slot].state.store(kBusy);
    g_temporaries[slot].folder = -1;
    g_temporaries[slot].state.store(kFree, std::memory_order_release);
}

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary files, then lets the signal end the process as it
// would have: with the default action back, the signal raised again arrives
// as the handler returns.
extern "C" void OnInterrupt(int signal_number) {
    const int saved = errno;
    for (TemporarySlot& slot : g_temporaries) {
        if (slot.state.load(std::memory_order_acquire) == kNamed) unlinkat(slot.folder, slot.name, 0);
    }
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
    errno = saved;
}

// The folder part of a POSIX path, "." when it has none.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes the temporary files in the folder whose process no longer runs
// (kill finds no such process; one of another user still runs).
void RemoveStaleTemporaries(int folder) {
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* entries = fdopendir(listed);
    if (entries == nullptr) {
        close(listed);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        std::uint64_t process = 0;
        // A number beyond every process id is no name of a run's.
        if (!temp_names::ProcessOf(entry->d_name, process) || process > 0x7FFFFFFFu) continue;
        const auto pid = static_cast<pid_t>(process);
        if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        unlinkat(folder, entry->d_name, 0);
    }
    closedir(entries);
}

std::mutex g_folder_mutex;
int g_folder_lock = -1; // the lock file of the folder held, -1 when none
int g_folder_held = -1; // the folder held, open while it is

// The lock file of the folder, created when missing; -1 when there is none to be had.
int OpenLock(int folder) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = openat(folder, temp_names::kLock, O_RDWR | kFlags);
    if (fd < 0 && errno == ENOENT) fd = openat(folder, temp_names::kLock, O_RDWR | O_CREAT | kFlags, 0666);
    // Another user's lock file (a shared folder) can still be locked for reading.
    if (fd < 0 && errno == EACCES) fd = openat(folder, temp_names::kLock, O_RDONLY | kFlags);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

} // namespace

// The lock file is there only while a run holds the folder: the run removes
// it before it lets go.  A run that waited on the file may so hold a file
// that is gone, and then tries again with the one now under the name.
void TakeFolderOf(const char* name) {
    std::lock_guard<std::mutex> guard(g_folder_mutex);
    if (g_folder_lock >= 0) return;
    const std::string folder_path = FolderOf(NativePath(name));
    const int folder = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    bool said = false;
    int lock = -1;
    while ((lock = OpenLock(folder)) >= 0) {
        int locked = flock(lock, LOCK_EX | LOCK_NB);
        if (locked != 0 && errno == EWOULDBLOCK) {
            if (!said)
                WriteError("polytran: " + folder_path +
                           ": waiting for another run to finish writing its dumps\n");
            said = true;
            do {
                locked = flock(lock, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
        }
        if (locked != 0) {
            close(lock);
            lock = -1;
            break;
        }
        struct stat held {};
        struct stat named {};
        if (fstat(lock, &held) == 0 && fstatat(folder, temp_names::kLock, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            break;
        close(lock);
    }
    if (lock < 0) {
        close(folder);
        return;
    }
    // Held: no run that takes turns here is writing a temporary file now.
    RemoveStaleTemporaries(folder);
    g_folder_lock = lock;
    g_folder_held = folder;
}

void ReleaseFolder() {
    std::lock_guard<std::mutex> guard(g_folder_mutex);
    if (g_folder_lock < 0) return;
    unlinkat(g_folder_held, temp_names::kLock,
             0);          // while it is held, so that no run takes a file on its way out
    close(g_folder_lock); // the lock goes with the last descriptor of the file
    close(g_folder_held);
    g_folder_lock = -1;
    g_folder_held = -1;
}

void PrepareProcess() {
#ifdef __GLIBC__
    // Blocks from 1 MB up are mapped on their own, always.  Left to itself the
    // allocator moves that bound to the size of any large block freed, and a
    // long translation, whose streamed dumps hand blocks of a megabyte to and
    // fro, ended up with its mid-sized tables in a heap that only grew (30 MB
    // more at the peak of 16 MB of source).
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file size limit: the write that passes it fails (EFBIG).
    std::signal(SIGXFSZ, SIG_IGN);
    // The lowest free descriptor is the closed one, so /dev/null takes its place.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int stand_in = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (stand_in >= 0 && stand_in != fd) {
            dup2(stand_in, fd);
            close(stand_in);
        }
        if (fd == STDOUT_FILENO) g_output_closed = true;
    }
    // An interrupt removes the temporary files first; one that the process
    // was started to ignore stays ignored.
    for (const int signal_number : kInterrupts) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (const int other : kInterrupts) sigaddset(&action.sa_mask, other);
        sigaction(signal_number, &action, nullptr);
    }
}

void RestoreConsole() {
    if (!StdoutIsTerminal()) return;
    static const char kReset[] = "\x1b[0m";
    WriteAll(kReset, sizeof kReset - 1);
    Flush();
}

Attribute CurrentAttribute() { return 0x07; }

void SetTextAttribute(Attribute attr) {
    if (!StdoutIsTerminal()) return;
    unsigned fg = attr & 0x0Fu;
    unsigned bg = (attr >> 4) & 0x0Fu;
    std::string sgr = "\x1b[";
    sgr += std::to_string(((fg & 8u) ? 90 : 30) + AnsiColour(fg));
    sgr += ';';
    sgr += std::to_string(((bg & 8u) ? 100 : 40) + AnsiColour(bg));
    sgr += 'm';
    WriteAll(sgr.data(), sgr.size());
}

void ClearScreen(Attribute attr) {
    if (!StdoutIsTerminal()) return;
    SetTextAttribute(attr);
    static const char kClear[] = "\x1b[2J\x1b[H";
    WriteAll(kClear, sizeof kClear - 1);
}

void ClearLine() {
    if (!StdoutIsTerminal()) return;
    static const char kClearLine[] = "\r\x1b[K";
    WriteAll(kClearLine, sizeof kClearLine - 1);
}

namespace {

// The controlling terminal, opened for reading keys; -1 when there is none,
// or when standard output goes elsewhere (nobody can see a prompt then).
int OpenKeyboard() {
    if (!StdoutIsTerminal()) return -1;
    return open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

} // namespace

bool OutputIsTerminal() { return StdoutIsTerminal(); }

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool KeyWaits() {
    const int fd = OpenKeyboard();
    if (fd < 0) return false;
    close(fd);
    return true;
}

void WaitKey() {
    Flush();
    const int fd = OpenKeyboard();
    if (fd < 0) return;
    termios saved{};
    if (tcgetattr(fd, &saved) == 0) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(fd, TCSANOW, &raw) == 0) {
            char key = 0;
            ssize_t got;
            do {
                got = read(fd, &key, 1);
            } while (got < 0 && errno == EINTR);
            tcsetattr(fd, TCSANOW, &saved);
        }
    }
    close(fd);
}

void Write(const char* data, std::size_t n) { WriteAll(data, n); }

void WriteConsoleText(const char* cp866, std::size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) cp866::AppendUtf8(out, static_cast<unsigned char>(cp866[i]));
    WriteAll(out.data(), out.size());
}

// The name's bytes are what the terminal sent: they go back as they are.
void WriteName(const char* name, std::size_t n) { WriteAll(name, n); }

void Flush() {
    if (OutputUsable() && std::fflush(stdout) != 0) NoteOutputError(errno);
}

int OutputError() {
    OutputUsable();
    return g_output_error;
}

bool IsBrokenPipe(int error) { return error == EPIPE; }

std::string ErrorText(int error) { return std::strerror(error); }

void WriteError(const std::string& utf8) { WriteDescriptor(STDERR_FILENO, utf8.data(), utf8.size()); }

const char* RefusedNameCharacters() { return "*?\"<>|"; }

std::FILE* OpenFile(const char* name, const char* mode) {
    const std::string path = NativePath(name);
    const bool reading = mode[0] == 'r';
    int flags = reading ? O_RDONLY : O_WRONLY | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
    // Without O_NONBLOCK, opening a FIFO waits for its other end.
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // Only regular files are read or written: a folder opens on POSIX but is no file.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode);
    if (file == nullptr) close(fd);
    return file;
}

bool FileSize(std::FILE* file, const char*, std::uint64_t& size) { return stat_file::Size(file, size); }

bool CPending_File::Open(const char* name, bool text) {
    Abandon();
    error_ = 0;
    folder_missing_ = false;
    large_written_ = false;
    text_ = text; // text files end their lines with a line feed here, as binary ones do
    path_ = NativePath(name);
    const std::string folder = FolderOf(path_);
    struct stat previous {};
    had_previous_ = lstat(path_.c_str(), &previous) == 0;
    previous_[0] = static_cast<std::uint64_t>(previous.st_dev);
    previous_[1] = static_cast<std::uint64_t>(previous.st_ino);
#ifdef O_PATH
    constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC; // needs no read permission
#else
    constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    folder_ = open(folder.c_str(), kFolderFlags);
    // A name of its own in the same folder, so that the rename stays inside one file system.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; folder_ >= 0 && attempt < 100; ++attempt) {
        const std::string temp_name = temp_names::Temporary(static_cast<std::uint64_t>(getpid()), counter++);
        int fd = openat(static_cast<int>(folder_), temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        0666);
        if (fd >= 0) {
            handle_ = fd;
            temp_path_ = (folder == "." ? "" : folder == "/" ? "/" : folder + "/") + temp_name;
            slot_ = RegisterTemporary(static_cast<int>(folder_), temp_name);
            return true;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
    // Only a folder missing now means that no file is wanted there.
    folder_missing_ = error_ == ENOENT;
    if (folder_ >= 0) close(static_cast<int>(folder_));
    folder_ = -1;
    temp_path_.clear();
    return false;
}

// Pieces of at least this size start the file's writer thread.
constexpr std::size_t kWriterPiece = 256 * 1024;
// Pieces queued or being written at most; a producer that gets ahead waits.
constexpr std::size_t kWriterQueue = 3;

struct CPending_File::Writer {
    struct Piece {
        char* data = nullptr; // from std::malloc, room bytes
        std::size_t size = 0;
        std::size_t room = 0;
    };
    std::mutex mutex;
    std::condition_variable changed;
    Piece pieces[kWriterQueue]; // a ring: count pieces from first on are queued
    std::size_t first = 0;
    std::size_t count = 0; // the first of them is being written while the thread holds it
    bool stop = false;     // no more pieces come
    bool drop = false;     // and the queued ones go unwritten
    int error = 0;         // the first failed write's errno; nothing is written after it
    std::thread thread;

    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
        for (Piece& piece : pieces) std::free(piece.data);
    }

    void Run(int fd) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return count != 0 || stop; });
            if (count == 0 || drop) return;
            const Piece& piece = pieces[first];
            const bool go = error == 0;
            lock.unlock();
            int failed = 0;
            if (go && !WriteDescriptor(fd, piece.data, piece.size)) failed = errno;
            lock.lock();
            if (error == 0) error = failed;
            first = (first + 1) % kWriterQueue;
            --count;
            changed.notify_all();
        }
    }

    // A free piece of at least room bytes, once one is free; null when a
    // failure came first (the failure, or ENOMEM, in error_out).
    Piece* FreePiece(std::size_t room, int& error_out) {
        std::size_t slot = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return count < kWriterQueue || error != 0; });
            error_out = error;
            if (error != 0) return nullptr;
            slot = (first + count) % kWriterQueue;
        }
        // The slot is free: the thread does not look at it until it is counted.
        Piece& piece = pieces[slot];
        if (piece.room < room) {
            std::free(piece.data);
            piece.data = static_cast<char*>(std::malloc(room));
            piece.room = piece.data != nullptr ? room : 0;
            if (piece.data == nullptr) {
                error_out = ENOMEM;
                return nullptr;
            }
        }
        return &piece;
    }

    void Count() {
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        changed.notify_all();
    }

    // Queues a copy of the bytes; the failure so far, 0 when none.
    int Queue(const char* data, std::size_t n) {
        int failed = 0;
        Piece* piece = FreePiece(n, failed);
        if (piece == nullptr) return failed;
        std::memcpy(piece->data, data, n);
        piece->size = n;
        Count();
        return 0;
    }

    // Queues the block itself and gives back the free piece's buffer with
    // the kept bytes at its start; failed: the failure so far, 0 when none
    // (the caller's block comes back with the bytes kept then).
    CBlock QueueBlock(CBlock block, std::size_t n, std::size_t keep, int& failed) {
        failed = 0;
        Piece* piece = FreePiece(block.Room(), failed);
        if (piece == nullptr) {
            std::memmove(block.Data(), block.Data() + n, keep);
            return block;
        }
        std::memcpy(piece->data, block.Data() + n, keep);
        CBlock free_block(piece->data, piece->room);
        piece->room = block.Room();
        piece->data = block.Release(); // the ring's now, until the piece is taken again
        piece->size = n;
        Count();
        return free_block;
    }

    // The writer of the file fd once a piece of n bytes comes; null while
    // the file is written by its caller.
    static Writer* For(Writer*& writer, std::intptr_t fd, std::size_t n) {
        if (writer == nullptr && n >= kWriterPiece) {
            writer = new Writer;
            try {
                writer->thread = std::thread(&Writer::Run, writer, static_cast<int>(fd));
            } catch (const std::system_error&) {
                delete writer; // no thread to be had: the caller writes the file
                writer = nullptr;
            }
        }
        return writer;
    }

    // Ends the writer, if there is one: its queued pieces written first unless
    // drop_queued.  The failure of its writes, 0 when none.
    static int End(Writer*& writer, bool drop_queued) {
        if (writer == nullptr) return 0;
        {
            std::lock_guard<std::mutex> lock(writer->mutex);
            writer->stop = true;
            writer->drop = drop_queued;
            writer->changed.notify_all();
        }
        writer->thread.join();
        const int error = writer->error;
        delete writer;
        writer = nullptr;
        return error;
    }
};

bool CPending_File::Write(const char* data, std::size_t n) {
    if (handle_ < 0) {
        if (error_ == 0) error_ = EBADF;
        return false;
    }
    // The first large piece is written here; a file that gets a second one is streamed.
    const bool first_large = n >= kWriterPiece && !large_written_;
    if (n >= kWriterPiece) large_written_ = true;
    if (Writer* writer = first_large ? writer_ : Writer::For(writer_, handle_, n)) {
        error_ = writer->Queue(data, n);
        if (error_ == 0) return true;
    } else {
        if (WriteDescriptor(static_cast<int>(handle_), data, n)) return true;
        error_ = errno;
    }
    Abandon();
    return false;
}

CBlock CPending_File::WriteBlock(CBlock block, std::size_t n, std::size_t keep, bool& written) {
    if (handle_ >= 0) {
        if (Writer* writer = Writer::For(writer_, handle_, n)) {
            CBlock back = writer->QueueBlock(std::move(block), n, keep, error_);
            written = error_ == 0;
            if (!written) Abandon();
            return back;
        }
    }
    written = Write(block.Data(), n);
    std::memmove(block.Data(), block.Data() + n, keep);
    return block;
}

bool CPending_File::Commit() {
    if (handle_ < 0) {
        if (error_ == 0) error_ = EBADF;
        return false;
    }
    if (const int error = Writer::End(writer_, false); error != 0) {
        error_ = error;
        Abandon();
        return false;
    }
    int fd = static_cast<int>(handle_);
    handle_ = -1;
    // A write that the file system defers can still fail at the close.
    if (close(fd) != 0 || rename(temp_path_.c_str(), path_.c_str()) != 0) {
        error_ = errno;
        Abandon();
        return false;
    }
    temp_path_.clear();
    Unregister();
    return true;
}

void CPending_File::Unregister() {
    UnregisterTemporary(slot_);
    slot_ = -1;
    if (folder_ >= 0) close(static_cast<int>(folder_));
    folder_ = -1;
}

void CPending_File::Abandon() {
    Writer::End(writer_, true);
    if (handle_ >= 0) close(static_cast<int>(handle_));
    handle_ = -1;
    // Through the folder itself: the temporary file goes also when the folder has moved.
    if (!temp_path_.empty() && folder_ >= 0)
        unlinkat(static_cast<int>(folder_), temp_path_.c_str() + temp_path_.rfind('/') + 1, 0);
    temp_path_.clear();
    Unregister();
}

void CPending_File::Discard() {
    Abandon();
    struct stat now {};
    if (!had_previous_ || lstat(path_.c_str(), &now) != 0) return;
    if (static_cast<std::uint64_t>(now.st_dev) == previous_[0] &&
        static_cast<std::uint64_t>(now.st_ino) == previous_[1])
        unlink(path_.c_str());
}

struct CBeside::Thread {
    std::mutex mutex;
    std::condition_variable changed;
    Task task = nullptr; // the task to run, null when none waits or runs
    void* context = nullptr;
    bool stop = false;
    std::thread thread;

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return task != nullptr || stop; });
            if (task == nullptr) return;
            lock.unlock();
            task(context);
            lock.lock();
            task = nullptr;
            changed.notify_all();
        }
    }
};

bool CBeside::Launch() {
    thread_ = new Thread;
    try {
        thread_->thread = std::thread(&Thread::Run, thread_);
    } catch (const std::system_error&) {
        delete thread_;
        thread_ = nullptr;
        return false;
    }
    return true;
}

void CBeside::Hand(Task task, void* context) {
    {
        std::lock_guard<std::mutex> lock(thread_->mutex);
        thread_->task = task;
        thread_->context = context;
    }
    thread_->changed.notify_all();
}

void CBeside::Wait() {
    if (thread_ == nullptr) return;
    std::unique_lock<std::mutex> lock(thread_->mutex);
    thread_->changed.wait(lock, [this] { return thread_->task == nullptr; });
}

void CBeside::End() {
    if (thread_ == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(thread_->mutex);
        thread_->stop = true; // after the task, if one runs
    }
    thread_->changed.notify_all();
    thread_->thread.join();
    delete thread_;
    thread_ = nullptr;
}

} // namespace platform
