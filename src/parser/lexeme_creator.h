// CLexeme_Creator: the predictive parser that translates the lexeme table of
// a CProgram into reverse Polish code.
#pragma once

#include "program/program.h"

class CLexeme_Creator {
public:
    // Throws a newly allocated code page 1251 message when the program is refused.
    void Run(CProgram* program, bool debug);
};
