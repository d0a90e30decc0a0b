#include "foundation/console.h"

#include <type_traits>

#include "platform/platform.h"

namespace {

struct Colour {
    CConsole::Attribute foreground;
    CConsole::Attribute background; // 0: nothing is added
};

// Index: white, black, light red, light green, light blue, red, green, blue,
// light grey, dark grey, yellow, light magenta, light cyan, brown, magenta, cyan.
constexpr Colour kColours[16] = {
    {0x0F, 0xF0}, {0x00, 0x00}, {0x0C, 0xC0}, {0x0A, 0xA0}, {0x09, 0x90}, {0x04, 0x40},
    {0x02, 0x20}, {0x01, 0x10}, {0x07, 0x70}, {0x08, 0x80}, {0x0E, 0xE0}, {0x0D, 0xD0},
    {0x0B, 0xB0}, {0x06, 0x60}, {0x05, 0x50}, {0x03, 0x30},
};

} // namespace

CConsole::Attribute CConsole::ComputeAttribute(CConsole::Attribute previous, unsigned foreground,
                                               unsigned background) {
    CConsole::Attribute attr = previous;
    if (foreground < 16) {
        attr = kColours[foreground].foreground;
    } else {
        attr = static_cast<CConsole::Attribute>(attr | 0x0F);
    }
    if (background < 16) attr = static_cast<CConsole::Attribute>(attr | kColours[background].background);
    return attr;
}

static_assert(std::is_same_v<CConsole::Attribute, platform::Attribute>);

CConsole::CConsole() : attribute(platform::CurrentAttribute()) {}

void CConsole::ClearScreen() { platform::ClearScreen(attribute); }

void CConsole::SetColor(unsigned foreground, unsigned background) {
    attribute = ComputeAttribute(attribute, foreground, background);
    platform::SetTextAttribute(attribute);
}

#include "foundation/cp1251.h"
#include "foundation/text.h"
#include "platform/cp866.h"

namespace console {

namespace {

std::int32_t g_write_failures = 0;
bool g_output_failure_seen = false;
// The last thing written is a progress figure, on the line the cursor stands on.
bool g_figure_shown = false;

// The line after a failure's message on a terminal, before the last key wait.
const char* const kKeyHint = "  нажмите любую клавишу, чтобы закончить\n"_cp;
// The line before the key wait of a `stop`.
const char* const kGoOnHint = "  нажмите любую клавишу, чтобы продолжить\n"_cp;

// True when the text's last line holds blanks at most: the text ended its
// line itself.
bool EndsItsLine(const char* s) {
    std::int32_t i = CText::StringLength(s);
    while (i > 0 && (s[i - 1] == ' ' || s[i - 1] == '\r')) --i;
    return i > 0 && s[i - 1] == '\n';
}

} // namespace

void CheckOutput(bool may_throw) {
    const int error = platform::OutputError();
    if (error == 0) return;
    const bool reader_gone = platform::IsBrokenPipe(error);
    if (!g_output_failure_seen) {
        g_output_failure_seen = true;
        if (reader_gone) {
            ++g_write_failures; // quietly, as a reader that stops reading expects
        } else {
            ReportWriteFailure("standard output", error);
        }
    }
    if (reader_gone && may_throw) throw CReader_Gone{};
}

void ReportWriteFailure(const std::string& subject, int error) {
    platform::WriteError("polytran: " + subject + ": " + platform::ErrorText(error) + "\n");
    ++g_write_failures;
}

void ReportNote(const char* cp1251) {
    CText copy(cp1251);
    copy.ToCodePage866();
    std::string utf8;
    for (std::int32_t i = 0; i < copy.Length(); ++i) {
        platform::cp866::AppendUtf8(utf8, static_cast<unsigned char>(copy.Data()[i]));
    }
    platform::WriteError(utf8 + "\n");
}

std::int32_t WriteFailures() {
    CheckOutput(false);
    return g_write_failures;
}

void Write(const char* s) {
    g_figure_shown = false;
    platform::Write(s, static_cast<std::size_t>(CText::StringLength(s)));
    CheckOutput(true);
}

void Write(const CText& text) {
    g_figure_shown = false;
    platform::Write(text.Data(), static_cast<std::size_t>(text.Length()));
    CheckOutput(true);
}

void WriteProgress(const CText& figure) {
    Write(figure);
    g_figure_shown = true;
}

void WriteMessage(const char* cp1251) {
    g_figure_shown = false;
    CText copy(cp1251);
    copy.ToCodePage866();
    platform::WriteConsoleText(copy.Data(), static_cast<std::size_t>(copy.Length()));
    CheckOutput(true);
}

void WriteName(const CText& name) {
    if (name.Length() == 0) return;
    platform::WriteName(name.Data(), static_cast<std::size_t>(name.Length()));
    CheckOutput(true);
}

void WriteFailure(const char* cp1251, const CText& name) {
    if (!platform::OutputIsTerminal()) {
        WriteMessage(cp1251);
        return WriteName(name);
    }
    if (g_figure_shown) platform::ClearLine();
    WriteMessage(cp1251);
    WriteName(name);
    // Back to the start of a fresh line, or onto one.
    Write(name.Length() == 0 && EndsItsLine(cp1251) ? "\r" : "\n");
    if (platform::KeyWaits()) WriteMessage(kKeyHint);
}

void WaitKey() {
    platform::WaitKey(); // flushes standard output before it waits
    CheckOutput(true);
}

void WaitKeyToGoOn() {
    if (platform::KeyWaits()) WriteMessage(kGoOnHint);
    WaitKey();
}

} // namespace console
