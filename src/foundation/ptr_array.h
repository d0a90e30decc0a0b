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
    T** items = nullptr; // capacity + 1 slots, null until the first growth
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    bool owns = true;
    std::int32_t growth_step = 100;

    CPtr_Array() = default;
    CPtr_Array(const CPtr_Array& other) { *this = other; }
    ~CPtr_Array() { Clear(); }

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
            const bool outgrown = items != nullptr; // the table is larger than its first step
            void* p = std::realloc(static_cast<void*>(items), static_cast<std::size_t>(slots) * sizeof(T*));
            if (p == nullptr) throw std::bad_alloc();
            items = static_cast<T**>(p);
            allocated_ = slots;
            if (outgrown) large_pages::Advise(p, static_cast<std::size_t>(slots) * sizeof(T*));
        }
        items[count] = nullptr;
        capacity = n;
    }

    // Adds p on top.  The array takes p whatever happens: when it cannot grow
    // (no memory, or the size limit), an owning array destroys p before the
    // failure goes on, so the item being added is never lost.  A caller hands
    // p over as it calls (release(), not get() and a release afterwards).
    CPtr_Array& Push(T* p) {
        if (static_cast<std::int64_t>(count) + 1 > capacity) {
            try {
                GrowForPush();
            } catch (...) {
                if (owns) delete p;
                throw;
            }
        }
        items[count] = p;
        ++count;
        items[count] = nullptr;
        return *this;
    }

    std::int32_t PushCopy(const T& v) {
        if (static_cast<std::int64_t>(count) + 1 > capacity) GrowForPush();
        items[count] = new T(v);
        ++count;
        items[count] = nullptr;
        return count;
    }

    T* At(std::int32_t i) const {
        return static_cast<std::uint32_t>(i) < static_cast<std::uint32_t>(count) ? items[i] : nullptr;
    }

    void RemoveAt(std::int32_t i) {
        --count;
        if (owns && items[i] != nullptr) delete items[i];
        for (std::int32_t k = i; k < count; ++k) items[k] = items[k + 1];
        items[count] = nullptr;
    }

    // Takes the last element off; the caller owns it.
    T* PopLast() {
        if (count == 0) return nullptr;
        --count;
        T* p = items[count];
        items[count] = nullptr;
        return p;
    }

    void Clear() {
        if (items != nullptr) {
            if (owns) {
                for (std::int32_t i = 0; i <= count; ++i) {
                    if (items[i] != nullptr) delete items[i];
                }
            }
            std::free(static_cast<void*>(items));
            items = nullptr;
        }
        allocated_ = 0;
        capacity = 0;
        count = 0;
    }

    void AssignPointers(T* const* source, std::int32_t n) {
        Clear();
        Grow(n);
        for (std::int32_t i = 0; i < n; ++i) items[i] = source[i];
        count = n;
        items[n] = nullptr;
    }

    void AssignCopies(T* const* source, std::int32_t a, std::int32_t b) {
        Clear();
        if (b - a >= capacity) {
            std::int64_t n = static_cast<std::int64_t>(growth_step) + capacity + b;
            if (n > limits::kMaxCapacity) limits::ThrowTableTooLarge();
            Grow(static_cast<std::int32_t>(n));
        }
        for (std::int32_t i = a; i < b; ++i) {
            items[count] = new T(*source[i]);
            ++count;
            items[count] = nullptr;
        }
    }

    CPtr_Array& operator=(const CPtr_Array& other) {
        if (this == &other) return *this;
        if (other.owns) {
            AssignCopies(other.items, 0, other.count);
            growth_step = other.growth_step;
            owns = true;
        } else {
            AssignPointers(other.items, other.count);
            owns = false;
        }
        return *this;
    }

private:
    std::int64_t allocated_ = 0; // slots the slot array really has

    void GrowForPush() {
        std::int64_t n = static_cast<std::int64_t>(growth_step) + capacity + 1;
        if (n > limits::kMaxCapacity) limits::ThrowTableTooLarge();
        Grow(static_cast<std::int32_t>(n));
    }
};
