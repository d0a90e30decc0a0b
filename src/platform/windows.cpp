// Windows side of the platform layer.
//
// Colours, clearing and the key wait go through the Windows console and are
// used only when standard output is a real console: with standard output
// redirected nobody sees the screen, so nothing is coloured or cleared and the
// run never waits.  The key wait reads the console keyboard (_getch), never
// standard input, which belongs to the running program's input statements.
//
// Standard output stays in the run-time library's text mode, as every console
// program of this platform has it: each line feed reaches the console or the
// redirected file as a carriage return and a line feed.  Messages in code page
// 866 are written as they are; while the program runs the console's output
// code page is 866, and the previous one is put back at exit.  Output to a
// console is handed to the console directly (WriteConsoleA), because not every
// run-time library leaves the bytes of its console writes alone.
//
// File names are taken as UTF-8 (the names of the system's own dump files) and
// opened through the wide-character interface, so they come out right whatever
// the machine's ANSI code page.  A name that is not valid UTF-8 (a name typed
// on the command line, which arrives in the ANSI code page) is read in the
// ANSI code page instead.
//
// Standard output is checked: the first failed write or flush is kept (as a
// Windows error code), and nothing more is written after it.  Dump files are
// written with the Win32 file functions under a temporary name and moved over
// their names when complete.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <conio.h>
#include <io.h>
#include <process.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr UINT kConsoleCodePage = 866;

// What is known about standard output; learned on first use.
class CConsole_State {
public:
    CConsole_State() {
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        is_console_ =
            output_ != nullptr && output_ != INVALID_HANDLE_VALUE && GetConsoleMode(output_, &mode) != 0;
        if (!is_console_) return;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(output_, &info) != 0) {
            saved_attribute_ = info.wAttributes;
            attribute_saved_ = true;
        }
        saved_code_page_ = GetConsoleOutputCP();
        if (saved_code_page_ != kConsoleCodePage && SetConsoleOutputCP(kConsoleCodePage) == 0) {
            saved_code_page_ = 0;
        }
    }
    ~CConsole_State() {
        if (saved_code_page_ == 0 || saved_code_page_ == kConsoleCodePage) return;
        // What is still buffered was meant for code page 866.
        std::fflush(stdout);
        SetConsoleOutputCP(saved_code_page_);
    }
    CConsole_State(const CConsole_State&) = delete;
    CConsole_State& operator=(const CConsole_State&) = delete;

    bool IsConsole() const { return is_console_; }
    HANDLE Output() const { return output_; }
    // The attribute the console had when the run started.
    bool SavedAttribute(WORD& attribute) const {
        attribute = saved_attribute_;
        return attribute_saved_;
    }

    // The first failure of standard output, 0 while there has been none.
    DWORD error = 0;
    void NoteError(DWORD code) {
        if (error == 0) error = code != 0 ? code : ERROR_WRITE_FAULT;
    }

private:
    HANDLE output_ = INVALID_HANDLE_VALUE;
    bool is_console_ = false;
    UINT saved_code_page_ = 0;
    WORD saved_attribute_ = 0;
    bool attribute_saved_ = false;
};

CConsole_State& State() {
    static CConsole_State state;
    return state;
}

// name converted to UTF-16: as UTF-8 when it is valid UTF-8, otherwise in the
// ANSI code page.  False when neither conversion works.
bool Widen(const char* name, std::wstring& wide) {
    UINT code_page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(code_page, flags, name, -1, nullptr, 0);
    if (n <= 0) {
        code_page = CP_ACP;
        flags = 0;
        n = MultiByteToWideChar(code_page, flags, name, -1, nullptr, 0);
        if (n <= 0) return false;
    }
    wide.assign(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(code_page, flags, name, -1, wide.data(), n) != n) return false;
    wide.resize(static_cast<std::size_t>(n - 1)); // without the terminating zero
    return true;
}

// Writes to standard output.  A redirected output goes through the run-time
// library in text mode.  A console gets the bytes through the console itself,
// in its output code page, with the same line ends that text mode gives.
// The Windows error behind a failed run-time library write: the run-time
// library keeps it in _doserrno; without one the stream had no handle at all.
DWORD RuntimeError() {
    DWORD code = static_cast<DWORD>(_doserrno);
    return code != 0 ? code : ERROR_INVALID_HANDLE;
}

void WriteAll(const char* data, std::size_t n) {
    CConsole_State& state = State();
    if (n == 0 || state.error != 0) return;
    if (!state.IsConsole()) {
        _doserrno = 0;
        if (std::fwrite(data, 1, n, stdout) != n) state.NoteError(RuntimeError());
        return;
    }
    std::fflush(stdout);
    std::string out;
    out.reserve(n + n / 8);
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] == '\n') out += '\r';
        out += data[i];
    }
    const char* rest = out.data();
    std::size_t left = out.size();
    while (left != 0) {
        const DWORD chunk = static_cast<DWORD>(left < 0x4000 ? left : 0x4000);
        DWORD written = 0;
        if (WriteConsoleA(state.Output(), rest, chunk, &written, nullptr) == 0 || written == 0) {
            state.NoteError(GetLastError());
            return;
        }
        rest += written;
        left -= written;
    }
}

