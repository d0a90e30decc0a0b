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
// their names when complete.  The console's Ctrl+C, Ctrl+Break and close
// remove the temporary files of the process before they end it; a folder is
// held with LockFileEx on its lock file.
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

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <string>

#include "platform/platform.h"
#include "platform/temp_names.h"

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

// The temporary files that the console's interrupts remove, in slots made
// before the handler can run (on a thread of its own, at any moment).
struct TemporarySlot {
    std::atomic<int> state{0}; // kFree, kBusy (being filled or emptied) or kNamed
    wchar_t path[1024] = {};
};
constexpr int kFree = 0;
constexpr int kBusy = 1;
constexpr int kNamed = 2;
TemporarySlot g_temporaries[32];

int RegisterTemporary(const std::wstring& path) {
    if (path.empty() || path.size() >= std::size(TemporarySlot{}.path)) return -1;
    for (int i = 0; i < static_cast<int>(std::size(g_temporaries)); ++i) {
        TemporarySlot& slot = g_temporaries[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
        std::memcpy(slot.path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        slot.state.store(kNamed, std::memory_order_release);
        return i;
    }
    return -1;
}

void UnregisterTemporary(int slot) {
    if (slot >= 0) g_temporaries[slot].state.store(kFree, std::memory_order_release);
}

// Ctrl+C, Ctrl+Break, the console closed: the temporary files go (a file
// still open is removed when the process ends and closes it), and the
// default handler ends the process.
BOOL WINAPI OnConsoleInterrupt(DWORD) {
    for (TemporarySlot& slot : g_temporaries) {
        if (slot.state.load(std::memory_order_acquire) == kNamed) DeleteFileW(slot.path);
    }
    return FALSE;
}

// The identity of the file at path (without following a link): false when
// there is none.
bool FileIdentity(const std::wstring& path, std::uint64_t identity[2]) {
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known) return false;
    identity[0] = info.dwVolumeSerialNumber;
    identity[1] = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// The folder part of a name, "." when it has none.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// True when process runs no more (there is no such process, or it has ended).
bool ProcessEnded(DWORD process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(handle, &code) != 0 && code != STILL_ACTIVE;
    CloseHandle(handle);
    return ended;
}

// Removes the temporary files in the folder whose process no longer runs.
void RemoveStaleTemporaries(const std::string& folder) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW(WideOrEmpty(folder + "\\.polytran-*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        char name[MAX_PATH * 3] = {};
        if (WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, name, sizeof name, nullptr, nullptr) <= 0)
            continue;
        std::uint64_t process = 0;
        if (!temp_names::ProcessOf(name, process) || process > 0xFFFFFFFFu) continue;
        const auto pid = static_cast<DWORD>(process);
        if (pid == GetCurrentProcessId() || !ProcessEnded(pid)) continue;
        DeleteFileW(WideOrEmpty(folder + "\\" + name).c_str());
    } while (FindNextFileW(search, &entry) != 0);
    FindClose(search);
}

// Held while the folder is taken or given back (the run-time library here has no std::mutex).
SRWLOCK g_folder_mutex = SRWLOCK_INIT;
struct CFolder_Guard {
    CFolder_Guard() { AcquireSRWLockExclusive(&g_folder_mutex); }
    ~CFolder_Guard() { ReleaseSRWLockExclusive(&g_folder_mutex); }
    CFolder_Guard(const CFolder_Guard&) = delete;
    CFolder_Guard& operator=(const CFolder_Guard&) = delete;
};
HANDLE g_folder_lock = INVALID_HANDLE_VALUE; // the lock file of the folder held

} // namespace

void TakeFolderOf(const char* name) {
    const CFolder_Guard guard;
    if (g_folder_lock != INVALID_HANDLE_VALUE) return;
    const std::string folder = FolderOf(name);
    const DWORD attributes = GetFileAttributesW(WideOrEmpty(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
    HANDLE lock =
        CreateFileW(WideOrEmpty(folder + "\\" + temp_names::kLock).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return;
    if (GetFileType(lock) != FILE_TYPE_DISK) {
        CloseHandle(lock);
        return;
    }
    OVERLAPPED whole{};
    if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) == 0) {
        bool locked = false;
        if (GetLastError() == ERROR_LOCK_VIOLATION) {
            WriteError("polytran: " + folder + ": waiting for another run to finish writing its dumps\n");
            OVERLAPPED wait{};
            locked = LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &wait) != 0;
        }
        if (!locked) {
            CloseHandle(lock);
            return;
        }
    }
    RemoveStaleTemporaries(folder);
    g_folder_lock = lock;
}

