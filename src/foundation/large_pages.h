// Large pages for the big tables of a large program: on Linux an anonymous
// range may be backed by pages of 2 MB, each taken with one fault instead of
// 512 faults of 4 KB.  Elsewhere the advice does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace large_pages {

inline constexpr std::size_t kPageBytes = std::size_t{1} << 21;

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
inline constexpr bool kAdvised = true;
#else
inline constexpr bool kAdvised = false;
#endif

// Advises the whole large pages within the n bytes at p; a failure only
// means small pages.
inline void Advise([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kPageBytes - 1) & ~(kPageBytes - 1);
    const std::uintptr_t last = (begin + n) & ~(kPageBytes - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace large_pages
