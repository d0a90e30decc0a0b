// CPtr_Array: the system's one container, a growable array of pointers to
// separately allocated elements.  Used as an indexed table and as a stack.
//
// Growth is linear by the per-instance growth step; the slot behind the last
// element always holds null.  With owns set the array destroys its elements
// when they are removed or cleared.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "foundation/large_pages.h"
#include "foundation/limits.h"

template <class T> class CPtr_Array {
public:
    CPtr_Array() = default;
    CPtr_Array(const CPtr_Array& other) { *this = other; }
    ~CPtr_Array() { Clear(); }

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return capacity_; }
    // The slots: Count() elements, then null.  Null before the first growth.
    T* const* Items() const { return items_; }
    // Element i, unchecked (0 <= i < Count()); At checks.
    T* operator[](std::int32_t i) const { return items_[i]; }
    bool Owns() const { return owns_; }
    // Whether the elements are destroyed with the array (set while it is empty).
    void SetOwns(bool owns) { owns_ = owns; }
    std::int32_t GrowthStep() const { return growth_step_; }
    void SetGrowthStep(std::int32_t step) { growth_step_ = step; }

    void Grow(std::int32_t n) {
        const std::int64_t needed = static_cast<std::int64_t>(n) + 1;
        if (needed > allocated_ || needed < allocated_ / 4) {
            // realloc copies the count pointers and releases the old slot array.
            // Capacities grow by the growth step; the slots behind them grow by
            // half at least, so that a long table is not copied over and over
            // by an allocator whose realloc copies.
            std::int64_t slots = needed;
            if (needed > allocated_)
                slots = std::max(needed, std::min(allocated_ + allocated_ / 2, limits::kMaxCapacity + 1));
            const bool outgrown = items_ != nullptr; // the table is larger than its first step
            void* p = std::realloc(static_cast<void*>(items_), static_cast<std::size_t>(slots) * sizeof(T*));
            if (p == nullptr) throw std::bad_alloc();
            items_ = static_cast<T**>(p);
            allocated_ = slots;
            if (outgrown) large_pages::Advise(p, static_cast<std::size_t>(slots) * sizeof(T*));
        }
        items_[count_] = nullptr;
        capacity_ = n;
    }

    // Adds p on top.  The array takes p whatever happens: when it cannot grow
    // (no memory, or the size limit), an owning array destroys p before the
    // failure goes on, so the item being added is never lost.  A caller hands
    // p over as it calls (release(), not get() and a release afterwards).
    CPtr_Array& Push(T* p) {
        if (static_cast<std::int64_t>(count_) + 1 > capacity_) {
            try {
                GrowForPush();
            } catch (...) {
                if (owns_) delete p;
                throw;
            }
        }
        items_[count_] = p;
        ++count_;
        items_[count_] = nullptr;
        return *this;
    }

    std::int32_t PushCopy(const T& v) {
        if (static_cast<std::int64_t>(count_) + 1 > capacity_) GrowForPush();
        items_[count_] = new T(v);
        ++count_;
        items_[count_] = nullptr;
        return count_;
    }

    T* At(std::int32_t i) const {
        return static_cast<std::uint32_t>(i) < static_cast<std::uint32_t>(count_) ? items_[i] : nullptr;
    }

    void RemoveAt(std::int32_t i) {
        --count_;
        if (owns_ && items_[i] != nullptr) delete items_[i];
        for (std::int32_t k = i; k < count_; ++k) items_[k] = items_[k + 1];
        items_[count_] = nullptr;
    }

    // Takes the last element off; the caller owns it.
    T* PopLast() {
        if (count_ == 0) return nullptr;
        --count_;
        T* p = items_[count_];
        items_[count_] = nullptr;
        return p;
    }

    void Clear() {
        if (items_ != nullptr) {
            if (owns_) {
                for (std::int32_t i = 0; i <= count_; ++i) {
                    if (items_[i] != nullptr) delete items_[i];
                }
            }
            std::free(static_cast<void*>(items_));
            items_ = nullptr;
        }
        allocated_ = 0;
        capacity_ = 0;
        count_ = 0;
    }

    void AssignPointers(T* const* source, std::int32_t n) {
        Clear();
        Grow(n);
        for (std::int32_t i = 0; i < n; ++i) items_[i] = source[i];
        count_ = n;
        items_[n] = nullptr;
    }

    void AssignCopies(T* const* source, std::int32_t a, std::int32_t b) {
        Clear();
        if (b - a >= capacity_) {
            std::int64_t n = static_cast<std::int64_t>(growth_step_) + capacity_ + b;
            if (n > limits::kMaxCapacity) limits::ThrowTableTooLarge();
            Grow(static_cast<std::int32_t>(n));
        }
        for (std::int32_t i = a; i < b; ++i) {
            items_[count_] = new T(*source[i]);
            ++count_;
            items_[count_] = nullptr;
        }
    }

    CPtr_Array& operator=(const CPtr_Array& other) {
        if (this == &other) return *this;
        if (other.owns_) {
            AssignCopies(other.items_, 0, other.count_);
            growth_step_ = other.growth_step_;
            owns_ = true;
        } else {
            AssignPointers(other.items_, other.count_);
            owns_ = false;
        }
        return *this;
    }

private:
    T** items_ = nullptr; // capacity + 1 slots, null until the first growth
    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
    bool owns_ = true;
    std::int32_t growth_step_ = 100;
    std::int64_t allocated_ = 0; // slots the slot array really has

    void GrowForPush() {
        std::int64_t n = static_cast<std::int64_t>(growth_step_) + capacity_ + 1;
        if (n > limits::kMaxCapacity) limits::ThrowTableTooLarge();
        Grow(static_cast<std::int32_t>(n));
    }
};
