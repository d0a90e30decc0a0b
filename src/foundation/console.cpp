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

#include "foundation/text.h"

namespace console {

namespace {

std::int32_t g_write_failures = 0;
bool g_output_failure_seen = false;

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

std::int32_t WriteFailures() {
    CheckOutput(false);
    return g_write_failures;
}

void Write(const char* s) {
    platform::Write(s, static_cast<std::size_t>(CText::StringLength(s)));
    CheckOutput(true);
}

void Write(const CText& text) {
    platform::Write(text.Data(), static_cast<std::size_t>(text.Length()));
    CheckOutput(true);
}

void WriteMessage(const char* cp1251) {
    CText copy(cp1251);
    copy.ToCodePage866();
    platform::WriteConsoleText(copy.Data(), static_cast<std::size_t>(copy.Length()));
    CheckOutput(true);
}

void WaitKey() {
    platform::WaitKey(); // flushes standard output before it waits
    CheckOutput(true);
}

} // namespace console
