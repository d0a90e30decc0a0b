// Set-up shared by the libFuzzer targets.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "targets.h"

namespace fuzz {

// The stages print progress figures: standard output goes nowhere.
inline void SilenceStandardOutput() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// The folder the target works in, removed when the target ends (a target
// that crashes leaves it to whoever made TMPDIR: tools/fuzz.sh removes its own).
inline char g_folder[4096] = {};

inline void RemoveFolder() {
    if (g_folder[0] != '\0') rmdir(g_folder);
}

// Makes the file names among the arguments absolute, for the folder changes
// before the first input.
inline void KeepPaths(int* argc, char*** argv) {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) std::abort();
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    arguments = AbsoluteArguments(std::vector<std::string>(*argv, *argv + *argc), here);
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();
}

// Works in a fresh empty folder, so that no dump lands anywhere.  Entered at
// the first input: libFuzzer's own process of -jobs, which runs none, keeps
// its logs in the folder it was started in.
inline void EnterEmptyFolder() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    const char* temporary = std::getenv("TMPDIR");
    const std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                                "/polytran-fuzz-XXXXXX";
    if (pattern.size() >= sizeof g_folder) std::abort();
    std::memcpy(g_folder, pattern.c_str(), pattern.size() + 1);
    if (mkdtemp(g_folder) == nullptr || chdir(g_folder) != 0) std::abort();
    std::atexit(RemoveFolder);
}

} // namespace fuzz

#define POLYTRAN_FUZZ_TARGET(run_case)                                                                       \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                                           \
        fuzz::SilenceStandardOutput();                                                                       \
        fuzz::KeepPaths(argc, argv);                                                                         \
        return 0;                                                                                            \
    }                                                                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                      \
        fuzz::EnterEmptyFolder();                                                                            \
        run_case(data, size);                                                                                \
        return 0;                                                                                            \
    }
