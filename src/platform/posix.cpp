// POSIX side of the platform layer.
//
// Colours and clearing are ANSI sequences, written only when standard output
// is a terminal.  The key wait reads the controlling terminal, never standard
// input.  Console text in code page 866 is shown as UTF-8.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

// ANSI colour number (0..7) of the red, green and blue bits of a console colour.
int AnsiColour(unsigned colour) {
    return ((colour & 4u) ? 1 : 0) | ((colour & 2u) ? 2 : 0) | ((colour & 1u) ? 4 : 0);
}

void WriteAll(const char* data, std::size_t n) {
    if (n != 0) std::fwrite(data, 1, n, stdout);
}

// UTF-8 forms of the code page 866 bytes 0x80 to 0xFF.
const char* const kCp866Upper[128] = {
    "А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "Й", "К", "Л", "М", "Н", "О", "П",
    "Р", "С", "Т", "У", "Ф", "Х", "Ц", "Ч", "Ш", "Щ", "Ъ", "Ы", "Ь", "Э", "Ю", "Я",
    "а", "б", "в", "г", "д", "е", "ж", "з", "и", "й", "к", "л", "м", "н", "о", "п",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я",
    "Ё", "ё", "Є", "є", "Ї", "ї", "Ў", "ў", "°", "∙", "·", "√", "№", "¤", "■", "\xC2\xA0",
};

} // namespace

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
    for (std::size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(cp866[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += kCp866Upper[b - 0x80];
        }
    }
    WriteAll(out.data(), out.size());
}

void Flush() { std::fflush(stdout); }

std::FILE* OpenFile(const char* name, const char* mode) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) return nullptr;
    // Only regular files are read or written: a folder opens on POSIX but is no file.
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool FileSize(std::FILE* file, const char*, std::uint64_t& size) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

} // namespace platform
