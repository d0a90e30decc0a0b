// CInterpreter: runs the reverse Polish code of a CProgram.
#pragma once

#include "program/program.h"

class CInterpreter {
public:
    // Throws a newly allocated code page 1251 message when the run fails.
    void Run(CProgram* program);
};