void ReleaseFolder() {
    const CFolder_Guard guard;
    if (g_folder_lock == INVALID_HANDLE_VALUE) return;
    CloseHandle(g_folder_lock); // the lock goes with the handle
    g_folder_lock = INVALID_HANDLE_VALUE;
}

void PrepareProcess() { SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE); }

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

void ClearLine() {
    CConsole_State& state = State();
    if (!state.IsConsole()) return;
    Flush();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(state.Output(), &info) == 0) return;
    const COORD start{0, info.dwCursorPosition.Y};
    const DWORD cells = static_cast<DWORD>(info.dwSize.X);
    DWORD written = 0;
    FillConsoleOutputCharacterA(state.Output(), ' ', cells, start, &written);
    FillConsoleOutputAttribute(state.Output(), info.wAttributes, cells, start, &written);
    SetConsoleCursorPosition(state.Output(), start);
}

bool OutputIsTerminal() { return State().IsConsole(); }

bool InputIsTerminal() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
}

// Nobody can see a prompt whose output goes elsewhere: no wait then.
bool KeyWaits() { return State().IsConsole(); }

void WaitKey() {
    Flush();
    if (!KeyWaits()) return;
    int key = _getch();
    // A function or arrow key comes as two codes; both belong to one press.
    if (key == 0x00 || key == 0xE0) _getch();
}

void Write(const char* data, std::size_t n) { WriteAll(data, n); }

void WriteConsoleText(const char* cp866, std::size_t n) { WriteAll(cp866, n); }

// The name is read the way a file of that name is opened (Widen); a console
// gets its characters, a file or a pipe their code page 866 bytes, as the
// messages around the name.
void WriteName(const char* name, std::size_t n) {
    std::wstring wide;
    if (!Widen(std::string(name, n).c_str(), wide)) return;
    CConsole_State& state = State();
    if (state.IsConsole()) {
        if (state.error != 0) return;
        std::fflush(stdout);
        DWORD written = 0;
        if (!wide.empty() && WriteConsoleW(state.Output(), wide.data(), static_cast<DWORD>(wide.size()),
                                           &written, nullptr) == 0)
            state.NoteError(GetLastError());
        return;
    }
    const int size = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(kConsoleCodePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(kConsoleCodePage, 0, wide.data(), size, out.data(), bytes, nullptr, nullptr);
    WriteAll(out.data(), out.size());
}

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
    folder_missing_ = false;
    text_ = text;
    path_ = name;
    had_previous_ = FileIdentity(WideOrEmpty(path_), previous_);
    const std::string folder = path_.substr(0, path_.find_last_of("\\/") + 1);
    // A name of its own in the same folder, so that the move stays on one volume.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path_ = folder + temp_names::Temporary(GetCurrentProcessId(), counter++);
        const std::wstring wide = WideOrEmpty(temp_path_);
        // Shared for deleting: an interrupt removes it while it is open.
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            slot_ = RegisterTemporary(wide);
            return true;
        }
        error_ = static_cast<int>(GetLastError());
        if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) break;
    }
    if (error_ == 0) error_ = ERROR_FILE_EXISTS;
    // Only a folder missing now means that no file is wanted there.
    folder_missing_ = error_ == ERROR_PATH_NOT_FOUND;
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
    Unregister();
    return true;
}

void CPending_File::Unregister() {
    UnregisterTemporary(slot_);
    slot_ = -1;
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
    Unregister();
}

void CPending_File::Discard() {
    Abandon();
    const std::wstring wide = WideOrEmpty(path_);
    std::uint64_t now[2] = {0, 0};
    if (had_previous_ && FileIdentity(wide, now) && now[0] == previous_[0] && now[1] == previous_[1])
        DeleteFileW(wide.c_str());
}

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
