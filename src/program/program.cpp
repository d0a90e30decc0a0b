/*
 * Turns a program's tables into text for reading, and looks up the terminal code of a lexeme. Each
 * dump appends to the given CText and returns it, so calls can be chained; entries end in "\r\n".
 * A lexeme's code decides its line: zero or more means a terminal, and the identifier code or the
 * constant case sends its index into another table, which must already hold that entry.
 */
#include "program/program.h"

#include <cstring>
#include <string_view>

#include "language/terminals.h"
#include "program/constant.h"

CProgram::CProgram() {
    lexemes.SetGrowthStep(1000000);
    code.SetGrowthStep(1000000);
}

CProgram::~CProgram() = default;

bool CLexeme::SetTerminal(const CText& text) {
    // A miss still overwrites code with the negative result of Find; index is left as it was.
    code = terminal::Find(text);
    return code >= 0;
}

CText& CProgram::DumpIdentifiers(CText& out, const CText* const* names, std::int32_t count) const {
    for (std::int32_t i = 0; i < count; ++i) {
        out += i;
        out += ")\t";
        out += *names[i];
        out += "\r\n";
    }
    return out;
}

CText& CProgram::DumpConstants(CText& out) const {
    for (std::int32_t i = 0; i < constants.Count(); ++i) {
        const CConstant& constant = *constants.At(i);
        out += i;
        out += ")\t";
        out.Append(constant.text.Data(), 0, constant.text.Length());
        out += "\t= ";
        constant.value.Print(out);
        out += "\r\n";
    }
    return out;
}

CText& CProgram::DumpLexemes(CText& out) const {
    for (std::int32_t i = 0; i < lexemes.Count(); ++i) LexemeLine(out, i);
    return out;
}

namespace {

// Appends the literal text s at out; returns the end.
template <std::size_t N> char* Put(char* out, const char (&s)[N]) {
    // N counts the literal's closing zero byte, so N - 1 bytes are copied and nothing terminates
    // the text at the new end. The caller provides the room.
    std::memcpy(out, s, N - 1);
    return out + (N - 1);
}

// What follows a terminal's text up to its start position when its index
// is -1, as every terminal lexeme has it: "\t37 \tis-1= -1\tot: ".
struct TerminalHeads {
    static constexpr std::size_t kRoom = 32;
    char text[terminal::kCount][kRoom];
    std::size_t length[terminal::kCount];
    // Built at compile time. Code 37 gives a tab, "37" and the 15 characters of kRest, so 18 of
    // the 32 bytes; code 7 gives 17. The digits are right for codes up to 99.
    constexpr TerminalHeads() : text{}, length{} {
        constexpr std::string_view kRest = " \tis-1= -1\tot: ";
        for (std::int32_t code = 0; code < terminal::kCount; ++code) {
            std::size_t n = 0;
            text[code][n++] = '\t';
            if (code >= 10) text[code][n++] = static_cast<char>('0' + code / 10);
            text[code][n++] = static_cast<char>('0' + code % 10);
            for (const char c : kRest) text[code][n++] = c;
            length[code] = n;
        }
    }
};
constexpr TerminalHeads kTerminalHeads;

} // namespace

CText& CProgram::LexemeLine(CText& out, std::int32_t i, const CText* const* names) const {
    const CLexeme* lexeme = lexemes.At(i);
    if (lexeme == nullptr) {
        out.Append("\r\n", 0, 2);
        return out;
    }
    // The text first, then the numbers of the line, built in one piece.
    char line[160];
    // The longest piece holds five 32-bit numbers of at most 11 characters and 29 fixed ones, 84
    // in all, so 160 bytes suffice. Names and constants have no such bound and go straight to out.
    char* end = line;
    if (lexeme->code >= 0) {
        const std::string_view text = terminal::kTexts[lexeme->code];
        out.Append(text.data(), 0, static_cast<std::int32_t>(text.size()));
        if (lexeme->index == -1) {
            // The whole room is copied, a fixed size; only its length counts.
            std::memcpy(end, kTerminalHeads.text[lexeme->code], TerminalHeads::kRoom);
            end += kTerminalHeads.length[lexeme->code];
        } else {
            *end++ = '\t';
            end = CText::WriteDecimal(end, lexeme->code);
            end = Put(end, " \tis-1= ");
            end = CText::WriteDecimal(end, lexeme->index);
            end = Put(end, "\tot: ");
        }
    } else if (lexeme->code == terminal::kIdentifier) {
        // The index is used unchecked, so names must reach at least that far.
        const CText& name = *names[lexeme->index];
        out.Append(name.Data(), 0, name.Length());
        *end++ = '\t';
        end = CText::WriteDecimal(end, lexeme->code);
        end = Put(end, " \tvar  = ");
        end = CText::WriteDecimal(end, lexeme->index);
        end = Put(end, "\tot: ");
    } else {
        const CConstant& constant = *constants.At(lexeme->index);
        out.Append(constant.text.Data(), 0, constant.text.Length());
        *end++ = '\t';
        end = CText::WriteDecimal(end, lexeme->code);
        end = Put(end, " \tconst = ");
        end = CText::WriteDecimal(end, lexeme->index);
        end = Put(end, " = ");
        // The value prints itself straight into out, so the piece built so far has to go first.
        // Resetting end then keeps it from being appended a second time.
        out.Append(line, 0, static_cast<std::int32_t>(end - line));
        end = line;
        constant.value.Print(out);
        end = Put(end, "\tot: ");
    }
    end = CText::WriteDecimal(end, lexeme->start);
    end = Put(end, " to: ");
    end = CText::WriteDecimal(end, lexeme->end);
    end = Put(end, " line: ");
    end = CText::WriteDecimal(end, lexeme->line);
    end = Put(end, "\r\n");
    out.Append(line, 0, static_cast<std::int32_t>(end - line));
    return out;
}
