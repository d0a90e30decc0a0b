// Shared by the fuzz targets: standard output goes nowhere (the stages print
// progress figures), and every thrown message is released.
#pragma once

#include <cstdio>
#include <memory>

namespace fuzz {

inline void SilenceStandardOutput() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// Runs f; a thrown message text is the system's ordinary way to refuse input.
template <class F>
void RunGuarded(F f) {
    try {
        f();
    } catch (char* message) {
        std::unique_ptr<char[]> owned(message);
    }
}

} // namespace fuzz
