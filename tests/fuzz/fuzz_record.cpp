// libFuzzer target: see fuzz::RecordCase.
#include "fuzz_common.h"
#include "record_target.h"

POLYTRAN_FUZZ_TARGET(fuzz::RecordCase)
