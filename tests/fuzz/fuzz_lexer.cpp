// libFuzzer target: see fuzz::LexerCase.
#include "fuzz_common.h"

POLYTRAN_FUZZ_TARGET(fuzz::LexerCase)
