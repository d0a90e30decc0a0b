// The seam between the system and the operating system: console colours and
// clearing, the key read, console writes, and opening files.  One
// implementation per platform (posix.cpp, windows.cpp); nothing above this
// header includes a system header of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// Console attribute in the Windows layout: low four bits foreground, next
// four background (1 blue, 2 green, 4 red, 8 bright).
using Attribute = std::uint16_t;

// The attribute the console shows now (at construction of the console object).
Attribute CurrentAttribute();
// Makes attr the attribute of all further output.
void SetTextAttribute(Attribute attr);
// Fills the whole screen with blanks in attr and puts the cursor at (0, 0).
void ClearScreen(Attribute attr);

// Waits for one key press without echo; the key is discarded.  Never reads
// standard input, which belongs to the running program's input statements.
void WaitKey();

// Writes bytes to standard output as they are.
void Write(const char* data, std::size_t n);
// Writes text that is in code page 866 (the console code page) so that it
// reads right on this console.
void WriteConsoleText(const char* cp866, std::size_t n);
// Flushes standard output.
void Flush();

// Opens a file named the system's way (folders separated by backslashes,
// names of the system's own files in UTF-8).
std::FILE* OpenFile(const char* name, const char* mode);
// Size of the opened file; false when it cannot be learned.
bool FileSize(std::FILE* file, const char* name, std::uint64_t& size);

} // namespace platform
