// Size limits of the 32-bit texts and tables.  Growing past them ends the
// run with a message of the system's own, never with a wrapped size.
#pragma once

#include <cstdint>

namespace limits {

// Largest capacity a text or a table may take: the buffer holds one more
// slot than its capacity, and the size must stay a positive 32-bit value.
inline constexpr std::int64_t kMaxCapacity = 0x7FFFFFFE;

// Throws the failure for a text that would outgrow its size.
[[noreturn]] void ThrowTextTooLarge();
// Throws the failure for a table that would outgrow its size.
[[noreturn]] void ThrowTableTooLarge();

} // namespace limits
