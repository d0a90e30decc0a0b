// libFuzzer target: see fuzz::TranslateCase.
#include "fuzz_common.h"

POLYTRAN_FUZZ_TARGET(fuzz::TranslateCase)
