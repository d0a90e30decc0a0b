// Browser side of the platform layer (WebAssembly in a page).
//
// Nobody sees a console here: there are no colours and no clearing, and the
// key waits return at once.  Standard output is collected in memory for the
// page to take, and handed to the page's script in pieces while the run goes
// on; standard input is the text the page gives the run (the interpreter
// reads it from a stream).  Files live in the in-memory file system of the
// WebAssembly run time; folders are separated by backslashes in the system's
// names, as on every platform.
#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/browser.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "platform/stat_file.h"

namespace platform {

namespace {

std::string& Output() {
    static std::string output;
    return output;
}

// Gives the page's script a piece of standard output (UTF-8, possibly cut
// inside a character) while the run goes on; the worker posts it to the page.
EM_JS(void, polytran_post_output, (const char* data, int n), {
    if (Module["polytranOutput"]) Module["polytranOutput"](HEAPU8.slice(data, data + n));
});

// The pieces go out as lines end (and as a progress figure goes back to the
// start of its line), but at most kPieces in a window of kWindowMs: a loop
// that prints millions of lines sends what it printed in a window as one
// piece, at a line's end after the window (the clock is read once every
// kCheckBytes, which costs less than reading it at every line).  Flush, the
// key waits and the end of each stage send what is left.
constexpr int kPieces = 256;
constexpr double kWindowMs = 100;
constexpr std::size_t kCheckBytes = 8192;

struct Stream {
    bool on = false;
    std::size_t sent = 0;    // bytes of Output() given to the page
    std::size_t checked = 0; // the size of Output() when the clock was last read
    int pieces = 0;          // pieces sent in this window
    double window_start = 0;
};
Stream g_stream;

void SendOutput(bool all) {
    if (!g_stream.on) return;
    const std::string& out = Output();
    if (out.size() <= g_stream.sent) return;
    if (g_stream.pieces >= kPieces) {
        if (!all && out.size() - g_stream.checked < kCheckBytes) return;
        g_stream.checked = out.size();
        const double now = emscripten_get_now();
        if (now - g_stream.window_start < kWindowMs && !all) return;
        g_stream.window_start = now;
        g_stream.pieces = 0;
    }
    ++g_stream.pieces;
    polytran_post_output(out.data() + g_stream.sent, static_cast<int>(out.size() - g_stream.sent));
    g_stream.sent = out.size();
}

} // namespace

void PrepareProcess() {}

void RestoreConsole() {}

Attribute CurrentAttribute() { return 0x07; }

void SetTextAttribute(Attribute) {}

void ClearScreen(Attribute) {}

void WaitKey() { SendOutput(true); }

bool KeyWaits() { return false; }

bool OutputIsTerminal() { return false; }

bool InputIsTerminal() { return false; } // the page hands the typed text over whole

void ClearLine() {}

void Write(const char* data, std::size_t n) {
    Output().append(data, n);
    if (n > 0 && (data[n - 1] == '\n' || data[0] == '\r')) SendOutput(false);
}

void WriteConsoleText(const char* cp866, std::size_t n) {
    std::string& out = Output();
    for (std::size_t i = 0; i < n; ++i) cp866::AppendUtf8(out, static_cast<unsigned char>(cp866[i]));
    if (n > 0 && cp866[n - 1] == '\n') SendOutput(false);
}

void WriteName(const char* name, std::size_t n) { Output().append(name, n); }

void Flush() { SendOutput(true); }

int OutputError() { return 0; } // the page's buffer takes every write

bool IsBrokenPipe(int) { return false; }

std::string ErrorText(int error) { return std::strerror(error); }

void WriteError(const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stderr); }

// As on POSIX: the page runs a program the way the POSIX build runs it.
const char* RefusedNameCharacters() { return "*?\"<>|"; }

std::FILE* OpenFile(const char* name, const char* mode) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) return nullptr;
    // Only regular files are read or written: a folder is no file.
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool FileSize(std::FILE* file, const char*, std::uint64_t& size) { return stat_file::Size(file, size); }

// A pending file collects its bytes in memory, in its writer, and writes the
// final name at once when it is committed.
struct CPending_File::Writer {
    std::string bytes;
};

bool CPending_File::Open(const char* name, bool text) {
    Abandon();
    error_ = 0;
    text_ = text;
    folder_missing_ = false;
    path_ = name;
    for (char& c : path_) {
        if (c == '\\') c = '/';
    }
    const std::string folder = path_.substr(0, path_.rfind('/') + 1);
    struct stat st {};
    if (!folder.empty() && (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        error_ = ENOENT;
        folder_missing_ = true;
        return false;
    }
    handle_ = 0;
    writer_ = new Writer;
    return true;
}

bool CPending_File::Write(const char* data, std::size_t n) {
    if (handle_ < 0) {
        if (error_ == 0) error_ = EBADF;
        return false;
    }
    writer_->bytes.append(data, n);
    return true;
}

bool CPending_File::Commit() {
    if (handle_ < 0) {
        if (error_ == 0) error_ = EBADF;
        return false;
    }
    const std::string& bytes = writer_->bytes;
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0 && written) error_ = EIO;
    Abandon(); // the bytes are in the file now, or lost
    if (!written) error_ = EIO;
    return error_ == 0;
}

// Written here and now: the caller gets its block back.
CBlock CPending_File::WriteBlock(CBlock block, std::size_t n, std::size_t keep, bool& written) {
    written = Write(block.Data(), n);
    std::memmove(block.Data(), block.Data() + n, keep);
    return block;
}

void CPending_File::Abandon() {
    handle_ = -1;
    delete writer_;
    writer_ = nullptr;
}

void CPending_File::Discard() {
    Abandon();
    if (!path_.empty()) unlink(path_.c_str());
}

void CPending_File::Unregister() {}

// One run at a time in a page: there is nobody to take turns with.
void TakeFolderOf(const char*) {}

void ReleaseFolder() {}

namespace browser {

std::string TakeOutput() {
    std::string taken;
    taken.swap(Output());
    g_stream.sent = 0;
    g_stream.checked = 0;
    return taken;
}

void StreamOutput(bool on) {
    g_stream = Stream();
    g_stream.on = on;
    g_stream.window_start = emscripten_get_now();
}

void SendPendingOutput() { SendOutput(true); }

void PrepareOutputFolder() {
    mkdir("output", 0777);
    DIR* folder = opendir("output");
    if (folder == nullptr) return;
    std::string path;
    while (const dirent* entry = readdir(folder)) {
        const std::string name(entry->d_name);
        if (name == "." || name == "..") continue;
        path = "output/" + name;
        unlink(path.c_str());
    }
    closedir(folder);
}

void PlaceFile(const char* name, const char* data, std::size_t n) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return;
    const bool written = std::fwrite(data, 1, n, file) == n;
    if (std::fclose(file) != 0 || !written) unlink(name);
}

} // namespace browser

// No thread here: Start runs the task at once.
bool CBeside::Launch() { return false; }

void CBeside::Hand(Task task, void* context) { task(context); }

void CBeside::Wait() {}

void CBeside::End() {}

} // namespace platform
