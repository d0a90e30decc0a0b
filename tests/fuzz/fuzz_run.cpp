// libFuzzer target: see fuzz::RunCase.
#include "fuzz_common.h"

POLYTRAN_FUZZ_TARGET(fuzz::RunCase)
