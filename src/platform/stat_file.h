// What the POSIX-like layers (the POSIX one and the page's, which runs on
// Emscripten's POSIX file system) ask of an open file in the same way.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

namespace platform::stat_file {

// The size of an open file, from fstat.
inline bool Size(std::FILE* file, std::uint64_t& size) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

} // namespace platform::stat_file
