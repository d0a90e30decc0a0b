// CFixed_Pool: storage for the many small records of one size that a large
// program has millions of (lexemes, code elements), carved from blocks of
// slots without a heap header each; a freed slot is reused by the next one.
//
// A record type gets it through POLYTRAN_POOLED(Type) in its body.  The
// blocks go back to the heap when the last record is released.  Under the address
// sanitizer the records come from the heap, so that it checks every one.
#pragma once

#include <cstddef>
#include <new>

#include "foundation/large_pages.h"

template <std::size_t Size, std::size_t Align> class CFixed_Pool {
public:
    static CFixed_Pool& Instance() {
        // Never destroyed: records may be released by destructors that run at exit.
        static CFixed_Pool* const pool = new CFixed_Pool;
        return *pool;
    }

    void* Allocate() {
        if (free_ != nullptr) {
            Slot* slot = free_;
            free_ = slot->next;
            ++live_;
            return slot;
        }
        if (next_ == end_) NewBlock();
        ++live_;
        return next_++;
    }

    void Release(void* p) {
        auto* slot = static_cast<Slot*>(p);
        slot->next = free_;
        free_ = slot;
        --live_;
        // The last record of a program's tables gone: the blocks go back to the heap.
        if (live_ == 0) FreeBlocks();
    }

private:
    union Slot {
        Slot* next;
        alignas(Align) unsigned char bytes[Size];
    };
    // Where large pages are advised a block fills one of them exactly;
    // elsewhere it has 4096 slots.
    static constexpr std::size_t kSlotsPerBlock =
        large_pages::kAdvised ? (large_pages::kPageBytes - alignof(Slot) - sizeof(void*)) / sizeof(Slot)
                              : 4096;
    struct Block {
        Block* previous;
        Slot slots[kSlotsPerBlock];
    };
    static constexpr std::size_t kBlockAlign =
        large_pages::kAdvised ? large_pages::kPageBytes : alignof(Block);
    static constexpr std::size_t kBlockBytes =
        large_pages::kAdvised ? large_pages::kPageBytes : sizeof(Block);
    static_assert(!large_pages::kAdvised || sizeof(Block) <= large_pages::kPageBytes);

    Slot* free_ = nullptr;
    Slot* next_ = nullptr;
    Slot* end_ = nullptr;
    Block* last_ = nullptr;
    std::size_t live_ = 0; // records handed out and not released

    void FreeBlocks() {
        while (last_ != nullptr) {
            Block* previous = last_->previous;
            last_->~Block();
            ::operator delete (static_cast<void*>(last_), std::align_val_t{kBlockAlign});
            last_ = previous;
        }
        free_ = next_ = end_ = nullptr;
    }

    void NewBlock() {
        void* memory = ::operator new (kBlockBytes, std::align_val_t{kBlockAlign});
        // Not the first block: a small program keeps small pages, which it
        // touches only as far as it fills them.
        if (last_ != nullptr) large_pages::Advise(memory, kBlockBytes);
        auto* block = new (memory) Block;
        block->previous = last_;
        last_ = block;
        next_ = block->slots;
        end_ = block->slots + kSlotsPerBlock;
    }
};

#if defined(__SANITIZE_ADDRESS__)
#define POLYTRAN_POOLED(Type)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLYTRAN_POOLED(Type)
#endif
#endif

#ifdef POLYTRAN_POOLED
inline constexpr bool kRecordsPooled = false;
#else
inline constexpr bool kRecordsPooled = true;
// Objects of exactly Type come from its pool; anything larger (a derived
// type) from the heap.
#define POLYTRAN_POOLED(Type)                                                                                \
    static void* operator new(std::size_t size) {                                                            \
        if (size != sizeof(Type)) return ::operator new(size);                                               \
        return CFixed_Pool<sizeof(Type), alignof(Type)>::Instance().Allocate();                              \
    }                                                                                                        \
    static void operator delete(void* p, std::size_t size) {                                                 \
        if (p == nullptr) return;                                                                            \
        if (size != sizeof(Type)) return ::operator delete(p);                                               \
        CFixed_Pool<sizeof(Type), alignof(Type)>::Instance().Release(p);                                     \
    }
#endif
