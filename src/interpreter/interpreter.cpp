#include "interpreter/interpreter.h"
void CInterpreter::Run(CProgram*) {}
