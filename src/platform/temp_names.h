// The names of a pending file's temporary file and of a folder's lock, the
// same on every platform: ".polytran-<process id>-<counter>.tmp" beside the
// final name, and ".polytran.lock" in the folder.  The process id in the
// name lets a later run tell the files of a run that no longer runs.
#pragma once

#include <cstdint>
#include <string>

namespace platform::temp_names {

inline constexpr const char* kLock = ".polytran.lock";

inline std::string Temporary(std::uint64_t process, unsigned counter) {
    return ".polytran-" + std::to_string(process) + "-" + std::to_string(counter) + ".tmp";
}

// The process id of a temporary file's name; false for every other name.
inline bool ProcessOf(const char* name, std::uint64_t& process) {
    static const char kHead[] = ".polytran-";
    for (const char* h = kHead; *h != '\0'; ++h, ++name) {
        if (*name != *h) return false;
    }
    // Digits, without a leading zero, and few enough for any process id.
    auto digits = [](const char*& p, std::uint64_t& value) {
        const char* start = p;
        value = 0;
        while (*p >= '0' && *p <= '9' && p - start < 10)
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
        return p != start && !(*start == '0' && p - start > 1) && !(*p >= '0' && *p <= '9');
    };
    std::uint64_t counter = 0;
    if (!digits(name, process) || process == 0 || *name++ != '-' || !digits(name, counter)) return false;
    return name[0] == '.' && name[1] == 't' && name[2] == 'm' && name[3] == 'p' && name[4] == '\0';
}

} // namespace platform::temp_names
