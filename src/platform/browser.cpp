// Browser side of the platform layer (WebAssembly in a page).
//
// Nobody sees a console here: there are no colours and no clearing, and the
// key waits return at once.  Standard output is collected in memory for the
// page to take; standard input is the text the page gives the run (the
// interpreter reads it from a stream).  Files live in the in-memory file
// system of the WebAssembly run time; folders are separated by backslashes in
// the system's names, as on every platform.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/browser.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::string& Output() {
    static std::string output;
    return output;
}

} // namespace

void PrepareProcess() {}

void RestoreConsole() {}

Attribute CurrentAttribute() { return 0x07; }

void SetTextAttribute(Attribute) {}

void ClearScreen(Attribute) {}

void WaitKey() {}

void Write(const char* data, std::size_t n) { Output().append(data, n); }

void WriteConsoleText(const char* cp866, std::size_t n) {
    std::string& out = Output();
    for (std::size_t i = 0; i < n; ++i) cp866::AppendUtf8(out, static_cast<unsigned char>(cp866[i]));
}

void Flush() {}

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

bool FileSize(std::FILE* file, const char*, std::uint64_t& size) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

namespace browser {

std::string TakeOutput() {
    std::string taken;
    taken.swap(Output());
    return taken;
}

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

} // namespace browser

} // namespace platform
