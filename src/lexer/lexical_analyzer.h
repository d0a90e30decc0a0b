// CLexical_Analyzer: the character-driven state machine that splits the
// source text of a CProgram into its lexeme, identifier and constant tables.
#pragma once

#include "program/program.h"

class CLexical_Analyzer {
public:
    // Throws a newly allocated code page 1251 message on the first error.
    void Run(CProgram* program, bool debug);
};
