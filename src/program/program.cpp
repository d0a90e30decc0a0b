#include "program/program.h"

#include "lexer/terminals.h"

bool CLexeme::SetTerminal(const CText& text) {
    code = terminal::Find(text);
    return code >= 0;
}

CText& CProgram::DumpIdentifiers(CText& out) const {
    for (std::int32_t i = 0; i < identifiers.count; ++i) {
        out += i;
        out += ")\t";
        out += *identifiers.At(i);
        out += "\r\n";
    }
    return out;
}

CText& CProgram::DumpConstants(CText& out) const {
    for (std::int32_t i = 0; i < constants.count; ++i) {
        const CConstant& constant = *constants.At(i);
        out += i;
        out += ")\t";
        out += constant.text;
        out += "\t= ";
        constant.value.Print(out);
        out += "\r\n";
    }
    return out;
}

CText& CProgram::DumpLexemes(CText& out) const {
    for (std::int32_t i = 0; i < lexemes.count; ++i) LexemeLine(out, i);
    return out;
}

CText& CProgram::LexemeLine(CText& out, std::int32_t i) const {
    const CLexeme* lexeme = lexemes.At(i);
    if (lexeme == nullptr) return out += "\r\n";
    if (lexeme->code >= 0) {
        out += terminal::Entry(lexeme->code);
        out += '\t';
        out += lexeme->code;
        out += " \tis-1= ";
        out += lexeme->index;
    } else if (lexeme->code == terminal::kIdentifier) {
        out += *identifiers.At(lexeme->index);
        out += '\t';
        out += lexeme->code;
        out += " \tvar  = ";
        out += lexeme->index;
    } else {
        const CConstant& constant = *constants.At(lexeme->index);
        out += constant.text;
        out += '\t';
        out += lexeme->code;
        out += " \tconst = ";
        out += lexeme->index;
        out += " = ";
        constant.value.Print(out);
    }
    out += "\tot: ";
    out += lexeme->start;
    out += " to: ";
    out += lexeme->end;
    out += " line: ";
    out += lexeme->line;
    out += "\r\n";
    return out;
}
