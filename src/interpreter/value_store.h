// CValue_Store: one of the interpreter's run-time stores, a stack of values
// held in place.  Slots above the top keep their objects (a polynomial keeps
// its term storage), so that pushing again reuses them without allocating.
#pragma once

#include <cstdint>
#include <vector>

template <class T> class CValue_Store {
public:
    std::int32_t count = 0; // values on the store; the last one is the top

    T* At(std::int32_t i) {
        return static_cast<std::uint32_t>(i) < static_cast<std::uint32_t>(count) ? &slots_[Index(i)]
                                                                                 : nullptr;
    }
    const T* At(std::int32_t i) const {
        return static_cast<std::uint32_t>(i) < static_cast<std::uint32_t>(count) ? &slots_[Index(i)]
                                                                                 : nullptr;
    }
    T& Top() { return slots_[Index(count - 1)]; }
    // The slots, the bottom first.
    T* Data() { return slots_.data(); }
    // The values, the bottom first.
    const T* Begin() const { return slots_.data(); }
    const T* End() const { return slots_.data() + count; }
    // The slot above the top, which becomes the top; it holds whatever it
    // held before (the caller gives it its value).
    T& PushSlot() {
        if (count == capacity_) Grow();
        return slots_[Index(count++)];
    }
    void Pop() { --count; }
    // Room for n more values, so that pushing them moves none of the others.
    void Reserve(std::int32_t n) {
        while (static_cast<std::int64_t>(count) + n > capacity_) Grow();
    }
    // Slot i, also one above the top that still holds a value taken off.
    T& Slot(std::int32_t i) { return slots_[Index(i)]; }
    // Takes the n topmost off (as many as there are).
    void Drop(std::int64_t n) {
        if (n > 0) count = n >= count ? 0 : count - static_cast<std::int32_t>(n);
    }
    void Clear() { count = 0; }

private:
#if defined(__GNUC__)
    [[gnu::noinline]]
#endif
    void
    Grow() {
        slots_.emplace_back();
        ++capacity_;
    }
    static std::size_t Index(std::int32_t i) { return static_cast<std::size_t>(i); }
    std::vector<T> slots_;
    std::int32_t capacity_ = 0; // slots_.size(), kept so that a push compares two counts
};
