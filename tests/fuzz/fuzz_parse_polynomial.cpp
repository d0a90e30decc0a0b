// libFuzzer target: see fuzz::PolynomialCase.
#include "fuzz_common.h"

POLYTRAN_FUZZ_TARGET(fuzz::PolynomialCase)
