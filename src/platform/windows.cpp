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
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <conio.h>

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
        is_console_ = output_ != nullptr && output_ != INVALID_HANDLE_VALUE &&
                      GetConsoleMode(output_, &mode) != 0;
        if (!is_console_) return;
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

private:
    HANDLE output_ = INVALID_HANDLE_VALUE;
    bool is_console_ = false;
    UINT saved_code_page_ = 0;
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
void WriteAll(const char* data, std::size_t n) {
    if (n == 0) return;
    CConsole_State& state = State();
    if (!state.IsConsole()) {
        std::fwrite(data, 1, n, stdout);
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
        if (WriteConsoleA(state.Output(), rest, chunk, &written, nullptr) == 0 || written == 0) return;
        rest += written;
        left -= written;
    }
}

} // namespace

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

void Flush() { std::fflush(stdout); }

std::FILE* OpenFile(const char* name, const char* mode) {
    std::wstring wide_name;
    std::wstring wide_mode;
    if (!Widen(name, wide_name) || !Widen(mode, wide_mode)) return nullptr;
    return _wfopen(wide_name.c_str(), wide_mode.c_str());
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

} // namespace platform
