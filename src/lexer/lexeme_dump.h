// CLexeme_Dump: Lexem.txt, the dump of the lexeme table, about eleven times
// the source.  A long one is written beside the translation, which only reads
// the tables it prints; a short one, or one that might reach the size limit
// of a text, is written at once, as it always was.
//
// Either way the file is committed and its failure reported by Finish, which
// the run calls when the translation is over (or the lexical stage itself,
// right away, for a dump written at once).  The identifier table grows while
// the translation names its temporaries, so the dump reads a copy of the
// table's entries as they were when the lexical analysis ended.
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
    // Lexeme tables of at least this many entries are dumped beside the run.
    static constexpr std::int32_t kBesideLexemes = 20000;

    CLexeme_Dump() = default;
    CLexeme_Dump(const CLexeme_Dump&) = delete;
    CLexeme_Dump& operator=(const CLexeme_Dump&) = delete;

    // Starts the dump of program's lexemes into output/Lexem.txt; beside:
    // whether a long one may go beside the caller.  A dump written at once
    // throws what it throws (the size limit of a text) from here.
    void Start(const CProgram& program, bool beside);
    // Waits for the dump, commits it and reports its failure; rethrows what
    // stopped a dump written beside (running out of memory).  Does nothing
    // when no dump is under way.
    void Finish();

private:
    const CProgram* program_ = nullptr; // while a dump is under way
    std::vector<const CText*> names_;   // the identifier table's entries
    CDump_File file_;
    bool open_ = false;
    CText text_;
    std::exception_ptr failure_;
    platform::CBeside beside_; // last: its end waits for the task before the rest goes

    void Write(); // the lines, in pieces
    static void WriteBeside(void* dump);
    // An upper bound of the dump's length in characters.
    static std::int64_t LengthBound(const CProgram& program);
};
