// CLexeme_Dump: the dumps of the lexical analysis, VAR.txt (the identifier
// table), Const.txt (the constant table) and Lexem.txt (the lexeme table,
// about eleven times the source).  For a long program they are written
// beside the translation, which only reads the tables they print; for a
// short one, or one whose Lexem.txt might reach the size limit of a text,
// they are written at once, as they always were.
//
// Either way the files are committed and their failures reported by Finish,
// in that order, which the run calls when the translation is over (or the
// lexical stage itself, right away, for dumps written at once).  The
// identifier table grows while the translation names its temporaries, so
// the dumps read a copy of the table's entries as they were when the
// lexical analysis ended.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "foundation/dump_file.h"
#include "foundation/text.h"
#include "platform/platform.h"
#include "program/program.h"

class CLexeme_Dump {
public:
    CLexeme_Dump() = default;
    CLexeme_Dump(const CLexeme_Dump&) = delete;
    CLexeme_Dump& operator=(const CLexeme_Dump&) = delete;

    // Starts the dumps of program's tables into output/; beside: whether a
    // long program's may go beside the caller.  A dump written at once
    // throws what it throws (the size limit of a text) from here.
    void Start(const CProgram& program, bool beside);
    // Waits for the dump, commits it and reports its failure; rethrows what
    // stopped a dump written beside (running out of memory).  Does nothing
    // when no dump is under way.
    void Finish();

private:
    const CProgram* program_ = nullptr; // while a dump is under way
    std::vector<const CText*> names_;   // the identifier table's entries
    CDump_File names_file_;             // VAR.txt
    CDump_File constants_file_;         // Const.txt
    CDump_File file_;                   // Lexem.txt
    bool open_ = false;
    CText text_;
    std::exception_ptr failure_;
    platform::CBeside beside_; // last: its end waits for the task before the rest goes

    void Write(); // Lexem.txt's lines, in pieces
    static void WriteBeside(void* dump);
    // VAR.txt and Const.txt.
    void WriteTables();
    void WriteTable(CDump_File& file, const char* name, const CText& text);
    bool tables_beside_ = false; // the dumps under way go beside the caller
    // An upper bound of the dump's length in characters.
    static std::int64_t LengthBound(const CProgram& program);
};
