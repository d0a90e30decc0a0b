// CProgram: one source program and every table that the stages derive from it.
#pragma once

#include <cstdint>

#include "foundation/fixed_pool.h"
#include "foundation/ptr_array.h"
#include "foundation/text.h"
#include "language/code_element.h"
#include "program/function_record.h"

struct CConstant; // program/constant.h, for those that read the values

// One lexeme of the source.
struct CLexeme {
    std::int32_t index = -1; // identifier or constant table index; -1 for a terminal
    std::int32_t code = -1;  // terminal code 0..42; -1 identifier; -2 constant
    std::int32_t start;      // position of the first character
    std::int32_t end;        // position just behind the last character
    std::int32_t line;       // line counter when the lexeme was completed

    CLexeme(std::int32_t start_, std::int32_t end_, std::int32_t line_)
        : start(start_), end(end_), line(line_) {}

    POLYTRAN_POOLED(CLexeme)

    // code = the first terminal equal to text; -1 and false when none is.
    bool SetTerminal(const CText& text);
};

class CProgram {
public:
    CText source;
    CPtr_Array<CText> identifiers;
    CPtr_Array<CConstant> constants;
    CPtr_Array<CLexeme> lexemes;
    CPtr_Array<CCode_Element> code;
    CPtr_Array<CFunction_Record> functions;

    // Both where the constants are known.
    CProgram();
    ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    CText& DumpIdentifiers(CText& out) const {
        return DumpIdentifiers(out, identifiers.Items(), identifiers.Count());
    }
    // The same for the first count entries of names, a copy of the table's.
    CText& DumpIdentifiers(CText& out, const CText* const* names, std::int32_t count) const;
    CText& DumpConstants(CText& out) const;
    CText& DumpLexemes(CText& out) const;
    // The one-line description of lexeme i, or "\r\n" alone outside the table;
    // names: the identifier table's entries to read (at least those that the
    // lexemes name), by default the table's own.
    CText& LexemeLine(CText& out, std::int32_t i, const CText* const* names) const;
    CText& LexemeLine(CText& out, std::int32_t i) const { return LexemeLine(out, i, identifiers.Items()); }
};