// name converted to UTF-16; false when it cannot be.
std::wstring WideOrEmpty(const std::string& utf8) {
    std::wstring wide;
    if (!Widen(utf8.c_str(), wide)) wide.clear();
    return wide;
}

// Writes all n bytes to the file; false with the error in error when it cannot.
bool WriteHandle(HANDLE file, const char* data, std::size_t n, DWORD& error) {
    while (n != 0) {
        const DWORD chunk = static_cast<DWORD>(n < 0x100000 ? n : 0x100000);
        DWORD written = 0;
        if (WriteFile(file, data, chunk, &written, nullptr) == 0 || written == 0) {
            error = GetLastError();
            if (error == 0) error = ERROR_WRITE_FAULT;
            return false;
        }
        data += written;
        n -= written;
    }
    return true;
}

} // namespace

void PrepareProcess() {}

void RestoreConsole() {
    CConsole_State& state = State();
    WORD attribute = 0;
    if (!state.IsConsole() || !state.SavedAttribute(attribute)) return;
    Flush();
    SetConsoleTextAttribute(state.Output(), attribute);
}

Attribute CurrentAttribute() {
    CConsole_State& state = State();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!state.IsConsole() || GetConsoleScreenBufferInfo(state.Output(), &info) == 0) return 0x07;
    return static_cast<Attribute>(info.wAttributes);
}

void SetTextAttribute(Attribute attr) {
    CConsole_State& state = State();
    if (!state.IsConsole()) return;
    // Text already written keeps the colours it was written in.
    Flush();
    SetConsoleTextAttribute(state.Output(), attr);
}

void ClearScreen(Attribute attr) {
    CConsole_State& state = State();
    if (!state.IsConsole()) return;
    Flush();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(state.Output(), &info) == 0) return;
    const COORD home{0, 0};
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    FillConsoleOutputCharacterA(state.Output(), ' ', cells, home, &written);
    FillConsoleOutputAttribute(state.Output(), attr, cells, home, &written);
    SetConsoleCursorPosition(state.Output(), home);
}

void WaitKey() {
    Flush();
    // Nobody can see a prompt whose output goes elsewhere: do not wait then.
    if (!State().IsConsole()) return;
    int key = _getch();
    // A function or arrow key comes as two codes; both belong to one press.
    if (key == 0x00 || key == 0xE0) _getch();
}

void Write(const char* data, std::size_t n) { WriteAll(data, n); }

void WriteConsoleText(const char* cp866, std::size_t n) { WriteAll(cp866, n); }

void Flush() {
    CConsole_State& state = State();
    if (state.error != 0) return;
    _doserrno = 0;
    if (std::fflush(stdout) != 0) state.NoteError(RuntimeError());
}

int OutputError() { return static_cast<int>(State().error); }

bool IsBrokenPipe(int error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

std::string ErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8;
    if (n != 0 && text != nullptr) {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            utf8.assign(static_cast<std::size_t>(bytes), '\0');
            WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8.data(), bytes, nullptr, nullptr);
        }
    }
    if (text != nullptr) LocalFree(text);
    // The system's texts end with a line break.
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
        utf8.pop_back();
    if (utf8.empty()) utf8 = "error " + std::to_string(error);
    return utf8;
}

