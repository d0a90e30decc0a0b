// Set-up shared by the libFuzzer targets.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "targets.h"

namespace fuzz {

// The stages print progress figures: standard output goes nowhere.
inline void SilenceStandardOutput() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// Works in a fresh empty folder, so that no dump lands anywhere.
inline void EnterEmptyFolder() {
    char folder[] = "/tmp/polytran-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) std::abort();
}

} // namespace fuzz

#define POLYTRAN_FUZZ_TARGET(run_case)                                                                       \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                                                     \
        fuzz::SilenceStandardOutput();                                                                       \
        fuzz::EnterEmptyFolder();                                                                            \
        return 0;                                                                                            \
    }                                                                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                      \
        run_case(data, size);                                                                                \
        return 0;                                                                                            \
    }
