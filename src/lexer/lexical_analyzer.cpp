#include "lexer/lexical_analyzer.h"
void CLexical_Analyzer::Run(CProgram*, bool) {}
