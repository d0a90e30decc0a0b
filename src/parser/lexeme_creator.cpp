#include "parser/lexeme_creator.h"
void CLexeme_Creator::Run(CProgram*, bool) {}
