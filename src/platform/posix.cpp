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
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

} // namespace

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

void WaitKey() {
    Flush();
    // Nobody can see a prompt whose output goes elsewhere: do not wait then.
    if (!StdoutIsTerminal()) return;
    int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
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
    large_written_ = false;
    text_ = text; // text files end their lines with a line feed here, as binary ones do
    path_ = NativePath(name);
    const std::string folder = path_.substr(0, path_.rfind('/') + 1);
    // A name of its own in the same folder, so that the rename stays inside one file system.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path_ =
            folder + ".polytran-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        int fd = open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = fd;
            return true;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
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
    return true;
}

void CPending_File::Abandon() {
    Writer::End(writer_, true);
    if (handle_ >= 0) close(static_cast<int>(handle_));
    handle_ = -1;
    if (!temp_path_.empty()) unlink(temp_path_.c_str());
    temp_path_.clear();
}

void CPending_File::Discard() {
    Abandon();
    if (!path_.empty()) unlink(path_.c_str());
}

bool CPending_File::FolderMissing() const { return error_ == ENOENT; }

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