void WriteError(const std::string& utf8) {
    HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
    if (error_output == nullptr || error_output == INVALID_HANDLE_VALUE) return;
    // Lines end the way this platform's text files and console end them.
    std::string text;
    for (char c : utf8) {
        if (c == '\n') text += '\r';
        text += c;
    }
    DWORD mode = 0;
    if (GetConsoleMode(error_output, &mode) != 0) {
        const std::wstring wide = WideOrEmpty(text);
        DWORD written = 0;
        WriteConsoleW(error_output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    DWORD ignored = 0;
    WriteHandle(error_output, text.data(), text.size(), ignored);
}

const char* RefusedNameCharacters() { return "/*?\"<>|"; }

std::FILE* OpenFile(const char* name, const char* mode) {
    std::wstring wide_name;
    std::wstring wide_mode;
    if (!Widen(name, wide_name) || !Widen(mode, wide_mode)) return nullptr;
    std::FILE* file = _wfopen(wide_name.c_str(), wide_mode.c_str());
    if (file == nullptr) return nullptr;
    // Only files on a disk: a device name (NUL, CON, COM1) or a pipe is no file.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        errno = EINVAL;
        return nullptr;
    }
    return file;
}

bool FileSize(std::FILE*, const char* name, std::uint64_t& size) {
    // The size recorded in the file's directory entry.
    std::wstring wide_name;
    if (!Widen(name, wide_name)) return false;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW(wide_name.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    size = (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    return true;
}

bool CPending_File::Open(const char* name, bool text) {
    Abandon();
    error_ = 0;
    text_ = text;
    path_ = name;
    const std::string folder = path_.substr(0, path_.find_last_of("\\/") + 1);
    // A name of its own in the same folder, so that the move stays on one volume.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path_ =
            folder + ".polytran-" + std::to_string(_getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const std::wstring wide = WideOrEmpty(temp_path_);
        HANDLE file =
            CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            return true;
        }
        error_ = static_cast<int>(GetLastError());
        if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) break;
    }
    if (error_ == 0) error_ = ERROR_FILE_EXISTS;
    temp_path_.clear();
    return false;
}

bool CPending_File::Write(const char* data, std::size_t n) {
    if (handle_ == -1) {
        if (error_ == 0) error_ = ERROR_INVALID_HANDLE;
        return false;
    }
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    DWORD error = 0;
    bool ok = true;
    if (!text_) {
        ok = WriteHandle(file, data, n, error);
    } else {
        // Text mode: every line feed becomes a carriage return and a line feed.
        char buffer[8192];
        std::size_t used = 0;
        for (std::size_t i = 0; i < n && ok; ++i) {
            if (data[i] == '\n') buffer[used++] = '\r';
            buffer[used++] = data[i];
            if (used >= sizeof buffer - 1) {
                ok = WriteHandle(file, buffer, used, error);
                used = 0;
            }
        }
        if (ok) ok = WriteHandle(file, buffer, used, error);
    }
    if (ok) return true;
    error_ = static_cast<int>(error);
    Abandon();
    return false;
}

bool CPending_File::Commit() {
    if (handle_ == -1) {
        if (error_ == 0) error_ = ERROR_INVALID_HANDLE;
        return false;
    }
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    const std::wstring wide_temp = WideOrEmpty(temp_path_);
    const std::wstring wide_path = WideOrEmpty(path_);
    if (CloseHandle(file) == 0 ||
        MoveFileExW(wide_temp.c_str(), wide_path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        error_ = static_cast<int>(GetLastError());
        Abandon();
        return false;
    }
    temp_path_.clear();
    return true;
}

// Written here and now: the caller gets its block back.
CBlock CPending_File::WriteBlock(CBlock block, std::size_t n, std::size_t keep, bool& written) {
    written = Write(block.Data(), n);
    std::memmove(block.Data(), block.Data() + n, keep);
    return block;
}

void CPending_File::Abandon() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    if (!temp_path_.empty()) DeleteFileW(WideOrEmpty(temp_path_).c_str());
    temp_path_.clear();
}

void CPending_File::Discard() {
    Abandon();
    if (!path_.empty()) DeleteFileW(WideOrEmpty(path_).c_str());
}

bool CPending_File::FolderMissing() const { return error_ == ERROR_PATH_NOT_FOUND; }

struct CBeside::Thread {
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
    Task task = nullptr; // the task to run, null when none waits or runs
    void* context = nullptr;
    bool stop = false;
    HANDLE handle = nullptr;

    Thread() {
        InitializeCriticalSection(&lock);
        InitializeConditionVariable(&changed);
    }
    ~Thread() { DeleteCriticalSection(&lock); }

    static unsigned __stdcall Run(void* self) {
        auto* thread = static_cast<Thread*>(self);
        EnterCriticalSection(&thread->lock);
        for (;;) {
            while (thread->task == nullptr && !thread->stop)
                SleepConditionVariableCS(&thread->changed, &thread->lock, INFINITE);
            if (thread->task == nullptr) break;
            LeaveCriticalSection(&thread->lock);
            thread->task(thread->context);
            EnterCriticalSection(&thread->lock);
            thread->task = nullptr;
            WakeAllConditionVariable(&thread->changed);
        }
        LeaveCriticalSection(&thread->lock);
        return 0;
    }
};

bool CBeside::Launch() {
    thread_ = new Thread;
    // The C runtime's own start, so that the task may use all of it.
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, &Thread::Run, thread_, 0, nullptr);
    if (handle == 0) {
        delete thread_;
        thread_ = nullptr;
        return false;
    }
    thread_->handle = reinterpret_cast<HANDLE>(handle);
    return true;
}

void CBeside::Hand(Task task, void* context) {
    EnterCriticalSection(&thread_->lock);
    thread_->task = task;
    thread_->context = context;
    WakeAllConditionVariable(&thread_->changed);
    LeaveCriticalSection(&thread_->lock);
}

void CBeside::Wait() {
    if (thread_ == nullptr) return;
    EnterCriticalSection(&thread_->lock);
    while (thread_->task != nullptr) SleepConditionVariableCS(&thread_->changed, &thread_->lock, INFINITE);
    LeaveCriticalSection(&thread_->lock);
}

void CBeside::End() {
    if (thread_ == nullptr) return;
    EnterCriticalSection(&thread_->lock);
    thread_->stop = true; // after the task, if one runs
    WakeAllConditionVariable(&thread_->changed);
    LeaveCriticalSection(&thread_->lock);
    WaitForSingleObject(thread_->handle, INFINITE);
    CloseHandle(thread_->handle);
    delete thread_;
    thread_ = nullptr;
}

} // namespace platform
