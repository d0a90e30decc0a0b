// CConsole: the console colours and the screen clearing.
#pragma once

#include <cstdint>
#include <string>

class CConsole {
public:
    // A console attribute in the Windows layout (platform::Attribute): low
    // four bits foreground, next four background.
    using Attribute = std::uint16_t;
    Attribute attribute;

    CConsole(); // with the attribute the console shows now

    // Foreground and background colour indexes 0 to 15 (see the colour table).
    void SetColor(unsigned foreground, unsigned background);
    // Blanks the whole screen in the stored attribute, cursor to (0, 0).
    void ClearScreen();

    // The attribute that SetColor computes from the previous one.
    static Attribute ComputeAttribute(Attribute previous, unsigned foreground, unsigned background);
};

class CText;

// Console output of the whole system goes through these.
namespace console {

// Writes the bytes as they are (banners, progress figures, printed polynomials).
void Write(const char* s);
void Write(const CText& text);
// Writes a message stored in code page 1251: converted with ToCodePage866
// and then shown the way the console shows code page 866.
void WriteMessage(const char* cp1251);
// Writes a progress figure ("\r57%  "), which stands on the line until
// something else is written after it.
void WriteProgress(const CText& figure);
// Writes a name as the user typed it (a command-line argument), the way this
// console shows such names; nothing for an empty one.
void WriteName(const CText& name);
// Writes the message of a failure that ends the run, as WriteMessage does,
// followed by the name it concerns as WriteName writes it (none when empty).
// On a terminal a progress figure is cleared from the line first, and the
// line is ended after it; when a key is awaited next, a line says so, so that
// the run never looks hung.  Elsewhere the message alone, byte for byte.
void WriteFailure(const char* cp1251, const CText& name);
// Waits for one key press without echo.
void WaitKey();
// The wait of a `stop`: where a key is awaited, a line says that one goes on,
// so that the stopped run never looks hung; then WaitKey.  Elsewhere nothing
// is written.
void WaitKeyToGoOn();

// Thrown by the writes above when the reader of standard output has gone (a
// broken pipe): nobody reads what the run would still show, so it ends.  Not
// a failure of the run; the driver ends it quietly.
struct CReader_Gone {};

// Looks at standard output: its first failure is reported once on standard
// error ("polytran: standard output: ..."); a reader that has gone is not
// reported.  Throws CReader_Gone then when may_throw is set.
void CheckOutput(bool may_throw);
// Reports on standard error, once per call, that subject could not be
// written: "polytran: <subject>: <the system's error text>".
void ReportWriteFailure(const std::string& subject, int error);
// Writes a note stored in code page 1251 on standard error as a line of its
// own, converted as messages are; the run goes on.
void ReportNote(const char* cp1251);
// How many times standard output or a file could not be written in this process.
std::int32_t WriteFailures();

} // namespace console
